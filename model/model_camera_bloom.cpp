/*
 * Makes a glow for one camera's image out of a second camera's render, and separately fades an
 * image's border. Before each render OnPreRender settles the sizes, the material, the bloom camera
 * and its colour target; OnRenderImage then turns that target into a chain of temporaries and
 * combines the result with the source. ChangeBloomInfo stores the settings and marks the bloom
 * camera for a fresh copy, which the next OnPreRender with bloom open carries out. OnDisable gives
 * up the material, shader and target but keeps the bloom camera object, which OnEnable switches on
 * again.
 */
#include "model/model_camera_bloom.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/bloom_params.h"
#include "engine/debug.h"
#include "engine/graphics.h"
#include "engine/render_texture.h"
#include "engine/water_reflection.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"

using engine::RenderTexture;

namespace {
constexpr const char* kBloomShader = "Hidden/Bloom";
constexpr const char* kFadeShader = "Hidden/FadeBorder";
}  // namespace

// Null passes with false, because a null destination is a valid blit target here; DoBloomRender
// guards its own use of it.
bool RejectEmptyImage(const std::shared_ptr<RenderTexture>& image, const char* warning) {
    if (!image || (image->width() > 0 && image->height() > 0)) return false;
    QLog::LogWarning(warning);
    return true;
}

// ---- ModelCameraBloom ----

void ModelCameraBloom::ChangeBloomInfo(float intensity, float threshold, float softThreshold, float anamorphicRatio,
                                       float diffusion, engine::Color bloomAddColor, bool isFastMode, int textureWidth,
                                       int textureHeight) {
    mBloomIntensity = intensity;
    mBloomThreshold = threshold;
    mBloomSoftThreshold = softThreshold;
    mBloomFastMode = isFastMode;
    // The limits keep RefreshSize's divisors between 1 and 2: at -1 the width is divided by 1, at
    // 1 the height is.
    mBloomAnamorphicRatio = std::clamp(anamorphicRatio, -1.0f, 1.0f);
    // At 10 the level count is log2 of the longer side, the number of halvings that bring it to
    // one pixel. There is no lower limit; RefreshSize raises a small or negative count to one
    // level.
    mBloomDiffusion = std::min(diffusion, 10.0f);
    mBloomAddColor = bloomAddColor;
    // Set even while bloom is closed, so the camera copy is refreshed once bloom opens.
    mNeedResetBloomCamera = true;
    _ChangeBloomInfo(textureWidth, textureHeight);
}

void ModelCameraBloom::_ChangeBloomInfo(int textureWidth, int textureHeight) {
    // While bloom is closed neither the size nor the material values are taken over. Call
    // OpenBloom(true) before ChangeBloomInfo for them to reach the material.
    if (!mBloomIsOpen) return;
    // A zero in either dimension means no fixed size: the size then follows the screen.
    if (textureWidth != 0 && textureHeight != 0)
        mBloomSize = std::pair{textureWidth, textureHeight};
    else
        mBloomSize.reset();
    if (!MakeMaterial()) return;
    RefreshSize();
    engine::Material& m = *mBloomMaterial;
    m.SetFloat("_Intensity", engine::bloom::Intensity(mBloomIntensity));
    m.SetVector("_BloomEffectFilter", engine::bloom::Filter(mBloomThreshold, mBloomSoftThreshold));
    m.SetVector("_Color", engine::Vector4{mBloomAddColor.r, mBloomAddColor.g, mBloomAddColor.b, mBloomAddColor.a});
    m.SetFloat("_BloomEffectClamp", engine::bloom::Clamp(mBloomClamp));
}

// Cheap to call every frame, as an existing material is kept. When the shader is not found it
// returns false, and the next call looks again.
bool ModelCameraBloom::MakeMaterial() {
    if (mBloomMaterial) return true;
    if (!mBloomShader) mBloomShader = ShaderManager::Instance()->FindShader(kBloomShader, true);
    if (!mBloomShader) return false;
    mBloomMaterial = std::make_shared<engine::Material>("ModelCameraBloom", mBloomShader);
    return true;
}

