/*
 * Puts one material per effect class on UI graphics and writes shader values into it. Waking or
 * enabling runs SetMaterial, which asks the virtual Material() for the class's material; the first
 * successful call makes it through CreateMaterial and configures it once through SetUpMaterial.
 * Setters write straight to that shared material, while fields such as scale or weight stay with
 * the one instance that was called. Most setters drop their value until the material exists, so a
 * component has to wake before they are used.
 */
#include "ui/post_ui_material.h"

#include <algorithm>

#include "engine/debug.h"
#include "engine/system_info.h"
#include "engine/tween.h"
#include "foundation/qlog.h"
#include "resources/asset_pri.h"
#include "resources/shader_manager.h"
#include "ui/ui_define.h"
#include "ui/ui_res_manager.h"

namespace UI {

namespace {
const std::string kScale = "_Scale";
const std::string kSize = "_Size";
const std::string kColor = "_Color";
const std::string kWeight = "_Weight";
const std::string kColorFactor = "_ColorFactor";
const std::string kDissolveThreshold = "_DissolveThreshold";
const std::string kDissolveMap = "_DissolveMap";
}  // namespace

// ---- shader and material making ----

std::shared_ptr<engine::Shader> BasePostMaterial::GetShader(const std::string& shaderName) {
    return ShaderManager::GetInstance()->FindShader(shaderName, true);
}

// A null result is not remembered: PostUIMaterialOf::Material() finds its pointer still empty and
// tries again on the next call. On a device without support, each attempt that has a shader
// therefore logs the warning again.
std::shared_ptr<engine::Material> BasePostMaterial::CreateMaterial(const std::shared_ptr<engine::Shader>& shader) {
    if (!shader) return nullptr;
    if (!CheckImageEffectsSupport() || !shader->isSupported()) return nullptr;
    auto m = std::make_shared<engine::Material>(shader->name(), shader);
    // Shared by every instance for the whole run: no clean-up may take it.
    m->SetHideFlags(engine::HideFlags::DontSave);
    return m;
}

bool BasePostMaterial::CheckImageEffectsSupport() {
    const engine::SystemInfo& info = engine::SystemInfo::Current();
    if (info.supportsImageEffects && info.supportsRenderTextures) return true;
    engine::Debug::LogWarning("This platform does not support image effects or render textures.");
    return false;
}

void BasePostMaterial::CheckImageEffects() {
    if (!CheckImageEffectsSupport()) NotSupported();
}

// ---- putting the material on the graphic ----

void BasePostUIMaterial::SetMaterial() {
    // Looked up afresh on each call, so a graphic added after waking is found by a later
    // SetMaterialEnable(true).
    graphic = GetComponent<engine::Graphic>();
    engine::Graphic* g = graphic.Get();
    if (g == nullptr) return;
    // A null material is not passed on, because that would put the graphic on the default UI
    // material instead of leaving it with its own.
    if (std::shared_ptr<engine::Material> m = Material()) g->SetMaterial(std::move(m));
}

void BasePostUIMaterial::SetMaterialEnable(bool enable) {
    if (enable) {
        SetMaterial();
    } else if (engine::Graphic* g = graphic.Get()) {
        // Uses the graphic stored by the last SetMaterial and does not search again.
        g->SetMaterial(nullptr);
    }
}

void BasePostUIMaterial::OnDestroy() {
    engine::Graphic* g = graphic.Get();
    // MaterialMade() only looks. Material() would try to make the material during teardown, and
    // without one the graphic still has its own material, which must stay.
    if (g != nullptr && MaterialMade()) g->SetMaterial(nullptr);
}

// ---- the effects ----

void PostUIBlurMaterial::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    // The cast relies on the original being of this same class. Only instance fields are copied;
    // the shared material is not written.
    BasePostUIMaterial::CopyFrom(original, map);
    const auto& o = static_cast<const PostUIBlurMaterial&>(original);
    IsFastBlur = o.IsFastBlur;
    blurFactor = o.blurFactor;
    luminance = o.luminance;
}

// The check comes before the store, so scale keeps its old value when there is no material. The
// field holds what this instance last wrote, not what is shown: if A sets 0.3 and then B sets 0.8,
// both graphics show 0.8 while A's scale stays 0.3.
void PostUIDiscolorMaterial::SetValue(float value) {
    if (!m_materal) return;
    scale = value;
    m_materal->SetFloat(kScale, value);
}

void PostUIDiscolorMaterial::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    BasePostUIMaterial::CopyFrom(original, map);
    // A clone shows whatever the shared material holds now; the copied scale reaches the shader
    // only through SetValue.
    scale = static_cast<const PostUIDiscolorMaterial&>(original).scale;
}

void PostUIDissolveMaterial::SetUpMaterial(engine::Material& m) {
    m.SetRenderQueue(3000);
    // Written once, when the material is made. A later SetColorFactor replaces it for every
    // instance, and enabling the effect again does not bring 1.0 back.
    m.SetFloat(kColorFactor, 1.0f);
}

