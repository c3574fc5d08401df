/*
 * Applies four full-screen passes to a finished picture, each drawing from a source texture into a
 * destination. A pass is given its numbers by Init, which also looks up its shader and builds its
 * material. DoUpdate then moves its state on, and DoPostRender hands that state to the shader and
 * blits. A pass without a material still steps and ends as usual, but its drawing falls back to a
 * plain copy, so the picture reaches the destination either way. Scratch textures come from the
 * engine's temporary pool and go back within the same DoPostRender call.
 */
#include "screenfx/post_sub_effects.h"

#include <cmath>

#include "engine/application.h"
#include "engine/graphics.h"
#include "engine/math.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "screenfx/post_render_effect.h"
#include "screenfx/screen_distortion.h"

using engine::Graphics;
using engine::Material;
using engine::RenderTexture;
using engine::Shader;
using postfx::RT;

namespace {

// The names are the shaders' own property names and must match them letter for letter, including
// the mix of capital and small first letters. The ids are looked up once and reused on each draw
// in place of the strings.
struct Ids {
    int focusRange = Shader::PropertyToID("_FocusRange");
    int focusDistance = Shader::PropertyToID("_FocusDistance");
    int blurSize = Shader::PropertyToID("_BlurSize");
    int blurTex = Shader::PropertyToID("_BlurTex");
    int depthTex = Shader::PropertyToID("_DepthTex");
    int sampleDist = Shader::PropertyToID("_SampleDist");
    int sampleStrength = Shader::PropertyToID("_SampleStrength");
    int distanceFactor = Shader::PropertyToID("_distanceFactor");
    int timeFactor = Shader::PropertyToID("_timeFactor");
    int totalFactor = Shader::PropertyToID("_totalFactor");
    int waveWidth = Shader::PropertyToID("_waveWidth");
    int curWaveDis = Shader::PropertyToID("_curWaveDis");
    int colorFloat = Shader::PropertyToID("_colorFloat");
};

// The function-local static puts the lookups off until the first call, so none of them runs during
// static initialisation.
const Ids& PropertyIds() {
    static const Ids ids;
    return ids;
}

constexpr const char* kDofShader = "Hidden/DepthOfFiled";
constexpr const char* kMotionBlurShader = "Z9/ScreenEffect/MotionBlurScreen_Effect_Shader";
constexpr const char* kWaterWaveShader = "Z9/FX/ScreenWaterWaveEffect";
constexpr const char* kFadeOutShader = "Z9/FX/ScreenFadeOut";

std::shared_ptr<Shader> FindShader(const char* name) { return ShaderManager::Instance()->FindShader(name, true); }

// Made once; with no shader at all (not even the registry's default) the warning is logged and
// the pass copies.
bool MakeMaterial(std::shared_ptr<Material>& material, const char* shaderName, const char* warning) {
    // A material that was made earlier but has since been destroyed by the engine fails this test
    // and is built again.
    if (engine::IsAlive(material)) return true;
    // Drops the dead handle before the lookup. If that fails, the pointer is null, which is what
    // the draw methods test before they copy.
    material.reset();
    std::shared_ptr<Shader> shader = FindShader(shaderName);
    if (!engine::IsAlive(shader)) {
        QLog::LogWarning(warning);
        return false;
    }
    material = std::make_shared<Material>(shaderName, std::move(shader));
    return true;
}

// Depth is 0 because these textures are just blitted to and sampled. The caller owns the result
// until it hands it to ReleaseTemporary. The filter is set on every take, so nothing depends on
// how the pooled texture was last used.
RT BilinearTemporary(int width, int height, engine::RenderTextureFormat format) {
    RT t = RenderTexture::GetTemporary(width, height, 0, format);
    t->SetFilterMode(engine::FilterMode::Bilinear);
    return t;
}

}  // namespace

// ---- depth of field ----

void PostDepthOfField::SetFocusRange() {
    // Turns the range round: 0 gives 10, 0.5 gives 5 and 1 gives 0. Nothing is clamped, so a range
    // above 1 sends a negative number.
    if (mMaterial) mMaterial->SetFloat(PropertyIds().focusRange, 10.0f - FocusRange * 10.0f);
}