// Works out the size of the first level, the number of levels and the sample scale. A 1920x1080
// screen with ratio 0 gives 960x540; with diffusion 7, levels is log2(960) + 7 - 10, about 6.91,
// so n is 6, the scale about 1.41 and six levels are used. With no fixed size and no screen size
// seen yet, mTW and mTH stay as they are.
void ModelCameraBloom::RefreshSize() {
    if (mBloomSize) {
        mTW = mBloomSize->first;
        mTH = mBloomSize->second;
    } else if (mLastScreenWidth != 0) {
        const float r = mBloomAnamorphicRatio;
        // A negative ratio enlarges only the width and a positive one only the height. For
        // 1920x1080, -0.5 gives 1280x540 and 0.5 gives 960x720.
        mTW = static_cast<int>(std::floor(static_cast<float>(mLastScreenWidth) / (r < 0 ? 2.0f + r : 2.0f)));
        mTH = static_cast<int>(std::floor(static_cast<float>(mLastScreenHeight) / (2.0f - std::max(r, 0.0f))));
    }
    // A size of 0 (a collapsed screen) has no logarithm: one level then.
    const float levels = std::log2(static_cast<float>(std::max({mTW, mTH, 1}))) + mBloomDiffusion - 10.0f;
    const int n = static_cast<int>(std::floor(levels));
    // The scale carries the fraction that the whole level count drops, and runs from 0.5 up to
    // just under 1.5.
    if (mBloomMaterial) mBloomMaterial->SetFloat("_SampleScale", levels + 0.5f - static_cast<float>(n));
    // mBloomIterations is public and may be set above the array's length; this cap keeps
    // DoBloomRender's indices inside mBloomTextures.
    const int cap = std::min(mBloomIterations, static_cast<int>(mBloomTextures.size()));
    mRealIterations = std::max(1, std::min(n, cap));
}

// Switches the bloom camera, not this component; the component's own switch is SetEnabled.
void ModelCameraBloom::SetEnable(bool isEnable) {
    if (engine::Camera* c = mBloomCamera.Get()) c->SetEnabled(isEnable);
}

void ModelCameraBloom::CheckSupport() {
    if (const char* reason = engine::bloom::UnsupportedReason()) {
        QLog::LogWarning(reason);
        SetEnabled(false);
        return;
    }
    QLog::Log("ModelCameraBloom->defaultRenderTextureFormat: {0}",
              engine::RenderTextureFormatName(engine::bloom::DefaultEffectFormat()));
}

void ModelCameraBloom::OnEnable() {
    if (!mBloomShader) mBloomShader = ShaderManager::Instance()->FindShader(kBloomShader, true);
    CheckSupport();
    // CheckSupport may just have disabled the component, so enabled() is asked again before the
    // camera is looked up and the bloom camera turned on.
    if (enabled() && !mCamera.Get()) mCamera = sceneObject()->GetComponent<engine::Camera>();
    if (enabled()) SetEnable(true);
}

void ModelCameraBloom::OnDisable() {
    mBloomMaterial.reset();
    // Without its target the bloom camera would clear the whole screen under the preview.
    if (engine::Camera* c = mBloomCamera.Get()) {
        // Detach first: ReleaseColorTarget hands the texture back to the pool, where another user
        // may rent it while the camera would still draw into it.
        c->SetTargetTexture(nullptr);
        c->SetEnabled(false);
    }
    ReleaseColorTarget();
    mBloomShader.reset();
}

void ModelCameraBloom::OnDestroy() {
    // A component destroyed while enabled has already been through OnDisable.
    mBloomMaterial.reset();
    if (engine::Camera* c = mBloomCamera.Get()) c->SetTargetTexture(nullptr);
    ReleaseColorTarget();
}

void ModelCameraBloom::ReleaseColorTarget() {
    if (mColorRT) {
        // Only a pooled texture goes back to the pool; the handle is dropped in either case, so a
        // second call does nothing.
        if (mColorRT->isTemporary()) RenderTexture::ReleaseTemporary(mColorRT);
        mColorRT.reset();
    }
}

