/*
 * Draws the simpler camera image effects: bloom, blur, colour grading, grey and red screens and a
 * fade. Most of them find a shader when they wake or start, build a material from it on demand
 * through the shared base, and in the render hook write their settings to that material and blit
 * source to destination. The colour effect instead redirects the camera into its own target before
 * rendering and copies that to the screen afterwards. Temporary targets come from a pool, so each
 * pass chain has to give back what it took. The end of the code registers the loaders that fill
 * three of the effects from JSON templates.
 */
#include "screenfx/image_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <type_traits>

#include "core/hard_ware_quality.h"
#include "engine/application.h"
#include "engine/assets/component_registry.h"
#include "engine/debug.h"
#include "engine/graphics.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "resources/sync_res_loader.h"
#include "screenfx/post_render_effect.h"

using engine::Graphics;
using engine::Material;
using engine::RenderTexture;
using engine::Shader;
using engine::Vector4;
using screenfx::RT;

namespace {

std::shared_ptr<Shader> FindShader(const char* name) { return ShaderManager::Instance()->FindShader(name, true); }

// A missing shader gives a null material rather than an error, and the render hooks test for that
// before they draw.
std::shared_ptr<Material> MakeMaterial(const std::shared_ptr<Shader>& shader) {
    if (!shader) return nullptr;
    return std::make_shared<Material>(shader->name(), shader);
}

// Has no depth buffer, since it serves full-screen passes only. Bilinear filtering lets passes
// between different sizes blend neighbouring texels. The caller has to release the target.
RT Temporary(int width, int height, engine::RenderTextureFormat format) {
    RT t = RenderTexture::GetTemporary(width, height, 0, format);
    t->SetFilterMode(engine::FilterMode::Bilinear);
    return t;
}

// Property ids the per-frame passes set, looked up once.
struct Ids {
    int filterValue = Shader::PropertyToID("_FilterValue");
    int offsets = Shader::PropertyToID("_Offsets");
    int alphaMask = Shader::PropertyToID("_AlphaMask");
    int stretchWidth = Shader::PropertyToID("_StretchWidth");
    int combine = Shader::PropertyToID("_Combine");
    int bloom = Shader::PropertyToID("_Bloom");
    int mainTex = Shader::PropertyToID("_MainTex");
    int sampleScale = Shader::PropertyToID("_SampleScale");
    int filter = Shader::PropertyToID("_Filter");
    int intensity = Shader::PropertyToID("_Intensity");
    int clamp = Shader::PropertyToID("_Clamp");
    int color = Shader::PropertyToID("_Color");
    int bloomTex = Shader::PropertyToID("_BloomTex");
    int sourceTex = Shader::PropertyToID("_SourceTex");
    int saturation = Shader::PropertyToID("_Saturation");
    int value = Shader::PropertyToID("_Value");
    int contrast = Shader::PropertyToID("_Contrast");
    int addColor = Shader::PropertyToID("_AddColor");
    int addColorValue = Shader::PropertyToID("_AddColorValue");
    int grayPercent = Shader::PropertyToID("_GrayPercent");
    // Differs from `_Intensity` above only in the case of one letter. Property names are
    // case-sensitive, so the two ids cannot stand in for each other.
    int grayIntensity = Shader::PropertyToID("_intensity");
    int redScreen = Shader::PropertyToID("_RedScreen");
    int speed = Shader::PropertyToID("_Speed");
    int colorFloat = Shader::PropertyToID("_colorFloat");
    int parameter = Shader::PropertyToID("_Parameter");
    int bloomMask = Shader::PropertyToID("_BloomMask");
};

// The ids are looked up on the first call and not during static initialisation, when the engine
// may not be up yet.
const Ids& PropertyIds() {
    static const Ids ids;
    return ids;
}

}  // namespace

// Null passes both tests: a null destination stands for the screen, and a null source is left to
// the callers, which test it themselves right after this call.
bool screenfx::CheckTargets(const char* className, const RT& source, const RT& destination, const char* sourceWord,
                            const char* destinationWord) {
    if (source && (source->width() <= 0 || source->height() <= 0)) {
        QLog::LogWarning(std::string(className) + " OnRenderImage " + sourceWord + " width or height <= 0");
        return false;
    }
    if (destination && (destination->width() <= 0 || destination->height() <= 0)) {
        QLog::LogWarning(std::string(className) + " OnRenderImage " + destinationWord + " width or height <= 0");
        return false;
    }
    return true;
}

