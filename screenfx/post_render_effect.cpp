/*
 * Runs a camera's picture through a chain of screen effects. OnPreRender points the camera at the
 * chain's own colour and depth targets and lists the open effects; OnPostRender calls their
 * callbacks in turn, each reading the previous result and the last one drawing to a null
 * destination. The Open methods set flags that count when the next list is built, and Update
 * clears those of timed effects that have ended. Bloom, fog and channel mixer share one slot and
 * one material. Intermediate textures come from a pool and must go back to it, while the colour
 * and depth targets belong to the chain.
 */
#include "screenfx/post_render_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/bloom_params.h"
#include "engine/graphics.h"
#include "engine/system_info.h"
#include "foundation/qlog.h"
#include "model/model_object.h"
#include "resources/shader_manager.h"

using engine::Color;
using engine::Graphics;
using engine::RenderTexture;
using engine::Shader;
using engine::Vector3;
using engine::Vector4;

namespace {

// Property ids, looked up once: the chain sets them every frame.
struct Ids {
    int sampleScale = Shader::PropertyToID("_SampleScale");
    int intensity = Shader::PropertyToID("_Intensity");
    int filter = Shader::PropertyToID("_BloomEffectFilter");
    int color = Shader::PropertyToID("_Color");
    int clamp = Shader::PropertyToID("_BloomEffectClamp");
    int bloomTex = Shader::PropertyToID("_BloomTex");
    int sourceTex = Shader::PropertyToID("_SourceTex");
    int fogColor = Shader::PropertyToID("_FogColor");
    int globalDensity = Shader::PropertyToID("_GlobalDensity");
    int startHeight = Shader::PropertyToID("_StartHeight");
    int heightFallOff = Shader::PropertyToID("_HeightFallOff");
    int startDistance = Shader::PropertyToID("_StartDistance");
    int distanceFallOff = Shader::PropertyToID("_DistanceFallOff");
    int frustumCornersRay = Shader::PropertyToID("_FrustumCornersRay");
    int mixerRed = Shader::PropertyToID("_ChannelMixerRed");
    int mixerGreen = Shader::PropertyToID("_ChannelMixerGreen");
    int mixerBlue = Shader::PropertyToID("_ChannelMixerBlue");
    int depthTex = Shader::PropertyToID("_DepthTex");
};

// Built on the first call rather than at program start, so no ids are requested before the chain
// needs them.
const Ids& PropertyIds() {
    static const Ids ids;
    return ids;
}

constexpr const char* kBloomFogShader = "Hidden/BloomFog";
// These indices must match the order of the passes in the bloom and fog shader. Prefilter, down
// and up each have a fast-mode twin at the next index, which is why DoBloomRenderFog adds 1 to
// them in fast mode.
constexpr int kPassPrefilter = 0, kPassDown = 2, kPassUp = 4, kPassBloom = 10, kPassBloomFog = 11, kPassFog = 12;

std::shared_ptr<Shader> FindShader(const std::string& name) {
    return ShaderManager::Instance()->FindShader(name, true);
}

void SetKeyword(engine::Material& m, const char* keyword, bool on) {
    if (on)
        m.EnableKeyword(keyword);
    else
        m.DisableKeyword(keyword);
}

}  // namespace

void PostRenderEffect::Awake() {
    Shader::PropertyToID("_gShadowMapTexture");
    Shader::PropertyToID("_gWorldToShadowVPMatrix");
    Shader::PropertyToID("_gWorldToShadowVMatrix");
    Shader::SetGlobalFloat("_gShadowStrength", 1.0f);

    const engine::RenderTextureFormat format = defaultRenderTextureFormat();
    struct Entry {
        PostRenderType slot;
        const char* name;
        PostRenderCallback callback;
    };
    const Entry table[] = {
        {PostRenderType::BloomFog, "postRenderEffectBloomRT", &PostRenderEffect::DoBloomRenderFog},
        {PostRenderType::ColourScreen, "postRenderEffectColourScreenRT", &PostRenderEffect::DoColourScreenRender},
        {PostRenderType::DepthOfField, "postRenderEffectDepthOfFieldRT", &PostRenderEffect::DoDepthOfFieldRender},
        {PostRenderType::Lut, "postRenderEffectLutRT", &PostRenderEffect::DoLutRender},
        {PostRenderType::MotionBlur, "postRenderEffectMotionBlurRT", &PostRenderEffect::DoMotionBlurRender},
        {PostRenderType::WaterWave, "postRenderEffectWaterWaveRT", &PostRenderEffect::DoWaterWaveRender},
        {PostRenderType::FadeOut, "postRenderEffectFadeOutRT", &PostRenderEffect::DoFadeOutRender},
        {PostRenderType::RapidBlur, "postRenderEffectRapidBlurRT", &PostRenderEffect::DoRapidBlurRender},
        {PostRenderType::ScreenWave, "postRenderEffectScreenWaveRT", &PostRenderEffect::DoScreenWaveRender},
    };
    // Each entry is stored under its slot number, which is also what OnPreRender puts in the task
    // list, so the order of the rows above does not matter.
    for (const Entry& e : table) mPostRenderTaskInfos[static_cast<int>(e.slot)] = {e.name, format, e.callback};
    mPostRenderTasks.reserve(16);
}

