#pragma once
// Renderers and per-renderer material values. Nothing is drawn here: a renderer keeps what a
// frame would draw it with.
//
// Materials: sharedMaterials are the assets as assigned, possibly shared with other renderers.
// materials() gives this renderer its own copies ("<name> (Instance)") the first time it is
// asked for each slot and installs them, so later reads of sharedMaterials see the copies too;
// assigning new materials drops the copies. A property block carries values that override the
// materials' for this renderer only, without copying any material.
//
// Visibility: SetVisible is how culling (or a test) reports whether any camera sees the
// renderer; each change sends OnBecameVisible / OnBecameInvisible to the components of the
// renderer's object. A renderer that is disabled (or on an inactive object) is never visible.
//
// Bounds: bounds() is the world-space box the renderer draws in: a mesh renderer's from its
// filter's mesh, a skinned one's from its local bounds placed by its root bone (or its own object).
#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Mesh;

namespace detail {
// Values by property id in one array kept in id order: a block is copied into its renderer every
// time it is set, and an array of a few entries copies without allocating or walking nodes.
template <class V>
class IdValues {
public:
    V& operator[](int id) {
        auto it = std::lower_bound(v_.begin(), v_.end(), id, [](const auto& e, int k) { return e.first < k; });
        if (it == v_.end() || it->first != id) it = v_.insert(it, {id, V{}});
        return it->second;
    }
    // Null when the id has no value.
    const V* Find(int id) const {
        auto it = std::lower_bound(v_.begin(), v_.end(), id, [](const auto& e, int k) { return e.first < k; });
        return it != v_.end() && it->first == id ? &it->second : nullptr;
    }
    std::size_t count(int id) const { return Find(id) != nullptr ? 1 : 0; }
    bool empty() const { return v_.empty(); }
    void clear() { v_.clear(); }
    friend bool operator==(const IdValues&, const IdValues&) = default;

private:
    std::vector<std::pair<int, V>> v_;
};
}  // namespace detail

class MaterialPropertyBlock {
public:
    // Property ids from Shader::PropertyToID; the name forms look the id up.
    void SetFloat(int id, float value) { floats_[id] = value; }
    void SetFloat(const std::string& name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    void SetColor(int id, Color value) { colors_[id] = value; }
    void SetVector(int id, Vector4 value) { vectors_[id] = value; }
    void SetTexture(int id, std::shared_ptr<Texture2D> texture) { textures_[id] = std::move(texture); }

    // A value that is not set reads as zero (a null texture).
    float GetFloat(int id) const;
    float GetFloat(const std::string& name) const { return GetFloat(Shader::PropertyToID(name)); }
    Color GetColor(int id) const;
    Vector4 GetVector(int id) const;
    std::shared_ptr<Texture2D> GetTexture(int id) const;
    bool HasFloat(int id) const { return floats_.count(id) != 0; }

    bool isEmpty() const { return floats_.empty() && colors_.empty() && vectors_.empty() && textures_.empty(); }
    void Clear();

    friend bool operator==(const MaterialPropertyBlock&, const MaterialPropertyBlock&) = default;

private:
    detail::IdValues<float> floats_;
    detail::IdValues<Color> colors_;
    detail::IdValues<Vector4> vectors_;
    detail::IdValues<std::shared_ptr<Texture2D>> textures_;
};

enum class RendererKind { Mesh, SkinnedMesh, ParticleSystem, Trail, Line };

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

class Renderer : public Component {
public:
    RendererKind kind() const { return kind_; }

    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // The first slot; null without any.
    std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    // Replaces the first slot (makes one when there is none).
    void SetSharedMaterial(std::shared_ptr<Material> material);

    // This renderer's own copies, made on first use (empty slots stay empty).
    const std::vector<std::shared_ptr<Material>>& materials();
    std::shared_ptr<Material> material();
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials) { SetSharedMaterials(std::move(materials)); }