// The fields are stored before the material is tried, so they hold the new values even when there
// is no shader. Calling it again keeps a living material and just writes the new range to it.
void PostDepthOfField::Init(engine::Camera* camera, engine::SceneObject* transform, float dist, float range,
                            float blurSpread, int blurIteration, int blurSample) {
    mainCamera = camera;
    FocusOn = transform;
    BlurDistance = dist;
    FocusRange = range;
    BlurSpread = blurSpread;
    BlurIterations = blurIteration;
    BlurDownSample = blurSample;
    if (!MakeMaterial(mMaterial, kDofShader, "Custom/DepthOfFiled shader create failed")) return;
    SetFocusRange();
}

// Changes the numbers of a running effect without touching the camera or the followed object. The
// pointer is kept raw and DoUpdate writes through it, so the object must outlive this one or be
// replaced by null. Before Init there is no material, and the range then waits for Init, which
// writes its own.
void PostDepthOfField::SetArgs(PostRenderEffect* pre, float dist, float range, float blurSpread, int blurIteration,
                               int blurSample) {
    postRenderEffect = pre;
    BlurDistance = dist;
    FocusRange = range;
    BlurSpread = blurSpread;
    BlurIterations = blurIteration;
    BlurDownSample = blurSample;
    SetFocusRange();
}

void PostDepthOfField::SetDepthTex(const RT& depthTex) {
    if (mMaterial) mMaterial->SetTexture(PropertyIds().depthTex, depthTex);
}

bool PostDepthOfField::DoUpdate() {
    engine::Camera* camera = mainCamera.Get();
    engine::SceneObject* focus = FocusOn.Get();
    // Both references may have gone since Init. The last FocusDistance then stays in use.
    if (camera == nullptr || focus == nullptr) return false;
    const float nearPlane = camera->nearClipPlane(), farPlane = camera->farClipPlane();
    const float range = farPlane - nearPlane;
    // Guards the division below against clip planes that coincide or are swapped.
    if (range <= 0) return false;
    const float distance = engine::Vector3::Distance(camera->sceneObject()->position(), focus->position());
    // The straight distance as a fraction of the clip range: with planes at 1 and 101, a model 51
    // units away gives 0.5. It is below 0 for a model nearer than the near plane and above 1
    // beyond the far one.
    FocusDistance = (distance - nearPlane) / range;
    if (postRenderEffect != nullptr) postRenderEffect->mDofDist = FocusDistance;
    return false;
}

void PostDepthOfField::DoPostRender(const RT& source, const RT& destination) {
    // Whole-number division, so 1920 by 2 gives 960. A null source or a divisor of 0 or less gives
    // 0, which leads to the copy below.
    const int w = BlurDownSample > 0 && source ? source->width() / BlurDownSample : 0;
    const int h = BlurDownSample > 0 && source ? source->height() / BlurDownSample : 0;
    // The blur shows just while the model is close: with planes at 1 and 101 and a BlurDistance of
    // 0.02, it must be nearer than 3 units. The negated comparison also sends a NaN distance to
    // the copy.
    if (!mMaterial || !(BlurDistance > std::fabs(FocusDistance)) || w < 1 || h < 1) {
        Graphics::Blit(source, destination);
        return;
    }
    Material& m = *mMaterial;
    const Ids& id = PropertyIds();
    RT current = BilinearTemporary(w, h, source->format());
    Graphics::Blit(source, current);
    m.SetFloat(id.focusDistance, FocusDistance);
    for (int i = 0; i < BlurIterations; ++i) {
        // The blur widens with each round: a spread of 0.6 gives 1, 1.6 and 2.2.
        m.SetFloat(id.blurSize, BlurSpread * static_cast<float>(i) + 1.0f);
        RT a = BilinearTemporary(w, h, source->format());
        Graphics::Blit(current, a, m, 0);
        // Given back as soon as its last read is done, so no more than two scratch textures are
        // held at once.
        RenderTexture::ReleaseTemporary(current);
        RT b = BilinearTemporary(w, h, source->format());
        Graphics::Blit(a, b, m, 1);
        RenderTexture::ReleaseTemporary(a);
        current = std::move(b);
    }
    m.SetTexture(id.blurTex, current);
    // The sharp source goes in as the main texture and the blurred one through _BlurTex. With 0
    // iterations the latter is simply the scaled-down copy.
    Graphics::Blit(source, destination, m, debug ? 3 : 2);
    RenderTexture::ReleaseTemporary(current);
    // The pooled result goes to others now: the material must not keep naming it.
    m.SetTexture(id.blurTex, nullptr);
}

