/*
 * Registers the UI text classes and their enumerations in a Lua state, so that scripts can read
 * and change a text object through named properties. One function does it all in a single pass:
 * four enumerations, then Font, then Text, which has a font property of its own. A property pairs
 * a script-side name with a getter, and with a setter where one is given. The binding keeps no
 * state; reads and writes go through the C++ objects' own accessors.
 */
#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/text.h"

// The quoted names are what scripts are written against. Changing one here still compiles but
// breaks the scripts that use it, whereas a renamed C++ accessor is caught by the compiler.
void BindTextLua(lua_State* L) {
    using engine::Font;
    using engine::Text;
    engine::lua::EnumBuilder<engine::FontStyle>(L, "FontStyle")
        .Value("Normal", engine::FontStyle::Normal)
        .Value("Bold", engine::FontStyle::Bold)
        .Value("Italic", engine::FontStyle::Italic)
        .Value("BoldAndItalic", engine::FontStyle::BoldAndItalic);
    engine::lua::EnumBuilder<engine::TextAnchor>(L, "TextAnchor")
        .Value("UpperLeft", engine::TextAnchor::UpperLeft)
        .Value("UpperCenter", engine::TextAnchor::UpperCenter)
        .Value("UpperRight", engine::TextAnchor::UpperRight)
        .Value("MiddleLeft", engine::TextAnchor::MiddleLeft)
        .Value("MiddleCenter", engine::TextAnchor::MiddleCenter)
        .Value("MiddleRight", engine::TextAnchor::MiddleRight)
        .Value("LowerLeft", engine::TextAnchor::LowerLeft)
        .Value("LowerCenter", engine::TextAnchor::LowerCenter)
        .Value("LowerRight", engine::TextAnchor::LowerRight);
    engine::lua::EnumBuilder<engine::HorizontalWrapMode>(L, "HorizontalWrapMode")
        .Value("Wrap", engine::HorizontalWrapMode::Wrap)
        .Value("Overflow", engine::HorizontalWrapMode::Overflow);
    // Both wrap enumerations have an Overflow value, yet they are separate C++ types, so the two
    // registrations cannot be merged.
    engine::lua::EnumBuilder<engine::VerticalWrapMode>(L, "VerticalWrapMode")
        .Value("Truncate", engine::VerticalWrapMode::Truncate)
        .Value("Overflow", engine::VerticalWrapMode::Overflow);
    engine::lua::ClassBuilder<Font, engine::Asset>(L, "Font")
        .Property("material", [](Font& f) { return f.material(); });
    // The entries from pixelsPerUnit down to flexibleHeight pass a getter and no setter. The font
    // setter receives a shared_ptr, so a script's font arrives with shared ownership, not as a
    // borrowed raw pointer.
    engine::lua::ClassBuilder<Text, engine::Graphic>(L, "Text")
        .Property("text", &Text::text, [](Text& t, const std::string& s) { t.SetText(s); })
        .Property("font", [](Text& t) { return t.font(); }, [](Text& t, std::shared_ptr<Font> f) { t.SetFont(std::move(f)); })
        .Property("fontSize", &Text::fontSize, &Text::SetFontSize)
        .Property("fontStyle", &Text::fontStyle, &Text::SetFontStyle)
        .Property("supportRichText", &Text::supportRichText, &Text::SetSupportRichText)
        .Property("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing)
        .Property("alignment", &Text::alignment, &Text::SetAlignment)
        .Property("horizontalOverflow", &Text::horizontalOverflow, &Text::SetHorizontalOverflow)
        .Property("verticalOverflow", &Text::verticalOverflow, &Text::SetVerticalOverflow)
        .Property("resizeTextForBestFit", &Text::resizeTextForBestFit, &Text::SetResizeTextForBestFit)
        .Property("resizeTextMinSize", &Text::resizeTextMinSize, &Text::SetResizeTextMinSize)
        .Property("resizeTextMaxSize", &Text::resizeTextMaxSize, &Text::SetResizeTextMaxSize)
        .Property("pixelsPerUnit", &Text::pixelsPerUnit)
        .Property("preferredWidth", &Text::preferredWidth)
        .Property("preferredHeight", &Text::preferredHeight)
        .Property("minWidth", &Text::minWidth)
        .Property("minHeight", &Text::minHeight)
        .Property("flexibleWidth", &Text::flexibleWidth)
        .Property("flexibleHeight", &Text::flexibleHeight);
}