    bool HasPropertyBlock() const { return !block_.isEmpty(); }
    // Copies this renderer's block into `out`, which is cleared first.
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    // An empty block removes the renderer's block.
    void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }

    bool isVisible() const { return visible_; }
    void SetVisible(bool visible);

    // Where the renderer draws among the others: by sorting layer (engine/canvas.h SortingLayer),
    // then by order within it. A new renderer is on "Default" at order 0.
    int sortingLayerID() const { return sortingLayerId_; }
    void SetSortingLayerID(int id);
    std::string sortingLayerName() const;
    // An unknown name is logged and leaves the layer as it is.
    void SetSortingLayerName(std::string_view name);
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;

    // World space; a renderer with nothing to draw gives an empty box at its object's position.
    virtual Bounds bounds() const;

protected:
    explicit Renderer(RendererKind kind) : kind_(kind) {}
    void OnDisable() override;
    // The clone shares the original's materials as they are now (its own copies included) and
    // makes copies of its own when it first asks for materials().
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    RendererKind kind_;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> ownCopy_;  // per slot: the material is this renderer's copy
    MaterialPropertyBlock block_;
    bool visible_ = false;
    int sortingLayerId_ = 0;
    int sortingOrder_ = 0;
};

class MeshRenderer : public Renderer {
public:
    MeshRenderer() : Renderer(RendererKind::Mesh) {}
    Bounds bounds() const override;
};

// The most bones that move one vertex; Auto leaves it to the quality settings.
enum class SkinQuality { Auto = 0, Bone1 = 1, Bone2 = 2, Bone4 = 4 };

class SkinnedMeshRenderer : public Renderer {
public:
    SkinnedMeshRenderer() : Renderer(RendererKind::SkinnedMesh) {}

    // The objects that move the mesh, by bone index; an entry reads as null once its object is
    // destroyed.
    const std::vector<Ref<SceneObject>>& bones() const { return bones_; }
    void SetBones(std::vector<Ref<SceneObject>> bones) { bones_ = std::move(bones); }
    SceneObject* rootBone() const { return rootBone_.Get(); }
    void SetRootBone(SceneObject* bone) { rootBone_ = bone; }
    // The mesh it deforms and draws.
    const std::shared_ptr<Mesh>& sharedMesh() const { return sharedMesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { sharedMesh_ = std::move(mesh); }

    // The box the mesh stays in while it is animated, in the root bone's space (the renderer's
    // own object's without a root bone).
    Bounds localBounds;
    SkinQuality quality = SkinQuality::Auto;
    bool updateWhenOffscreen = false;

    Bounds bounds() const override;

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    std::vector<Ref<SceneObject>> bones_;
    Ref<SceneObject> rootBone_;
    std::shared_ptr<Mesh> sharedMesh_;
};

class ParticleSystemRenderer : public Renderer {
public:
    ParticleSystemRenderer() : Renderer(RendererKind::ParticleSystem) {}
};

// A trail behind its moving object: each frame (beside the particle systems) an active, enabled
// trail adds its object's position when it has moved minVertexDistance from the last point, and
// drops the points older than `time` seconds of game time.
class TrailRenderer : public Renderer {
public:
    TrailRenderer();
    ~TrailRenderer() override;

    float time = 5.0f;  // seconds a point stays
    float minVertexDistance = 0.1f;
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    int positionCount() const { return static_cast<int>(points_.size()); }
    // Null past the last point.
    const Vector3* GetPosition(int index) const;
    // Drops every point; the trail starts again from where its object is.
    void Clear() { points_.clear(); }

    // The step every trail runs in; what the player's phase calls.
    static void StepAll();

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    struct Point {
        Vector3 position;
        double at;  // game time it was added
    };
    void Step(double now);

    std::vector<Point> points_;
    int stepIndex_ = -1;
};

// A line through points the owner sets (lightning, guides): point count, positions, widths and
// colours at both ends, in world space or the object's own.
class LineRenderer : public Renderer {
public:
    LineRenderer() : Renderer(RendererKind::Line) {}

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // New points are at the origin; a negative count is none.
    void SetPositionCount(int count);
    // Out of range is refused with a logged error, as the engine does.
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    const std::vector<Vector3>& positions() const { return positions_; }
    // Width and colour at both ends at once.
    void SetWidth(float start, float end) {
        startWidth = start;
        endWidth = end;
    }
    void SetColors(Color start, Color end) {
        startColor = start;
        endColor = end;
    }

    float startWidth = 1.0f;
    float endWidth = 1.0f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 1};
    bool useWorldSpace = true;

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    std::vector<Vector3> positions_;
};

}  // namespace engine
