/*
 * Exposes the avatar manager, its size modes and the avatars to Lua scripts. A script fetches the
 * manager with GetInstance, creates an avatar through it and then calls the avatar's own methods.
 */
#include <memory>

#include "core/lua_singleton_ref.h"
#include "engine/event_system.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "model/avatar_manager.h"
#include "model/model_lua.h"
#include "model/model_object.h"
#include "ui/lua_event_listener.h"
#include "ui/ui_image.h"

// Has to stand before the ClassBuilder for the manager: a specialisation must be declared before
// the first use that would instantiate the general template.
template <>
struct LuaSingletonHandle<AvatarManager> : std::true_type {};

void BindAvatarLua(lua_State* L) {
    using M = AvatarManager;
    using A = MyAvatar;
    using Mode = M::AvatarRenderSizeMode;
    engine::lua::ClassBuilder<M>(L, "AvatarManager")
        .StaticFunction("GetInstance", [] { return M::Instance(); })
        .Method("CreateAvatar",
                [](M& m, ModelObject* model, int width, int height, float fieldOfView, bool isClone, bool isClear,
                   Mode mode) { return m.CreateAvatar(model, width, height, fieldOfView, isClone, isClear, mode); })
        .Method("DestroyAvatar", [](M& m, A* avatar) { m.DestroyAvatar(avatar); })
        .Method("Clear", &M::Clear);
    // The dotted name places the modes under the manager, so scripts write
    // AvatarManager.AvatarRenderSizeMode.Best.
    engine::lua::EnumBuilder<Mode>(L, "AvatarManager.AvatarRenderSizeMode")
        .Value("Best", Mode::Best)
        .Value("ScreenHeight", Mode::ScreenHeight)
        .Value("ParamHeightPOT", Mode::ParamHeightPOT);

    // No constructor is bound, so scripts obtain avatars from CreateAvatar. DestroyAvatar here
    // only lets go of the model, while the manager's method of that name also clears the rest and
    // drops the list entry.
    engine::lua::ClassBuilder<A>(L, "MyAvatar")
        .Method("SetUiSprite", [](A& a, UILib::RawImage* sprite, bool isDrag) { a.SetUiSprite(sprite, isDrag); })
        .Method("SetBoxColliderInfo", &A::SetBoxColliderInfo)
        .Method("GetEventListener", &A::GetEventListener)
        .Method("OnPress", &A::OnPress)
        .Method("OnPressUp", &A::OnPressUp)
        .Method("OnDrag", &A::OnDrag)
        .Method("SetAvatarAnimation", &A::SetAvatarAnimation)
        .Method("RefreshAvatar", &A::RefreshAvatar)
        .Method("SetCameraPosition", &A::SetCameraPosition)
        .Method("SetCameraArg", &A::SetCameraArg)
        .Method("GetCamera", &A::GetCamera)
        .Method("SetActive", &A::SetActive)
        .Method("DestroyAvatar", &A::DestroyAvatar)
        .Method("Clear", &A::Clear)
        .Method("Destroy", &A::Destroy)
        .Method("DestroyFromMgr", &A::DestroyFromMgr);
}