void PostRenderEffect::OnEnable() {
    // Materials are made from these when a pass first needs them.
    mBloomFogShader = FindShader(kBloomFogShader);
    mFastShadowShader = FindShader("Hidden/ShadowModel");
    mLutShader = FindShader("Hidden/Lutify_2D");
    mColourScreenShader = FindShader("Z9/ScreenEffect/Colour_ScreenEffect_Shader");
    mScreenWaveShader = FindShader("Z9/ScreenEffect/ScreenWave");
    mRapidBlurShader = FindShader("Z9/ScreenEffect/Rapid_Blur_Effect");
    CheckSupport();
    if (!myCamera) myCamera = sceneObject()->GetComponent<engine::Camera>();
}

void PostRenderEffect::CheckSupport() {
    // A null reason means the device can run the effects. Otherwise the component switches itself
    // off, here from within its own OnEnable.
    if (const char* reason = engine::bloom::UnsupportedReason()) {
        QLog::LogWarning(reason);
        SetEnabled(false);
        return;
    }
    QLog::Log("PostRenderEffect->defaultHDRRenderTextureFormat: {0}",
              engine::RenderTextureFormatName(defaultHDRRenderTextureFormat()));
    QLog::Log("PostRenderEffect->defaultRenderTextureFormat: {0}",
              engine::RenderTextureFormatName(defaultRenderTextureFormat()));
}

void PostRenderEffect::Update() {
    // DoUpdate answers true when a timed effect has run its course. Clearing the flag keeps the
    // effect out of the next task list, while the effect object stays for reuse. Depth of field
    // has no such end and runs until it is closed.
    if (mMotionBlurOpen && mPostMotionBlurEffect && mPostMotionBlurEffect->DoUpdate()) mMotionBlurOpen = false;
    if (mWaterWaveOpen && mPostWaterWaveEffect && mPostWaterWaveEffect->DoUpdate()) mWaterWaveOpen = false;
    if (mFadeOutOpen && mPostFadeOutEffect && mPostFadeOutEffect->DoUpdate()) mFadeOutOpen = false;
    if (mPostDofOpen && mPostDepthOfField) mPostDepthOfField->DoUpdate();
    // Tuning at run time: what the fields say now reaches the material.
    if (mDebug) {
        _ChangeBloomInfo();
        _ChangeFogInfo();
        if (mPostDepthOfField) {
            mPostDepthOfField->SetArgs(this, mDofBlurDist, mDofRange, mDofBlurSpread, mDofBlurIteration, mDofBlurSample);
            mPostDepthOfField->debug = mPostDofDebug;
        }
    }
}

// The name is not used: the texture has the current screen size, no depth buffer and the format
// asked for.
PostRenderEffect::RT PostRenderEffect::GetTemporary(const std::string&, engine::RenderTextureFormat format) {
    return RenderTexture::GetTemporary(engine::Screen::width(), engine::Screen::height(), 0, format);
}

void PostRenderEffect::ReleaseTemporary(const RT& texture) {
    // The chain hands over its input without knowing where it came from, and for the first effect
    // that is mColorRT1. The chain owns that target, so it must not enter the pool, where another
    // user could be given it while the camera still draws into it.
    if (!texture || texture == mColorRT1) return;
    RenderTexture::ReleaseTemporary(texture);
}

