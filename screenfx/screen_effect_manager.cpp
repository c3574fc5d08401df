#include "screenfx/screen_effect_manager.h"

#include "engine/camera.h"
#include "engine/assets/asset_types.h"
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

void ScreenEffectManager::OpenLut(bool isOpenLut, const std::string& dir, const std::string& texture, float blend) {
    if (!Init()) return;
    PostRenderEffect* c = chain();
    c->OpenLut(isOpenLut);
    if (isOpenLut) c->ChangeLutInfo(dir, texture, blend);
}

void ScreenEffectManager::SetColourScreenEffect(bool isOpen, float saturation, float brightness, float contrast) {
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

void ScreenEffectManager::OpenShadow(ModelObject* target, engine::Vector3 lightOffset, engine::Color shadowColor,
                                     int shadowMapSize, float orthoSize) {
    if (shadowMapSize == 0 || !Init()) return;
    chain()->OpenShadow(target, lightOffset, shadowColor, shadowMapSize, orthoSize);
}

void ScreenEffectManager::CloseShadow(ModelObject*) {
    if (PostRenderEffect* c = chain()) c->CloseShadow();
}

void ScreenEffectManager::ChangeSceneInfo(const std::vector<float>& shadowMatriList) {
    if (shadowMatriList.size() < 12) return;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) shadowMatri(row, col) = shadowMatriList[static_cast<std::size_t>(row * 4 + col)];
    engine::Shader::SetGlobalMatrix("_gWorldToShadow", shadowMatri);
}
