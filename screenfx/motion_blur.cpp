/*
 * Draws three timed camera effects: two motion blurs and a lightning-like flash. The blurs share
 * DrawBlur and differ in timing: the first holds its strength and then narrows it frame by frame,
 * the second ramps it up and down by the clock. For both, init sets up a run, Update moves it
 * along and, at its end, disables the component and calls the script back. The flash is started by
 * LightScreen; its Update works out a brightness that OnPostRender applies to a picture the camera
 * drew into a pooled target, taken and given back within the frame.
 */
#include "screenfx/motion_blur.h"

#include <algorithm>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/random.h"
#include "engine/render_texture.h"
#include "engine/time.h"
#include "fx/character_plane_shadow.h"
#include "resources/shader_manager.h"
#include "screenfx/image_effect_manager.h"
#include "screenfx/screen_distortion.h"

using engine::Graphics;
using engine::Material;
using engine::RenderTexture;
using engine::Shader;
using screenfx::RT;

namespace {

constexpr const char* kBlurShader = "Z9/ScreenEffect/MotionBlurScreen_Effect_Shader";

struct Ids {
    int sampleDist = Shader::PropertyToID("_SampleDist");
    int sampleStrength = Shader::PropertyToID("_SampleStrength");
    int blurTex = Shader::PropertyToID("_BlurTex");
    int intensity = Shader::PropertyToID("_intensity");
    int addColorValue = Shader::PropertyToID("_AddColorValue");
};

// A static inside the function resolves the ids on the first call and not while the program's
// globals are being built, when the shader system may not be up yet.
const Ids& PropertyIds() {
    static const Ids ids;
    return ids;
}

std::shared_ptr<Shader> FindShader(const char* name) { return ShaderManager::Instance()->FindShader(name, true); }

// The blur targets' size: the screen over the down-sample, none for a down-sample of no size.
void BlurSize(int downSampleCount, int& width, int& height) {
    // Whole-number division: 1920 over 4 is 480, and a divisor larger than the screen gives 0.
    // DrawBlur skips its work when either side is 0.
    width = downSampleCount > 0 ? engine::Screen::width() / downSampleCount : 0;
    height = downSampleCount > 0 ? engine::Screen::height() / downSampleCount : 0;
}

RT BilinearTemporary(int width, int height) {
    RT t = RenderTexture::GetTemporary(width, height, 0);
    // Set at every taking, so the blur does not depend on the filter a pooled texture comes with.
    t->SetFilterMode(engine::FilterMode::Bilinear);
    return t;
}

// Both blurs: blurred at the small size, then mixed over the source.
void DrawBlur(const char* className, Material* material, float sampleDist, int width, int height, const RT& source,
              const RT& destination) {
    // A null source stops here as well, since the blits below read from it.
    if (!screenfx::CheckTargets(className, source, destination) || !source || material == nullptr) return;
    // With no spread there is nothing to blur, but the picture must still reach the destination,
    // so it is copied plainly.
    if (sampleDist == 0) {
        Graphics::Blit(source, destination);
        return;
    }
    if (width <= 0 || height <= 0) return;
    const Ids& id = PropertyIds();
    // The source is shrunk into the first target, pass 0 blurs that into the second, and pass 1
    // mixes the second with the full-size source. Two targets are needed because a pass cannot
    // read the texture it is writing.
    RT a = BilinearTemporary(width, height);
    Graphics::Blit(source, a);
    RT b = BilinearTemporary(width, height);
    Graphics::Blit(a, b, *material, 0);
    material->SetTexture(ShaderManager::MainTexId, source);
    material->SetTexture(id.blurTex, b);
    Graphics::Blit(source, destination, *material, 1);
    // Given back only after the last blit that reads them.
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
    // The pooled target goes to others now: the material must not keep naming it.
    material->SetTexture(id.blurTex, nullptr);
}

}  // namespace

// ---- MotionBlurScreenEffect ----

void MotionBlurScreenEffect::Awake() { shader = FindShader(kBlurShader); }