bool screenfx::CheckTargetSize(const char* className, int width, int height) {
    if (width > 0 && height > 0) return true;
    QLog::LogWarning(std::string(className) + " OnRenderImage source width or height <= 0");
    return false;
}

// Keeps the built string between frames and makes a new one only when the size or depth changes.
// With the prefix `colourScreenEffectRT`, 1920 by 1080 and depth 16 it is `colourScreenEffectRT
// 1920x1080_16`.
void screenfx::TargetName::Apply(RenderTexture& target, int width, int height, int depth) {
    if (width != width_ || height != height_ || depth != depth_) {
        name_ = std::string(prefix_) + " " + std::to_string(width) + "x" + std::to_string(height) + "_" +
                std::to_string(depth);
        width_ = width;
        height_ = height;
        depth_ = depth;
    }
    // Compared even when the size is unchanged, because the pool may hand out a different target
    // that carries another name.
    if (target.name() != name_) target.SetName(name_);
}

// ---- ImageEffectBase ----

const std::shared_ptr<Material>& ImageEffectBase::material() {
    // Covers both a material not made yet and one that was destroyed elsewhere while the pointer
    // was still held. The result is null while `shader` is null, so callers test it before they
    // use m_Material.
    if (!engine::IsAlive(m_Material)) m_Material = MakeMaterial(shader);
    return m_Material;
}

// Needs `shader` to be set already: with a null shader the effect switches itself off.
void ImageEffectBase::Start() {
    if (!HardWareQuality::SupportImageEffects() || !shader || !shader->isSupported()) SetEnabled(false);
}

// The material belongs to this effect, so it is destroyed and not just let go. An effect that
// never drew has none, hence the test. The next material() call builds another from `shader`.
void ImageEffectBase::OnDisable() {
    if (m_Material) engine::DestroyAsset(m_Material.get());
    m_Material.reset();
}

// ---- BloomEffect ----

void BloomEffect::SetArgs(Vector4 filterValue, Vector4 offsets, float stretchWidth, float combine, float alphaMask) {
    _FilterValue = filterValue;
    _Offsets = offsets;
    _StretchWidth = stretchWidth;
    _Combine = combine;
    _AlphaMask = alphaMask;
    // The values only wait here; the next OnRenderImage writes them to the material and clears the
    // flag.
    hasChange = true;
}

void BloomEffect::Start() {
    // Must come before the base Start, which disables the effect when it finds no shader.
    shader = FindShader("Z9/ScreenEffect/Bloom_Effect_Shader");
    ImageEffectBase::Start();
}

void BloomEffect::OnRenderImage(const RT& source, const RT& destination) {
    if (!screenfx::CheckTargets("BloomEffect", source, destination) || !source) return;
    if (!shader || !material()) return;
    Material& m = *m_Material;
    const Ids& id = PropertyIds();
    // testMode writes the fields every frame, so values changed directly, without SetArgs, show at
    // once.
    if (hasChange || testMode) {
        m.SetVector(id.filterValue, _FilterValue);
        m.SetVector(id.offsets, _Offsets);
        m.SetFloat(id.alphaMask, _AlphaMask);
        m.SetFloat(id.stretchWidth, _StretchWidth);
        m.SetFloat(id.combine, _Combine);
        hasChange = false;
    }
    // The glow is worked out at a quarter of each side, for example 480 by 270 for a 1920 by 1080
    // source.
    const int w = source->width() / 4, h = source->height() / 4;
    const auto format = PostRenderEffect::defaultRenderTextureFormat();
    // The chain is source to a, a to b, b to c, then pass 3 joins the source with c. Releasing a
    // before c is fetched lets the pool hand the same target out again, so two of them are held at
    // a time.
    RT a = Temporary(w, h, format), b = Temporary(w, h, format);
    Graphics::Blit(source, a, m, 0);
    Graphics::Blit(a, b, m, 1);
    RenderTexture::ReleaseTemporary(a);
    RT c = Temporary(w, h, format);
    Graphics::Blit(b, c, m, 2);
    m.SetTexture(id.bloom, c);
    m.SetTexture(id.mainTex, source);
    Graphics::Blit(source, destination, m, 3);
    RenderTexture::ReleaseTemporary(c);
    RenderTexture::ReleaseTemporary(b);
    // The pooled targets may be handed to others now: the material must not keep naming them.
    m.SetTexture(id.bloom, nullptr);
}

