/*
 * Publishes the UIComUtil calls to Lua as static functions, so scripts use them without an
 * instance. Null checks and their log messages stay in UIComUtil, and the exception FindObject
 * throws for a missing path is not caught here.
 */
#include <string>

#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "ui/ui_com_util.h"
#include "ui/ui_image.h"
#include "ui/ui_lua.h"
#include "ui/ui_text.h"

void BindUIComUtilLua(lua_State* L) {
    using UI::UIComUtil;
    // FindObject and SetText go through lambdas because they take a std::string_view: the lambda's
    // std::string owns the text until the call returns. The other functions are bound directly.
    engine::lua::ClassBuilder<UIComUtil>(L, "UI.UIComUtil")
        .StaticFunction("FindObject",
                        [](engine::Component* c, const std::string& p) { return UIComUtil::FindObject(c, p); })
        .StaticFunction("SetImage", &UIComUtil::SetImage)
        .StaticFunction("SetRawImage", &UIComUtil::SetRawImage)
        .StaticFunction("SetImageAlpha", &UIComUtil::SetImageAlpha)
        .StaticFunction("SetRawImageAlpha", &UIComUtil::SetRawImageAlpha)
        .StaticFunction("SetImageColor", &UIComUtil::SetImageColor)
        .StaticFunction("SetRawImageColor", &UIComUtil::SetRawImageColor)
        .StaticFunction("SetImageColorC4", &UIComUtil::SetImageColorC4)
        .StaticFunction("SetRawImageColorC4", &UIComUtil::SetRawImageColorC4)
        .StaticFunction("SetText", [](UILib::Text* t, const std::string& s) { UIComUtil::SetText(t, s); })
        .StaticFunction("SetTextAlpha", &UIComUtil::SetTextAlpha)
        .StaticFunction("SetTextColor", &UIComUtil::SetTextColor)
        .StaticFunction("SetTextColorC4", &UIComUtil::SetTextColorC4);
}