void PostUIDissolveMaterial::SetDissolveValue(float value) {
    if (m_materal) m_materal->SetFloat(kDissolveThreshold, value);
}

void PostUIDissolveMaterial::SetColorFactor(float value) {
    if (m_materal) m_materal->SetFloat(kColorFactor, value);
}

void PostUIDissolveMaterial::SetDissolveMap(const std::string& directory, const std::string& textureName) {
    if (!m_materal) return;
    UIResManager* service = UIResManager::Instance();
    if (service == nullptr) return;
    // Set before the request, so that OnDestroy returns the assets even if no answer has come by
    // then.
    requested_ = true;
    // The answer may come after this component is gone: it reads only the shared material.
    service->RequestTexture(
        this, directory, textureName,
        [directory, textureName](bool ok, std::shared_ptr<engine::Texture2D> texture) {
            if (!ok || !texture) {
                QLog::LogWarning("Texture Not Found！" + directory + textureName);
                return;
            }
            // The material is static and so is read when the answer arrives, not captured; it is
            // checked again because Forget may have dropped it meanwhile. With several requests
            // under way, the last one answered decides the map.
            if (m_materal) m_materal->SetTexture(kDissolveMap, std::move(texture));
        },
        AssetPRI::DownloadPRI_UICommonTexture);
}

void PostUIDissolveMaterial::OnDestroy() {
    // Asking for the service here would make one on an object being torn down.
    if (!requested_) return;
    if (UIResManager* service = UIResManager::Instance()) service->ReturnAllRequestedAssets(this);
}

void PostUIFrostedGlassMaterial::SetValue(float value) {
    if (!m_materal) return;
    scale = value;
    m_materal->SetFloat(kSize, value);
}

void PostUIFrostedGlassMaterial::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    BasePostUIMaterial::CopyFrom(original, map);
    scale = static_cast<const PostUIFrostedGlassMaterial&>(original).scale;
}

void PostUIGrayMaterial::SetUpMaterial(engine::Material& m) {
    m.SetFloat(UIShaderConst::Luminance(), luminance);
    m.EnableKeyword(kGrayKeyword);
}

void PostUIGrayMaterial::SetLuminance(float lum) {
    // Clamped and stored before the material check, so an early value is kept and used by
    // SetUpMaterial if this instance makes the material. 7 becomes 5 and -1 becomes 0.
    luminance = std::clamp(lum, 0.0f, 5.0f);
    if (!m_materal) return;
    m_materal->SetFloat(UIShaderConst::Luminance(), luminance);
    m_materal->EnableKeyword(kGrayKeyword);
}

void PostUIGrayMaterial::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    BasePostUIMaterial::CopyFrom(original, map);
    luminance = static_cast<const PostUIGrayMaterial&>(original).luminance;
}

void PostUILinearDodgeMaterial::SetColor(engine::Color c) {
    if (!m_materal) return;
    color = c;
    m_materal->SetColor(kColor, c);
}

void PostUILinearDodgeMaterial::SetWeight(float w) {
    if (!m_materal) return;
    weight = w;
    m_materal->SetFloat(kWeight, w);
}

// Two chained tweens: a duration of 0.4 with w 0.8 raises the weight from 0 to 0.8 over 0.2, then
// lowers it to 0 over the next 0.2. It ends at 0 whatever the weight was before, and every graphic
// with this material flashes along.
void PostUILinearDodgeMaterial::Shine(float duration, float w) {
    if (!m_materal || sceneObject() == nullptr) return;
    // The tween callbacks hold this handle and not `this`, since the component can be destroyed
    // while a tween is still running.
    engine::Ref<PostUILinearDodgeMaterial> self(this);
    auto set = [self](float v) {
        if (PostUILinearDodgeMaterial* e = self.Get()) e->SetWeight(v);
    };
    const float half = duration * 0.5f;
    engine::Tween::To(sceneObject(), 0.0f, w, half, engine::Ease::OutExpo, set, [self, set, w, half] {
        // Half the duration has passed by now, so the component and its object are checked again
        // before the falling half starts.
        if (PostUILinearDodgeMaterial* e = self.Get(); e != nullptr && e->sceneObject() != nullptr)
            engine::Tween::To(e->sceneObject(), w, 0.0f, half, engine::Ease::OutExpo, set);
    });
}

void PostUILinearDodgeMaterial::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    BasePostUIMaterial::CopyFrom(original, map);
    const auto& o = static_cast<const PostUILinearDodgeMaterial&>(original);
    color = o.color;
    weight = o.weight;
}

void PostUILuminanceMaterial::SetUpMaterial(engine::Material& m) { m.SetFloat(UIShaderConst::Luminance(), luminance); }

void PostUILuminanceMaterial::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    BasePostUIMaterial::CopyFrom(original, map);
    luminance = static_cast<const PostUILuminanceMaterial&>(original).luminance;
}

}  // namespace UI
