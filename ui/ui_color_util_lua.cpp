/*
 * Exposes both colour conversions to Lua as static functions; the lambda's std::string keeps the
 * text alive while GetColor reads its view.
 */
#include <string>

#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "ui/ui_color_util.h"
#include "ui/ui_lua.h"

void BindUIColorUtilLua(lua_State* L) {
    using UI::UIColorUtil;
    engine::lua::ClassBuilder<UIColorUtil>(L, "UI.UIColorUtil")
        .StaticFunction("GetColor", [](const std::string& html) { return UIColorUtil::GetColor(html); })
        .StaticFunction("GetHtmlString", &UIColorUtil::GetHtmlString);
}
