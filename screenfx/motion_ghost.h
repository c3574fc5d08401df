#pragma once
// Two camera image effects that smear moving characters over time. MotionGhost films the "User"
// layer from above with an extra camera every sample interval and folds it into an accumulation
// texture that fades by a factor each frame, drawn over the picture; MotionBlur blends each frame
// into an accumulation of the previous ones, of the whole picture or of a velocity image of the
// "User" layer. Neither is switched on by anything in the client: they are there for a game that
// adds them to a camera.
#include <memory>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/object.h"
#include "foundation/object_pool.h"
#include "screenfx/image_effects.h"

class ModelObject;

class MotionGhost : public engine::Component, public engine::CameraHooks {
public:
    engine::Color mColor{1, 1, 1, 1};
    float mSampleInterval = 0.15f;
    // A scale below 1 counts as 1.
    float mTexScale = 2;
    float mFallOffFactor = 0.97f;
    float mDelayCloseTime = 2;
    bool mOpen = false;
    engine::Vector3 mMainCameraPosition{};
    std::shared_ptr<engine::Shader> shader;
    std::shared_ptr<engine::Material> material;
    engine::Ref<engine::Camera> mGhostCamera;
    screenfx::RT mGhostRT, mAccumulationRT, mPreviousRT;
    int mTexWidth = 0, mTexHeight = 0;

    void SetArg(ModelObject* model, engine::Color color, float sampleInterval, float texScale, float fallOffFactor,
                float closeDelay);
    void Open();
    void Close();
    ModelObject* Model() const;

    void OnPreRender() override;
    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void MakeSize();
    void Release();

    Systool::PooledRef<ModelObject> mModel;
    float mSampleTime = 0;
    float mCloseTime = 0;
    bool mClosing = false;
    bool mDrewThisFrame = false;
    engine::Vector3 mLastCameraPosition{};
};

enum class MotionBlurType { FullScreen = 0, ObjectGhost = 1 };

class MotionBlur : public engine::Component, public engine::CameraHooks {
public:
    MotionBlurType mode = MotionBlurType::ObjectGhost;
    float blurAmount = 0.5f;
    int extraBlurIterations = 2;
    float extraBlurSpread = 1;
    float intensity = 4;
    float interval = 55;
    engine::Rect viewport{0, 0, 1, 1};
    std::shared_ptr<engine::Shader> shader;
    std::shared_ptr<engine::Material> material;
    engine::Ref<engine::Camera> mBlurCamera;
    screenfx::RT mVelocityRT, mAccumulationRT, mPreviousRT, mBlurRT;
    // Asked after every render whether something moves; without an answer nothing is blurred.
    std::function<bool()> IsObjectMoving;

    void OnPreRender() override;
    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ReleaseTextures();

    bool mFirstFrame = true;
    engine::Vector3 mPreviousOrigin{};
};
