/*
 * Runs a timed, masked distortion on the camera it shares an object with. Update counts the delay,
 * then has Init find the shaders and build the extra mask camera, and counts the duration until it
 * disables the component. While it runs, OnPreRender sends the main camera into mMainRT and
 * OnPostRender draws that texture to the screen through the distortion material, which also reads
 * mMaskRT. Both targets are pooled: they are taken on first need, kept from frame to frame and
 * given back in OnDisable, so new down-sample values take effect only after that.
 */
#include "screenfx/mask_screen_distortion_effect.h"

#include <algorithm>

#include "core/common_const.h"
#include "engine/application.h"
#include "engine/graphics.h"
#include "engine/layer_mask.h"
#include "engine/safe_path.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "resources/sync_res_loader.h"
#include "screenfx/camera_settings.h"
#include "screenfx/image_effect_manager.h"

namespace {
constexpr const char* kDistortShader = "Z9/ScreenEffect/MaskScreenDistortionEffect";
constexpr const char* kMaskShader = "Z9/ScreenEffect/MaskObj";

// Test mode asks the engine directly and can get null. The usual path goes through the shader
// registry, which is asked to answer an unknown name with its default.
std::shared_ptr<engine::Shader> Lookup(const char* name, bool testMode) {
    return testMode ? engine::Shader::Find(name) : ShaderManager::Instance()->FindShader(name, true);
}

// The screen over a divisor, never below one pixel.
int Scaled(int screen, float divisor) { return std::max(1, static_cast<int>(static_cast<float>(screen) / divisor)); }
}  // namespace

int MaskScreenDistortionEffect::SPECIALlAYER() { return CommonConst::UI3DLayer; }

// Stores the settings and rewinds to the waiting phase, so the delay is counted again even if the
// effect was already running.
void MaskScreenDistortionEffect::SetArg(float distortTimeFactor, float distortStrength, float delayTime, float duration,
                                        bool useAlphaMask, const std::string& noiseTexture, float maskDownSample,
                                        float mainDownSample) {
    mDistortTimeFactor = distortTimeFactor;
    mDistortStrength = distortStrength;
    mDelayTime = delayTime;
    mDuration = duration;
    mUseAlphaMask = useAlphaMask;
    // A divisor below 1 would ask for a texture larger than the screen, or of no size.
    mMaskTexDownSampleCount = maskDownSample >= 1 ? maskDownSample : 1;
    // Written as "at least 1, else 1", so zero, negative values and NaN all end up as 1.
    mMainTexDownSampleCount = mainDownSample >= 1 ? mainDownSample : 1;
    // Dropped before the name is checked, so a refused name leaves no texture and not the one from
    // the previous call.
    mNoiseTexture.reset();
    // The name is pasted into a bundle path in place of "{0}", so it may hold neither a path nor
    // "..".
    if (engine::SafePath::IsPlainFileName(noiseTexture) && noiseTexture.find("..") == std::string::npos) {
        std::string bundle = kNoiseBundle;
        bundle.replace(bundle.find("{0}"), 3, noiseTexture);
        mNoiseTexture = SyncResLoader::LoadTextureFromBundle(bundle);
    } else {
        QLog::LogWarning("MaskScreenDistortionEffect: refused the noise texture name {0}", noiseTexture);
    }
    mBegined = false;
    mCurPassTime = 0;
}

engine::Camera* MaskScreenDistortionEffect::OwnCamera() const {
    return sceneObject() != nullptr ? sceneObject()->GetComponent<engine::Camera>() : nullptr;
}