void PostRenderEffect::DestroyTargets() {
    // A kept frame may be the colour target itself: forget it with the target, or the next
    // frame would hand a destroyed texture back to the pool.
    if (mLastPostRT && mLastPostRT == mColorRT1) mLastPostRT.reset();
    // The pointers end up empty, and that is what makes OnPreRender build new targets at the
    // current size.
    for (RT* t : {&mDepthRT1, &mColorRT1}) {
        if (!*t) continue;
        (*t)->Release();
        engine::DestroyAsset(t->get());
        t->reset();
    }
}

// Prepares one frame before the camera draws. The targets have to exist before the camera is
// pointed at them and before the bloom sizes are worked out from the colour target.
void PostRenderEffect::OnPreRender() {
    engine::Camera* camera = myCamera.Get();
    if (camera == nullptr) return;
    if (mFastShadowIsOpen) ShadowStep();
    const int width = engine::Screen::width(), height = engine::Screen::height();
    // The targets are screen-sized, so a changed screen size drops both; they are rebuilt further
    // down in this same call.
    if (width != mLastScreenWidth || height != mLastScreenHeight) {
        QLog::Log("Screen.width: {0} Screen.height: {1} ", width, height);
        mLastScreenWidth = width;
        mLastScreenHeight = height;
        DestroyTargets();
    }

    mPostRenderTasks.clear();
    // The position in this array is the slot number, so it must follow the order of PostRenderType
    // and have an entry for each value below Count. The first two slots are never opened here.
    const bool open[] = {false,
                         false,
                         mBloomIsOpen || mFogIsOpen || mIsChannelMixer,
                         mColourScreenOpen,
                         mPostDofOpen,
                         mLutIsOpen,
                         mMotionBlurOpen,
                         mWaterWaveOpen,
                         mFadeOutOpen,
                         mRapidBlurIsOpen,
                         mScreenWaveOpen};
    // Slots are added in rising order, which fixes the order in which effects are applied. With
    // only bloom and Lut open the list is 2, 5, so Lut works on the bloomed picture.
    for (int slot = 0; slot < static_cast<int>(PostRenderType::Count); ++slot)
        if (open[slot]) mPostRenderTasks.push_back(slot);

    if (!mColorRT1) {
        mColorRT1 = std::make_shared<RenderTexture>(width, height, 0, defaultRenderTextureFormat());
        mColorRT1->SetName("postRenderEffectColorRT");
        mColorRT1->Create();
    }
    if (!mDepthRT1) {
        // Depth gets a texture of its own, separate from the colour target, so that shaders can
        // sample it.
        mDepthRT1 = std::make_shared<RenderTexture>(width, height, 24, engine::RenderTextureFormat::Depth);
        mDepthRT1->SetName("postRenderEffectDepthRT");
        mDepthRT1->Create();
        // A rebuilt depth target replaces the one the depth of field samples.
        if (mPostDepthOfField) mPostDepthOfField->SetDepthTex(mDepthRT1);
    }
    camera->SetTargetBuffers(mColorRT1, mDepthRT1);

    // Repeated each frame because the level sizes depend on the colour target, which may just have
    // been rebuilt.
    if (mBloomIsOpen && MakeBloomFogMaterial()) RefreshBloomSize();
    // The rays turn with the camera, so they are worked out again for each frame. RefreshFogRays
    // uses the material without a test of its own, hence the check here.
    if (mFogIsOpen && mBloomFogMaterial) RefreshFogRays();
    Shader::SetGlobalTexture(PropertyIds().depthTex, mDepthRT1);

    // A kept frame lives from the end of one render to the start of the next, so whoever wants it
    // must copy it in between.
    if (mLastPostRT) {
        ReleaseTemporary(mLastPostRT);
        mLastPostRT.reset();
    }
}

void PostRenderEffect::KeepPostRenderTexture(bool keep) {
    mKeepLastPostRT = keep;
    // Switching off gives a held frame back at once instead of waiting for the next render.
    // Switching on only sets the flag, and a frame appears after a later OnPostRender.
    if (keep || !mLastPostRT) return;
    ReleaseTemporary(mLastPostRT);
    mLastPostRT.reset();
}

