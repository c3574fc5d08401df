#pragma once
// The widget library's mesh effects for any graphic: a two-colour gradient over the whole mesh,
// a flip about the widget's centre, and mirroring (the source squeezed into half or a quarter of
// the widget and drawn again mirrored into the rest). They run at every rebuild of their
// graphic's mesh, on the freshly made vertices, and keep nothing between rebuilds; a changed
// field shows at the graphic's next rebuild.
//
// Every effect does nothing while it is not active and enabled. Colours become 8-bit channels
// by limiting to 0..1, times 255, rounded halves to even.
//
// The effects that need a working list take one from the UI list pool when they wake and give it
// back when they are destroyed; it keeps its capacity, so a rebuild allocates nothing once the
// list has grown.
#include <vector>

#include "engine/clone.h"
#include "engine/math.h"
#include "engine/mesh_effects.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/ui_vertex.h"

// A mesh effect with a pooled working list (`vertexs`), held from wake to destruction.
class PooledMeshEffect : public engine::BaseMeshEffect {
protected:
    void Awake() override;
    void OnDestroy() override;

    // Null before wake and after destruction.
    std::vector<engine::UIVertex>* vertexs = nullptr;
};

// Horizontal: startColor at the leftmost vertex, endColor at the rightmost. Vertical: startColor
// at the top, endColor at the bottom. A positive gradientAdjust (local units) moves the blend
// toward endColor. The colour replaces the vertex colour. When every vertex shares one x (or y)
// the blend is 0 everywhere: startColor horizontally, endColor vertically.
class GraphicColorGradientEffect : public PooledMeshEffect {
public:
    enum class DirectionType { Horizontal = 0, Vertical = 1 };

    DirectionType type = DirectionType::Vertical;
    float gradientAdjust = 0.0f;
    engine::Color startColor{1, 0, 0, 1};
    engine::Color endColor{0, 0, 1, 1};

    void ModifyMesh(engine::VertexHelper& vh) override;

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

// Mirrors every vertex about the centre of the widget's rectangle.
class GraphicFlipEffect : public PooledMeshEffect {
public:
    enum class FlipType { None = 0, Horizontal = 1, Vertical = 2, HorizontalAndVertical = 3 };

    FlipType type = FlipType::Horizontal;

    void ModifyMesh(engine::VertexHelper& vh) override;

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::RectTransform> rectTransform;
};

// Horizontal: the source in the left half and mirrored into the right; Vertical: bottom and top;
// Quarter: the bottom-left quarter, mirrored into the other three. Works on the triangle stream.
// Simple images and graphics that are not library images (raw images, texts) are squeezed as a
// whole; nine-sliced library images keep their left (bottom) border at its width; tiled and
// filled library images are left as they are.
class GraphicMirrorEffect : public PooledMeshEffect {
public:
    enum class MirrorType { Horizontal = 0, Vertical = 1, Quarter = 2 };

    MirrorType mirrorType = MirrorType::Horizontal;
    engine::Ref<engine::RectTransform> rectTransform;

    void ModifyMesh(engine::VertexHelper& vh) override;
    // Sizes the widget so that the mirrored result shows the source at its native size: a library
    // image's sprite (in canvas units) or a library raw image's texture (in pixels), doubled along
    // the mirrored axes. Nothing without a sprite or texture, or for other graphics.
    void SetNativeSize();

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
    void Awake() override;
    void OnDestroy() override;

private:
    // The sliced path's squeeze and the removal of the triangles it collapses.
    void SqueezeSliced(engine::Rect r, engine::Vector4 border);
    void DropDegenerateTriangles();
    // The simple squeeze of the first n vertices, then the mirrored copies appended.
    void SqueezeSimple(engine::Rect r, int n);
    void AppendMirrored(engine::Rect r, int n);

    engine::Ref<engine::Graphic> graphic_;
};

// Mirroring for simple library images only, by adding vertices and triangles to the quad.
class ImageMirror : public engine::BaseMeshEffect {
public:
    enum class MirrorDir { Horizontal = 0, Vertical = 1, Quater = 2 };
    static constexpr int AxisX = 0;
    static constexpr int AxisY = 1;

    // The template's setting (serialized; not a script field).
    MirrorDir _direction = MirrorDir::Horizontal;

    // The object's rectangle, found on first use and kept.
    engine::RectTransform* RectTrans();
    // Anchors collapsed to the minimum anchor, the size set to the sprite's native size doubled
    // along the mirrored axes, the mesh marked for rebuild. Only for a library image with a sprite.
    void SetNativeSize();

    void ModifyMesh(engine::VertexHelper& vh) override;

    // The vertex mirrored about `centre` along axis 0 (x) or 1 (y); any other axis is a caller's
    // error: logged "Invalid Vector3 index!", the vertex unchanged.
    static engine::UIVertex Mirror(const engine::UIVertex& v, int axis, float centre);

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    engine::Ref<engine::RectTransform> _rectTrans;
};
