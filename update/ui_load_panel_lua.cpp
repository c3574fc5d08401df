/*
 * Exposes the loading panel to Lua as the class UILoadPanel, so that scripts can drive the same
 * progress, tips and questions as the C++ update flow. Plain members are bound directly, while
 * small lambdas adapt those whose arguments Lua cannot supply as they are. A script function given
 * to a question is wrapped by FromLua into the panel's own answer type, then stored and called
 * like a C++ callback.
 */
#include <string>
#include <utility>

#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "foundation/guard.h"
#include "ui/ui_text.h"
#include "update/ui_load_panel.h"
#include "update/update_lua.h"

namespace {

using engine::lua::LuaFunction;

// A script's answer function; an error in it is logged, the panel goes on.
UILoadPanel::Answer FromLua(LuaFunction f) {
    // A missing function has to become a null answer. Wrapped in a lambda it would look like a
    // real callback, and the panel's test before calling it would pass.
    if (!f) return nullptr;
    // The function is moved into the closure, so the script's callback lives as long as the slot
    // that holds the answer.
    return [f = std::move(f)](bool sure) { GuardCall([&] { f(sure); }, "UILoadPanel answer failed: {0}"); };
}

}  // namespace

// The retry question is not bound here; UpdateErrorState opens it from C++.
void BindUILoadPanelLua(lua_State* L) {
    using P = UILoadPanel;
    using TextRef = engine::Ref<UILib::Text>;
    engine::lua::ClassBuilder<P, engine::Component>(L, "UILoadPanel")
        .StaticProperty("Instance", [] { return P::Instance(); })
        .Property("IsProcessEnd", &P::IsProcessEnd, &P::SetIsProcessEnd)
        .Property("IsShowComplete", &P::IsShowComplete, &P::SetIsShowComplete)
        .Property("confirmBtnTxt", [](P& p) { return p.confirmBtnTxt; }, [](P& p, TextRef t) { p.confirmBtnTxt = t; })
        .Property("cancelBtnTxt", [](P& p) { return p.cancelBtnTxt; }, [](P& p, TextRef t) { p.cancelBtnTxt = t; })
        .Property("clearCacheTxt", [](P& p) { return p.clearCacheTxt; }, [](P& p, TextRef t) { p.clearCacheTxt = t; })
        .Method("OpenView", &P::OpenView)
        .Method("HideLoadingInfo", &P::HideLoadingInfo)
        .Method("Init", &P::Init)
        .Method("ShowLoadCircle", &P::ShowLoadCircle)
        .Method("Destroy", &P::Destroy)
        .StaticFunction("OneKeyClearCache", &P::OneKeyClearCache)
        .Method("ShowTips", [](P& p, const std::string& text) { p.ShowTips(text); })
        .Method("ShowUpdateTips", [](P& p, const std::string& text) { p.ShowUpdateTips(text); })
        .Method("ResetProcessbar", &P::ResetProcessbar)
        .Method("SetProcessValue", &P::SetProcessValue)
        .Method("SetProcess", &P::SetProcess)
        // The text comes back as the result, since Lua has no reference arguments.
        .Method("ReadLoadingModuleString",
                [](P&, const std::string& key, std::string text) {
                    // The script's text is this lambda's own copy, so it can be passed by
                    // reference and changed in place before it is returned.
                    P::ReadLoadingModuleString(key, text);
                    return text;
                })
        .Method("ShowSimpleTipsPanel", [](P& p, const std::string& text) { p.ShowSimpleTipsPanel(text); })
        .Method("CloseSimpletipsPanel", &P::CloseSimpletipsPanel)
        .Method("popUpdateAlertView", &P::popUpdateAlertView)
        .Method("ShowConfirmUpdateButton",
                [](P& p, bool isShow, std::int64_t size, LuaFunction f) { p.ShowConfirmUpdateButton(isShow, size, FromLua(std::move(f))); })
        .Method("ShowConfirmRestartButton",
                [](P& p, bool isShow, LuaFunction f) { p.ShowConfirmRestartButton(isShow, FromLua(std::move(f))); })
        .Method("ShowConfirmClearCacheButton",
                [](P& p, bool isShow, LuaFunction f) { p.ShowConfirmClearCacheButton(isShow, FromLua(std::move(f))); });
}
