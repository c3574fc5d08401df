/*
 * Registers the three UI helper classes with Lua, so that scripts call their static methods under
 * the names "UI.UIObjUtil", "UI.UITfUtil" and "UI.UIRtfUtil". One template adds the operations
 * common to all three, and the binding function then chains what a class has on its own.
 * Registration only stores functions; the null checks and errors stay in the C++ methods.
 */
#include <string>

#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/rect_transform.h"
#include "ui/ui_lua.h"
#include "ui/ui_object_utils.h"

namespace {

// Target appears in no parameter, so it cannot be deduced and callers must spell out both
// arguments. It has to be the pointer type the class's methods take.
template <class Class, class Target>
engine::lua::ClassBuilder<Class>& ObjectOps(engine::lua::ClassBuilder<Class>& b) {
    // SetName and FindObject are wrapped because the methods take a string_view: the lambda
    // receives a std::string, which stays alive for the whole call.
    b.StaticFunction("SetName", [](Target x, const std::string& n) { Class::SetName(x, n); })
        .StaticFunction("SetActive", &Class::SetActive)
        .StaticFunction("FindObject", [](Target x, const std::string& p) { return Class::FindObject(x, p); })
        .StaticFunction("SetParent", &Class::SetParent)
        .StaticFunction("SetPos", &Class::SetPos)
        .StaticFunction("SetPosV3", &Class::SetPosV3)
        .StaticFunction("SetLocalPos", &Class::SetLocalPos)
        .StaticFunction("SetLocalPosV3", &Class::SetLocalPosV3)
        .StaticFunction("SetRotation", &Class::SetRotation)
        .StaticFunction("SetScale", &Class::SetScale);
    // Handing the builder back lets the caller go on chaining the extra functions of its class.
    return b;
}

}  // namespace

void BindUIObjectUtilsLua(lua_State* L) {
    using UI::UIObjUtil;
    using UI::UIRtfUtil;
    using UI::UITfUtil;
    // The builders are named variables because ObjectOps takes a non-const reference, which a
    // temporary cannot bind to.
    engine::lua::ClassBuilder<UIObjUtil> obj(L, "UI.UIObjUtil");
    ObjectOps<UIObjUtil, engine::SceneObject*>(obj)
        .StaticFunction("Destroy", &UIObjUtil::Destroy)
        .StaticFunction("DestroyComponent", &UIObjUtil::DestroyComponent)
        .StaticFunction("DestroyComponentImmediate", &UIObjUtil::DestroyComponentImmediate);
    engine::lua::ClassBuilder<UITfUtil> tf(L, "UI.UITfUtil");
    // Nothing is chained here, as UITfUtil has only the shared operations.
    ObjectOps<UITfUtil, engine::SceneObject*>(tf);
    engine::lua::ClassBuilder<UIRtfUtil> rtf(L, "UI.UIRtfUtil");
    ObjectOps<UIRtfUtil, engine::RectTransform*>(rtf)
        .StaticFunction("SetOffsetMax", &UIRtfUtil::SetOffsetMax)
        .StaticFunction("SetOffsetMin", &UIRtfUtil::SetOffsetMin)
        .StaticFunction("SetSizeDelta", &UIRtfUtil::SetSizeDelta)
        .StaticFunction("SetAnchoredPosition", &UIRtfUtil::SetAnchoredPosition)
        .StaticFunction("SetAnchoredPosition3D", &UIRtfUtil::SetAnchoredPosition3D)
        .StaticFunction("SetAnchorMax", &UIRtfUtil::SetAnchorMax)
        .StaticFunction("SetAnchorMin", &UIRtfUtil::SetAnchorMin)
        .StaticFunction("SetHorizontalAnchors", &UIRtfUtil::SetHorizontalAnchors)
        .StaticFunction("SetVerticalAnchors", &UIRtfUtil::SetVerticalAnchors)
        .StaticFunction("SetHorizontalPivot", &UIRtfUtil::SetHorizontalPivot)
        .StaticFunction("SetVerticalPivot", &UIRtfUtil::SetVerticalPivot)
        .StaticFunction("SetCenterAnchors", &UIRtfUtil::SetCenterAnchors)
        .StaticFunction("SetFullScreenAnchors", &UIRtfUtil::SetFullScreenAnchors);
}
