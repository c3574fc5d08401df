/*
 * Turns each screen-effect request into a call on the PostRenderEffect component of the main
 * camera's object. Operations that need the chain run Init first and go on only when it answers
 * true, because chain() may be null before that. Lens flare needs just the camera, circle shadows
 * go straight to the model, and the scene's shadow matrix is written to a shader global. Camera,
 * chain, shadow kind and matrix are static, so all callers share one set of them.
 */
#include "screenfx/screen_effect_manager.h"

#include "engine/camera.h"
#include "engine/assets/asset_types.h"
#include "model/model_object.h"
#include "screenfx/post_render_effect.h"

// A cached object that is still alive wins, and Camera::CachedMain is asked only when the
// reference is empty or its object has been destroyed. A failed lookup leaves both caches as they
// were, so the next call simply tries again.
bool ScreenEffectManager::CacheMainCamera() {
    if (m_mainCamera) return true;
    engine::Camera* camera = engine::Camera::CachedMain();
    if (camera == nullptr) return false;
    m_mainCamera = camera->sceneObject();
    // The cached chain belonged to the previous camera's object. Dropping it makes Init look on
    // the new object instead of driving a component that sits elsewhere.
    m_PostRenderEffect.Reset();
    return true;
}

bool ScreenEffectManager::Init() {
    if (!CacheMainCamera()) return false;
    // Tested apart from the camera, since the chain can be gone while the camera's object lives
    // on. A chain already on the object is adopted before a new one is added, so this path never
    // puts a second one there.
    if (!m_PostRenderEffect) {
        engine::SceneObject* o = m_mainCamera.Get();
        PostRenderEffect* chain = o->GetComponent<PostRenderEffect>();
        m_PostRenderEffect = chain != nullptr ? chain : o->AddComponent<PostRenderEffect>();
    }
    // Tests the reference instead of assuming that AddComponent worked: callers dereference
    // chain() as soon as this is true.
    return static_cast<bool>(m_PostRenderEffect);
}

void ScreenEffectManager::ClearPostEffect() {
    if (m_PostRenderEffect && m_mainCamera) {
        // At once, so an opening later in the same frame finds no chain on its way out.
        engine::DestroyImmediate(m_PostRenderEffect.Get());
        // Both references go together, so the next Init starts from a full camera lookup.
        m_PostRenderEffect.Reset();
        m_mainCamera.Reset();
    }
}

void ScreenEffectManager::OpenBloom(bool isOpenBloom, float intensity, float threshold, float softThreshold,
                                    float anamorphicRatio, float diffusion, engine::Color bloomAddColor,
                                    bool isFastMode) {
    if (!Init()) return;
    PostRenderEffect* c = chain();
    c->OpenBloom(isOpenBloom);
    // The settings are sent only when opening. A closing call ignores its other arguments, so
    // scripts may pass anything for them.
    if (isOpenBloom) c->ChangeBloomInfo(intensity, threshold, softThreshold, anamorphicRatio, diffusion, bloomAddColor, isFastMode);
}

void ScreenEffectManager::TestBloom(int bloomtesttype) {
    if (Init()) chain()->TestBloom(bloomtesttype);
}

void ScreenEffectManager::TestFog(int fogtesttype) {
    if (Init()) chain()->TestFog(fogtesttype);
}

void ScreenEffectManager::OpenFog(bool isOpenFog, float globalDensity, float startHeight, float heightFallOff,
                                  float startDistance, float distanceFallOff, engine::Color fogColor, bool is_linear_h,
                                  bool is_linear_d) {
    if (!Init()) return;
    PostRenderEffect* c = chain();
    c->OpenFog(isOpenFog);
    if (isOpenFog)
        c->ChangeFogInfo(globalDensity, startHeight, heightFallOff, startDistance, distanceFallOff, fogColor,
                         is_linear_h, is_linear_d);
}

void ScreenEffectManager::OpenFastScene(bool isOpenFastScene) {
    // The chain takes a second argument that this interface does not offer; it is fixed at 0 here.
    if (Init()) chain()->OpenFastScene(isOpenFastScene, 0);
}

void ScreenEffectManager::CheckFastScene() {
    if (Init()) chain()->ChangeFastSceneInfo();
}

void ScreenEffectManager::OpenChannelMixer(bool is_open, const std::vector<float>& mixerColor) {
    if (!Init()) return;
    PostRenderEffect* c = chain();
    // Closing is handled before the list is looked at, so it works with an empty one. Opening with
    // 8 values falls through both branches, and a mixer that was already open keeps its colours.
    if (!is_open) {
        c->OpenChannelMixer(false);
    } else if (mixerColor.size() > 8) {
        c->OpenChannelMixer(true);
        c->ChangeChannelMixerColor(mixerColor);
    }
}

void ScreenEffectManager::OpenAntiAliasing(bool isOpen) {
    if (Init()) chain()->OpenFXAA(isOpen);
}

void ScreenEffectManager::OpenLut(bool isOpenLut, const std::string& dir, const std::string& texture, float blend) {
    if (!Init()) return;
    PostRenderEffect* c = chain();
    c->OpenLut(isOpenLut);
    if (isOpenLut) c->ChangeLutInfo(dir, texture, blend);
}