void ModelCameraBloom::OnPreRender() {
    engine::Camera* camera = mCamera.Get();
    if (camera == nullptr) return;
    // The screen is watched only without a fixed size, and also while bloom is closed, so the size
    // is known when it opens.
    if (!mBloomSize) {
        const int w = engine::Screen::width(), h = engine::Screen::height();
        if (w != mLastScreenWidth || h != mLastScreenHeight) {
            mLastScreenWidth = w;
            mLastScreenHeight = h;
        }
    }
    if (!mBloomIsOpen) return;
    // Must run before the target is made below, which takes mTW and mTH when the size is fixed.
    if (MakeMaterial()) RefreshSize();
    // The reset drops the colour target, so the lines below rent a new one in the same call. With
    // no bloom camera yet, MakeBloomCamera makes the copy instead.
    if (mNeedResetBloomCamera) {
        ResetBloomCamera();
        mNeedResetBloomCamera = false;
    }
    if (!mBloomCamera.Get()) MakeBloomCamera();
    engine::Camera* bloom = mBloomCamera.Get();
    if (bloom != nullptr && !mColorRT) {
        const int h = engine::Screen::height();
        // Without a fixed size the target has the full screen height: an aspect of 1.5 at height
        // 1080 gives 1620x1080.
        const int w = mBloomSize ? mTW : static_cast<int>(bloom->aspect() * static_cast<float>(h));
        mColorRT = RenderTexture::GetTemporary(mBloomSize ? mTW : w, mBloomSize ? mTH : h, 16,
                                               engine::bloom::DefaultEffectFormat());
        bloom->SetTargetTexture(mColorRT);
    }
}

void ModelCameraBloom::ResetBloomCamera() {
    engine::Camera* bloom = mBloomCamera.Get();
    engine::Camera* camera = mCamera.Get();
    if (bloom != nullptr && camera != nullptr) {
        // The copy overwrites the camera's settings, so it has to come before the ones set below.
        bloom->CopyFrom(*camera);
        bloom->SetClearFlags(engine::CameraClearFlags::SolidColor);
        bloom->SetBackgroundColor({0, 0, 0, 0});
        // The lower depth makes this camera render before the main one, whose image hook reads the
        // result.
        bloom->SetDepth(camera->depth() - 0.01f);
        bloom->SetRect({0, 0, 1, 1});
        bloom->SetAspect(camera->aspect());
        // The copy took the camera's own target and image effects are not copied: the bloom
        // camera draws only into its colour target.
        bloom->SetTargetTexture(nullptr);
    }
    ReleaseColorTarget();
}

void ModelCameraBloom::MakeBloomCamera() {
    engine::Camera* camera = mCamera.Get();
    if (camera == nullptr) return;
    engine::SceneObject* o = engine::SceneObject::Create("bloomCamera", sceneObject());
    engine::Camera* bloom = o->AddComponent<engine::Camera>();
    o->AddComponent<engine::NoReflection>();
    bloom->CopyFrom(*camera);
    bloom->SetTargetTexture(nullptr);
    bloom->SetClearFlags(engine::CameraClearFlags::SolidColor);
    bloom->SetBackgroundColor({0, 0, 0, 0});
    bloom->SetDepth(camera->depth() - 0.01f);
    bloom->SetRect({0, 0, 1, 1});
    bloom->SetAspect(camera->aspect());
    bloom->allowHDR = true;
    mBloomCameraObject = o;
    mBloomCamera = bloom;
}

void ModelCameraBloom::OnRenderImage(const RT& source, const RT& destination) {
    if (RejectEmptyImage(source, "ModelCameraBloom OnRenderImage source width or height <= 0")) return;
    if (RejectEmptyImage(destination, "ModelCameraBloom OnRenderImage destination width or height <= 0")) return;
    DoBloomRender(source, destination);
}

