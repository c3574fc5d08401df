#include "engine/rendering.h"

#include <string>

#include "engine/canvas.h"
#include "engine/debug.h"

namespace engine {

// ---- MaterialPropertyBlock ----

float MaterialPropertyBlock::GetFloat(int id) const {
    const auto* v = floats_.Find(id);
    return v == nullptr ? 0.0f : *v;
}

Color MaterialPropertyBlock::GetColor(int id) const {
    const auto* v = colors_.Find(id);
    return v == nullptr ? Color{} : *v;
}

Vector4 MaterialPropertyBlock::GetVector(int id) const {
    const auto* v = vectors_.Find(id);
    return v == nullptr ? Vector4{} : *v;
}

std::shared_ptr<Texture2D> MaterialPropertyBlock::GetTexture(int id) const {
    const auto* v = textures_.Find(id);
    return v == nullptr ? nullptr : *v;
}

void MaterialPropertyBlock::Clear() {
    floats_.clear();
    colors_.clear();
    vectors_.clear();
    textures_.clear();
}

// ---- Renderer ----

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    ownCopy_.assign(materials_.size(), false);
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
        ownCopy_.push_back(false);
    } else {
        materials_[0] = std::move(material);
        ownCopy_[0] = false;
    }
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        if (ownCopy_[i] || !materials_[i]) continue;
        auto copy = std::make_shared<Material>(*materials_[i]);
        copy->SetName(materials_[i]->name() + " (Instance)");
        materials_[i] = std::move(copy);
        ownCopy_[i] = true;
    }
    return materials_;
}

std::shared_ptr<Material> Renderer::material() {
    const auto& m = materials();
    return m.empty() ? nullptr : m[0];
}

void Renderer::SetVisible(bool visible) {
    if (visible == visible_) return;
    if (visible && !isActiveAndEnabled()) return;  // nothing draws a disabled renderer
    visible_ = visible;
    SceneObject* o = sceneObject();
    if (!o) return;
    if (visible)
        detail::ComponentEvents::BecameVisible(*o);
    else
        detail::ComponentEvents::BecameInvisible(*o);
}

void Renderer::OnDisable() { SetVisible(false); }

void Renderer::SetSortingLayerID(int id) {
    if (SortingLayer::IDToName(id).empty()) {
        Debug::LogWarning("Renderer: sorting layer id " + std::to_string(id) + " of '" + name() +
                          "' is not a layer of the project; the layer is unchanged");
        return;
    }
    sortingLayerId_ = id;
}

std::string Renderer::sortingLayerName() const { return SortingLayer::IDToName(sortingLayerId_); }

void Renderer::SetSortingLayerName(std::string_view layerName) {
    const int id = SortingLayer::NameToID(layerName);
    if (id < 0) {
        Debug::LogWarning("Renderer: sorting layer '" + std::string(layerName) + "' of '" + name() +
                          "' is not a layer of the project; the layer is unchanged");
        return;
    }
    sortingLayerId_ = id;
}

}  // namespace engine
