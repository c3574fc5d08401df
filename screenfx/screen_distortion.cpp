/*
 * Runs the camera-mounted screen effects: growing rings, waves, a twirl and a blur. They draw by
 * one of two routes. Some get the finished picture in OnRenderImage and blit it through their
 * material; others point the camera at a pooled texture in OnPreRender and draw that texture to
 * the screen over a mesh in OnPostRender. Enabling a ring or water wave marks its constants as
 * unsent, and the next Update sends them. When such an effect runs out it disables itself first
 * and calls its Lua callback last, so the script can open it again from there.
 */
#include "screenfx/screen_distortion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/hard_ware_quality.h"
#include "engine/application.h"
#include "engine/graphics.h"
#include "engine/lua/stack.h"
#include "engine/render_texture.h"
#include "engine/time.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "fx/character_plane_shadow.h"
#include "resources/shader_manager.h"
#include "screenfx/image_effect_manager.h"
#include "screenfx/post_render_effect.h"

using engine::Graphics;
using engine::Material;
using engine::RenderTexture;
using engine::Shader;
using screenfx::RT;

namespace {

// Two sets of names differ just in the case of a letter: ScreenWaterWaveEffect writes
// _distanceFactor and its companions, ScreenWaveEffect writes _DistanceFactor and its companions.
// They are different properties, so an id from the wrong set would not reach the intended one.
struct Ids {
    int radius = Shader::PropertyToID("_Radius");
    int centerX = Shader::PropertyToID("_CenterX");
    int centerY = Shader::PropertyToID("_CenterY");
    int waveSize = Shader::PropertyToID("_WaveSize");
    int radiusSize = Shader::PropertyToID("_RadiusSize");
    int beginDist = Shader::PropertyToID("_BeginDist");
    int screenRate = Shader::PropertyToID("_ScreenRate");
    int amplitude = Shader::PropertyToID("_Amplitude");
    int curWaveDis = Shader::PropertyToID("_curWaveDis");
    int waterDistanceFactor = Shader::PropertyToID("_distanceFactor");
    int waterTimeFactor = Shader::PropertyToID("_timeFactor");
    int waterTotalFactor = Shader::PropertyToID("_totalFactor");
    int waterWaveWidth = Shader::PropertyToID("_waveWidth");
    int distanceFactor = Shader::PropertyToID("_DistanceFactor");
    int timeFactor = Shader::PropertyToID("_TimeFactor");
    int totalFactor = Shader::PropertyToID("_TotalFactor");
    int waveWidth = Shader::PropertyToID("_WaveWidth");
    int downSampleValue = Shader::PropertyToID("_DownSampleValue");
};

const Ids& PropertyIds() {
    static const Ids ids;
    return ids;
}

std::shared_ptr<Shader> FindShader(const std::string& name) { return ShaderManager::Instance()->FindShader(name, true); }

// A null shader gives a null material, which the callers take as the sign to copy the picture or
// to leave the camera alone.
std::shared_ptr<Material> MakeMaterial(const std::shared_ptr<Shader>& shader) {
    return shader ? std::make_shared<Material>(shader->name(), shader) : nullptr;
}

void LogNoShader(const std::string& name) { QLog::LogWarning("ScreenDistortionEffect " + name + " shader create failed"); }

// The screen divided by a down-sample, in whole pixels; nothing for a divisor of no size.
void ScaledScreen(float divisor, int& width, int& height) {
    width = height = 0;
    // Written as a negated comparison so that NaN is turned away as well as 0 and negative values.
    // Both sizes are already 0 by then.
    if (!(divisor > 0)) return;
    // The fraction is cut off: 1920 by 1080 with a divisor of 1.5 gives 1280 by 720, and a width
    // of 1366 with a divisor of 4 gives 341.
    width = static_cast<int>(static_cast<float>(engine::Screen::width()) / divisor);
    height = static_cast<int>(static_cast<float>(engine::Screen::height()) / divisor);
}

// The camera drew into `target` this frame: back to the screen, and the target drawn there with
// `material`'s pass through `mesh` (nothing drawn without a mesh or pass).
void DrawTargetToScreen(engine::Camera* camera, const RT& target, const std::shared_ptr<Material>& material,
                        int pass, const std::shared_ptr<engine::Mesh>& mesh) {
    // The camera is detached just when it still points at this target. A target set by someone
    // else stays.
    if (camera != nullptr && camera->targetTexture() == target) camera->SetTargetTexture(nullptr);
    // The screen is where the grid lands: nothing may stay active from the camera's render.
    RenderTexture::SetActive(nullptr);
    Graphics::Clear(true, true, engine::Color{0, 0, 0, 0});
    if (!material) return;
    material->SetTexture(ShaderManager::MainTexId, target);
    // DrawMeshNow draws with whichever pass is current, so it must follow a successful SetPass
    // directly.
    if (mesh && Graphics::SetPass(material, pass)) Graphics::DrawMeshNow(*mesh, engine::Matrix4x4::identity());
}

// Gives back a target the camera may still be pointed at.
void ReleaseTarget(engine::Camera* camera, RT& target) {
    if (!target) return;
    // Detached before the release, because the pool may hand the texture to another user straight
    // away.
    if (camera != nullptr && camera->targetTexture() == target) camera->SetTargetTexture(nullptr);
    RenderTexture::ReleaseTemporary(target);
    // The empty pointer makes a second call do nothing, so the several places that clean up need
    // not know of each other.
    target.reset();
}

// Without a material the picture is still passed on unchanged, so a missing shader costs the
// effect and not the frame.
void CopyOrDraw(const RT& source, const RT& destination, const std::shared_ptr<Material>& material) {
    if (material)
        Graphics::Blit(source, destination, *material, -1);
    else
        Graphics::Blit(source, destination);
}

}  // namespace

