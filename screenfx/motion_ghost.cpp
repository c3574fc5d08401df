/*
 * Draws trails behind characters in two separate ways, both feeding each result into the next
 * frame through a second texture. The ghost effect is prepared in Awake and left disabled; SetArg
 * followed by Open starts it, Update picks the frames its extra camera films, and OnRenderImage
 * folds them in. Close lets the trail run on until Update has counted the delay and returned the
 * textures. The blur effect takes its textures on enabling and returns them on disabling, prepares
 * its camera in OnPreRender, and blends while a callback reports movement.
 */
#include "screenfx/motion_ghost.h"

#include <algorithm>

#include "core/common_const.h"
#include "core/hard_ware_quality.h"
#include "engine/application.h"
#include "engine/graphics.h"
#include "engine/render_texture.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "model/model_object.h"
#include "resources/shader_manager.h"
#include "screenfx/camera_settings.h"
#include "screenfx/image_effect_manager.h"

using engine::Graphics;
using engine::RenderTexture;

namespace {

// The side the accumulation works at: 1024, 512 or 256 from the scaled screen side.
int StepSide(int side) { return side >= 1024 ? 1024 : side < 256 ? 256 : 512; }

// Sides below 1 are raised to 1. The texture is a temporary one, so its holder must give it back
// through Release below.
screenfx::RT MakeTarget(int width, int height, int depth) {
    screenfx::RT t = RenderTexture::GetTemporary(std::max(1, width), std::max(1, height), depth);
    t->SetWrapMode(engine::TextureWrapMode::Clamp);
    t->SetFilterMode(engine::FilterMode::Bilinear);
    return t;
}

// Emptying the handle makes a second call do nothing and lets Open see that it needs a new
// texture.
void Release(screenfx::RT& t) {
    if (t) RenderTexture::ReleaseTemporary(t);
    t.reset();
}

// An extra camera object under no parent, set as a copy of `of` filming only the "User" layer
// into transparent black one step before it.
engine::Camera* MakeHelperCamera(const char* name, const engine::Camera& of) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    auto* cam = o->AddComponent<engine::Camera>();
    // The copy has to come first: run later, it could overwrite the settings below.
    screenfx::CopyCameraSettings(*cam, of);
    cam->SetClearFlags(engine::CameraClearFlags::SolidColor);
    cam->SetBackgroundColor({0, 0, 0, 0});
    cam->SetCullingMask(1u << CommonConst::UserLayer);
    cam->SetDepth(of.depth() - 1);
    return cam;
}

}  // namespace

// ---- MotionGhost ----

void MotionGhost::Awake() {
    // This return and the next leave the material null, which Open tests, so Open cannot start the
    // effect on such a device.
    if (!HardWareQuality::SupportImageEffects()) {
        QLog::LogWarning("Disabling the Motion Ghost. Image effects are not supported !!");
        SetEnabled(false);
        return;
    }
    shader = ShaderManager::Instance()->FindShader("Z9/ModelEffect/MotionGhost", false);
    if (!shader) {
        QLog::LogWarning("Disabling the Motion Ghost. MotionGhost shader are not supported !!");
        SetEnabled(false);
        return;
    }
    material = std::make_shared<engine::Material>(shader->name(), shader);
    if (engine::Camera* main = ImageEffectManager::GetMainCamera()) {
        engine::Camera* cam = MakeHelperCamera("motionGhostCamera", *main);
        // Turned 90 degrees about x, the camera looks straight down. Update moves it with the main
        // camera but leaves the angle alone.
        cam->sceneObject()->SetEulerAngles({90, 0, 0});
        cam->sceneObject()->SetPosition(main->sceneObject()->position());
        // Off until Update picks a sampling frame; left on, it would film between samples too.
        cam->SetEnabled(false);
        mGhostCamera = cam;
        mLastCameraPosition = cam->sceneObject()->position();
    }
    SetEnabled(false);
}