// One clock serves both phases: it counts the delay, is zeroed, then counts the duration. With a
// delay of 2 and a duration of 10 the effect starts about 2 seconds after SetArg and ends about 10
// seconds later; a delay of 0 starts it on the first update.
void MaskScreenDistortionEffect::Update() {
    mCurPassTime += static_cast<float>(engine::Time::deltaTime());
    if (!mBegined) {
        if (mCurPassTime < mDelayTime) return;
        mBegined = true;
        Init();
        RefreshMaterial();
        mCurPassTime = 0;
        return;
    }
    if (mCurPassTime >= mDuration) {
        SetEnabled(false);
        mBegined = false;
        return;
    }
    // Pushes the fields again each frame, so values changed while testing show at once.
    if (mTestMode) {
        RefreshMaterial();
        if (engine::Camera* cam = mAdditionalCam.Get()) {
            if (mUseAlphaMask)
                cam->ResetReplacementShader();
            else
                cam->SetReplacementShader(mMaskObjShader, "");
        }
    }
}

void MaskScreenDistortionEffect::Init() {
    // The shaders, material and camera are set up once. The flag is set before the work, so a
    // failed setup is not tried again; later runs only reuse the answer about the shaders.
    if (mInited) {
        SetEnabled(mCanEnable);
        return;
    }
    mInited = true;
    mCanEnable = true;
    std::shared_ptr<engine::Shader> distort = Lookup(kDistortShader, mTestMode);
    // No early return here: the mask shader is still looked up, so that both failures get logged.
    if (!distort) {
        QLog::LogWarning("MaskScreenDistortionEffect Z9/ScreenEffect/MaskScreenDistortionEffect shader create failed");
        mCanEnable = false;
    }
    mMaskObjShader = Lookup(kMaskShader, mTestMode);
    if (!mMaskObjShader) {
        QLog::LogWarning("MaskScreenDistortionEffect Z9/ScreenEffect/MaskObj shader create failed");
        mCanEnable = false;
    }
    if (distort) mDistortionMaterial = std::make_shared<engine::Material>(distort->name(), distort);
    mScreenMesh = ImageEffectManager::PolygonMesh();
    const bool haveCamera = CreateMaskCamera();
    SetEnabled(mCanEnable && haveCamera);
}

// The child's name marks the camera as taken. Finding our own camera under it counts as success; a
// child of that name belonging to something else means another instance is at work, and this one
// gives up.
bool MaskScreenDistortionEffect::CreateMaskCamera() {
    engine::SceneObject* self = sceneObject();
    for (int i = 0; i < self->childCount(); ++i) {
        engine::SceneObject* child = self->GetChild(i);
        if (child->name() != kCameraName) continue;
        if (mAdditionalCam.Get() != nullptr && mAdditionalCam->sceneObject() == child) return true;
        QLog::LogWarning(
            "Already have one MaskScreenDistortionEffect running, not support multiple MaskScreenDistortionEffect "
            "instance!");
        return false;
    }
    engine::SceneObject* object = engine::SceneObject::Create(kCameraName);
    mAdditionalCam = object->AddComponent<engine::Camera>();
    ConfigMaskCamera();
    return mAdditionalCam.Get() != nullptr;
}

void MaskScreenDistortionEffect::ConfigMaskCamera() {
    engine::Camera* main = OwnCamera();
    if (main == nullptr) {
        SetEnabled(false);
        return;
    }
    engine::Camera* cam = mAdditionalCam.Get();
    if (cam == nullptr) return;
    // The copy comes first because the lines below replace some of the main camera's settings with
    // those the mask needs.
    screenfx::CopyCameraSettings(*cam, *main);
    engine::SceneObject* object = cam->sceneObject();
    object->SetParent(main->sceneObject(), false);
    object->SetLocalPosition({});
    object->SetLocalRotation(engine::Quaternion::identity());
    object->SetLocalScale({1, 1, 1});
    cam->SetBackgroundColor({0, 0, 0, 0});
    cam->SetClearFlags(engine::CameraClearFlags::Depth);
    // A mask with the single bit of the mask layer, so the camera draws nothing else.
    cam->SetCullingMask(1u << SPECIALlAYER());
    // One below the main camera, so the mask is drawn before OnPostRender reads it.
    cam->SetDepth(main->depth() - 1);
    // A 1920x1080 screen with a divisor of 4 gives a 480x270 mask, without a depth buffer.
    if (!mMaskRT)
        mMaskRT = engine::RenderTexture::GetTemporary(Scaled(engine::Screen::width(), mMaskTexDownSampleCount),
                                                      Scaled(engine::Screen::height(), mMaskTexDownSampleCount), 0);
    cam->SetTargetTexture(mMaskRT);
    // With the alpha mask the objects keep their own shaders.
    if (!mUseAlphaMask) cam->SetReplacementShader(mMaskObjShader, "");
}

