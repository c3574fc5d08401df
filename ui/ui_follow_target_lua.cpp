/*
 * Registers UIFollowTarget for Lua with its creation call and setters; the fields and FrameStep
 * are not bound.
 */
#include <optional>

#include "engine/camera.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "ui/ui_follow_target.h"
#include "ui/ui_lua.h"

void BindUIFollowTargetLua(lua_State* L) {
    using T = UIFollowTarget;
    // Create needs a lambda because a function pointer carries no default arguments. A missing
    // is_next becomes false, while a missing show_height is passed on empty, so it does not
    // overwrite the component's value.
    engine::lua::ClassBuilder<T, engine::Component>(L, "UIFollowTarget")
        // Create(src, tar [, is_next [, show_height]])
        .StaticFunction("Create",
                        [](engine::SceneObject* src, engine::SceneObject* tar, std::optional<bool> is_next,
                           std::optional<int> show_height) { T::Create(src, tar, is_next.value_or(false), show_height); })
        .StaticFunction("ChangeShowScaleSpeed", &T::ChangeShowScaleSpeed)
        .Method("SetGameCamera", [](T& t, engine::Camera* camera) { t.SetGameCamera(camera); })
        .Method("SetControlShow", [](T& t, engine::SceneObject* o) { t.SetControlShow(o); })
        .Method("SetVisible", &T::SetVisible)
        .Method("clearTarget", &T::clearTarget);
}
