/*
 * Lets Lua scripts work the image effect switches as static functions of the class name
 * `ImageEffectManager`. A name with a single C++ form is bound directly to the manager's function.
 * A name with two forms goes to a raw Lua function that looks at the arguments on the stack, picks
 * the matching lambda and leaves the conversion and the call to that lambda's thunk. The blur
 * component that one of the switches answers is bound as a class too, so a script can go on
 * adjusting it. BindImageEffectManagerLua has to run on a Lua state before its scripts use either
 * name.
 */
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "screenfx/image_effect_manager.h"
#include "screenfx/motion_blur.h"
#include "screenfx/screenfx_lua.h"

namespace {

using M = ImageEffectManager;

// Two forms under one name: (open, speed) on the main camera, (object, open, speed) on any object.
int ScreenCameraFadeOut(lua_State* L) {
    // The thunk receives the lambda's type and not the lambda itself, so these must stay free of
    // captures. Their parameter lists also decide which Lua arguments are read and in what order.
    auto onMain = [](bool open, float speed) { M::ScreenCameraFadeOut(open, speed); };
    auto onObject = [](engine::SceneObject& o, bool open, float speed) { M::ScreenCameraFadeOut(o, open, speed); };
    // The first argument settles it: `(true, 0.5)` starts with a boolean and goes to the main
    // camera, `(obj, true, 0.5)` does not and goes to the object form.
    if (lua_type(L, 1) == LUA_TBOOLEAN) return engine::lua::detail::FreeThunk<decltype(onMain)>(L);
    return engine::lua::detail::FreeThunk<decltype(onObject)>(L);
}

using engine::Vector2;
using Fn = engine::lua::LuaFunction;

// The short and the long form under one name, told apart by how many arguments came.
int DistortionTwo(lua_State* L) {
    auto full = [](bool open, Vector2 center, float cur, float delta, float max, float wave, float delay, float sample,
                   Fn cb) { M::ScreenDistortionEffect2(open, center, cur, delta, max, wave, delay, sample, std::move(cb)); };
    auto shortForm = [](bool open, Vector2 center, float delta, float max, float wave, float delay, Fn cb) {
        M::ScreenDistortionEffect2(open, center, delta, max, wave, delay, std::move(cb));
    };
    // The full form has nine parameters, the short one seven. lua_gettop counts an explicit nil
    // but not an argument left out, so a long call without a callback still has to pass nil in
    // ninth place.
    if (lua_gettop(L) >= 9) return engine::lua::detail::FreeThunk<decltype(full)>(L);
    return engine::lua::detail::FreeThunk<decltype(shortForm)>(L);
}

int DistortionThree(lua_State* L) {
    auto full = [](bool open, Vector2 center, float cur, float delta, float max, float wave, float delay, float size,
                   float begin, float sample, Fn cb) {
        M::ScreenDistortionEffect3(open, center, cur, delta, max, wave, delay, size, begin, sample, std::move(cb));
    };
    auto shortForm = [](bool open, Vector2 center, float delta, float max, float wave, float delay, float size,
                        float begin, Fn cb) {
        M::ScreenDistortionEffect3(open, center, delta, max, wave, delay, size, begin, std::move(cb));
    };
    // Eleven parameters against nine here: beside the callback, the long form adds the start value
    // after the center and the sample count after the begin distance. Again a nil callback must be
    // written out to be counted.
    if (lua_gettop(L) >= 11) return engine::lua::detail::FreeThunk<decltype(full)>(L);
    return engine::lua::detail::FreeThunk<decltype(shortForm)>(L);
}

}  // namespace

void BindImageEffectManagerLua(lua_State* L) {
    // `&M::Name` is ambiguous where the manager overloads a name, which is why ScreenCameraFadeOut
    // and distortions 2 and 3 are bound through the raw functions above, with the cast choosing
    // the plain Lua signature.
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
        .StaticFunction("RapidBlurEffect", &M::RapidBlurEffect)
        .StaticFunction("MotionBlurScreenEffect", &M::MotionBlurScreenEffect)
        .StaticFunction("MotionBlurScreenEffectSec", &M::MotionBlurScreenEffectSec)
        .StaticFunction("ScreenDistortionEffect", &M::ScreenDistortionEffect)
        .StaticFunction("ScreenDistortionEffect2", static_cast<lua_CFunction>(&DistortionTwo))
        .StaticFunction("ScreenDistortionEffect3", static_cast<lua_CFunction>(&DistortionThree))
        .StaticFunction("ScreenDistortionEffect4", &M::ScreenDistortionEffect4)
        .StaticFunction("ScreenWaterWaveEffect", &M::ScreenWaterWaveEffect)
        .StaticFunction("CloseScreenWaterWaveEffect", &M::CloseScreenWaterWaveEffect)
        .StaticFunction("ScreenWaveEffect", &M::ScreenWaveEffect)
        .StaticFunction("MaskScreenDistortionEffect", &M::MaskScreenDistortionEffect)
        .StaticFunction("OtherCameraMotionBlur",
                        [](engine::SceneObject& o, int count, float dist, float strength, float lastTime) {
                            M::OtherCameraMotionBlur(o, count, dist, strength, lastTime);
                        })
        .StaticFunction("waterWaveEffect", &M::waterWaveEffect)
        .StaticFunction("Update", &M::Update);

    using B = MotionBlurScreenEffect;
    // This is the type the bound MotionBlurScreenEffect switch answers. SetArg lets the script
    // change the sample distance and strength of a running blur without opening it again.
    engine::lua::ClassBuilder<B, engine::Component>(L, "MotionBlurScreenEffect")
        .Method("SetArg", [](B& b, float sampleDist, float sampleStrength) { b.SetArg(sampleDist, sampleStrength); });
}