void PostRenderEffect::OnPostRender() {
    engine::Camera* camera = myCamera.Get();
    if (camera == nullptr) return;
    // The camera lets go of the chain's targets before they are read as the input of the effects.
    camera->SetTargetBuffers(nullptr, nullptr);
    // With no effect open the picture is copied straight out. This path stores no kept frame, so
    // GetPostRenderTexture has nothing new to offer after it.
    if (mPostRenderTasks.empty()) {
        Graphics::Blit(mColorRT1, nullptr);
        return;
    }
    // With tasks 2 and 5, bloom reads mColorRT1 and writes a pooled texture, then Lut reads that
    // texture and writes to the null destination. Releasing mColorRT1 after the first step does
    // nothing, and the pooled texture is still in current after the loop.
    RT current = mColorRT1;
    for (std::size_t i = 0; i < mPostRenderTasks.size(); ++i) {
        const PostRenderTask& task = mPostRenderTaskInfos[mPostRenderTasks[i]];
        const bool last = i + 1 == mPostRenderTasks.size();
        // Only the steps before the last need a texture in between; null marks the final output.
        RT destination = last ? nullptr : GetTemporary(task.name, task.format);
        if (task.callback != nullptr) (this->*task.callback)(current, destination);
        if (!last) {
            ReleaseTemporary(current);
            current = std::move(destination);
        }
    }
    mPostRenderTasks.clear();
    // The last effect wrote to the null destination, so current is the texture that effect read.
    // With a single task this is mColorRT1 itself, which is why DestroyTargets compares the two.
    if (mKeepLastPostRT)
        mLastPostRT = std::move(current);
    else
        ReleaseTemporary(current);
}

// Takes the chain apart in order: materials first, then the camera's hold on the targets, the kept
// frame, the targets and any bloom levels. The camera reference is cleared last because the steps
// before it still need it.
void PostRenderEffect::OnDestroy() {
    for (auto* m : {&mBloomFogMaterial, &mColourScreenMaterial, &mLutMaterial, &mRapidBlurMaterial, &mScreenWaveMaterial}) {
        if (*m) engine::DestroyAsset(m->get());
        m->reset();
    }
    DestroyGrade();
    // Only a camera that still draws into this chain's target is detached; targets set by others
    // stay in place.
    if (engine::Camera* camera = myCamera.Get(); camera != nullptr && camera->activeColorTarget() == mColorRT1)
        camera->SetTargetBuffers(nullptr, nullptr);
    // The kept frame goes back to the pool before the targets go: it may be one of them.
    if (mLastPostRT) ReleaseTemporary(mLastPostRT);
    mLastPostRT.reset();
    DestroyTargets();
    // DoBloomRenderFog moves its levels out of this array as it goes, so normally there is nothing
    // left to return.
    for (RT& level : mBloomTextures)
        if (level) {
            RenderTexture::ReleaseTemporary(level);
            level.reset();
        }
    mMotionBlurOpen = mWaterWaveOpen = mFadeOutOpen = false;
    mPostDepthOfField.reset();
    mPostMotionBlurEffect.reset();
    mPostWaterWaveEffect.reset();
    mPostFadeOutEffect.reset();
    mBloomFogShader.reset();
    myCamera.Reset();
}

void PostRenderEffect::CopyPass(const RT& source, const RT& destination) { Graphics::Blit(source, destination); }

// ---- depth of field, motion blur, water wave, fade out ----

PostDepthOfField* PostRenderEffect::OpenPostDofEffect(bool open, ModelObject* model, float dist, float range,
                                                      float blurSpread, int blurIteration, int blurSample) {
    mPostDofOpen = open;
    // Closing hands back the existing effect object, which is null if the effect was never opened.
    if (!open) return mPostDepthOfField.get();
    // Depth of field needs a model to focus on, so opening without one closes the effect again and
    // answers null.
    if (model == nullptr) {
        QLog::LogWarning("OpenPostDofEffect model is null");
        mPostDofOpen = false;
        return nullptr;
    }
    if (!mPostDepthOfField) mPostDepthOfField = std::make_shared<PostDepthOfField>();
    mDofBlurDist = dist;
    mDofRange = range;
    mDofBlurSpread = blurSpread;
    mDofBlurIteration = blurIteration;
    mDofBlurSample = blurSample;
    mDofFocusOn = model->GetTransform();
    PostDepthOfField& dof = *mPostDepthOfField;
    dof.Init(myCamera.Get(), mDofFocusOn.Get(), dist, range, blurSpread, blurIteration, blurSample);
    // The focus distance it tracks is written back here.
    dof.postRenderEffect = this;
    // Before the first OnPreRender this target is still empty; the effect gets the real one when
    // OnPreRender builds it.
    dof.SetDepthTex(mDepthRT1);
    return mPostDepthOfField.get();
}