// Prepares a run. The distance is stored twice because Update eats into mSampleDist at the end of
// the run and then restores it from mBeginSampleDist.
void MotionBlurScreenEffect::init(int downSampleCount, float sampleDist, float sampleStrength, float lastTime,
                                  float delayTime, engine::lua::LuaFunction callBack) {
    mDownSampleCount = downSampleCount;
    mBeginSampleDist = mSampleDist = sampleDist;
    mSampleStrength = sampleStrength;
    mLastTime = lastTime;
    mPassTime = 0;
    mDelayTime = delayTime;
    mEndCallBack = std::move(callBack);
    if (!shader) shader = FindShader(kBlurShader);
    // A strength of 0.00001 or less leaves the material's own value in place. The test on
    // material() also creates the material, which is why m_Material can be used right after it.
    if (sampleStrength > 0.00001f && material()) m_Material->SetFloat(PropertyIds().sampleStrength, mSampleStrength);
    BlurSize(downSampleCount, mWidth, mHeight);
}

// Changes a run in progress. The starting distance from init is left alone, so that is what comes
// back when the run ends. No material is made for this; without a live one only the fields change.
void MotionBlurScreenEffect::SetArg(float sampleDist, float sampleStrength) {
    mSampleDist = sampleDist;
    mSampleStrength = sampleStrength;
    if (!engine::IsAlive(m_Material)) return;
    m_Material->SetFloat(PropertyIds().sampleDist, mSampleDist);
    m_Material->SetFloat(PropertyIds().sampleStrength, mSampleStrength);
}

// Two phases: the time is counted until it passes mLastTime, then the flag switches to narrowing
// and the clock stands still.
void MotionBlurScreenEffect::Update() {
    if (mPassTime > mLastTime) mBeginDistude = true;
    if (!mBeginDistude) {
        mPassTime += static_cast<float>(engine::Time::deltaTime());
        if (mDebug && material()) {
            m_Material->SetFloat(PropertyIds().sampleStrength, mSampleStrength);
            m_Material->SetFloat(PropertyIds().sampleDist, mSampleDist);
        }
        return;
    }
    // Narrowed by frames, not by time.
    mSampleDist -= 0.02f;
    // From 0.1 the distance goes 0.08, 0.06, 0.04, 0.02 and ends on the fifth frame, when it drops
    // below 0.009.
    if (mSampleDist >= 0.009f) return;
    // All state is put back before the callback, because the script may start a new run from
    // inside it and anything written afterwards would spoil that run.
    mPassTime = 0;
    SetEnabled(false);
    mSampleDist = mBeginSampleDist;
    mBeginDistude = false;
    screenfx::CallEndCallBack(mEndCallBack, "MotionBlurScreenEffect");
}

void MotionBlurScreenEffect::OnRenderImage(const RT& source, const RT& destination) {
    Material* m = material().get();
    // Sent every frame because Update narrows it. Zero is left out: DrawBlur then only copies and
    // never reads it.
    if (m != nullptr && mSampleDist != 0) m->SetFloat(PropertyIds().sampleDist, mSampleDist);
    DrawBlur("MotionBlurScreenEffect", m, mSampleDist, mWidth, mHeight, source, destination);
}

// ---- MotionBlurScreenEffectSec ----

void MotionBlurScreenEffectSec::Awake() { shader = FindShader(kBlurShader); }

void MotionBlurScreenEffectSec::init(int downSampleCount, float sampleDist, float sampleStrength, float sChangeTime,
                                     float eChangeTime, float lastTime, float delayTime,
                                     engine::lua::LuaFunction callBack) {
    mSampleDist = sampleDist;
    mSampleStrength = sampleStrength;
    mSChangeTime = sChangeTime;
    mEChangeTime = eChangeTime;
    mLastTime = lastTime;
    mDelayTime = delayTime;
    mEndCallBack = std::move(callBack);
    if (!shader) shader = FindShader(kBlurShader);
    if (material()) {
        // The strength reaches the material only here, and a disable drops the material, so each
        // new run needs its own init.
        if (sampleStrength > 0.00001f) m_Material->SetFloat(PropertyIds().sampleStrength, mSampleStrength);
        // The run starts without spread and Update raises it from there.
        m_Material->SetFloat(PropertyIds().sampleDist, 0);
    }
    mPassTime = 0;
    BlurSize(downSampleCount, mWidth, mHeight);
}