void screenfx::CallEndCallBack(engine::lua::LuaFunction& callback, const char* effect) {
    // Taken out first: the script may open the effect again and hand it a new callback.
    engine::lua::LuaFunction f = std::move(callback);
    // The caller's slot stays empty, so an effect that ends twice without a new callback calls
    // nothing the second time.
    callback = {};
    if (!f.IsAlive()) return;
    GuardCall([&] { f(); }, "{0} end callback failed: {1}", effect);
    // Each callback serves for one ending, and its Lua reference is given up right after the call.
    f.Dispose();
}

// ---- ScreenDistortionEffect ----

void ScreenDistortionEffect::Init(engine::Vector2 center, float deltaValue, float maxValue, float waveSize,
                                  float delayTime, engine::lua::LuaFunction endCallBack) {
    mCenter = center;
    mDeltaRadius = deltaValue;
    // The step grows while the ring runs; this copy lets Update set it back at the end.
    m_BeginDelataRadius = deltaValue;
    mMaxRadius = maxValue;
    mCurRadius = 0;
    // Stored, not sent: the centre and wave size reach the material in the first Update after
    // enabling. Init therefore has to come before that Update to take effect in the same run.
    m_WaveSize = waveSize;
    m_DelayTime = delayTime;
    m_EndCallBack = std::move(endCallBack);
}

// Set in Awake, which the engine runs before Start, so the shader is already there when Start asks
// for the material.
void ScreenDistortionEffect::Awake() { shader = FindShader("Z9/ScreenEffect/ScreenDistortionEffect"); }

void ScreenDistortionEffect::Start() {
    ImageEffectBase::Start();
    const Ids& id = PropertyIds();
    RadiusId = id.radius;
    CenterXId = id.centerX;
    CenterYId = id.centerY;
    WaveSizeId = id.waveSize;
    if (!material()) QLog::LogWarning("ScreenDistortionEffect material create failed");
}

// Makes the next Update send the constants again, since Init may have changed them while the
// effect was off.
void ScreenDistortionEffect::OnEnable() { InitAll = false; }