PostMotionBlurEffect* PostRenderEffect::OpenMotionBlurEffect(bool open, int downSampleCount, float sampleDist,
                                                             float sampleStrength, float lastTime, float delayTime,
                                                             engine::lua::LuaFunction callBack) {
    // Opening again restarts the same effect object with the new values and callback. Closing only
    // clears the flag, so the returned pointer stays usable, but it is null if the effect was
    // never opened.
    mMotionBlurOpen = open;
    if (open) {
        if (!mPostMotionBlurEffect) mPostMotionBlurEffect = std::make_shared<PostMotionBlurEffect>();
        mPostMotionBlurEffect->Init(downSampleCount, sampleDist, sampleStrength, lastTime, delayTime, std::move(callBack));
    }
    return mPostMotionBlurEffect.get();
}

PostWaterWaveEffect* PostRenderEffect::OpenWaterWaveEffect(bool open, float distanceFactor, float timeFactor,
                                                           float totalFactor, float waveWidth, float waveSpeed,
                                                           engine::lua::LuaFunction endCallBack) {
    mWaterWaveOpen = open;
    // The object is made on first use and set up again by Init on each opening, as with motion
    // blur.
    if (open) {
        if (!mPostWaterWaveEffect) mPostWaterWaveEffect = std::make_shared<PostWaterWaveEffect>();
        mPostWaterWaveEffect->Init(distanceFactor, timeFactor, totalFactor, waveWidth, waveSpeed, std::move(endCallBack));
    }
    return mPostWaterWaveEffect.get();
}

PostFadeOutEffect* PostRenderEffect::OpenFadeOutEffect(bool open, float fadeoutspeed, float fadeouttime,
                                                       engine::lua::LuaFunction callBack) {
    mFadeOutOpen = open;
    // Works like the two effects above: one object, set up again on each opening and left in place
    // on closing.
    if (open) {
        if (!mPostFadeOutEffect) mPostFadeOutEffect = std::make_shared<PostFadeOutEffect>();
        mPostFadeOutEffect->Init(fadeoutspeed, fadeouttime, std::move(callBack));
    }
    return mPostFadeOutEffect.get();
}

// When the effect object is missing, the source is copied on so that the following effects still
// get a picture, and the flag is cleared so the slot drops out of the next list. The three
// callbacks below do the same for their effects.
void PostRenderEffect::DoDepthOfFieldRender(const RT& source, const RT& destination) {
    if (mPostDepthOfField) return mPostDepthOfField->DoPostRender(source, destination);
    CopyPass(source, destination);
    mPostDofOpen = false;
}

void PostRenderEffect::DoMotionBlurRender(const RT& source, const RT& destination) {
    if (mPostMotionBlurEffect) return mPostMotionBlurEffect->DoPostRender(source, destination);
    CopyPass(source, destination);
    mMotionBlurOpen = false;
}

void PostRenderEffect::DoWaterWaveRender(const RT& source, const RT& destination) {
    if (mPostWaterWaveEffect) return mPostWaterWaveEffect->DoPostRender(source, destination);
    CopyPass(source, destination);
    mWaterWaveOpen = false;
}

void PostRenderEffect::DoFadeOutRender(const RT& source, const RT& destination) {
    if (mPostFadeOutEffect) return mPostFadeOutEffect->DoPostRender(source, destination);
    CopyPass(source, destination);
    mFadeOutOpen = false;
}

// ---- bloom, fog, channel mixer, anti-aliasing ----

bool PostRenderEffect::MakeBloomFogMaterial() {
    // An asset can be destroyed while a pointer to it is still held, so the test is for a live
    // material, not just a set pointer. The result is false only when there is neither a live
    // material nor a live shader to make one from.
    if (engine::IsAlive(mBloomFogMaterial)) return true;
    if (!engine::IsAlive(mBloomFogShader)) return false;
    mBloomFogMaterial = std::make_shared<engine::Material>("BloomFog", mBloomFogShader);
    return true;
}

