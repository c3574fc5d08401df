#include "screenfx/screen_effect_manager.h"

#include "engine/camera.h"
#include "screenfx/post_render_effect.h"

bool ScreenEffectManager::Init() {
    if (!m_mainCamera) {
        engine::Camera* camera = engine::Camera::CachedMain();
        if (camera == nullptr) return false;
        m_mainCamera = camera->sceneObject();
        m_PostRenderEffect.Reset();
    }
    if (!m_PostRenderEffect) {
        engine::SceneObject* o = m_mainCamera.Get();
        PostRenderEffect* chain = o->GetComponent<PostRenderEffect>();
        m_PostRenderEffect = chain != nullptr ? chain : o->AddComponent<PostRenderEffect>();
    }
    return static_cast<bool>(m_PostRenderEffect);
}

void ScreenEffectManager::ClearPostEffect() {
    if (m_PostRenderEffect && m_mainCamera) {
        // At once, so an opening later in the same frame finds no chain on its way out.
        engine::DestroyImmediate(m_PostRenderEffect.Get());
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
    if (Init()) chain()->OpenFastScene(isOpenFastScene, 0);
}

void ScreenEffectManager::CheckFastScene() {
    if (Init()) chain()->ChangeFastSceneInfo();
}

void ScreenEffectManager::OpenChannelMixer(bool is_open, const std::vector<float>& mixerColor) {
    if (!Init()) return;
    PostRenderEffect* c = chain();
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
