#pragma once
// Image effects of the preview stage's cameras.
//
// ModelCameraBloom: a second camera ("bloomCamera", a child of the effect's object) copies the
// effect's camera and renders the same view just before it into a wide-range target; once the
// camera has its image, a pyramid of pooled temporaries built from that target is composited
// over it on "Hidden/Bloom". Every temporary of the pyramid is back in the pool when the image
// hook ends.
//
// CameraFadeout: fades the camera's image out towards the border over fadeoutWidth pixels
// ("Hidden/FadeBorder").
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Material;
class RenderTexture;
class Shader;
}  // namespace engine

class ModelCameraBloom : public engine::Component, public engine::CameraHooks {
public:
    using RT = std::shared_ptr<engine::RenderTexture>;

    bool mBloomIsOpen = false;
    bool mBloomDebug = false;
    float mBloomIntensity = 1.2f;
    int mBloomIterations = 16;
    float mBloomThreshold = 1.0f;
    float mBloomSoftThreshold = 0.0f;
    float mBloomClamp = 65472.0f;
    float mBloomAnamorphicRatio = 0.0f;
    float mBloomDiffusion = 7.0f;
    engine::Color mBloomAddColor{0, 0, 0, 0};
    bool mBloomFastMode = false;
    int mTW = 512, mTH = 512;
    std::optional<std::pair<int, int>> mBloomSize;
    int mRealIterations = 1;
    std::array<RT, 16> mBloomTextures{};
    std::shared_ptr<engine::Shader> mBloomShader;
    std::shared_ptr<engine::Material> mBloomMaterial;
    int mLastScreenWidth = 0, mLastScreenHeight = 0;
    RT mColorRT;
    engine::Ref<engine::Camera> mCamera;
    engine::Ref<engine::SceneObject> mBloomCameraObject;
    engine::Ref<engine::Camera> mBloomCamera;
    bool mNeedResetBloomCamera = false;

    void ChangeBloomInfo(float intensity, float threshold, float softThreshold, float anamorphicRatio, float diffusion,
                         engine::Color bloomAddColor, bool isFastMode, int textureWidth, int textureHeight);
    void _ChangeBloomInfo(int textureWidth, int textureHeight);
    void SetEnable(bool isEnable);
    void OpenBloom(bool isOpen) { mBloomIsOpen = isOpen; }
    void CheckSupport();
    void DoBloomRender(const RT& source, const RT& destination);
    static void DiscardRT(const RT& texture);

    void OnPreRender() override;
    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const RT& source, const RT& destination) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool MakeMaterial();
    void RefreshSize();
    void ResetBloomCamera();
    void MakeBloomCamera();
    void ReleaseColorTarget();
};

class CameraFadeout : public engine::Component, public engine::CameraHooks {
public:
    float fadeoutWidth = 100.0f;
    std::shared_ptr<engine::Material> material;

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                       const std::shared_ptr<engine::RenderTexture>& destination) override;

protected:
    void Awake() override;
};

// A source or destination that exists but has no pixels: logs `warning` and answers true.
bool RejectEmptyImage(const std::shared_ptr<engine::RenderTexture>& image, const char* warning);