// Shapes the distance as a ramp up over mSChangeTime, a hold, and a ramp down over the last
// mEChangeTime seconds. Only the material's value moves; mSampleDist stays the peak.
void MotionBlurScreenEffectSec::Update() {
    const float p = mPassTime, L = mLastTime, s = mSChangeTime, e = mEChangeTime;
    if (p >= L) {
        mPassTime = 0;
        SetEnabled(false);
        screenfx::CallEndCallBack(mEndCallBack, "MotionBlurScreenEffectSec");
        // The script may have opened it again: its new run starts from nothing.
        return;
    }
    if (Material* m = material().get()) {
        // The ramp down is tested first, so it wins where the two overlap, and the tests against 0
        // guard the divisions. With L = 2, e = 0.5, s = 0.5 and a peak of 0.1, p = 1.75 gives (1 -
        // 0.25 / 0.5) * 0.1 = 0.05, and so does p = 0.25 on the way up. In between nothing is
        // written and the last value holds.
        if (e > 0 && p > L - e)
            m->SetFloat(PropertyIds().sampleDist, (1 - (p - (L - e)) / e) * mSampleDist);
        else if (s > 0 && p <= s)
            m->SetFloat(PropertyIds().sampleDist, (p / s) * mSampleDist);
    }
    // Added after use, so the first update of a run works with a time of 0.
    mPassTime += static_cast<float>(engine::Time::deltaTime());
}

void MotionBlurScreenEffectSec::OnRenderImage(const RT& source, const RT& destination) {
    // Passes the peak and not the ramped value, so the blur passes run even while the ramp stands
    // at 0.
    DrawBlur("MotionBlurScreenEffectSec", material().get(), mSampleDist, mWidth, mHeight, source, destination);
}

// ---- RainLightScreenEffect ----

void RainLightScreenEffect::Awake() {
    shader = FindShader("Z9/ScreenEffect/FlashScreen_Effect_Shader");
    camera = GetComponent<engine::Camera>();
    if (engine::SceneObject* o = sceneObject()) {
        for (int i = 0; i < o->childCount(); ++i) {
            engine::SceneObject* child = o->GetChild(i);
            if (child != nullptr && child->name() == "light") {
                // The sprite is optional: later code checks the reference before each use.
                light_renderer = child->GetComponent<engine::MeshRenderer>();
                break;
            }
        }
    }
}

std::shared_ptr<engine::Mesh> RainLightScreenEffect::createMesh() { return ImageEffectManager::CreateMesh(2, 2); }

// Starts or restarts a flash and picks one of two patterns at random. Times and intensities are
// read with the same index, so the two tables of a pattern must be equally long.
void RainLightScreenEffect::LightScreen(float totalTime, float intensity_, int lightSpriteFrame_) {
    SetEnabled(true);
    mPastTime = 0;
    mTotalTime = totalTime;
    max_intensity = intensity_;
    is_show_light = false;
    cur_state = 0;
    lightSpriteFrame = lightSpriteFrame_;
    if (engine::Random::value() > 0.5f) {
        flash_intensities = flash_thrice_intensities.data();
        flash_times = flash_thrice_times.data();
        flash_points = static_cast<int>(flash_thrice_times.size());
    } else {
        flash_intensities = flash_twice_intensities.data();
        flash_times = flash_twice_times.data();
        flash_points = static_cast<int>(flash_twice_times.size());
        // Two flashes take two thirds of the time of three: 0.9 seconds become 0.6.
        mTotalTime = 2 * totalTime / 3;
    }
}

void RainLightScreenEffect::ShowSprite(bool show) {
    if (engine::MeshRenderer* r = light_renderer.Get()) r->SetEnabled(show);
}