void ScreenDistortionEffect::Update() {
    Material* m = material().get();
    if (!InitAll) {
        if (m != nullptr) {
            m->SetFloat(WaveSizeId, m_WaveSize);
            m->SetFloat(CenterXId, mCenter.x);
            m->SetFloat(CenterYId, mCenter.y);
        }
        InitAll = true;
    }
    // Tested before the step, so the radius that passes the maximum is still shown for one frame
    // and the effect ends in the following Update.
    if (mCurRadius >= mMaxRadius) {
        // Ended: set back for the next open. The ring does not grow in this frame, so a callback
        // that opens it again starts from its first radius.
        SetEnabled(false);
        mCurRadius = 0;
        mDeltaRadius = m_BeginDelataRadius;
        screenfx::CallEndCallBack(m_EndCallBack, "ScreenDistortionEffect");
        return;
    }
    mCurRadius += mDeltaRadius;
    if (m != nullptr) m->SetFloat(RadiusId, mCurRadius);
    // The ring speeds up by frames, not by time. A first step of 0.01 gives radii of 0.01, 0.025
    // and 0.045. The step is held at 0.51 or less.
    mDeltaRadius = std::min(mDeltaRadius + 0.005f, 0.51f);
}

void ScreenDistortionEffect::OnRenderImage(const RT& source, const RT& destination) {
    // A null source is turned away even when the check lets it through, and nothing is drawn then.
    if (!screenfx::CheckTargets("ScreenDistortionEffect", source, destination) || !source) return;
    CopyOrDraw(source, destination, material());
}

// ---- RingDistortion ----

void RingDistortion::Awake() {
    const std::shared_ptr<Shader> shader = FindShader(shaderName_);
    if (!shader) {
        // The material stays null. The ring still counts up and calls back at its end, while
        // Redirect leaves the camera on the screen.
        LogNoShader(shaderName_);
        return;
    }
    mDistortionMaterial = MakeMaterial(shader);
}

// The mesh is fetched on each enabling because OnDisable lets it go.
void RingDistortion::OnEnable() {
    mInitAll = false;
    mScreenMesh = ImageEffectManager::PolygonMesh();
}

void RingDistortion::OnDisable() {
    mScreenMesh.reset();
    // Switched off between its two hooks: the camera must not stay on a target given back.
    ReleaseTarget(GetComponent<engine::Camera>(), mMainRT);
}

// Holds the values that stay fixed during a run. The radius is left out because Update sends it
// every frame. The derived versions call this one first and add their own.
void RingDistortion::WriteConstants(Material& m) {
    const Ids& id = PropertyIds();
    m.SetFloat(id.waveSize, mWaveSize);
    m.SetFloat(id.centerX, mCenter.x);
    m.SetFloat(id.centerY, mCenter.y);
}

// Moves the ring on by one frame and returns the radius to show. Here the step is constant and the
// new radius is shown; the derived versions differ in one or the other.
float RingDistortion::Advance() {
    mCurRadius += mDeltaRadius;
    return mCurRadius;
}

// Restores the step as well as the radius, since a derived Advance may have enlarged it.
void RingDistortion::Rewind() {
    mCurRadius = mOrgRadius;
    mDeltaRadius = mBeginDelataRadius;
}

void RingDistortion::Update() {
    Material* m = mDistortionMaterial.get();
    if (!mInitAll) {
        if (m != nullptr) WriteConstants(*m);
        mInitAll = true;
    }
    if (mCurRadius >= mMaxRadius) {
        SetEnabled(false);
        // Must come before the callback: a script that configures the ring anew from there would
        // otherwise have its radius and step overwritten.
        Rewind();
        screenfx::CallEndCallBack(mEndCallBack, shaderName_);
        return;
    }
    const float shown = Advance();
    // Update sends the radius even if the camera was not redirected; the draw hooks decide by
    // mMainRT alone.
    if (m != nullptr) m->SetFloat(PropertyIds().radius, shown);
}

