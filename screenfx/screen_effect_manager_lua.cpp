/*
 * Registers the screen-effect classes with a Lua state. Operations whose signatures suit scripts
 * are bound directly, while small lambdas adapt the ones that take a list or answer an effect
 * object. For the latter, the raw pointer from ScreenEffectManager is exchanged for the shared
 * pointer PostRenderEffect holds, so scripts become co-owners. The remaining classes come from the
 * three binders called at the end.
 */
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "screenfx/planar_reflection.h"
#include "model/model_object.h"
#include "screenfx/post_render_effect.h"
#include "screenfx/screen_effect_manager.h"
#include "screenfx/screenfx_lua.h"

namespace {

using Fn = engine::lua::LuaFunction;

// What the switchboard answered, as the shared object scripts hold (nil when it answered none).
template <class T>
std::shared_ptr<T> Shared(T* answered, const std::shared_ptr<T>& object) {
    // The raw pointer carries no ownership, and wrapping it in a new shared_ptr would create a
    // second owner that deletes the object again. So it serves only as a check, and the existing
    // shared pointer is handed out when both name the same object.
    return answered != nullptr && answered == object.get() ? object : nullptr;
}

}  // namespace

void BindScreenFxLua(lua_State* L) {
    using M = ScreenEffectManager;
    // Init, chain and isCircleShadow are left out, so scripts reach the chain only through
    // operations that do their own lookup.
    engine::lua::ClassBuilder<M>(L, "ScreenEffectManager")
        .StaticFunction("ClearPostEffect", &M::ClearPostEffect)
        .StaticFunction("OpenBloom", &M::OpenBloom)
        .StaticFunction("TestBloom", &M::TestBloom)
        .StaticFunction("TestFog", &M::TestFog)
        .StaticFunction("OpenFog", &M::OpenFog)
        .StaticFunction("OpenFastScene", &M::OpenFastScene)
        .StaticFunction("CheckFastScene", &M::CheckFastScene)
        .StaticFunction("OpenChannelMixer", [](bool open, std::vector<float> mixerColor) { M::OpenChannelMixer(open, mixerColor); })
        .StaticFunction("OpenAntiAliasing", &M::OpenAntiAliasing)
        .StaticFunction("OpenLut", &M::OpenLut)
        .StaticFunction("SetColourScreenEffect", &M::SetColourScreenEffect)
        .StaticFunction("OpenScreenWaveEffect", &M::OpenScreenWaveEffect)
        .StaticFunction("OpenRapidBlurEffect", &M::OpenRapidBlurEffect)
        .StaticFunction("OpenShadow", &M::OpenShadow)
        .StaticFunction("CloseShadow", &M::CloseShadow)
        .StaticFunction("OpenLensFlare", &M::OpenLensFlare)
        .StaticFunction("OpenPostDofEffect", &M::OpenPostDofEffect)
        .StaticFunction("OpenMotionBlurEffect",
                        [](bool open, int count, float dist, float strength, float lastTime, float delayTime, Fn cb) {
                            // The callback is moved on, so the Lua reference passes to the effect
                            // without a copy staying behind in the lambda.
                            return Shared(M::OpenMotionBlurEffect(open, count, dist, strength, lastTime, delayTime,
                                                                  std::move(cb)),
                                          PostRenderEffect::motionBlur());
                        })
        .StaticFunction("OpenWaterWaveEffect",
                        [](bool open, float distance, float time, float total, float width, float speed, Fn cb) {
                            return Shared(M::OpenWaterWaveEffect(open, distance, time, total, width, speed, std::move(cb)),
                                          PostRenderEffect::waterWave());
                        })
        .StaticFunction("OpenFadeOutEffect", [](bool open, float speed, float time, Fn cb) {
            return Shared(M::OpenFadeOutEffect(open, speed, time, std::move(cb)), PostRenderEffect::fadeOut());
        })
        .StaticFunction("ChangeSceneInfo", [](std::vector<float> values) { M::ChangeSceneInfo(values); });
    // The one timed effect with a method of its own: a script that kept the object can change
    // distance and strength without opening the blur again.
    engine::lua::ClassBuilder<PostMotionBlurEffect>(L, "PostMotionBlurEffect")
        .Method("SetArg", [](PostMotionBlurEffect& b, float sampleDist, float sampleStrength) {
            b.SetArg(sampleDist, sampleStrength);
        });
    // Registered without members, like the fade-out below: for scripts the object is a handle to
    // keep or to test for nil.
    engine::lua::ClassBuilder<PostWaterWaveEffect>(L, "PostWaterWaveEffect");
    engine::lua::ClassBuilder<PostFadeOutEffect>(L, "PostFadeOutEffect");
    // These run as part of this function, so a caller that binds a state through it need not call
    // them separately.
    BindScriptEffectsLua(L);
    BindImageEffectManagerLua(L);
    BindPlanarReflectionLua(L);
}