// ---- BloomEffectSec ----

void BloomEffectSec::Awake() { bloomShader = FindShader("Hidden/Bloom"); }

// Clamped on the way in, because the render hook uses the threshold as it stands.
void BloomEffectSec::SetThreshold(float ts) { threshold = std::clamp(ts, 0.0f, 10.0f); }

// Runs a chain of targets: a first pass picks the bright parts of the source, further passes carry
// them down level by level, the way back up gathers them again, and pass 6 adds the result to the
// source.
void BloomEffectSec::OnRenderImage(const RT& source, const RT& destination) {
    if (!screenfx::CheckTargets("BloomEffectSec", source, destination) || !source) return;
    if (!engine::IsAlive(bloom)) bloom = MakeMaterial(bloomShader);
    if (!bloom) return;
    Material& m = *bloom;
    const Ids& id = PropertyIds();

    // The ratio leaves one side at full size while the other stays halved. For 1920 by 1080, 0
    // gives 960 by 540, -1 gives 1920 by 540 and 1 gives 960 by 1080.
    const float r = std::clamp(anamorphicRatio, -1.0f, 1.0f);
    const int tw = static_cast<int>(std::floor(source->width() / (r < 0 ? r + 2 : 2.0f)));
    const int th = static_cast<int>(std::floor(source->height() / (2 - std::max(r, 0.0f))));
    // The level count follows the longer side and the diffusion. With 960 and a diffusion of 7,
    // log2 is about 9.91, so l is 6.91 and li is 6. A small target or low diffusion can push li to
    // zero or below, and the clamp further down raises it to 1.
    const float l = std::log2(static_cast<float>(std::max(tw, th))) + std::min(diffusion, 10.0f) - 10;
    const int li = static_cast<int>(std::floor(l));
    // The fraction that floor cut off goes into the sample scale, so the spread also changes
    // between whole level counts. It runs from 0.5 to just under 1.5; with l at 6.91 it is 1.41.
    m.SetFloat(id.sampleScale, 0.5f + l - static_cast<float>(li));
    // The small constant keeps `0.25f / knee` finite when the threshold or softThreshold is 0. A
    // threshold of 1 with a softThreshold of 0.5 gives a knee of about 0.5 and a filter of about
    // (1, 0.5, 1, 0.5).
    const float knee = threshold * softThreshold + 0.00001f;
    m.SetVector(id.filter, Vector4{threshold, threshold - knee, 2 * knee, 0.25f / knee});
    m.SetFloat(id.intensity, engine::GammaToLinearSpace(intensity));
    m.SetFloat(id.clamp, engine::GammaToLinearSpace(clamp));
    m.SetColor(id.color, addColor);

    // The passes come in pairs, with the fast variant second: 0 or 1 to filter, 2 or 3 going down,
    // 4 or 5 going up. The final pass 6 has no fast variant.
    const int q = fastMode ? 1 : 0;
    textures[0] = RenderTexture::GetTemporary(tw, th, 0, source->format());
    Graphics::Blit(source, textures[0], m, q);
    // One slot per level: more iterations than slots would run past them.
    const int n = std::clamp(li, 1, std::clamp(iterations, 1, kMaxLevels));
    int w = tw, h = th;
    for (int k = 1; k < n; ++k) {
        textures[k] = RenderTexture::GetTemporary(w, h, 0, source->format());
        Graphics::Blit(textures[k - 1], textures[k], m, q + 2);
        // A side stops at 1 pixel, so a long, thin target can still go through all its levels
        // without asking for a size of 0.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    // With a single level the loop below does not run, and the filtered target goes straight to
    // the final pass.
    RT last = textures[n - 1];
    for (int k = n - 2; k >= 0; --k) {
        m.SetTexture(id.bloomTex, textures[k]);
        Graphics::Blit(last, textures[k], m, q + 4);
        // Each level is given back once: here the one just read, and after the final blit the one
        // left over, which is textures[0].
        RenderTexture::ReleaseTemporary(last);
        last = textures[k];
    }
    m.SetTexture(id.sourceTex, source);
    Graphics::Blit(last, destination, m, 6);
    RenderTexture::ReleaseTemporary(last);
    m.SetTexture(id.bloomTex, nullptr);
    m.SetTexture(id.sourceTex, nullptr);
    // Drops the array's references as well. A later frame with fewer levels would not overwrite
    // the higher slots, and they would go on holding targets already given back.
    for (RT& t : textures) t.reset();
}

// ---- BlurScreenEffect ----

void BlurScreenEffect::Start() { shader = FindShader("Z9/ScreenEffect/BlurScreen_Effect_Shader"); }

void BlurScreenEffect::OnRenderImage(const RT& source, const RT& destination) {
    if (!screenfx::CheckTargets("BlurScreenEffect", source, destination) || !source) return;
    // material() has to run before m_Material is used, as it is what creates the material.
    if (material()) Graphics::Blit(source, destination, *m_Material, -1);
}

// ---- ColourScreenEffect ----

void ColourScreenEffect::Awake() {
    shader = FindShader("Z9/ScreenEffect/Colour_ScreenEffect_Shader");
    camera = GetComponent<engine::Camera>();
}

// Sends the camera's drawing into a pooled target of the screen's size for this frame;
// OnPostRender takes it off again and copies the picture to the screen. The 16 is a depth buffer,
// which the scene needs and the full-screen passes do not.
void ColourScreenEffect::OnPreRender() {
    engine::Camera* c = camera.Get();
    if (c == nullptr) return;
    const int w = engine::Screen::width(), h = engine::Screen::height();
    // A target still held here means that the previous OnPostRender did not get to release it, so
    // it goes back before its pointer is overwritten.
    if (renderTexture) RenderTexture::ReleaseTemporary(renderTexture);
    renderTexture = RenderTexture::GetTemporary(w, h, 16);
    // One name cache serves all instances, and it is rebuilt only when the screen size changes.
    static screenfx::TargetName name("colourScreenEffectRT");
    name.Apply(*renderTexture, w, h, 16);
    c->SetTargetTexture(renderTexture);
}

void ColourScreenEffect::OnPostRender() {
    engine::Camera* c = camera.Get();
    if (c == nullptr || !renderTexture) return;
    // Done before the material is tested: the target is released below in either case, and the
    // camera must not keep it.
    c->SetTargetTexture(nullptr);
    if (material()) {
        Material& m = *m_Material;
        const Ids& id = PropertyIds();
        // Written every frame, so a change to a field shows on the next one without a flag such as
        // BloomEffect's.
        m.SetFloat(id.saturation, saturation);
        m.SetFloat(id.value, value);
        m.SetFloat(id.contrast, contrast);
        m.SetColor(id.addColor, addColor);
        m.SetFloat(id.addColorValue, addColorValue);
        Graphics::Blit(renderTexture, nullptr, m, 0);
    }
    RenderTexture::ReleaseTemporary(renderTexture);
    renderTexture.reset();
}

void ColourScreenEffect::OnDisable() {
    // Disabled between its two hooks: the camera must not stay on a target given back.
    if (renderTexture) {
        // The camera is reset only if it still draws into this effect's target. One that someone
        // else has set in the meantime stays.
        if (engine::Camera* c = camera.Get(); c != nullptr && c->targetTexture() == renderTexture)
            c->SetTargetTexture(nullptr);
        RenderTexture::ReleaseTemporary(renderTexture);
        renderTexture.reset();
    }
    ImageEffectBase::OnDisable();
}

// ---- GrayScreenEffect ----

void GrayScreenEffect::Start() { shader = FindShader("Z9/ScreenEffect/GrayScreen_Effect_Shader"); }

// Calling it during a fade starts over from no grey, with the new length and intensity. A
// deltaTime of 0 makes mSpeed infinite, but Update then ends the fade at its first step, before
// mSpeed is used.
void GrayScreenEffect::FadeGrayScreen(float deltaTime, float intensity) {
    SetEnabled(true);
    mOpenFadeInOut = true;
    mPastTime = 0;
    mSpeed = 1 / deltaTime;
    mDeltaTime = deltaTime;
    mIntensity = intensity;
}

void GrayScreenEffect::Update() {
    // Without a fade running there is nothing to animate, and the effect stays on until it is
    // closed. While the material cannot be made, the fade's clock stands still.
    if (!mOpenFadeInOut || !material()) return;
    Material& m = *m_Material;
    const Ids& id = PropertyIds();
    const float t = mPastTime + static_cast<float>(engine::Time::deltaTime());
    mPastTime = t;
    if (t >= mDeltaTime) {
        m.SetFloat(id.grayPercent, 0);
        m.SetFloat(id.grayIntensity, mIntensity);
        // The fade is over: a later plain open shows grey rather than ending at once.
        mOpenFadeInOut = false;
        SetEnabled(false);
        return;
    }
    // Half a sine wave over the whole length: 0 at the start, full grey in the middle, 0 again at
    // the end. For a fade of 2 seconds, t = 0.5 gives about 0.71 and t = 1 gives 1.
    m.SetFloat(id.grayPercent, std::sin(std::numbers::pi_v<float> * t * mSpeed));
    m.SetFloat(id.grayIntensity, mIntensity);
}

void GrayScreenEffect::OnRenderImage(const RT& source, const RT& destination) {
    if (!screenfx::CheckTargets("GrayScreenEffect", source, destination) || !source) return;
    if (material()) Graphics::Blit(source, destination, *m_Material, -1);
}

// ---- RedScreenEffect ----

void RedScreenEffect::Start() { shader = FindShader("Z9/ScreenEffect/RedScreen_Effect_Shader"); }

// Each enabling starts the flashing anew, so an effect that ended by itself can simply be enabled
// again.
void RedScreenEffect::OnEnable() {
    splashTime = kSplashTime;
    speed = 0;
}

// Works in two stages: it pulses until splashTime has run out, then fades down and disables
// itself. OnRenderImage only passes the current `speed` on to the shader.
void RedScreenEffect::Update() {
    const auto dt = static_cast<float>(engine::Time::deltaTime());
    splashTime -= dt;
    if (splashTime > 0) {
        // The absolute cosine lies between 0 and 1, so `speed` swings between 0.3 and 0.8. It
        // follows the game clock and not the moment of enabling, so the first pulse may begin at
        // any height.
        speed = std::abs(std::cos(static_cast<float>(engine::Time::time()) * factor)) * 0.5f + 0.3f;
        return;
    }
    // Loses half a unit per second from wherever the last pulse stood: from 0.8 the fade takes 1.6
    // seconds, from 0.3 it takes 0.6.
    speed -= dt * 0.5f;
    if (speed <= 0) {
        speed = 0;
        SetEnabled(false);
    }
}

void RedScreenEffect::OnRenderImage(const RT& source, const RT& destination) {
    if (!source || !material()) return;
    ImageEffects::RenderRedScreen(*m_Material, source, destination, speed);
}

// ---- ScreenFadeOut ----

void ScreenFadeOut::Awake() {
    // The missing camera is only reported; the component goes on and builds its material all the
    // same.
    if (GetComponent<engine::Camera>() == nullptr) engine::Debug::LogError("You must attach this script to a camera!");
    material = MakeMaterial(FindShader("Z9/FX/ScreenFadeOut"));
}

// The fade is measured from the latest enabling, so closing and reopening plays it again from the
// start.
void ScreenFadeOut::OnEnable() { start_time = engine::Time::time(); }

void ScreenFadeOut::OnRenderImage(const RT& source, const RT& destination) {
    if (!screenfx::CheckTargets("ScreenFadeOut", source, destination) || !source || !material) return;
    // Rises evenly from 0 and stops at 1: a fadeout_speed of 0.5 gets there after 2 seconds. The
    // effect then holds that value, as nothing here disables it.
    fadeout_color = std::min(1.0f, static_cast<float>(engine::Time::time() - start_time) * fadeout_speed);
    material->SetFloat(PropertyIds().colorFloat, fadeout_color);
    Graphics::Blit(source, destination, *material, -1);
}

// ---- BloomOptimized ----

void BloomOptimized::Awake() { shader = FindShader("Z9/ScreenEffect/FastBloom"); }

// Only stores the values, which the render hook reads every frame. A mask and its shader from an
// earlier call of the longer form stay in use.
void BloomOptimized::SetArg(Resolution res, BlurType type, float threshold_, float intensity_, float blurSize_,
                            int iterations) {
    resolution = res;
    blurType = type;
    threshold = threshold_;
    intensity = intensity_;
    blurSize = blurSize_;
    blurIterations = iterations;
}

void BloomOptimized::SetArg(Resolution res, BlurType type, float threshold_, float intensity_, float blurSize_,
                            int iterations, const std::shared_ptr<engine::Texture>& mask) {
    SetArg(res, type, threshold_, intensity_, blurSize_, iterations);
    shader = FindShader("Z9/ScreenEffect/FastBloomMask");
    // A material that already exists is switched over in place. Otherwise material() below builds
    // one, and as `shader` has been replaced by then, it gets the mask shader as well.
    if (engine::IsAlive(m_Material)) m_Material->SetShader(shader);
    mask_ = mask;
    if (material()) m_Material->SetTexture(PropertyIds().bloomMask, mask_);
}

void BloomOptimized::OnRenderImage(const RT& source, const RT& destination) {
    if (!screenfx::CheckTargets("BloomOptimized", source, destination) || !source || !material()) return;
    Material& m = *m_Material;
    const Ids& id = PropertyIds();
    const bool low = resolution == Resolution::Low;
    // Low works at a quarter of each side and halves the blur size with it, High at half of each
    // side with the full blur size. A 1920 by 1080 source gives 480 by 270 or 960 by 540.
    const int divider = low ? 4 : 2;
    const float widthMod = low ? 0.5f : 1.0f;
    // Set again each frame, because a material that material() has just rebuilt does not have it.
    if (mask_) m.SetTexture(id.bloomMask, mask_);
    m.SetVector(id.parameter, Vector4{blurSize * widthMod, 0, threshold, intensity});
    // This changes the source itself, and the filter mode is not put back afterwards.
    source->SetFilterMode(engine::FilterMode::Bilinear);
    const int w = source->width() / divider, h = source->height() / divider;
    RT rt = Temporary(w, h, source->format());
    Graphics::Blit(source, rt, m, 1);
    // Shifts the two blur passes: Standard uses 2 and 3, Sgx uses 4 and 5.
    const int o = blurType == BlurType::Sgx ? 2 : 0;
    // Each round blurs rt into b and b into a new rt, and reaches one unit further than the round
    // before: a blurSize of 3 on Low gives 1.5, 2.5, 3.5. With no rounds the reduced picture is
    // used as pass 1 left it.
    for (int i = 0; i < blurIterations; ++i) {
        m.SetVector(id.parameter, Vector4{blurSize * widthMod + static_cast<float>(i), 0, threshold, intensity});
        RT b = Temporary(w, h, source->format());
        Graphics::Blit(rt, b, m, 2 + o);
        // Released as soon as it has been read and before the next one is fetched, so no more than
        // two of these targets are held however many rounds there are.
        RenderTexture::ReleaseTemporary(rt);
        rt = Temporary(w, h, source->format());
        Graphics::Blit(b, rt, m, 3 + o);
        RenderTexture::ReleaseTemporary(b);
    }
    m.SetTexture(id.bloom, rt);
    Graphics::Blit(source, destination, m, 0);
    RenderTexture::ReleaseTemporary(rt);
    m.SetTexture(id.bloom, nullptr);
}

// ---- ImageEffects ----

void ImageEffects::RenderRedScreen(Material& material, const RT& source, const RT& destination, float speed) {
    // Loaded once: a missing texture is not looked for (and warned about) every frame.
    static const SyncResLoader::TexturePtr texture =
        SyncResLoader::LoadTexture("textures/RedScreen.png", false, "textures/default.png");
    const Ids& id = PropertyIds();
    material.SetTexture(id.redScreen, texture);
    // The red screen effect passes its pulse here, a value from 0 to 0.8.
    material.SetFloat(id.speed, speed);
    Graphics::Blit(source, destination, material, -1);
}

// Sets nothing on the material, so the caller has to have written its properties beforehand.
void ImageEffects::RenderFlashScreen(Material& material, const RT& source, const RT& dest) {
    Graphics::Blit(source, dest, material, -1);
}

void ImageEffects::RenderDistortion(Material& material, const RT& source, const RT& destination, float angle,
                                    engine::Vector2 center, engine::Vector2 radius) {
    static const int rotationId = Shader::PropertyToID("_RotationMatrix");
    static const int centerRadiusId = Shader::PropertyToID("_CenterRadius");
    static const int angleId = Shader::PropertyToID("_Angle");
    // A negative texel height marks a source that is stored upside down. The center is mirrored
    // and the turn reversed to match: center.y 0.3 becomes 0.7 and an angle of 40 becomes -40.
    // Both are copies, so the caller's values do not change.
    if (source && source->texelHeight() < 0) {
        center.y = 1 - center.y;
        angle = -angle;
    }
    // The rotation takes the angle in degrees, while `_Angle` further down gets it in radians, so
    // 90 arrives there as about 1.57. Both must come after the flip above to agree.
    material.SetMatrix(rotationId, engine::Matrix4x4::TRS({}, engine::Quaternion::Euler(0, 0, angle), engine::Vector3::one()));
    material.SetVector(centerRadiusId, Vector4{center.x, center.y, radius.x, radius.y});
    material.SetFloat(angleId, angle * std::numbers::pi_v<float> / 180);
    Graphics::Blit(source, destination, material, -1);
}

// ---- templates ----

void RegisterImageEffectComponents() {
    using engine::ComponentRegistry;
    using json = nlohmann::json;
    // All or nothing: an array of another length, or with one entry that is not a number, leaves
    // the whole fallback in place. The checks come before get, which would throw on a wrong type.
    auto vec4 = [](const json& f, const char* key, Vector4 fallback) {
        const auto it = f.find(key);
        if (it == f.end() || !it->is_array() || it->size() != 4) return fallback;
        for (const auto& v : *it)
            if (!v.is_number()) return fallback;
        return Vector4{(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
    };
    // A field of the wrong type keeps the default rather than failing the whole template.
    auto num = [](const json& f, const char* key, auto fallback) {
        const auto it = f.find(key);
        using T = decltype(fallback);
        // The fallback's type decides what fits. A bool field takes only true or false, not 0 or
        // 1, and a numeric field does not take true or false.
        const bool fits = it != f.end() && (std::is_same_v<T, bool> ? it->is_boolean() : it->is_number());
        return fits ? it->get<T>() : fallback;
    };
    // The helpers are captured by copy, because the loader can be called after this function has
    // returned and its locals are gone.
    ComponentRegistry::Register<BloomEffect>("BloomEffect", [vec4, num](BloomEffect& b, const json& f) {
        b._FilterValue = vec4(f, "_FilterValue", b._FilterValue);
        b._Offsets = vec4(f, "_Offsets", b._Offsets);
        b._StretchWidth = num(f, "_StretchWidth", b._StretchWidth);
        b._AlphaMask = num(f, "_AlphaMask", b._AlphaMask);
        b._Combine = num(f, "_Combine", b._Combine);
        b.testMode = num(f, "testMode", b.testMode);
        // Saved values reach the material on the first frame.
        b.hasChange = true;
    });
    // Repeats the keys that the loader above reads, so a field added to one belongs in the other
    // too.
    ComponentRegistry::DeclareFields("BloomEffect", {"_FilterValue", "_Offsets", "_StretchWidth", "_AlphaMask", "_Combine", "testMode"});
    ComponentRegistry::Register<BloomOptimized>("BloomOptimized", [num](BloomOptimized& b, const json& f) {
        b.threshold = num(f, "threshold", b.threshold);
        b.intensity = num(f, "intensity", b.intensity);
        b.blurSize = num(f, "blurSize", b.blurSize);
        // Only 1 selects High. Unlike the fields above, a missing or mistyped key does not keep
        // the component's own value but counts as 0 and gives Low; blurType below works the same
        // way with Standard.
        b.resolution = num(f, "resolution", 0) == 1 ? BloomOptimized::Resolution::High : BloomOptimized::Resolution::Low;
        b.blurIterations = num(f, "blurIterations", b.blurIterations);
        b.blurType = num(f, "blurType", 0) == 1 ? BloomOptimized::BlurType::Sgx : BloomOptimized::BlurType::Standard;
    });
    ComponentRegistry::DeclareFields("BloomOptimized", {"threshold", "intensity", "blurSize", "resolution", "blurIterations", "blurType"});
    ComponentRegistry::Register<ColourScreenEffect>("ColourScreenEffect", [vec4, num](ColourScreenEffect& c, const json& f) {
        c.saturation = num(f, "saturation", c.saturation);
        c.value = num(f, "value", c.value);
        c.contrast = num(f, "contrast", c.contrast);
        // The colour passes through a Vector4 so that it gets the same four-number check, with its
        // current value as the fallback.
        const Vector4 a = vec4(f, "addColor", Vector4{c.addColor.r, c.addColor.g, c.addColor.b, c.addColor.a});
        c.addColor = engine::Color{a.x, a.y, a.z, a.w};
        c.addColorValue = num(f, "addColorValue", c.addColorValue);
    });
    ComponentRegistry::DeclareFields("ColourScreenEffect", {"saturation", "value", "contrast", "addColor", "addColorValue"});
}