void RingDistortion::Configure(engine::Vector2 center, float curValue, float deltaValue, float maxValue,
                               float waveSize, float delayTime, engine::lua::LuaFunction endCallBack) {
    mCenter = center;
    // The working values and their originals are set together, so a ring that is configured again
    // halfway starts afresh from the new ones.
    mCurRadius = mOrgRadius = curValue;
    mDeltaRadius = mBeginDelataRadius = deltaValue;
    mMaxRadius = maxValue;
    mWaveSize = waveSize;
    mDelayTime = delayTime;
    mEndCallBack = std::move(endCallBack);
}

void RingDistortion::Redirect(const char* className, int width, int height, int depth, bool point) {
    engine::Camera* camera = GetComponent<engine::Camera>();
    // Gives back a target still held from a frame whose OnPostRender did not run, before the
    // pointer is overwritten below.
    ReleaseTarget(camera, mMainRT);
    // Without its material the camera keeps drawing to the screen: nothing could draw it there.
    if (camera == nullptr || !mDistortionMaterial || !screenfx::CheckTargetSize(className, width, height)) return;
    mMainRT = RenderTexture::GetTemporary(width, height, depth);
    mMainRT->SetFilterMode(point ? engine::FilterMode::Point : engine::FilterMode::Bilinear);
    camera->SetTargetTexture(mMainRT);
}

void RingDistortion::DrawRedirected(int pass) {
    // No target means that Redirect left the camera on the screen. Going on would clear the
    // picture it has just drawn there.
    if (!mMainRT) return;
    engine::Camera* camera = GetComponent<engine::Camera>();
    DrawTargetToScreen(camera, mMainRT, mDistortionMaterial, pass, mScreenMesh);
    // The pooled target goes to others now: the material must not keep naming it.
    if (mDistortionMaterial) mDistortionMaterial->SetTexture(ShaderManager::MainTexId, nullptr);
    // The target lives for one frame: taken before the camera renders and given back here, after
    // the last draw that reads it.
    ReleaseTarget(camera, mMainRT);
}

// ---- ScreenDistortionEffect2 ----

void ScreenDistortionEffect2::Init(engine::Vector2 center, float curValue, float deltaValue, float maxValue,
                                   float waveSize, float delayTime, float sampleCnt,
                                   engine::lua::LuaFunction endCallBack) {
    // The material gets 2 pi divided by the given size, so a larger argument means a smaller
    // factor: 0.5 gives about 12.57 and 2 gives about 3.14. The argument must not be 0.
    Configure(center, curValue, deltaValue, maxValue, 2 * std::numbers::pi_v<float> / waveSize, delayTime,
              std::move(endCallBack));
    mDownSampleCount = sampleCnt;
}

float ScreenDistortionEffect2::Advance() {
    mCurRadius += mDeltaRadius;
    // Enlarged after it was used, so the first frame moves by exactly the configured step. The
    // base Rewind undoes the growth.
    mDeltaRadius = std::min(mDeltaRadius + 0.005f, 0.51f);
    return mCurRadius;
}

void ScreenDistortionEffect2::OnPreRender() {
    int w = 0, h = 0;
    ScaledScreen(mDownSampleCount, w, h);
    // At a divisor of about 1 the target matches the screen pixel for pixel and point sampling is
    // enough; a smaller target is stretched and gets bilinear filtering. A divisor of 0 or less
    // yields no size.
    Redirect("ScreenDistortionEffect2", w, h, 16, mDownSampleCount <= 1.01f);
    static screenfx::TargetName name("screenDistortionEffect2RT");
    // Redirect may have taken no target, hence the test.
    if (mMainRT) name.Apply(*mMainRT, w, h, 16);
}

void ScreenDistortionEffect2::OnPostRender() { DrawRedirected(mPassNum); }

// ---- ScreenDistortionEffect3 ----