void ScreenEffectManager::SetColourScreenEffect(bool isOpen, float saturation, float brightness, float contrast) {
    // Unlike bloom or fog, the switch and the values travel in one call, so closing passes the
    // three values on as well.
    if (Init()) chain()->ChangeColourScreenInfo(isOpen, saturation, brightness, contrast);
}

void ScreenEffectManager::OpenScreenWaveEffect(bool isOpen, engine::Vector2 center, float distanceFactor,
                                               float timeFactor, float totalFactor, float waveWidth) {
    if (!Init()) return;
    PostRenderEffect* c = chain();
    c->OpenScreenWaveEffect(isOpen);
    if (isOpen) c->ChangeScreenWaveEffectInfo(center, distanceFactor, timeFactor, totalFactor, waveWidth);
}

void ScreenEffectManager::OpenRapidBlurEffect(bool isOpen, float spread_size, int sample_num, int iterations) {
    if (!Init()) return;
    PostRenderEffect* c = chain();
    c->OpenRapidBlur(isOpen);
    if (isOpen) c->ChangeRapidBlurInfo(spread_size, sample_num, iterations);
}

void ScreenEffectManager::OpenLensFlare(bool isOpenLensFlare) {
    if (!CacheMainCamera()) return;
    engine::SceneObject* o = m_mainCamera.Get();
    engine::FlareLayer* flare = o->GetComponent<engine::FlareLayer>();
    // The layer stays on the object once added; later calls find it and only change its enabled
    // state.
    if (flare == nullptr) flare = o->AddComponent<engine::FlareLayer>();
    flare->SetEnabled(isOpenLensFlare);
}

PostMotionBlurEffect* ScreenEffectManager::OpenMotionBlurEffect(bool open, int downSampleCount, float sampleDist,
                                                                float sampleStrength, float lastTime, float delayTime,
                                                                engine::lua::LuaFunction callBack) {
    // Closing also passes through Init, as the chain is what ends the effect. Without a main
    // camera the callback is released with the parameter and is never called.
    if (!Init()) return nullptr;
    return chain()->OpenMotionBlurEffect(open, downSampleCount, sampleDist, sampleStrength, lastTime, delayTime,
                                         std::move(callBack));
}

PostWaterWaveEffect* ScreenEffectManager::OpenWaterWaveEffect(bool open, float distanceFactor, float timeFactor,
                                                              float totalFactor, float waveWidth, float waveSpeed,
                                                              engine::lua::LuaFunction endCallBack) {
    if (!Init()) return nullptr;
    return chain()->OpenWaterWaveEffect(open, distanceFactor, timeFactor, totalFactor, waveWidth, waveSpeed,
                                        std::move(endCallBack));
}

PostFadeOutEffect* ScreenEffectManager::OpenFadeOutEffect(bool open, float fadeoutspeed, float fadeouttime,
                                                          engine::lua::LuaFunction callBack) {
    if (!Init()) return nullptr;
    return chain()->OpenFadeOutEffect(open, fadeoutspeed, fadeouttime, std::move(callBack));
}

void ScreenEffectManager::OpenPostDofEffect(bool open, ModelObject* model, float dist, float range, float blurSpread,
                                            int blurIteration, int blurSample) {
    if (Init()) chain()->OpenPostDofEffect(open, model, dist, range, blurSpread, blurIteration, blurSample);
}

void ScreenEffectManager::OpenShadow(ModelObject* target, engine::Vector3 lightOffset, engine::Color shadowColor,
                                     int shadowMapSize, float orthoSize) {
    // Decided before Init, because the circle shadow belongs to the model and works without a main
    // camera. The flag is set only when there is a model to switch.
    if (shadowMapSize == 0) {
        if (target == nullptr) return;
        m_isCircleShadow = true;
        target->OpenCircleShadow(true);
        return;
    }
    if (!Init()) return;
    // Changed only after Init has succeeded, so a failed opening leaves CloseShadow pointed at the
    // kind opened before.
    m_isCircleShadow = false;
    chain()->OpenShadow(target, lightOffset, shadowColor, shadowMapSize, orthoSize);
}

void ScreenEffectManager::CloseShadow(ModelObject* target) {
    // The flag is read but not cleared, so a repeated close reaches the same kind again. The
    // circle shadow is switched off on the model passed in; no model is remembered from the
    // opening.
    if (m_isCircleShadow) {
        if (target != nullptr) target->OpenCircleShadow(false);
    } else if (PostRenderEffect* c = chain()) {
        c->CloseShadow();
    }
}

void ScreenEffectManager::ChangeSceneInfo(const std::vector<float>& shadowMatriList) {
    if (shadowMatriList.size() < 12) return;
    // The list is read row by row: value 6 lands in row 1, column 2, since 1 * 4 + 2 = 6. The
    // highest index is 11, so further values are ignored, and row 3 keeps the 0, 0, 0, 1 of the
    // identity matrix.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) shadowMatri(row, col) = shadowMatriList[static_cast<std::size_t>(row * 4 + col)];
    engine::Shader::SetGlobalMatrix("_gWorldToShadow", shadowMatri);
}