void PostRenderEffect::ChangeBloomInfo(float intensity, float threshold, float softThreshold, float anamorphicRatio,
                                       float diffusion, Color bloomAddColor, bool isFastMode) {
    mBloomIntensity = intensity;
    mBloomThreshold = threshold;
    mBloomSoftThreshold = softThreshold;
    mBloomAddColor = bloomAddColor;
    mBloomAnamorphicRatio = std::clamp(anamorphicRatio, -1.0f, 1.0f);
    // RefreshBloomSize adds the diffusion and subtracts 10, so this cap keeps the level count from
    // going above log2 of the picture size.
    mBloomDiffusion = std::min(diffusion, 10.0f);
    mBloomFastMode = isFastMode;
    QLog::Log("Open Bloom");
    _ChangeBloomInfo();
}

void PostRenderEffect::_ChangeBloomInfo() {
    // While bloom is closed the values stay in the fields and do not reach the material, so the
    // effect has to be open before this call has any result.
    if (!mBloomIsOpen || !MakeBloomFogMaterial()) return;
    if (mColorRT1) RefreshBloomSize();
    const Ids& id = PropertyIds();
    engine::Material& m = *mBloomFogMaterial;
    m.SetFloat(id.intensity, engine::bloom::Intensity(mBloomIntensity));
    m.SetVector(id.filter, engine::bloom::Filter(mBloomThreshold, mBloomSoftThreshold));
    m.SetVector(id.color, Vector4{mBloomAddColor.r, mBloomAddColor.g, mBloomAddColor.b, mBloomAddColor.a});
    m.SetFloat(id.clamp, engine::bloom::Clamp(mBloomClamp));
}

void PostRenderEffect::RefreshBloomSize() {
    const float r = mBloomAnamorphicRatio;
    // The first level is half the picture, and the ratio stretches one axis. For 1920x1080, ratio
    // 0 gives 960x540, ratio -1 gives 1920x540 and ratio 1 gives 960x1080.
    mTW = static_cast<int>(std::floor(static_cast<float>(mColorRT1->width()) / (r < 0 ? 2.0f + r : 2.0f)));
    mTH = static_cast<int>(std::floor(static_cast<float>(mColorRT1->height()) / (2.0f - std::max(r, 0.0f))));
    // For a 960x540 first level and a diffusion of 7, log2(960) is about 9.91, so levels is about
    // 6.91 and n is 6. The sample scale becomes about 1.41; it runs from 0.5 up to just under 1.5,
    // so the blur can grow between whole level counts. The 1 in the maximum keeps the logarithm
    // away from zero.
    const float levels = std::log2(static_cast<float>(std::max({mTW, mTH, 1}))) + mBloomDiffusion - 10.0f;
    const int n = static_cast<int>(std::floor(levels));
    mBloomFogMaterial->SetFloat(PropertyIds().sampleScale, levels + 0.5f - static_cast<float>(n));
    // In that example n - 1 allows 5 levels, further limited by the setting and by the size of the
    // texture array. At least one level remains, even for a tiny picture.
    mRealIterations = std::max(1, std::min(n - 1, std::min(mBloomIterations, static_cast<int>(mBloomTextures.size()))));
}

void PostRenderEffect::ChangeFogInfo(float globalDensity, float startHeight, float heightFallOff, float startDistance,
                                     float distanceFallOff, Color fogColor, bool is_linear_h, bool is_linear_d) {
    mFogGlobalDensity = globalDensity;
    mFogStartHeight = startHeight;
    mFogHeightFallOff = heightFallOff;
    mFogStartDistance = startDistance;
    mFogDistanceFallOff = distanceFallOff;
    mFogColor = fogColor;
    mLinearHLastState = is_linear_h;
    mLinearDLastState = is_linear_d;
    QLog::Log("Open Fog");
    _ChangeFogInfo();
}