void ScreenDistortionEffect3::Init(engine::Vector2 center, float curValue, float deltaValue, float maxValue,
                                   float waveSize, float delayTime, float radiusSize, float beginDist, float sampleCnt,
                                   engine::lua::LuaFunction endCallBack) {
    // The wave size is converted as in ScreenDistortionEffect2, but the step stays constant
    // because the base Advance is used.
    Configure(center, curValue, deltaValue, maxValue, 2 * std::numbers::pi_v<float> / waveSize, delayTime,
              std::move(endCallBack));
    mRadiusSize = radiusSize;
    mBeginDist = beginDist;
    mDownSampleCount = sampleCnt;
}

// The base part has to be called explicitly, or the centre and wave size would not be sent.
void ScreenDistortionEffect3::WriteConstants(Material& m) {
    RingDistortion::WriteConstants(m);
    m.SetFloat(PropertyIds().radiusSize, mRadiusSize);
    m.SetFloat(PropertyIds().beginDist, mBeginDist);
}

void ScreenDistortionEffect3::OnRenderImage(const RT& source, const RT& destination) {
    if (!screenfx::CheckTargets("ScreenDistortionEffect3", source, destination) || !source) return;
    // This ring is drawn in OnRenderImage, so there is no target of its own. The source is bound
    // for the blit and unbound after it, so the material does not hold on to a texture that
    // belongs to the caller.
    if (mDistortionMaterial) mDistortionMaterial->SetTexture(ShaderManager::MainTexId, source);
    CopyOrDraw(source, destination, mDistortionMaterial);
    if (mDistortionMaterial) mDistortionMaterial->SetTexture(ShaderManager::MainTexId, nullptr);
}

// ---- ScreenDistortionEffect4 ----

ScreenDistortionEffect4::ScreenDistortionEffect4() : RingDistortion("Z9/FX/ScreenDistortionEffect4") {
    // These replace the base class's starting values for a ring that is enabled without Init.
    mMaxRadius = 1.5f;
    mWaveSize = 0.5f;
}

void ScreenDistortionEffect4::Init(engine::Vector2 center, float curValue, float deltaValue, float maxValue,
                                   float waveSize, float delayTime, float radiusSize, float beginDist, float amplitude,
                                   engine::lua::LuaFunction endCallBack) {
    // The wave size goes in unchanged here, without the 2 pi conversion of the two rings before.
    Configure(center, curValue, deltaValue, maxValue, waveSize, delayTime, std::move(endCallBack));
    mRadiusSize = radiusSize;
    mBeginDist = beginDist;
    // The amplitude is given in hundredths: 5 becomes 0.05.
    mAmplitude = amplitude * 0.01f;
}

void ScreenDistortionEffect4::WriteConstants(Material& m) {
    RingDistortion::WriteConstants(m);
    const Ids& id = PropertyIds();
    m.SetFloat(id.radiusSize, mRadiusSize);
    m.SetFloat(id.beginDist, mBeginDist);
    m.SetFloat(id.amplitude, mAmplitude);
    const int h = engine::Screen::height();
    // Width over height, about 1.78 for 1920 by 1080, with 1 standing in when the height is 0. It
    // is sent once per enabling, so a resize during the run is not followed.
    m.SetFloat(id.screenRate, h > 0 ? static_cast<float>(engine::Screen::width()) / static_cast<float>(h) : 1.0f);
}

// Shows the radius from before the step, so the configured one is really drawn. Starting at 0 with
// a step of 0.1 it shows 0 and then 0.1, where the base version begins with 0.1.
float ScreenDistortionEffect4::Advance() {
    const float shown = mCurRadius;
    mCurRadius += mDeltaRadius;
    return shown;
}

// The step needs no restoring, as Advance leaves it unchanged here.
void ScreenDistortionEffect4::Rewind() { mCurRadius = mOrgRadius; }

void ScreenDistortionEffect4::OnPreRender() {
    const int w = engine::Screen::width(), h = engine::Screen::height();
    Redirect("ScreenDistortionEffect4", w, h, 24, true);
    // Static, so the string is built once and not in every frame.
    static const std::string label = "screenDistortionEffect4RT";
    if (mMainRT) PostRenderEffect::SetRenderTextureName(label, mMainRT);
}