void ModelCameraBloom::DiscardRT(const RT& texture) {
    if (!texture) return;
    // The contents are no longer needed, so they are dropped before the texture returns to the
    // pool.
    texture->DiscardContents();
    RenderTexture::ReleaseTemporary(texture);
}

// Pass numbers come in pairs, normal and fast: 0 or 1 for the first blit, 2 or 3 on the way down,
// 4 or 5 on the way up; pass 6 combines the result with the source in both modes.
void ModelCameraBloom::DoBloomRender(const RT& source, const RT& destination) {
    if (!mBloomIsOpen) {
        engine::Graphics::Blit(source, destination);
        return;
    }
    if (!MakeMaterial() || !mColorRT) return;
    engine::Material& m = *mBloomMaterial;
    const int p = mBloomFastMode ? 1 : 0;
    int w = mTW, h = mTH;
    mBloomTextures[0] = RenderTexture::GetTemporary(w, h, 0, mColorRT->format());
    engine::Graphics::Blit(mColorRT, mBloomTextures[0], m, p);
    // The size is halved after each blit, so level 1 is as large as level 0. Six levels from
    // 960x540 are 960x540 twice, then 480x270, 240x135, 120x67 and 60x33. With one level both
    // loops are skipped.
    for (int i = 0; i < mRealIterations - 1; ++i) {
        mBloomTextures[i + 1] = RenderTexture::GetTemporary(w, h, 0, engine::bloom::DefaultEffectFormat());
        mBloomTextures[i + 1]->DiscardContents();
        if (i == 0)
            engine::Graphics::Blit(mBloomTextures[0], mBloomTextures[1]);
        else
            engine::Graphics::Blit(mBloomTextures[i], mBloomTextures[i + 1], m, p + 2);
        // Integer halving would reach 0 on the shorter side of a long image; a texture needs at
        // least one pixel.
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    // Handles are moved out of the array as they are used, so it is empty again when the method
    // ends and holds no texture that the pool owns.
    RT last = std::move(mBloomTextures[mRealIterations - 1]);
    mBloomTextures[mRealIterations - 1].reset();
    for (int k = mRealIterations - 2; k >= 0; --k) {
        RT level = std::move(mBloomTextures[k]);
        mBloomTextures[k].reset();
        m.SetTexture("_BloomTex", level);
        if (k > 0)
            engine::Graphics::Blit(last, level, m, p + 4);
        else
            engine::Graphics::Blit(last, level);
        // The smaller level has been read by the blit above and can go back; last then becomes the
        // next larger one, ending with level 0.
        RenderTexture::ReleaseTemporary(last);
        last = std::move(level);
    }
    m.SetTexture("_SourceTex", source);
    if (destination) destination->DiscardContents();
    // Debug shows the glow alone, without the camera's image.
    if (mBloomDebug)
        engine::Graphics::Blit(last, destination);
    else
        engine::Graphics::Blit(last, destination, m, 6);
    // The material outlives this call, so its references to the source and to a pooled level are
    // cleared before the last level is released.
    m.SetTexture("_BloomTex", nullptr);
    m.SetTexture("_SourceTex", nullptr);
    DiscardRT(last);
}

// ---- CameraFadeout ----

void CameraFadeout::Awake() {
    // A missing camera is only logged; the material is still made.
    if (sceneObject()->GetComponent<engine::Camera>() == nullptr)
        engine::Debug::LogError("You must attach this script to a camera!");
    material = std::make_shared<engine::Material>("CameraFadeout", ShaderManager::Instance()->FindShader(kFadeShader, true));
}

void CameraFadeout::OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                                  const std::shared_ptr<RenderTexture>& destination) {
    if (RejectEmptyImage(source, "CameraFadeout OnRenderImage source width or height <= 0")) return;
    if (RejectEmptyImage(destination, "CameraFadeout OnRenderImage destination width or height <= 0")) return;
    // Set for every image, so a changed fadeoutWidth shows at the next one.
    material->SetFloat("_borderWidth", fadeoutWidth);
    engine::Graphics::Blit(source, destination, *material, -1);
}