// Call this before Open, which is where colour and fall-off reach the material. The scale counts
// until the first Open has fixed the texture size. The model is held for Model() and does not
// narrow what is filmed.
void MotionGhost::SetArg(ModelObject* model, engine::Color color, float sampleInterval, float texScale,
                         float fallOffFactor, float closeDelay) {
    mModel = Systool::PooledRef<ModelObject>::Of(model);
    mColor = color;
    mSampleInterval = sampleInterval;
    mTexScale = texScale >= 1 ? texScale : 1;
    mFallOffFactor = fallOffFactor;
    mDelayCloseTime = closeDelay;
    if (engine::Camera* main = ImageEffectManager::GetMainCamera()) mMainCameraPosition = main->sceneObject()->position();
}

void MotionGhost::MakeSize() {
    if (mTexWidth > 0) return;
    const int screenW = std::max(1, engine::Screen::width()), screenH = std::max(1, engine::Screen::height());
    const int w = static_cast<int>(static_cast<float>(screenW) / mTexScale);
    const int h = static_cast<int>(static_cast<float>(screenH) / mTexScale);
    // The longer side is snapped to a step and the other follows the screen's proportions. At 1920
    // × 1080 and scale 2, w is 960 and h 540, so the width becomes 512 and the height 512 * 1080 /
    // 1920 = 288. Multiplying first matters, as 1080 / 1920 in integers is 0.
    if (h < w) {
        mTexWidth = StepSide(w);
        mTexHeight = std::max(1, mTexWidth * screenH / screenW);
    } else {
        mTexHeight = StepSide(h);
        mTexWidth = std::max(1, mTexHeight * screenW / screenH);
    }
    QLog::Log("MotionGhost texture width = {0}, height = {1}", mTexWidth, mTexHeight);
}

void MotionGhost::Open() {
    if (!material) return;
    SetEnabled(true);
    mOpen = true;
    // Cancels a closing under way, so Update no longer releases the textures.
    mClosing = false;
    MakeSize();
    for (screenfx::RT* t : {&mGhostRT, &mAccumulationRT, &mPreviousRT}) {
        // Textures kept from a cancelled closing are reused, but pass 2 is drawn over them just as
        // over new ones.
        if (!*t) *t = MakeTarget(mTexWidth, mTexHeight, 0);
        Graphics::Blit(nullptr, *t, *material, 2);
    }
    material->SetTexture("_PreviousTex", mPreviousRT);
    material->SetFloat("_FallOffFactor", mFallOffFactor);
    material->SetColor("_GhostColor", mColor);
    if (engine::Camera* cam = mGhostCamera.Get()) cam->SetTargetTexture(mGhostRT);
}

// The component stays enabled, because Update has to count the delay and OnRenderImage goes on
// drawing the trail meanwhile.
void MotionGhost::Close() {
    if (engine::Camera* cam = mGhostCamera.Get()) cam->SetEnabled(false);
    mOpen = false;
    mClosing = true;
    mCloseTime = 0;
}

void MotionGhost::Update() {
    const float dt = static_cast<float>(engine::Time::deltaTime());
    engine::Camera* cam = mGhostCamera.Get();
    if (engine::Camera* main = ImageEffectManager::GetMainCamera(); cam != nullptr && main != nullptr)
        cam->sceneObject()->SetPosition(main->sceneObject()->position());
    if (mOpen && cam != nullptr) {
        mSampleTime += dt;
        // With an interval of 0.15 and frames of 0.04 s, the sum reaches 0.16 on the fourth frame,
        // which is filmed. The sum then restarts at 0, dropping the extra 0.01. An interval of 0
        // films every frame.
        mDrewThisFrame = mSampleTime >= mSampleInterval;
        if (mDrewThisFrame) mSampleTime = 0;
        cam->SetEnabled(mDrewThisFrame);
    }
    if (mClosing) {
        mCloseTime += dt;
        if (mCloseTime >= mDelayCloseTime) {
            mClosing = false;
            SetEnabled(false);
            Release();
            mModel = {};
        }
    }
}