void PostRenderEffect::_ChangeFogInfo() {
    // As with bloom, the values wait in the fields while fog is closed.
    if (!mFogIsOpen || !MakeBloomFogMaterial()) return;
    const Ids& id = PropertyIds();
    engine::Material& m = *mBloomFogMaterial;
    m.SetColor(id.fogColor, mFogColor);
    m.SetFloat(id.globalDensity, mFogGlobalDensity);
    m.SetFloat(id.startHeight, mFogStartHeight);
    // Both fall-offs are given in thousandths: a field value of 5 reaches the shader as 0.005.
    m.SetFloat(id.heightFallOff, mFogHeightFallOff / 1000.0f);
    m.SetFloat(id.startDistance, mFogStartDistance);
    m.SetFloat(id.distanceFallOff, mFogDistanceFallOff / 1000.0f);
    SetKeyword(m, "_LINEAR_ON", mLinearDLastState);
    SetKeyword(m, "_LINEARH_ON", mLinearHLastState);
}

// Works out the directions from the camera to the four corners of its near plane, turned with the
// camera, and gives them to the material as the rows of a matrix.
void PostRenderEffect::RefreshFogRays() {
    engine::Camera* camera = myCamera.Get();
    if (camera == nullptr) return;
    const engine::SceneObject* o = camera->sceneObject();
    const engine::Quaternion q = o->rotation();
    const float nearPlane = camera->nearClipPlane();
    // Half the height of the near plane. The field of view is the full vertical angle in degrees,
    // so it is halved and converted to radians.
    const float h = nearPlane * std::tan(camera->fieldOfView() * 0.5f * engine::Quaternion::kDegToRad);
    const Vector3 toRight = q * Vector3::right() * (h * camera->aspect());
    const Vector3 toTop = q * Vector3::up() * h;
    const Vector3 centre = q * Vector3::forward() * nearPlane;
    const Vector3 topLeft = centre + toTop - toRight;
    const Vector3 topRight = centre + toRight + toTop;
    const Vector3 bottomLeft = centre - toTop - toRight;
    const Vector3 bottomRight = centre + toRight - toTop;
    // The four corners are equally far away, so one scale serves for all. It gives each ray a
    // length of 1 along the view direction: with a 90 degree view, aspect 1 and near plane 0.3,
    // top left is (-0.3, 0.3, 0.3) before the camera's rotation and its ray is (-1, 1, 1). The
    // near distance cancels out.
    const float scale = nearPlane != 0 ? topLeft.magnitude() / nearPlane : 0.0f;
    auto ray = [scale](Vector3 corner) {
        return corner.magnitude() < 0.00001f ? Vector3{} : corner.normalized() * scale;
    };
    engine::Matrix4x4 rays;
    // The row order is bottom left, bottom right, top left, top right, and the shader has to pick
    // its rows in the same order.
    const Vector3 rows[] = {ray(bottomLeft), ray(bottomRight), ray(topLeft), ray(topRight)};
    for (int i = 0; i < 4; ++i) {
        rays(i, 0) = rows[i].x;
        rays(i, 1) = rows[i].y;
        rays(i, 2) = rows[i].z;
        rays(i, 3) = 0.0f;
    }
    mBloomFogMaterial->SetMatrix(PropertyIds().frustumCornersRay, rays);
}

void PostRenderEffect::OpenChannelMixer(bool is_open) {
    QLog::Log("OpenChannelMixer {0}", is_open ? "True" : "False");
    mIsChannelMixer = is_open;
    // Closing removes the keyword here, while opening leaves it to ChangeChannelMixerColor, which
    // sets it together with the colours.
    if (!is_open && mBloomFogMaterial) mBloomFogMaterial->DisableKeyword("_CMIXER_ON");
}

void PostRenderEffect::ChangeChannelMixerColor(const std::vector<float>& mixerColor) {
    // The mixer and bloom must both be open and nine values must be present, otherwise the call is
    // dropped without a log entry. Extra values are ignored.
    if (mixerColor.size() < 9 || !mIsChannelMixer || !mBloomIsOpen || !MakeBloomFogMaterial()) return;
    const Ids& id = PropertyIds();
    auto row = [&mixerColor](std::size_t i) {
        // Values are percentages, three to an output channel: 100, 0, 0 becomes (1, 0, 0, 0),
        // which takes that channel from red alone.
        return Vector4{mixerColor[i] / 100.0f, mixerColor[i + 1] / 100.0f, mixerColor[i + 2] / 100.0f, 0.0f};
    };
    mBloomFogMaterial->SetVector(id.mixerRed, row(0));
    mBloomFogMaterial->SetVector(id.mixerGreen, row(3));
    mBloomFogMaterial->SetVector(id.mixerBlue, row(6));
    mBloomFogMaterial->EnableKeyword("_CMIXER_ON");
}