void ScreenDistortionEffect4::OnPostRender() { DrawRedirected(0); }

// ---- ScreenWaterWaveEffect ----

void ScreenWaterWaveEffect::Init(float distanceFactor_, float timeFactor_, float totalFactor_, float waveWidth_,
                                 float waveSpeed_, engine::lua::LuaFunction endCallBack) {
    // Stores the values and nothing more. The clock starts in OnEnable and the constants go out in
    // the following Update, so calling this on a wave that is already running neither restarts it
    // nor changes its shader constants.
    distanceFactor = distanceFactor_;
    timeFactor = timeFactor_;
    totalFactor = totalFactor_;
    waveWidth = waveWidth_;
    waveSpeed = waveSpeed_;
    mEndCallBack = std::move(endCallBack);
}

void ScreenWaterWaveEffect::Awake() {
    static const std::string name = "Z9/FX/ScreenWaterWaveEffect";
    const std::shared_ptr<Shader> shader = FindShader(name);
    if (!shader) LogNoShader(name);
    // Runs after a failed lookup too and then yields null; the wave still lasts its time and the
    // picture is copied.
    mMaterial = MakeMaterial(shader);
}

void ScreenWaterWaveEffect::OnEnable() {
    mInitAll = false;
    // The run is measured from enabling, not from Init.
    waveStartTime = engine::Time::time();
}

void ScreenWaterWaveEffect::Update() {
    if (!mInitAll) {
        if (mMaterial) {
            const Ids& id = PropertyIds();
            mMaterial->SetFloat(id.waterDistanceFactor, distanceFactor);
            mMaterial->SetFloat(id.waterTimeFactor, timeFactor);
            mMaterial->SetFloat(id.waterTotalFactor, totalFactor);
            mMaterial->SetFloat(id.waterWaveWidth, waveWidth);
        }
        mInitAll = true;
    }
    if (engine::Time::time() - waveStartTime > kDuration) {
        // Disabled before the callback, so a script that enables the wave again from there is not
        // switched off afterwards.
        SetEnabled(false);
        screenfx::CallEndCallBack(mEndCallBack, "ScreenWaterWaveEffect");
    }
}

void ScreenWaterWaveEffect::OnRenderImage(const RT& source, const RT& destination) {
    if (!screenfx::CheckTargets("ScreenWaterWaveEffect", source, destination) || !source) return;
    // The distance travelled grows with time: at speed 0.6 it is 0.3 after half a second. It is
    // worked out at draw time, so it fits the frame being drawn.
    if (mMaterial)
        mMaterial->SetFloat(PropertyIds().curWaveDis,
                            static_cast<float>(engine::Time::time() - waveStartTime) * waveSpeed);
    CopyOrDraw(source, destination, mMaterial);
}

// ---- ScreenWaveEffect ----

bool ScreenWaveEffect::Init(float sampleCnt, engine::Vector2 center, float distanceFactor, float timeFactor,
                            float totalFactor, float waveWidth) {
    static const std::string name = "Z9/ScreenEffect/ScreenWave";
    const std::shared_ptr<Shader> shader = FindShader(name);
    if (!shader) {
        LogNoShader(name);
        // Without a shader the component switches itself off and reports false; the values passed
        // in are not stored.
        SetEnabled(false);
        return false;
    }
    // Init may be called repeatedly. The engine's material is destroyed explicitly before the
    // pointer moves on to the new one.
    if (mDistortionMaterial) engine::DestroyAsset(mDistortionMaterial.get());
    mDistortionMaterial = MakeMaterial(shader);
    const Ids& id = PropertyIds();
    Material& m = *mDistortionMaterial;
    m.SetFloat(id.centerX, center.x);
    m.SetFloat(id.centerY, center.y);
    m.SetFloat(id.distanceFactor, distanceFactor);
    m.SetFloat(id.timeFactor, timeFactor);
    m.SetFloat(id.totalFactor, totalFactor);
    m.SetFloat(id.waveWidth, waveWidth);
    // Has to be stored before TakeTarget, which works out the size from it. The old target goes
    // back first, because TakeTarget overwrites the pointer without releasing it.
    mDownSampleCount = sampleCnt;
    ReleaseTarget(GetComponent<engine::Camera>(), mMainRT);
    TakeTarget();
    return true;
}

