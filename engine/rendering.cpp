#include "engine/rendering.h"

#include <string>

#include "engine/canvas.h"
#include "engine/clone.h"
#include "engine/mesh.h"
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

Bounds Renderer::bounds() const {
    const SceneObject* o = sceneObject();
    return Bounds(o ? o->position() : Vector3{}, Vector3{});
}

void Renderer::CopyFrom(const Component& original, const CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const Renderer&>(original);
    materials_ = o.materials_;
    ownCopy_.assign(materials_.size(), false);
    block_ = o.block_;
    sortingLayerId_ = o.sortingLayerId_;
    sortingOrder_ = o.sortingOrder_;
    shadowCastingMode = o.shadowCastingMode;
    receiveShadows = o.receiveShadows;
}

Bounds MeshRenderer::bounds() const {
    const SceneObject* o = sceneObject();
    const MeshFilter* filter = o ? o->GetComponent<MeshFilter>() : nullptr;
    if (!filter || !filter->sharedMesh()) return Renderer::bounds();
    return o->localToWorldMatrix().TransformBounds(filter->sharedMesh()->bounds());
}

Bounds SkinnedMeshRenderer::bounds() const {
    const SceneObject* frame = rootBone_ ? rootBone_.Get() : sceneObject();
    if (!frame) return Renderer::bounds();
    return frame->localToWorldMatrix().TransformBounds(localBounds);
}

void SkinnedMeshRenderer::CopyFrom(const Component& original, const CloneMap& map) {
    Renderer::CopyFrom(original, map);
    const auto& o = static_cast<const SkinnedMeshRenderer&>(original);
    bones_.clear();
    bones_.reserve(o.bones_.size());
    for (const Ref<SceneObject>& b : o.bones_) bones_.push_back(map.Map(b));
    rootBone_ = map.Map(o.rootBone_);
    localBounds = o.localBounds;
    quality = o.quality;
    updateWhenOffscreen = o.updateWhenOffscreen;
}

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
