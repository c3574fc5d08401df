#pragma once
// What Lua switches the post-render chain with. Every operation finds the main camera, puts the
// chain (PostRenderEffect) on its object when it is not there yet, and forwards to it; without a
// main camera it does nothing. The camera and the chain are cached and looked up again once
// destroyed, so a scene change that replaces the main camera gets a fresh chain.
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

class PostRenderEffect;

class ScreenEffectManager {
public:
    // Caches the main camera's object and the chain on it (adding one); false without a camera.
    static bool Init();
    // Removes the chain from the camera (its tear-down runs) and forgets both.
    static void ClearPostEffect();
    static void OpenBloom(bool isOpenBloom, float intensity, float threshold, float softThreshold,
                          float anamorphicRatio, float diffusion, engine::Color bloomAddColor, bool isFastMode);
    static void TestBloom(int bloomtesttype);
    static void TestFog(int fogtesttype);
    static void OpenFog(bool isOpenFog, float globalDensity, float startHeight, float heightFallOff,
                        float startDistance, float distanceFallOff, engine::Color fogColor, bool is_linear_h,
                        bool is_linear_d);
    static void OpenFastScene(bool isOpenFastScene);
    static void CheckFastScene();
    // Opening needs at least nine mixer values; with fewer nothing changes.
    static void OpenChannelMixer(bool is_open, const std::vector<float>& mixerColor);
    static void OpenAntiAliasing(bool isOpen);

    // The chain on the main camera, when one was put there (null otherwise).
    static PostRenderEffect* chain() { return m_PostRenderEffect.Get(); }

private:
    static inline engine::Ref<engine::SceneObject> m_mainCamera;
    static inline engine::Ref<PostRenderEffect> m_PostRenderEffect;
};