// ---- motion blur ----

void PostMotionBlurEffect::InitShader() {
    // A lookup that found nothing is tried again on the next call; a found shader is kept.
    if (!mShader) mShader = FindShader(kMotionBlurShader);
    if (engine::IsAlive(mMaterial) || !engine::IsAlive(mShader)) return;
    mMaterial = std::make_shared<Material>(kMotionBlurShader, mShader);
}

void PostMotionBlurEffect::Init(int count, float dist, float strength, float lastTime, float delayTime,
                                engine::lua::LuaFunction callBack) {
    mDownSampleCount = count;
    // The starting distance is kept twice because DoUpdate shrinks mSampleDist and restores it
    // from mBeginSampleDist.
    mBeginSampleDist = mSampleDist = dist;
    mSampleStrength = strength;
    mLastTime = lastTime;
    mPassTime = 0;
    mDelayTime = delayTime;
    mEndCallBack = std::move(callBack);
    InitShader();
    // A strength of about 0 is stored but not sent, so the material keeps the value it had.
    if (strength > 0.00001f && mMaterial) mMaterial->SetFloat(PropertyIds().sampleStrength, strength);
    // The size is read from the screen here, so a later change of resolution counts from the next
    // Init. A count of 4 on 1920 by 1080 gives 480 by 270. Both fields are static and so belong to
    // the class, not to one object.
    mWidth = count > 0 ? engine::Screen::width() / count : 0;
    mHeight = count > 0 ? engine::Screen::height() / count : 0;
}

// Leaves mBeginSampleDist alone: when the fade ends, DoUpdate goes back to the distance given to
// Init, not to this one.
void PostMotionBlurEffect::SetArg(float sampleDist, float sampleStrength) {
    mSampleDist = sampleDist;
    mSampleStrength = sampleStrength;
    if (!mMaterial) return;
    mMaterial->SetFloat(PropertyIds().sampleDist, mSampleDist);
    mMaterial->SetFloat(PropertyIds().sampleStrength, mSampleStrength);
}

// Holds the blur until the summed frame times pass mLastTime, then takes 0.02 off the distance per
// call. From 0.26 the thirteenth step falls below 0.009 and ends it.
bool PostMotionBlurEffect::DoUpdate() {
    if (!(mPassTime > mLastTime) && !mBeginDistude) {
        mPassTime += static_cast<float>(engine::Time::deltaTime());
        return false;
    }
    mBeginDistude = true;
    // Narrowed by frames, not by time.
    mSampleDist -= 0.02f;
    if (mSampleDist >= 0.009f) return false;
    // The state is put back before the callback runs, so a script that calls Init again from it
    // does not have its new values overwritten.
    mSampleDist = mBeginSampleDist;
    mPassTime = 0;
    mBeginDistude = false;
    screenfx::CallEndCallBack(mEndCallBack, "PostMotionBlurEffect");
    return true;
}