void MotionGhost::OnPreRender() {
    engine::Camera* cam = mGhostCamera.Get();
    if (cam == nullptr || !material) return;
    const float w = static_cast<float>(std::max(1, engine::Screen::width()));
    const float h = static_cast<float>(std::max(1, engine::Screen::height()));
    const engine::Vector3 was = cam->WorldToScreenPoint(mLastCameraPosition);
    const engine::Vector3 now = cam->WorldToScreenPoint(cam->sceneObject()->position());
    material->SetFloat("_CameraXOffset", (now.x - was.x) / w);
    material->SetFloat("_CameraYOffset", (now.y - was.y) / h);
    // Stored after both projections; stored earlier, the two points would coincide and the offsets
    // would be zero.
    mLastCameraPosition = cam->sceneObject()->position();
}

void MotionGhost::OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) {
    if (!screenfx::CheckTargets("MotionGhost", source, destination)) return;
    // The picture still has to reach the destination when there is nothing to blend.
    if (!material || !mAccumulationRT) {
        Graphics::Blit(source, destination);
        return;
    }
    // Runs in frames without a sample too, with no source image, so the accumulation keeps
    // changing between samples.
    Graphics::Blit(mDrewThisFrame ? mGhostRT : nullptr, mAccumulationRT, *material, 0);
    // Open bound mPreviousRT as `_PreviousTex`, so this copy is what pass 0 reads next frame. A
    // separate texture is needed because a target should not be sampled while it is drawn to.
    Graphics::Blit(mAccumulationRT, mPreviousRT);
    material->SetTexture("_AccumulationTex", mAccumulationRT);
    Graphics::Blit(source, destination, *material, 1);
    // Ends the sample after one frame; Update turns the camera on again for the next.
    if (engine::Camera* cam = mGhostCamera.Get()) cam->SetEnabled(false);
    mDrewThisFrame = false;
}

// Detaches the camera before its target goes back. The `::` is needed because this method hides
// the file's helper of the same name.
void MotionGhost::Release() {
    if (engine::Camera* cam = mGhostCamera.Get()) cam->SetTargetTexture(nullptr);
    ::Release(mGhostRT);
    ::Release(mAccumulationRT);
    ::Release(mPreviousRT);
}

void MotionGhost::OnDestroy() {
    Release();
    // The camera object has no parent, so it would outlive this component if not destroyed here.
    if (engine::Camera* cam = mGhostCamera.Get()) engine::Destroy(cam->sceneObject());
}

// ---- MotionBlur ----

void MotionBlur::Start() {
    if (!HardWareQuality::SupportImageEffects()) {
        QLog::LogWarning("Disabling the Motion Blur. Image effects are not supported !");
        SetEnabled(false);
        return;
    }
    shader = ShaderManager::Instance()->FindShader("Z9/ModelEffect/MotionBlur", true);
    // If the shader is not found the component stays enabled, and OnRenderImage copies the picture
    // through.
    if (shader) material = std::make_shared<engine::Material>(shader->name(), shader);
}

void MotionBlur::OnEnable() {
    const int w = std::max(1, engine::Screen::width()), h = std::max(1, engine::Screen::height());
    mAccumulationRT = MakeTarget(w, h, 0);
    mPreviousRT = MakeTarget(w, h, 0);
    // Taken on enabling alone: a later switch to the full-screen mode gets no extra blur until the
    // component is enabled again.
    if (mode == MotionBlurType::FullScreen && extraBlurIterations > 0) mBlurRT = MakeTarget(w, h, 0);
    mFirstFrame = true;
}

void MotionBlur::OnDisable() { ReleaseTextures(); }

void MotionBlur::ReleaseTextures() {
    if (engine::Camera* cam = mBlurCamera.Get()) cam->SetTargetTexture(nullptr);
    for (screenfx::RT* t : {&mVelocityRT, &mAccumulationRT, &mPreviousRT, &mBlurRT}) Release(*t);
}

