#pragma once
// Effect materials for UI graphics: blur, discolouring, dissolve, frosted glass, greyscale,
// linear-dodge highlight and luminance. Each effect class has one shader and one material shared
// by every instance, looked up and made by the first instance that wakes (or the first that asks
// for them) and kept for the whole run, so a setter on one instance changes every graphic that
// shows the effect. An effect puts the shared material on the graphic of its own object when it
// wakes and takes it off again when it is destroyed (the dissolve effect instead gives back the
// textures it requested).
//
// A setter does nothing while its class's material does not exist (the greyscale clamp apart).
// On a device that cannot use image effects, or with a shader it cannot run, no material is made
// and the graphic keeps its own. Main thread only.
#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/canvas.h"
#include "engine/clone.h"
#include "engine/math.h"
#include "engine/object.h"
#include "foundation/singleton.h"
#include "resources/ui_resource_user.h"

namespace UI {

class BasePostMaterial : public engine::Component {
public:
    // True when the device has image effects and render textures; otherwise false and the
    // warning "This platform does not support image effects or render textures." in the engine's
    // log.
    bool CheckImageEffectsSupport();
    // Disables the component on a device without that support.
    void CheckImageEffects();
    void NotSupported() { SetEnabled(false); }

protected:
    // The registry's shader of that name, or its default shader (logged) for an unknown name.
    static std::shared_ptr<engine::Shader> GetShader(const std::string& shaderName);
    // A material of that shader that outlives every clean-up of unused assets; null without a
    // shader or when the device cannot use it.
    std::shared_ptr<engine::Material> CreateMaterial(const std::shared_ptr<engine::Shader>& shader);
};

class BasePostUIMaterial : public BasePostMaterial {
public:
    // The graphic of this object, found when the material is put on.
    engine::Ref<engine::Graphic> graphic;

    virtual std::string ShaderName() const { return ""; }
    virtual std::shared_ptr<engine::Shader> Shader() { return nullptr; }
    virtual std::shared_ptr<engine::Material> Material() { return nullptr; }

    // Puts the class's material on this object's graphic when there are both.
    void SetMaterial();
    // False puts the graphic back on the default UI material; true puts the shared one on again,
    // with whatever values it has now.
    void SetMaterialEnable(bool enable);

protected:
    void Awake() override { SetMaterial(); }
    void OnDestroy() override;
    // Whether the class's material exists, without trying to make it.
    virtual bool MaterialMade() const { return false; }
};

// One shared shader and material per effect class. The values are forgotten between runs of a
// test process (SingletonRegistry::DestroyAll); in the client they live as long as the process.
template <class Effect>
class PostUIMaterialOf : public BasePostUIMaterial {
public:
    std::string ShaderName() const override { return Effect::kShaderName; }
    std::shared_ptr<engine::Shader> Shader() override {
        if (!m_shader) {
            m_shader = GetShader(Effect::kShaderName);
            SingletonRegistry::Add(&Forget);
        }
        return m_shader;
    }
    std::shared_ptr<engine::Material> Material() override {
        if (!m_materal) {
            m_materal = CreateMaterial(Shader());
            if (m_materal) static_cast<Effect*>(this)->SetUpMaterial(*m_materal);
        }
        return m_materal;
    }
    // The class's material; null until one is made.
    static const std::shared_ptr<engine::Material>& SharedMaterial() { return m_materal; }

protected:
    bool MaterialMade() const override { return m_materal != nullptr; }
    static inline std::shared_ptr<engine::Shader> m_shader;
    static inline std::shared_ptr<engine::Material> m_materal;

private:
    static void Forget() {
        m_shader.reset();
        m_materal.reset();
    }
};

class PostUIBlurMaterial : public PostUIMaterialOf<PostUIBlurMaterial> {
public:
    static constexpr const char* kShaderName = "UI/DefaultBlur";
    // Read only by the editor's field validation; a running client keeps the shader's own values.
    bool IsFastBlur = true;
    float blurFactor = 1.0f;
    float luminance = 1.0f;

    void SetUpMaterial(engine::Material&) {}

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

class PostUIDiscolorMaterial : public PostUIMaterialOf<PostUIDiscolorMaterial> {
public:
    static constexpr const char* kShaderName = "Hidden/Z9/UI/Discolor";
    float scale = 0.0f;

    void SetUpMaterial(engine::Material&) {}
    // "_Scale".
    void SetValue(float value);

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

class PostUIDissolveMaterial : public PostUIMaterialOf<PostUIDissolveMaterial>, public IUIResourceUser {
public:
    static constexpr const char* kShaderName = "Z9/ModelEffect/ModelBurn";

    std::string ResourceUserIdentifier() const override { return "PostUIDissolveMaterial"; }
    // Drawn with the transparent queue, at full colour.
    void SetUpMaterial(engine::Material& m);
    // "_DissolveThreshold".
    void SetDissolveValue(float value);
    // "_ColorFactor".
    void SetColorFactor(float value);
    // Requests the texture for "_DissolveMap" from the UI asset service; a texture that cannot be
    // had leaves the map as it was and is logged "Texture Not Found！" with its directory and name.
    void SetDissolveMap(const std::string& directory, const std::string& textureName);

protected:
    void OnDestroy() override;

private:
    bool requested_ = false;
};

class PostUIFrostedGlassMaterial : public PostUIMaterialOf<PostUIFrostedGlassMaterial> {
public:
    static constexpr const char* kShaderName = "Hidden/Z9/UI/UIFrostedGlass";
    float scale = 2.0f;

    void SetUpMaterial(engine::Material&) {}
    // "_Size".
    void SetValue(float value);

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

class PostUIGrayMaterial : public PostUIMaterialOf<PostUIGrayMaterial> {
public:
    static constexpr const char* kShaderName = "UI/DefaultGray";
    static constexpr const char* kGrayKeyword = "ORVEL_UI_GRAYSCALE";
    float luminance = 1.0f;

    // The luminance of the instance that makes the material, with the greyscale keyword.
    void SetUpMaterial(engine::Material& m);
    // Clamped to 0..5 (even without a material), then "_Luminance" and the keyword.
    void SetLuminance(float lum);

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

class PostUILinearDodgeMaterial : public PostUIMaterialOf<PostUILinearDodgeMaterial> {
public:
    static constexpr const char* kShaderName = "UI/LinearDodge";
    engine::Color color{1, 1, 1, 1};
    float weight = 0.0f;

    void SetUpMaterial(engine::Material&) {}
    // "_Color".
    void SetColor(engine::Color c);
    // "_Weight".
    void SetWeight(float w);
    // A flash: the weight from 0 up to `weight` over half the duration, then back to 0 over the
    // other half, both eased out exponentially, on this object's frame steps.
    void Shine(float duration, float weight);

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

class PostUILuminanceMaterial : public PostUIMaterialOf<PostUILuminanceMaterial> {
public:
    static constexpr const char* kShaderName = "UI/DefaultLuminance";
    float luminance = 1.0f;

    // The luminance of the instance that makes the material.
    void SetUpMaterial(engine::Material& m);

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

}  // namespace UI
