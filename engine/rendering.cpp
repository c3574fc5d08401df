/*
 * Keeps the state a renderer would be drawn with: material slots, override values, visibility,
 * sorting place and bounds, plus the points of trails and lines. Material slots and their own-copy
 * flags move together: assigning clears a flag, materials() swaps unflagged slots for private
 * copies and sets it, and a clone starts with the flags cleared. Trails are driven by the frame:
 * each one joins a shared list when constructed, and one system step walks that list to age and
 * add points.
 */
#include "engine/rendering.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/clone.h"
#include "engine/mesh.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "engine/time.h"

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

// Only slot 0 changes; further slots keep their materials and flags. The flag is cleared with the
// slot, or the next materials() would take the new shared asset for a private copy and hand it out
// for editing.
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
        // Skipping slots already copied keeps the same material from call to call and its name at
        // one added suffix. An empty slot stays unflagged, so a material put there later is still
        // copied.
        if (ownCopy_[i] || !materials_[i]) continue;
        auto copy = std::make_shared<Material>(*materials_[i]);
        copy->SetName(materials_[i]->name() + " (Instance)");
        materials_[i] = std::move(copy);
        ownCopy_[i] = true;
    }
    return materials_;
}

// Goes through materials(), so asking for the first material copies every filled slot, not only
// slot 0.
std::shared_ptr<Material> Renderer::material() {
    const auto& m = materials();
    return m.empty() ? nullptr : m[0];
}

void Renderer::SetVisible(bool visible) {
    if (visible == visible_) return;
    if (visible && !isActiveAndEnabled()) return;  // nothing draws a disabled renderer
    // Stored before the event goes out, so a handler that asks isVisible() gets the new state, and
    // one that sets the same value again returns at the top.
    visible_ = visible;
    SceneObject* o = sceneObject();
    if (!o) return;
    if (visible)
        detail::ComponentEvents::BecameVisible(*o);
    else
        detail::ComponentEvents::BecameInvisible(*o);
}

// Hiding is not held back by the enabled test in SetVisible, so a visible renderer still sends its
// BecameInvisible while it is being disabled.
void Renderer::OnDisable() { SetVisible(false); }

Bounds Renderer::bounds() const {
    const SceneObject* o = sceneObject();
    return Bounds(o ? o->position() : Vector3{}, Vector3{});
}

void Renderer::CopyFrom(const Component& original, const CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const Renderer&>(original);
    materials_ = o.materials_;
    // The flags are not copied: an instance in these slots belongs to the original, and a flag set
    // here would let the clone edit the original's material through materials().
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
    // No bone pose or mesh is read for the box, so localBounds has to cover the whole animation by
    // itself.
    const SceneObject* frame = rootBone_ ? rootBone_.Get() : sceneObject();
    if (!frame) return Renderer::bounds();
    return frame->localToWorldMatrix().TransformBounds(localBounds);
}

void SkinnedMeshRenderer::CopyFrom(const Component& original, const CloneMap& map) {
    Renderer::CopyFrom(original, map);
    const auto& o = static_cast<const SkinnedMeshRenderer&>(original);
    bones_.clear();
    bones_.reserve(o.bones_.size());
    // Mapped one by one in the same order, because bones are addressed by index; a plain copy
    // would tie the clone to the original's bones.
    for (const Ref<SceneObject>& b : o.bones_) bones_.push_back(map.Map(b));
    rootBone_ = map.Map(o.rootBone_);
    localBounds = o.localBounds;
    quality = o.quality;
    updateWhenOffscreen = o.updateWhenOffscreen;
    sharedMesh_ = o.sharedMesh_;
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

namespace {

// The initialiser runs on the first call only, so StepAll is registered once however many trails
// there are, and not before the first trail exists.
std::vector<TrailRenderer*>& Trails() {
    static std::vector<TrailRenderer*> trails = [] {
        detail::RegisterSystemStep(FramePhase::BeforeLateUpdate, system_order::kParticles, &TrailRenderer::StepAll);
        return std::vector<TrailRenderer*>{};
    }();
    return trails;
}

}  // namespace

TrailRenderer::TrailRenderer() : Renderer(RendererKind::Trail) {
    auto& all = Trails();
    stepIndex_ = static_cast<int>(all.size());
    all.push_back(this);
}

TrailRenderer::~TrailRenderer() {
    auto& all = Trails();
    if (stepIndex_ >= 0 && stepIndex_ < static_cast<int>(all.size()) && all[stepIndex_] == this) {
        // The last trail takes the freed place and learns its new index, so removal costs the same
        // at any list length. With A, B, C at 0, 1, 2, destroying A leaves C, B at 0, 1.
        all[stepIndex_] = all.back();
        all[stepIndex_]->stepIndex_ = stepIndex_;
        all.pop_back();
    }
}

// Points into the trail's own array: the next step or Clear() can invalidate it, so copy the value
// to keep it.
const Vector3* TrailRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? &points_[static_cast<std::size_t>(index)].position : nullptr;
}

void TrailRenderer::StepAll() {
    const double now = Time::time();
    for (TrailRenderer* t : Trails())
        if (t->isActiveAndEnabled()) t->Step(now);
}

void TrailRenderer::Step(double now) {
    // A zero, negative, infinite or NaN time counts as keeping nothing: old points are dropped
    // below and no new one is added.
    const double keep = std::isfinite(time) && time > 0.0f ? time : 0.0;
    // With time 5, a point added at 10 goes once now reaches 15. Dropping comes before the
    // distance test, so an object at rest gets a fresh point when its last one expires.
    std::erase_if(points_, [&](const Point& p) { return now - p.at >= keep; });
    if (keep <= 0.0) return;
    const Vector3 here = sceneObject()->position();
    if (!points_.empty() && Vector3::Distance(points_.back().position, here) < minVertexDistance) return;
    points_.push_back({here, now});
}

// The points are left out: a clone has not moved along the original's path.
void TrailRenderer::CopyFrom(const Component& original, const CloneMap& map) {
    Renderer::CopyFrom(original, map);
    const auto& o = static_cast<const TrailRenderer&>(original);
    time = o.time;
    minVertexDistance = o.minVertexDistance;
    startWidth = o.startWidth;
    endWidth = o.endWidth;
}

// The clamp comes before the cast, since -1 as an unsigned size would ask for an enormous array.
// Points below the new count keep their positions.
void LineRenderer::SetPositionCount(int count) { positions_.resize(static_cast<std::size_t>(std::max(0, count))); }

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= positionCount()) {
        Debug::LogError("LineRenderer.SetPosition: index " + std::to_string(index) + " is out of range (" +
                        std::to_string(positionCount()) + " points)");
        return;
    }
    positions_[static_cast<std::size_t>(index)] = position;
}

// Unlike SetPosition, an index out of range is not logged here; it reads as the origin.
Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions_[static_cast<std::size_t>(index)] : Vector3{};
}

void LineRenderer::CopyFrom(const Component& original, const CloneMap& map) {
    Renderer::CopyFrom(original, map);
    const auto& o = static_cast<const LineRenderer&>(original);
    positions_ = o.positions_;
    startWidth = o.startWidth;
    endWidth = o.endWidth;
    startColor = o.startColor;
    endColor = o.endColor;
    useWorldSpace = o.useWorldSpace;
}

}  // namespace engine