void MaskScreenDistortionEffect::RefreshMaterial() {
    engine::Material* m = mDistortionMaterial.get();
    if (m == nullptr) return;
    m->SetTexture("_NoiseTex", mNoiseTexture);
    m->SetTexture("_MaskTex", mMaskRT);
    m->SetFloat("_DistortTimeFactor", mDistortTimeFactor);
    m->SetFloat("_DistortStrength", mDistortStrength);
}

void MaskScreenDistortionEffect::OnPreRender() {
    if (!mBegined) return;
    engine::Camera* main = OwnCamera();
    if (main == nullptr) return;
    if (!mMainRT) {
        mMainRT = engine::RenderTexture::GetTemporary(Scaled(engine::Screen::width(), mMainTexDownSampleCount),
                                                      Scaled(engine::Screen::height(), mMainTexDownSampleCount), 16);
        // At full size texels and pixels match one to one, so no smoothing is wanted; the margin
        // of 0.01 allows for a divisor that is not exactly 1.
        if (mMainTexDownSampleCount <= 1.01f) mMainRT->SetFilterMode(engine::FilterMode::Point);
    }
    // Set again each frame because OnPostRender takes it off each frame.
    main->SetTargetTexture(mMainRT);
}

void MaskScreenDistortionEffect::OnPostRender() {
    engine::Camera* main = OwnCamera();
    // Comes before the checks, so the camera is freed from the texture even when there is nothing
    // to draw.
    if (main != nullptr) main->SetTargetTexture(nullptr);
    if (!mBegined || !mMainRT) return;
    engine::RenderTexture::SetActive(nullptr);
    if (!mDistortionMaterial) return;
    mDistortionMaterial->SetTexture(ShaderManager::MainTexId, mMainRT);
    if (mScreenMesh && engine::Graphics::SetPass(mDistortionMaterial, 0))
        engine::Graphics::DrawMeshNow(*mScreenMesh, engine::Matrix4x4::identity());
}

// Before Init there is no camera to configure. On later enables this takes a new mask target, the
// old one having been given back in OnDisable.
void MaskScreenDistortionEffect::OnEnable() {
    if (!mInited) return;
    mScreenMesh = ImageEffectManager::PolygonMesh();
    ConfigMaskCamera();
    if (engine::Camera* cam = mAdditionalCam.Get()) cam->SetEnabled(true);
}

void MaskScreenDistortionEffect::OnDisable() {
    mScreenMesh.reset();
    // Detaches only a target of ours; the last test keeps a null target from matching a null
    // mMainRT. Both cameras must let go before the textures return to the pool.
    if (engine::Camera* main = OwnCamera(); main != nullptr && main->targetTexture() == mMainRT && mMainRT)
        main->SetTargetTexture(nullptr);
    if (engine::Camera* cam = mAdditionalCam.Get()) {
        cam->SetTargetTexture(nullptr);
        cam->SetEnabled(false);
    }
    if (mMaskRT) engine::RenderTexture::ReleaseTemporary(mMaskRT);
    if (mMainRT) engine::RenderTexture::ReleaseTemporary(mMainRT);
    mMaskRT.reset();
    mMainRT.reset();
}

void MaskScreenDistortionEffect::OnDestroy() {
    mNoiseTexture.reset();
    // Destroyed at once: a leftover child of that name would make CreateMaskCamera refuse the next
    // effect on this object.
    if (engine::Camera* cam = mAdditionalCam.Get()) engine::DestroyImmediate(cam->sceneObject());
    mAdditionalCam = {};
}
