#pragma once
// The small full-screen effects that sit on a camera and change the picture it makes: bloom in two
// flavours, blur, colour adjustment, grey, the red flash and the fade to black. Most take the
// camera's finished image and draw it into the destination (the camera hook's source and
// destination); ColourScreenEffect instead points its camera at a target of its own before the
// render and draws that target to the screen afterwards.
//
// Every shader is found through ShaderManager::FindShader(name, true), so an unknown name draws
// with the registry's default. The effects derived from ImageEffectBase make their material on
// first use and lose it whenever they are disabled: settings written to a material do not survive
// a disable.
#include <array>
#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/camera.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render_texture.h"

namespace screenfx {
using RT = std::shared_ptr<engine::RenderTexture>;

// Skips a frame whose source or destination is a texture of no size (the screen passes): logs
// "<name> OnRenderImage source width or height <= 0" (or destination; an effect may name the
// two its own way) and answers false.
bool CheckTargets(const char* className, const RT& source, const RT& destination, const char* sourceWord = "source",
                  const char* destinationWord = "destination");
// The same for a target an effect is about to take of that size: none of no size.
bool CheckTargetSize(const char* className, int width, int height);

// The name "<prefix> <width>x<height>_<depth>" an effect gives the pooled target it takes every
// frame: formatted again only when the size changes and not set again on a texture that has it,
// so a steady frame allocates nothing.
class TargetName {
public:
    explicit TargetName(const char* prefix) : prefix_(prefix) {}
    void Apply(engine::RenderTexture& target, int width, int height, int depth);

private:
    const char* prefix_;
    std::string name_;
    int width_ = -1, height_ = -1, depth_ = -1;
};
}  // namespace screenfx

class ImageEffectBase : public engine::Component, public engine::CameraHooks {
public:
    std::shared_ptr<engine::Shader> shader;

    // Made from `shader` when there is none (or it was destroyed); null without a shader.
    const std::shared_ptr<engine::Material>& material();

protected:
    // Disables the component unless the device does image effects and render targets and the
    // shader is there and supported.
    void Start() override;
    void OnDisable() override;

    std::shared_ptr<engine::Material> m_Material;
};

class BloomEffect : public ImageEffectBase {
public:
    // Values set in the editor; the material gets them on the next frame.
    void SetArgs(engine::Vector4 filterValue, engine::Vector4 offsets, float stretchWidth, float combine, float alphaMask);

    bool hasChange = false;
    engine::Vector4 _FilterValue;
    engine::Vector4 _Offsets;
    float _StretchWidth = 0;
    float _AlphaMask = 0;
    float _Combine = 0;
    bool testMode = false;

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Start() override;
};

// A bloom pyramid: a prefilter into half size, down-sampling levels, then back up, each level
// blended into the one above, and a final pass mixing the bloom into the source.
class BloomEffectSec : public engine::Component, public engine::CameraHooks {
public:
    static constexpr int kMaxLevels = 16;

    float intensity = 1;
    int iterations = kMaxLevels;
    float threshold = 1;
    float softThreshold = 0;
    float clamp = 65472;
    float anamorphicRatio = 0;
    float diffusion = 7;
    engine::Color addColor{1, 1, 1, 1};
    bool fastMode = false;
    std::array<screenfx::RT, kMaxLevels> textures;
    std::shared_ptr<engine::Shader> bloomShader;
    std::shared_ptr<engine::Material> bloom;

    // Clamped to 0..10.
    void SetThreshold(float ts);

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Awake() override;
};

class BlurScreenEffect : public ImageEffectBase {
public:
    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Start() override;
};

class ColourScreenEffect : public ImageEffectBase {
public:
    float saturation = 1;
    float value = 1;
    float contrast = 1;
    engine::Color addColor{0, 0, 0, 1};
    float addColorValue = 0;
    engine::Ref<engine::Camera> camera;
    screenfx::RT renderTexture;

    void OnPreRender() override;
    void OnPostRender() override;

protected:
    void Awake() override;
    void OnDisable() override;
};

class GrayScreenEffect : public ImageEffectBase {
public:
    float mSpeed = 0;
    float mPastTime = 0;
    float mDeltaTime = 0;
    float mIntensity = 1;
    bool mOpenFadeInOut = false;

    // Enables and fades grey in and out again over `deltaTime` seconds; then disables.
    void FadeGrayScreen(float deltaTime, float intensity);

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Start() override;
    void Update() override;
};

class RedScreenEffect : public ImageEffectBase {
public:
    static constexpr float kSplashTime = 1.35f;
    float factor = 5;
    float speed = 0;
    float splashTime = kSplashTime;

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Start() override;
    // Every open shows the whole splash again.
    void OnEnable() override;
    void Update() override;
};

// Fades the picture to black at `fadeout_speed` per second from the moment it is enabled, and
// holds it there until disabled.
class ScreenFadeOut : public engine::Component, public engine::CameraHooks {
public:
    float fadeout_color = 0;
    float fadeout_speed = 0.5f;
    double start_time = 0;
    std::shared_ptr<engine::Material> material;

    void Init(float FadeOutSpeed) { fadeout_speed = FadeOutSpeed; }

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Awake() override;
    void OnEnable() override;
};

// A cheaper bloom for cameras set up in the editor: one down-sample, a few blur passes, mixed in.
class BloomOptimized : public ImageEffectBase {
public:
    enum class Resolution { Low = 0, High = 1 };
    enum class BlurType { Standard = 0, Sgx = 1 };

    float threshold = 0.25f;
    float intensity = 0.75f;
    float blurSize = 1;
    Resolution resolution = Resolution::Low;
    int blurIterations = 1;
    BlurType blurType = BlurType::Standard;

    void SetArg(Resolution res, BlurType type, float threshold, float intensity, float blurSize, int iterations);
    // The same, blooming only where the mask is.
    void SetArg(Resolution res, BlurType type, float threshold, float intensity, float blurSize, int iterations,
                const std::shared_ptr<engine::Texture>& mask);

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Awake() override;

private:
    std::shared_ptr<engine::Texture> mask_;
};

// Drawing helpers of the screen effects.
class ImageEffects {
public:
    // Source into destination with every pass, the red-screen texture ("textures/RedScreen.png",
    // else "textures/default.png"; none when neither loads) as "_RedScreen" and "_Speed".
    static void RenderRedScreen(engine::Material& material, const screenfx::RT& source, const screenfx::RT& destination,
                                float speed);
    static void RenderFlashScreen(engine::Material& material, const screenfx::RT& source, const screenfx::RT& dest);
    // Source into destination with every pass, twisted by `angle` degrees around `center` (0..1
    // across the picture) within `radius`. A flipped source mirrors the centre and the angle.
    static void RenderDistortion(engine::Material& material, const screenfx::RT& source,
                                 const screenfx::RT& destination, float angle, engine::Vector2 center,
                                 engine::Vector2 radius);
};

// Lets templates carry the camera effects placed on their cameras, with their saved fields.
void RegisterImageEffectComponents();