// Unlike the rings, this effect keeps its target from frame to frame. Callers must make sure that
// mMainRT is empty: Init releases it and OnEnable tests it. When the size is refused it stays
// empty and the draw hooks do nothing.
void ScreenWaveEffect::TakeTarget() {
    int w = 0, h = 0;
    ScaledScreen(mDownSampleCount, w, h);
    if (!screenfx::CheckTargetSize("ScreenWaveEffect", w, h)) return;
    // The plane shadow draws with the stencil: it needs the 24-bit buffer.
    mMainRT = RenderTexture::GetTemporary(w, h, CharacterPlaneShadow::EnabledShadow ? 24 : 16);
    static const std::string label = "screenWaveEffectRT";
    PostRenderEffect::SetRenderTextureName(label, mMainRT);
    mMainRT->SetFilterMode(mDownSampleCount < 1.01f ? engine::FilterMode::Point : engine::FilterMode::Bilinear);
}

void ScreenWaveEffect::OnEnable() {
    mScreenMesh = ImageEffectManager::PolygonMesh();
    // Init may have taken a target already; after a disabling there is none, and a new one is
    // taken with the last divisor.
    if (!mMainRT) TakeTarget();
}

// Needed in each frame, because OnPostRender puts the camera back on the screen.
void ScreenWaveEffect::OnPreRender() {
    engine::Camera* camera = GetComponent<engine::Camera>();
    // Without its material the camera keeps drawing to the screen: nothing could draw it there.
    if (camera != nullptr && mMainRT && mDistortionMaterial) camera->SetTargetTexture(mMainRT);
}

void ScreenWaveEffect::OnPostRender() {
    engine::Camera* camera = GetComponent<engine::Camera>();
    // The camera points at the target just when OnPreRender redirected it. Otherwise the picture
    // is already on the screen and must not be cleared.
    if (!mMainRT || camera == nullptr || camera->targetTexture() != mMainRT) return;
    // Called while the camera still has the target; the next call detaches it.
    CharacterPlaneShadow::HandlePlaneShadowCamForPostEffect(mMainRT);
    DrawTargetToScreen(camera, mMainRT, mDistortionMaterial, mPassNum, mScreenMesh);
}

// Both OnDisable and OnDestroy come here, so it must bear being run twice: the mesh and target are
// simply empty the second time. The plane shadow's camera is switched on whatever its state was.
// The material is kept, and Init replaces it.
void ScreenWaveEffect::Clear() {
    mScreenMesh.reset();
    ReleaseTarget(GetComponent<engine::Camera>(), mMainRT);
    if (engine::Camera* c = CharacterPlaneShadow::PlaneShadowCam.Get()) c->SetEnabled(true);
}

void ScreenWaveEffect::OnDisable() { Clear(); }
void ScreenWaveEffect::OnDestroy() { Clear(); }

// ---- TwirlEffect ----

void TwirlEffect::Start() { shader = FindShader("Z9/ScreenEffect/Twirt_Effect_Shader"); }

// Swings the angle between -1.3 and 1.3 by the clock. With a factor of 1 a full swing takes about
// 6.28 seconds, with 2 half as long. The twirl has no ending of its own.
void TwirlEffect::Update() { angle = std::sin(static_cast<float>(engine::Time::time()) * factor) * 1.3f; }

void TwirlEffect::OnRenderImage(const RT& source, const RT& destination) {
    if (!screenfx::CheckTargets("TwirlEffect", source, destination) || !source) return;
    if (material())
        ImageEffects::RenderDistortion(*m_Material, source, destination, angle, center, radius);
    else
        Graphics::Blit(source, destination);
}