void MotionBlur::OnPreRender() {
    if (mode != MotionBlurType::ObjectGhost || !material) return;
    engine::Camera* own = sceneObject()->GetComponent<engine::Camera>();
    if (own == nullptr) return;
    engine::Camera* cam = mBlurCamera.Get();
    if (cam == nullptr) {
        cam = MakeHelperCamera("MotionBlurCamera", *own);
        mBlurCamera = cam;
    }
    // Repeated each frame to follow changes to the own camera, so the overrides below must be
    // repeated after it.
    screenfx::CopyCameraSettings(*cam, *own);
    cam->SetClearFlags(engine::CameraClearFlags::SolidColor);
    cam->SetBackgroundColor({0, 0, 0, 0});
    cam->SetCullingMask(1u << CommonConst::UserLayer);
    cam->SetDepth(own->depth() - 1);
    cam->sceneObject()->SetPosition(own->sceneObject()->position());
    cam->sceneObject()->SetRotation(own->sceneObject()->rotation());
    // This target needs a depth buffer because a camera draws geometry into it; the others are
    // filled by blits.
    if (!mVelocityRT)
        mVelocityRT = MakeTarget(std::max(1, engine::Screen::width()), std::max(1, engine::Screen::height()), 16);
    cam->SetTargetTexture(mVelocityRT);
    const engine::Vector3 origin = own->WorldToScreenPoint({0, 0, 0});
    const float w = static_cast<float>(std::max(1, engine::Screen::width()));
    const float h = static_cast<float>(std::max(1, engine::Screen::height()));
    // The shift of the world origin on screen, as a share of the screen, times `interval`, which
    // is a plain factor here. A move from x = 960 to 940.8 on a width of 1920 gives 0.01 * 55 =
    // 0.55.
    material->SetFloat("_CameraXOffset", (mPreviousOrigin.x - origin.x) / w * interval);
    material->SetFloat("_CameraYOffset", (mPreviousOrigin.y - origin.y) / h * interval);
    mPreviousOrigin = origin;
}

void MotionBlur::OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) {
    if (!screenfx::CheckTargets("MotionBlur", source, destination)) return;
    // The callback is tested before it is called, since calling an empty std::function throws.
    // While nothing moves, the accumulation and mFirstFrame stay untouched.
    if (!material || !mAccumulationRT || !IsObjectMoving || !IsObjectMoving()) {
        Graphics::Blit(source, destination);
        return;
    }
    material->SetFloat("_MotionBlurAmount", std::clamp(blurAmount, 0.0f, 1.0f));
    material->SetFloat("_ExtraBlurSpread", extraBlurSpread);
    material->SetFloat("_Intensity", intensity);
    material->SetTexture("_AccumulationTex", mAccumulationRT);
    material->SetTexture("_PreviousTex", mPreviousRT);
    const bool ghost = mode == MotionBlurType::ObjectGhost;
    if (mFirstFrame) {
        mFirstFrame = false;
        if (ghost) {
            for (const screenfx::RT& t : {mVelocityRT, mAccumulationRT, mPreviousRT})
                if (t) Graphics::Blit(nullptr, t, *material, 4);
        } else {
            // A temporary texture arrives with undefined contents, so the accumulation starts from
            // the current picture.
            Graphics::Blit(source, mAccumulationRT);
        }
    } else {
        Graphics::Blit(ghost ? mVelocityRT : source, mAccumulationRT, *material, 1);
        if (!ghost && mBlurRT) {
            // Each round goes to mBlurRT and back, so the result ends in mAccumulationRT whatever
            // the count; 2 rounds make 4 blits.
            for (int i = 0; i < extraBlurIterations; ++i) {
                Graphics::Blit(mAccumulationRT, mBlurRT, *material, 0);
                Graphics::Blit(mBlurRT, mAccumulationRT, *material, 0);
            }
        }
        // Copied after the extra blur, so the next frame starts from the blurred result.
        Graphics::Blit(mAccumulationRT, mPreviousRT);
    }
    Graphics::Blit(source, destination, *material, ghost ? 3 : 2);
}

// Update empties this reference once the closing delay has run out.
ModelObject* MotionGhost::Model() const { return mModel.Peek(); }
