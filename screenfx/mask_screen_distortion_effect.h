#pragma once
// A distortion of the main camera's picture that only shows where a mask says: the parts of
// effects moved to the mask layer are drawn by an extra camera ("additionalDistortCam") into a
// small mask texture, the main camera draws into a texture of its own, and that texture is drawn
// back to the screen through the distortion shader with the mask and a noise texture. It waits
// for its delay, runs for its duration and then switches itself off. One per camera.
#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/render_texture.h"

class MaskScreenDistortionEffect : public engine::Component, public engine::CameraHooks {
public:
    static constexpr const char* kCameraName = "additionalDistortCam";
    static constexpr const char* kNoiseBundle = "model_and_effect/model/auxTexture/commonTexture/{0}.pakx";
    // The mask layer ("UI_3D").
    static int SPECIALlAYER();

    float mDistortTimeFactor = 0.15f;
    float mDistortStrength = 0.01f;
    std::shared_ptr<engine::Texture2D> mNoiseTexture;
    float mDelayTime = 0;
    float mDuration = 10;
    bool mUseAlphaMask = false;
    bool mTestMode = false;
    std::shared_ptr<engine::Shader> mMaskObjShader;
    float mMaskTexDownSampleCount = 4;
    float mMainTexDownSampleCount = 1;
    engine::Ref<engine::Camera> mAdditionalCam;
    std::shared_ptr<engine::RenderTexture> mMaskRT, mMainRT;
    std::shared_ptr<engine::Material> mDistortionMaterial;
    std::shared_ptr<engine::Mesh> mScreenMesh;
    bool mInited = false;
    bool mCanEnable = false;
    bool mBegined = false;
    float mCurPassTime = 0;

    // Down-samples below 1 count as 1. A noise name that is not a plain file name loads nothing.
    void SetArg(float distortTimeFactor, float distortStrength, float delayTime, float duration, bool useAlphaMask,
                const std::string& noiseTexture, float maskDownSample, float mainDownSample);

    void OnPreRender() override;
    void OnPostRender() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void Init();
    bool CreateMaskCamera();
    void ConfigMaskCamera();
    void RefreshMaterial();
    engine::Camera* OwnCamera() const;
};
