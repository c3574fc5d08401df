#pragma once
// Colours as HTML texts, for Lua and framework code.
#include <string>
#include <string_view>

#include "engine/math.h"

namespace UI {

class UIColorUtil {
public:
    // The colour of "#RRGGBB", "#RRGGBBAA", the short forms or a colour name; opaque white for
    // a text the parser rejects.
    static engine::Color GetColor(std::string_view html);
    // Eight upper-case hexadecimal digits, red, green, blue, alpha, without a hash sign.
    static std::string GetHtmlString(engine::Color color);
};

}  // namespace UI
