#pragma once
// Colours as HTML texts: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hexadecimal digits, either
// case) or a colour name.
#include <string>
#include <string_view>

#include "engine/math.h"

namespace engine {

class ColorUtility {
public:
    // False, with `color` left as it was, for a text that is neither form. Names: red, cyan,
    // blue, darkblue, lightblue, purple, yellow, lime, fuchsia, white, silver, grey, black,
    // orange, brown, maroon, green, olive, navy, teal, aqua, magenta (either case).
    static bool TryParseHtmlString(std::string_view text, Color& color);
    // Upper-case hexadecimal digits without a hash sign: "RRGGBB" and "RRGGBBAA". Components
    // are clamped to 0..1 and rounded to 0..255 (halves to even).
    static std::string ToHtmlStringRGB(Color color);
    static std::string ToHtmlStringRGBA(Color color);
};

}  // namespace engine
