#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "screenfx/image_effect_manager.h"
#include "screenfx/screenfx_lua.h"

namespace {

using M = ImageEffectManager;

// Two forms under one name: (open, speed) on the main camera, (object, open, speed) on any object.
int ScreenCameraFadeOut(lua_State* L) {
    auto onMain = [](bool open, float speed) { M::ScreenCameraFadeOut(open, speed); };
    auto onObject = [](engine::SceneObject& o, bool open, float speed) { M::ScreenCameraFadeOut(o, open, speed); };
    if (lua_type(L, 1) == LUA_TBOOLEAN) return engine::lua::detail::FreeThunk<decltype(onMain)>(L);
    return engine::lua::detail::FreeThunk<decltype(onObject)>(L);
}

}  // namespace

void BindImageEffectManagerLua(lua_State* L) {
    engine::lua::ClassBuilder<M>(L, "ImageEffectManager")
        .StaticFunction("IsCameraMainValid", &M::IsCameraMainValid)
        .StaticFunction("GetMainCamera", &M::GetMainCamera)
        .StaticFunction("GetMainCameraObject", &M::GetMainCameraObject)
        .StaticFunction("RedScreenEffect", &M::RedScreenEffect)
        .StaticFunction("GrayScreenEffect", &M::GrayScreenEffect)
        .StaticFunction("BlurScreenEffect", &M::BlurScreenEffect)
        .StaticFunction("FadeInGrayScreenEffect", &M::FadeInGrayScreenEffect)
        .StaticFunction("ScreenCameraFadeOut", static_cast<lua_CFunction>(&ScreenCameraFadeOut))
        .StaticFunction("clearEffect", &M::clearEffect)
        .StaticFunction("Update", &M::Update);
}