// ---- RapidBlurEffect ----

void RapidBlurEffect::setArgs(float spread_size, int sample_num, int iterations) {
    // Each value is written twice because Update copies the ChangeValue fields over the working
    // ones in every frame.
    DownSampleNum = ChangeValue = sample_num;
    BlurSpreadSize = ChangeValue2 = spread_size;
    BlurIterations = ChangeValue3 = iterations;
}

// Built on first use and again after OnDisable has destroyed it. Without a shader it returns null,
// and the draw then copies.
const std::shared_ptr<Material>& RapidBlurEffect::material() {
    if (!engine::IsAlive(CurMaterial)) CurMaterial = MakeMaterial(CurShader);
    return CurMaterial;
}

void RapidBlurEffect::Start() {
    // Takes over the values set before Start; without this the first Update would replace them
    // with whatever the ChangeValue fields held.
    ChangeValue = DownSampleNum;
    ChangeValue2 = BlurSpreadSize;
    ChangeValue3 = BlurIterations;
    CurShader = FindShader(ShaderName);
    if (!HardWareQuality::SupportImageEffects()) SetEnabled(false);
}

// The ChangeValue fields are the ones to edit while the effect runs: a change made to a working
// field alone is lost here.
void RapidBlurEffect::Update() {
    DownSampleNum = ChangeValue;
    BlurSpreadSize = ChangeValue2;
    BlurIterations = ChangeValue3;
}

void RapidBlurEffect::OnDisable() {
    if (CurMaterial) engine::DestroyAsset(CurMaterial.get());
    // Cleared along with the destroyed asset, so that material() builds a new one at the next
    // draw.
    CurMaterial.reset();
}

void RapidBlurEffect::OnRenderImage(const RT& source, const RT& destination) {
    // The call to material() also fills CurMaterial, which is dereferenced further down.
    if (!CurShader || !material()) {
        Graphics::Blit(source, destination);
        return;
    }
    if (!screenfx::CheckTargets("RapidBlurEffect", source, destination, "sourceTexture", "destTexture") || !source)
        return;
    Material& m = *CurMaterial;
    const int downSample = PropertyIds().downSampleValue;
    // A shift past the width's bits leaves no pixel; a negative one is no down-sample at all.
    const int shift = std::clamp(DownSampleNum, 0, 30);
    // One divided by two to the power of shift, exact for this range: a shift of 2 gives 0.25, so
    // a spread of 3 is sent as 0.75.
    const float scale = std::ldexp(1.0f, -shift);
    m.SetFloat(downSample, BlurSpreadSize * scale);
    source->SetFilterMode(engine::FilterMode::Bilinear);
    // The shift halves the size each time: 1920 by 1080 with a shift of 2 gives 480 by 270.
    const int w = source->width() >> shift, h = source->height() >> shift;
    if (w < 1 || h < 1) return;
    auto temporary = [&] {
        RT t = RenderTexture::GetTemporary(w, h, 0, source->format());
        t->SetFilterMode(engine::FilterMode::Bilinear);
        return t;
    };
    RT buffer = temporary();
    Graphics::Blit(source, buffer, m, 0);
    for (int i = 0; i < BlurIterations; ++i) {
        // Each round samples one unit wider: from 0.75 it goes on to 1.75 and 2.75. The first
        // round repeats the value used by pass 0.
        m.SetFloat(downSample, BlurSpreadSize * scale + static_cast<float>(i));
        RT t = temporary();
        Graphics::Blit(buffer, t, m, 1);
        // Released once it has been read, so at most two scratch textures are held. After each
        // round, buffer names the newest result.
        RenderTexture::ReleaseTemporary(buffer);
        buffer = temporary();
        Graphics::Blit(t, buffer, m, 2);
        RenderTexture::ReleaseTemporary(t);
    }
    // Stretches the small result over the destination. With 0 iterations that is the output of
    // pass 0.
    Graphics::Blit(buffer, destination);
    RenderTexture::ReleaseTemporary(buffer);
}