void PostMotionBlurEffect::DoPostRender(const RT& source, const RT& destination) {
    if (mSampleDist == 0 || !mMaterial || !source || mWidth < 1 || mHeight < 1) {
        Graphics::Blit(source, destination);
        return;
    }
    Material& m = *mMaterial;
    const Ids& id = PropertyIds();
    const engine::FilterMode filter = source->filterMode();
    // The source belongs to the caller, so its filter is changed just for this draw and restored
    // at the end.
    source->SetFilterMode(engine::FilterMode::Bilinear);
    RT blur = BilinearTemporary(mWidth, mHeight, PostRenderEffect::defaultRenderTextureFormat());
    m.SetFloat(id.sampleDist, mSampleDist);
    m.SetTexture(id.blurTex, nullptr);
    Graphics::Blit(source, blur, m, 0);
    m.SetTexture(ShaderManager::MainTexId, source);
    m.SetTexture(id.blurTex, blur);
    // The second pass reads the full-size source and the small blurred texture together, so both
    // must be bound before it.
    Graphics::Blit(source, destination, m, 1);
    RenderTexture::ReleaseTemporary(blur);
    m.SetTexture(id.blurTex, nullptr);
    source->SetFilterMode(filter);
}

// ---- water wave ----

void PostWaterWaveEffect::Init(float distance, float time, float total, float width, float speed,
                               engine::lua::LuaFunction endCallBack) {
    distanceFactor = distance;
    timeFactor = time;
    totalFactor = total;
    waveWidth = width;
    waveSpeed = speed;
    mEndCallBack = std::move(endCallBack);
    // The clock starts before the material is tried: without a shader the effect still lasts its
    // full time and calls back.
    waveStartTime = engine::Time::time();
    if (!MakeMaterial(mMaterial, kWaterWaveShader, "ScreenDistortionEffect Z9/FX/PostWaterWaveEffect shader create failed"))
        return;
    const Ids& id = PropertyIds();
    mMaterial->SetFloat(id.distanceFactor, distanceFactor);
    mMaterial->SetFloat(id.timeFactor, timeFactor);
    mMaterial->SetFloat(id.totalFactor, totalFactor);
    mMaterial->SetFloat(id.waveWidth, waveWidth);
}

// Ends by the clock, not by frames. Nothing is reset, so further calls keep returning true, though
// the callback is already used up.
bool PostWaterWaveEffect::DoUpdate() {
    if (!(engine::Time::time() - waveStartTime > kDuration)) return false;
    screenfx::CallEndCallBack(mEndCallBack, "PostWaterWaveEffect");
    return true;
}

void PostWaterWaveEffect::DoPostRender(const RT& source, const RT& destination) {
    if (!mMaterial) {
        Graphics::Blit(source, destination);
        return;
    }
    // The times are subtracted as doubles and narrowed afterwards, which keeps small steps exact
    // when the clock is large. Two seconds at speed 0.6 give 1.2.
    mMaterial->SetFloat(PropertyIds().curWaveDis, static_cast<float>(engine::Time::time() - waveStartTime) * waveSpeed);
    Graphics::Blit(source, destination, *mMaterial);
}

// ---- fade out ----

void PostFadeOutEffect::Init(float fadeOutSpeed, float fadeOutTime, engine::lua::LuaFunction endCallBack) {
    fadeout_speed = fadeOutSpeed;
    fadeout_time = fadeOutTime;
    mEndCallBack = std::move(endCallBack);
    start_time = engine::Time::time();
    // The result is not needed: DoPostRender tests the material itself.
    MakeMaterial(mMaterial, kFadeOutShader, "PostFadeOutEffect Z9/FX/ScreenFadeOut shader create failed");
}

bool PostFadeOutEffect::DoUpdate() {
    if (!(engine::Time::time() - start_time > fadeout_time)) return false;
    screenfx::CallEndCallBack(mEndCallBack, "PostFadeOutEffect");
    return true;
}

void PostFadeOutEffect::DoPostRender(const RT& source, const RT& destination) {
    if (!mMaterial) {
        Graphics::Blit(source, destination);
        return;
    }
    float v = static_cast<float>(engine::Time::time() - start_time) * fadeout_speed;
    // Past 2 the value jumps to 12 and stays there. At speed 0.5, 4 seconds give 2, and any moment
    // later gives 12.
    if (v > 2) v = 12;
    fadeout_color = v;
    mMaterial->SetFloat(PropertyIds().colorFloat, v);
    Graphics::Blit(source, destination, *mMaterial);
}