void PostRenderEffect::OpenFXAA(bool isOpen) {
    mFXAAOpen = isOpen;
    if (mBloomFogMaterial) SetKeyword(*mBloomFogMaterial, "_FXAA_ON", isOpen);
}

void PostRenderEffect::DoBloomRenderFog(const RT& source, const RT& destination) {
    if (!MakeBloomFogMaterial()) return;
    engine::Material& m = *mBloomFogMaterial;
    const Ids& id = PropertyIds();
    // Holds the bloom level reached so far and stays empty when bloom is closed, which the final
    // step relies on.
    RT running;
    if (mBloomIsOpen) {
        const int p = mBloomFastMode ? 1 : 0;
        int w = mTW, h = mTH;
        // On larger screens the first level is halved once more: at 1920x1080 the short side is
        // above 720, so 960x540 becomes 480x270.
        if (mBloomScale && std::min(mLastScreenWidth, mLastScreenHeight) > 720) {
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
        const RT& colour = mColorRT1 ? mColorRT1 : source;
        const engine::RenderTextureFormat format = colour ? colour->format() : defaultRenderTextureFormat();
        // Clamped again right before use, because this count indexes the array directly.
        const int levels = std::clamp(mRealIterations, 1, static_cast<int>(mBloomTextures.size()));
        mBloomTextures[0] = RenderTexture::GetTemporary(w, h, 0, format);
        Graphics::Blit(colour, mBloomTextures[0], m, kPassPrefilter + p);
        // Each step halves the previous level, never below 1. With three levels from 480x270 the
        // next ones are 240x135 and 120x67.
        for (int k = 1; k < levels; ++k) {
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            mBloomTextures[k] = RenderTexture::GetTemporary(w, h, 0, defaultRenderTextureFormat());
            Graphics::Blit(mBloomTextures[k - 1], mBloomTextures[k], m, kPassDown + p);
            if (mBloomTestType == k + 1) Graphics::Blit(mBloomTextures[k - 1], nullptr);
        }
        // Moving the smallest level out leaves its array entry empty, so running is the only
        // holder and must be released by this method.
        running = std::move(mBloomTextures[levels - 1]);
        // Test numbers continue after those of the way down: with three levels, 2 and 3 show the
        // downward steps, and 4 and 5 the upward ones.
        int step = levels + 1;
        // The way back up ends with the largest level in running and the array empty. With a
        // single level the loop does not run and that level is used as it is.
        for (int k = levels - 2; k >= 0; --k, ++step) {
            m.SetTexture(id.bloomTex, mBloomTextures[k]);
            Graphics::Blit(running, mBloomTextures[k], m, kPassUp + p);
            if (mBloomTestType == step) Graphics::Blit(running, nullptr);
            RenderTexture::ReleaseTemporary(running);
            running = std::move(mBloomTextures[k]);
        }
        // The levels are given back: the material must not name one any more.
        m.SetTexture(id.bloomTex, nullptr);
    }
    const RT& sourceTex = source ? source : mColorRT1;
    m.SetTexture(id.sourceTex, sourceTex);
    // The old contents of the destination are not needed, as the final draw covers it.
    DiscardContents(destination);
    if (mBloomDebug) {
        Graphics::Blit(running, destination);
    } else {
        int pass = kPassBloom;
        // Bloom alone uses pass 10, bloom with fog 11 and fog alone 12. If only the channel mixer
        // opened the slot, pass 10 runs without a bloom level.
        if (mFogIsOpen) pass = mBloomIsOpen ? kPassBloomFog : kPassFog;
        Graphics::Blit(running, destination, m, pass);
        // The pass samples the source itself; with no bloom level that is all it draws.
        if (!running && destination && sourceTex) destination->CopyFrom(*sourceTex);
    }
    // The final pass has read the last level by now, so it can go back to the pool.
    if (running) {
        DiscardContents(running);
        RenderTexture::ReleaseTemporary(running);
    }
}

void PostRenderEffect::DoFogRender(const RT& source, const RT& destination) {
    if (!MakeBloomFogMaterial()) {
        QLog::LogWarning("FogShader is null");
        return;
    }
    Graphics::Blit(source, destination, *mBloomFogMaterial, kPassPrefilter);
}