void RainLightScreenEffect::Update() {
    mPastTime += static_cast<float>(engine::Time::deltaTime());
    // Also true for a total time of 0, so the division below never meets it.
    if (!(mTotalTime > mPastTime)) {
        ShowSprite(false);
        // 1 is the neutral brightness: OnPostRender then adds (1 - 1) * 0.1 = 0.
        intensity = 1;
        SetEnabled(false);
        return;
    }
    const float t = mPastTime / mTotalTime;
    const int last = flash_points - 1;
    // Moves on by at most one segment per frame and stops at the last: with 4 points cur_state
    // ends at 2, so cur_state + 1 stays inside the tables.
    if (cur_state + 1 < last && flash_times[cur_state + 1] <= t) ++cur_state;
    const float t0 = flash_times[cur_state], t1 = flash_times[cur_state + 1];
    // After a long frame t can lie beyond the current segment; the clamp then holds the segment's
    // end value.
    const float f = std::clamp((t - t0) / (t1 - t0), 0.0f, 1.0f);
    const float a = 1 + max_intensity * flash_intensities[cur_state];
    const float b = 1 + max_intensity * flash_intensities[cur_state + 1];
    // With max_intensity 2 and table values 0 and 1, halfway through the segment gives 1 + 0.5 *
    // (3 - 1) = 2.
    intensity = a + f * (b - a);

    engine::MeshRenderer* sprite = light_renderer.Get();
    // The sprite shows while the brightness falls and hides while it rises or holds. Its picture
    // is chosen only when it is switched on, so it does not flicker between frames of the sheet.
    if (flash_intensities[cur_state] > flash_intensities[cur_state + 1]) {
        if (sprite != nullptr && !sprite->enabled()) {
            sprite->SetEnabled(true);
            // A sheet of fewer than two frames has only the one picture to show.
            float offset = 0;
            if (lightSpriteFrame >= 2)
                offset = static_cast<float>(engine::Random::Range(0, lightSpriteFrame - 1)) /
                         static_cast<float>(lightSpriteFrame);
            if (const std::shared_ptr<Material> m = sprite->material()) m->SetTextureOffset("_MainTex", {offset, 0});
        }
    } else if (sprite != nullptr && sprite->enabled()) {
        sprite->SetEnabled(false);
    }
    // Once per flash, past a fifth of the time, the sprite is shown whatever the segment; the next
    // update applies the rule above again.
    if (!is_show_light && t > 0.2f) {
        ShowSprite(true);
        is_show_light = true;
    }
}

void RainLightScreenEffect::OnPreRender() {
    engine::Camera* c = camera.Get();
    if (c == nullptr) return;
    const int w = engine::Screen::width(), h = engine::Screen::height();
    // Gives back a target still held from an earlier frame before another is taken.
    if (mainRT) RenderTexture::ReleaseTemporary(mainRT);
    mainRT.reset();
    // Without a material nothing could draw the target to the screen: the camera stays on it.
    if (!screenfx::CheckTargetSize("RainLightScreenEffect", w, h) || !material()) return;
    mainRT = RenderTexture::GetTemporary(w, h, 16);
    static screenfx::TargetName name("rainLightScreenEffectRT");
    name.Apply(*mainRT, w, h, 16);
    c->SetTargetTexture(mainRT);
}

void RainLightScreenEffect::OnPostRender() {
    engine::Camera* c = camera.Get();
    if (!mainRT || c == nullptr) return;
    // Runs while the camera still has this target and before the picture is drawn to the screen.
    CharacterPlaneShadow::HandlePlaneShadowCamForPostEffect(mainRT);
    if (c->targetTexture() == mainRT) c->SetTargetTexture(nullptr);
    RenderTexture::SetActive(nullptr);
    Graphics::Clear(true, true, engine::Color{0, 0, 0, 0});
    if (Material* m = material().get()) {
        m->SetFloat(PropertyIds().intensity, intensity);
        // A brightness of 1.5 adds 0.05 on top.
        m->SetFloat(PropertyIds().addColorValue, (intensity - 1) * 0.1f);
        Graphics::Blit(mainRT, nullptr, *m, 0);
    }
    RenderTexture::ReleaseTemporary(mainRT);
    mainRT.reset();
}

void RainLightScreenEffect::OnDisable() {
    // Switched off between its two hooks: the camera must not stay on a target given back.
    if (mainRT) {
        if (engine::Camera* c = camera.Get(); c != nullptr && c->targetTexture() == mainRT) c->SetTargetTexture(nullptr);
        RenderTexture::ReleaseTemporary(mainRT);
        mainRT.reset();
    }
    // Comes last; the base class drops the material here.
    ImageEffectBase::OnDisable();
}
