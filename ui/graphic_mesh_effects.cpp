/*
 * Rewrites a graphic's mesh at rebuild: recolours its vertices, flips them, or squeezes the
 * picture toward the lower left and adds mirrored copies. Gradient and flip read the vertices into
 * the pooled list, change them and write them back by index, leaving the triangles alone.
 * GraphicMirrorEffect expands the mesh into a triangle stream in that list, because its vertex
 * count changes, and refills the helper from it. ImageMirror needs no list and edits the helper in
 * place. The list is held from Awake to OnDestroy, and the pooled effects leave the mesh unchanged
 * when it is null.
 */
#include "ui/graphic_mesh_effects.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/image.h"
#include "foundation/ui_list_pool.h"
#include "ui/ui_image.h"

using engine::Color;
using engine::Color32;
using engine::Rect;
using engine::UIVertex;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using engine::VertexHelper;

namespace {

using VertexPool = UILib::ListPool<UIVertex>;

// The indexed vertices, in order, into `out`.
void ReadVertices(const VertexHelper& vh, std::vector<UIVertex>& out) {
    // The pooled list still holds the vertices of an earlier use; clearing drops them and keeps
    // the capacity.
    out.clear();
    out.insert(out.end(), vh.vertices().begin(), vh.vertices().end());
}

// Overwrites existing vertices only, so `in` must not be longer than the helper's vertex list.
// Indices stay valid because order and count are those ReadVertices saw.
void WriteVertices(VertexHelper& vh, const std::vector<UIVertex>& in) {
    for (std::size_t i = 0; i < in.size(); ++i) vh.SetUIVertex(in[i], static_cast<int>(i));
}

// Does not limit t; the gradient clamps it to 0..1 before calling. Alpha is blended like the other
// channels.
Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool Coincide(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < 1e-10f;
}

// Quarter answers true here and in VerticalOf, so the mirror code handles it as both axes in turn
// without a case of its own.
bool HorizontalOf(GraphicMirrorEffect::MirrorType t) {
    return t == GraphicMirrorEffect::MirrorType::Horizontal || t == GraphicMirrorEffect::MirrorType::Quarter;
}
bool VerticalOf(GraphicMirrorEffect::MirrorType t) {
    return t == GraphicMirrorEffect::MirrorType::Vertical || t == GraphicMirrorEffect::MirrorType::Quarter;
}

// The source's size for native sizing: a library image's sprite in canvas units, a library raw
// image's texture in pixels; false for anything else or without a picture.
bool SourceSize(engine::Graphic* g, Vector2& size) {
    // A null graphic fails both casts and ends in false. On false `size` is not written, so
    // callers must test the result first. A sprite 200 wide at 2 pixels per unit gives a width of
    // 100.
    if (auto* image = dynamic_cast<UILib::Image*>(g)) {
        const auto& sprite = image->sprite();
        if (!engine::IsAlive(sprite)) return false;
        const float ppu = image->pixelsPerUnit();
        size = {sprite->rect().width / ppu, sprite->rect().height / ppu};
        return true;
    }
    if (auto* raw = dynamic_cast<UILib::RawImage*>(g)) {
        const auto& texture = raw->texture();
        if (!engine::IsAlive(texture)) return false;
        size = {static_cast<float>(texture->width()), static_cast<float>(texture->height())};
        return true;
    }
    return false;
}

}  // namespace

// ---- the pooled list ----

void PooledMeshEffect::Awake() { vertexs = VertexPool::Get(); }

// The pointer is nulled after the release so that a later ModifyMesh returns early and does not
// write into a list the pool may have handed to another owner.
void PooledMeshEffect::OnDestroy() {
    VertexPool::Release(vertexs);
    vertexs = nullptr;
}

// ---- colour gradient ----

void GraphicColorGradientEffect::ModifyMesh(VertexHelper& vh) {
    if (!IsActive() || vertexs == nullptr || vh.currentVertCount() == 0) return;
    std::vector<UIVertex>& v = *vertexs;
    ReadVertices(vh, v);
    const bool horizontal = type == DirectionType::Horizontal;
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    for (const UIVertex& u : v) {
        const float c = horizontal ? u.position.x : u.position.y;
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    const float span = hi - lo;
    for (UIVertex& u : v) {
        // One shared coordinate has no span to blend over: the blend stays at its start.
        float t = 0.0f;
        if (span > 0.0f) {
            // The adjustment has opposite signs because t runs from startColor horizontally but
            // from endColor vertically. With a span of 100 and an adjustment of 25, the middle
            // vertex gets t = 0.75 horizontally and 0.25 vertically, which is three quarters
            // endColor in both cases. The clamp catches vertices the adjustment pushes past either
            // end.
            t = horizontal ? (u.position.x - lo + gradientAdjust) / span : (u.position.y - lo - gradientAdjust) / span;
            t = std::clamp(t, 0.0f, 1.0f);
        }
        u.color = Color32::From(horizontal ? Lerp(startColor, endColor, t) : Lerp(endColor, startColor, t));
    }
    WriteVertices(vh, v);
}

// ---- flip ----

void GraphicFlipEffect::Awake() {
    PooledMeshEffect::Awake();
    rectTransform = sceneObject()->rectTransform();
}

void GraphicFlipEffect::OnDestroy() {
    rectTransform = nullptr;
    PooledMeshEffect::OnDestroy();
}

void GraphicFlipEffect::ModifyMesh(VertexHelper& vh) {
    if (!IsActive() || vertexs == nullptr || vh.currentVertCount() == 0 || type == FlipType::None) return;
    engine::RectTransform* rt = rectTransform.Get();
    if (rt == nullptr) return;
    const Vector2 c = rt->rect().center();
    const bool flipX = type == FlipType::Horizontal || type == FlipType::HorizontalAndVertical;
    const bool flipY = type == FlipType::Vertical || type == FlipType::HorizontalAndVertical;
    std::vector<UIVertex>& v = *vertexs;
    ReadVertices(vh, v);
    for (UIVertex& u : v) {
        // Reflection about the centre: with c.x = 50 a vertex at 20 moves to 80 and one at 50
        // stays. Both flips together turn the mesh by half a turn.
        if (flipX) u.position.x = 2.0f * c.x - u.position.x;
        if (flipY) u.position.y = 2.0f * c.y - u.position.y;
    }
    WriteVertices(vh, v);
}

// ---- mirror ----

void GraphicMirrorEffect::Awake() {
    PooledMeshEffect::Awake();
    rectTransform = sceneObject()->rectTransform();
    graphic_ = graphic();
}

void GraphicMirrorEffect::OnDestroy() {
    rectTransform = nullptr;
    graphic_ = nullptr;
    PooledMeshEffect::OnDestroy();
}

void GraphicMirrorEffect::ModifyMesh(VertexHelper& vh) {
    if (!IsActive() || vertexs == nullptr || vh.currentVertCount() == 0) return;
    // A graphic added after this effect woke is found at its first rebuild.
    if (graphic_.Get() == nullptr) graphic_ = graphic();
    engine::Graphic* g = graphic_.Get();
    if (g == nullptr) return;
    auto* image = dynamic_cast<UILib::Image*>(g);
    const bool sliced = image != nullptr && image->type() == engine::Image::Type::Sliced;
    if (image != nullptr && !sliced && image->type() != engine::Image::Type::Simple) return;

    std::vector<UIVertex>& v = *vertexs;
    // The stream holds three vertices per triangle with no sharing, so triangles can be removed or
    // copied without renumbering indices.
    vh.GetUIVertexStream(v);
    const Rect r = g->GetPixelAdjustedRect();
    // A sliced image without a border has no edges to treat apart and takes the simple squeeze.
    if (sliced && image->hasBorder()) {
        const float ppu = image->pixelsPerUnit();
        const Vector4 b = image->sprite()->border();
        SqueezeSliced(r, {b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu});
        DropDegenerateTriangles();
    } else {
        SqueezeSimple(r, static_cast<int>(v.size()));
    }
    // The count is read after the squeeze, since the sliced path may have removed triangles. The
    // squeeze must come first: the copies are reflections of the squeezed half or quarter.
    AppendMirrored(r, static_cast<int>(v.size()));
    // The stream already includes the source triangles, so the old mesh has to go or they would be
    // drawn twice.
    vh.Clear();
    vh.AddUIVertexTriangleStream(v);
}

// Moves each vertex halfway toward the minimum edge of the mirrored axis. With xMin = 10 and a
// width of 100, x = 110 becomes 60, the centre, and x = 10 stays.
void GraphicMirrorEffect::SqueezeSimple(Rect r, int n) {
    std::vector<UIVertex>& v = *vertexs;
    for (int i = 0; i < n; ++i) {
        Vector3& p = v[static_cast<std::size_t>(i)].position;
        if (HorizontalOf(mirrorType)) p.x = (r.xMin() + p.x) / 2.0f;
        if (VerticalOf(mirrorType)) p.y = (r.yMin() + p.y) / 2.0f;
    }
}

void GraphicMirrorEffect::SqueezeSliced(Rect r, Vector4 border) {
    float left = border.x, bottom = border.y, right = border.z, top = border.w;
    // Borders wider than the rectangle together are shrunk in proportion to fit: 30 and 30 in a
    // width of 40 become 20 and 20. The test against zero keeps the division defined.
    if (left + right != 0.0f && left + right > r.width) {
        const float k = r.width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top != 0.0f && bottom + top > r.height) {
        const float k = r.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float cx = r.xMin() + r.width / 2.0f, cy = r.yMin() + r.height / 2.0f;
    for (UIVertex& u : *vertexs) {
        Vector3& p = u.position;
        // A left border beyond the middle pins everything right of the centre to it. With xMin =
        // 0, a width of 100 and a left border of 80, the vertices at 80 and 100 both land on 50,
        // and the triangles between them collapse.
        if (HorizontalOf(mirrorType)) {
            // The vertex's coordinate is held against the border's width, not its edge: with the
            // pivot at the lower left the two agree.
            if (left > r.width / 2.0f && p.x >= cx)
                p.x = cx;
            else if (p.x >= left)
                p.x = (r.xMin() + p.x) / 2.0f;
        }
        if (VerticalOf(mirrorType)) {
            if (bottom > r.height / 2.0f && p.y >= cy)
                p.y = cy;
            else if (p.y >= bottom)
                p.y = (r.yMin() + p.y) / 2.0f;
        }
    }
}

// Compacts the list in place and does not keep the triangles' order. Only triangles with two
// coinciding corners go; three distinct corners on one line stay.
void GraphicMirrorEffect::DropDegenerateTriangles() {
    std::vector<UIVertex>& v = *vertexs;
    // Counts whole triangles only; one or two leftover vertices are cut off by the final resize.
    std::size_t count = v.size() - v.size() % 3;
    std::size_t i = 0;
    while (i + 2 < count) {
        const Vector3 &a = v[i].position, &b = v[i + 1].position, &c = v[i + 2].position;
        if (!Coincide(a, b) && !Coincide(b, c) && !Coincide(a, c)) {
            i += 3;
            continue;
        }
        // The last triangle takes its place, and the place is tested again.
        if (i + 3 < count) std::copy(v.begin() + static_cast<std::ptrdiff_t>(count - 3), v.begin() + static_cast<std::ptrdiff_t>(count),
                                     v.begin() + static_cast<std::ptrdiff_t>(i));
        // With 9 vertices and the first triangle collapsed, vertices 6 to 8 are copied to 0 to 2
        // and the count falls to 6. A collapsed last triangle needs no copy.
        count -= 3;
    }
    v.resize(count);
}

void GraphicMirrorEffect::AppendMirrored(Rect r, int n) {
    std::vector<UIVertex>& v = *vertexs;
    const std::size_t count = static_cast<std::size_t>(n);
    v.reserve(count * (mirrorType == MirrorType::Quarter ? 4 : 2));
    // Twice the centre, so one subtraction reflects a coordinate. With xMin = 10 and a width of
    // 100, mx is 120: 10 goes to 110, and the seam at 60 stays, leaving no gap.
    const float mx = 2.0f * (r.xMin() + r.width / 2.0f), my = 2.0f * (r.yMin() + r.height / 2.0f);
    if (HorizontalOf(mirrorType))
        for (std::size_t i = 0; i < count; ++i) {
            UIVertex u = v[i];
            u.position.x = mx - u.position.x;
            v.push_back(u);
        }
    if (VerticalOf(mirrorType)) {
        // Fixed before the loop, because the list grows inside it. For Quarter it includes the
        // horizontal copies, so 6 vertices become 12 and then 24.
        const std::size_t all = v.size();
        for (std::size_t i = 0; i < all; ++i) {
            UIVertex u = v[i];
            u.position.y = my - u.position.y;
            v.push_back(u);
        }
    }
}

void GraphicMirrorEffect::SetNativeSize() {
    engine::RectTransform* rt = rectTransform.Get();
    if (graphic_.Get() == nullptr) graphic_ = graphic();
    Vector2 s;
    if (rt == nullptr || !SourceSize(graphic_.Get(), s)) return;
    switch (mirrorType) {
        // Only the mirrored axes double: a 60 by 40 source gives 120 by 40 here, 60 by 80 for
        // Vertical and 120 by 80 for Quarter.
        case MirrorType::Horizontal: rt->SetSizeDelta({2.0f * s.x, s.y}); break;
        case MirrorType::Vertical: rt->SetSizeDelta({s.x, 2.0f * s.y}); break;
        case MirrorType::Quarter: rt->SetSizeDelta({2.0f * s.x, 2.0f * s.y}); break;
    }
}

// ---- image mirror ----

engine::RectTransform* ImageMirror::RectTrans() {
    if (_rectTrans.Get() == nullptr && sceneObject() != nullptr) _rectTrans = sceneObject()->rectTransform();
    return _rectTrans.Get();
}

UIVertex ImageMirror::Mirror(const UIVertex& v, int axis, float centre) {
    UIVertex out = v;
    switch (axis) {
        case AxisX: out.position.x = 2.0f * centre - v.position.x; break;
        case AxisY: out.position.y = 2.0f * centre - v.position.y; break;
        default: engine::Debug::LogError("Invalid Vector3 index!"); break;
    }
    return out;
}

void ImageMirror::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    auto* image = dynamic_cast<UILib::Image*>(graphic());
    if (image == nullptr || image->type() != engine::Image::Type::Simple) return;
    // Only the simple quad is mirrored; a picture that drew nothing stays empty.
    if (vh.currentVertCount() < 4) return;
    const Rect r = image->GetPixelAdjustedRect();
    const float cx = r.xMin() + r.width / 2.0f, cy = r.yMin() + r.height / 2.0f;
    const bool horizontal = _direction != MirrorDir::Vertical;
    const bool vertical = _direction != MirrorDir::Horizontal;
    UIVertex u;
    // All existing vertices are squeezed before any is added, since the mirrored ones below are
    // computed from the squeezed positions.
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(u, i);
        if (horizontal) u.position.x = (r.xMin() + u.position.x) / 2.0f;
        if (vertical) u.position.y = (r.yMin() + u.position.y) / 2.0f;
        vh.SetUIVertex(u, i);
    }
    auto vertex = [&vh](int i) {
        UIVertex out;
        vh.PopulateUIVertex(out, i);
        return out;
    };
    if (_direction == MirrorDir::Vertical) {
        // The indices take the quad as 0 lower left, 1 upper left, 2 upper right, 3 lower right.
        // After the squeeze 1 and 2 lie on the middle line and are shared by both halves, so only
        // the lower corners need a mirrored vertex.
        const int first = vh.currentVertCount();
        vh.AddVert(Mirror(vertex(0), AxisY, cy));
        vh.AddVert(Mirror(vertex(3), AxisY, cy));
        vh.AddTriangle(2, 1, first);
        vh.AddTriangle(2, first, first + 1);
        return;
    }
    // Here 3 and 2 lie on the seam; the mirrored 0 and 1 become the lower and upper right corners,
    // `first` and `first + 1`.
    const int first = vh.currentVertCount();
    vh.AddVert(Mirror(vertex(0), AxisX, cx));
    vh.AddVert(Mirror(vertex(1), AxisX, cx));
    vh.AddTriangle(2, first, 3);
    vh.AddTriangle(2, first + 1, first);
    if (_direction != MirrorDir::Quater) return;
    // The upper half adds three vertices, left, middle and right, and reuses 1, 2 and `first + 1`
    // on the middle line. A four-vertex quad ends with 9 vertices and 8 triangles.
    const int top = vh.currentVertCount();
    vh.AddVert(Mirror(vertex(0), AxisY, cy));
    vh.AddVert(Mirror(vertex(3), AxisY, cy));
    vh.AddVert(Mirror(vertex(first), AxisY, cy));
    vh.AddTriangle(top + 1, 1, top);
    vh.AddTriangle(top + 1, 2, 1);
    vh.AddTriangle(top + 1, first + 1, 2);
    vh.AddTriangle(top + 1, top + 2, first + 1);
}

void ImageMirror::SetNativeSize() {
    auto* image = dynamic_cast<UILib::Image*>(graphic());
    engine::RectTransform* rt = RectTrans();
    if (image == nullptr || rt == nullptr || !engine::IsAlive(image->sprite())) return;
    const float ppu = image->pixelsPerUnit();
    const float w = image->sprite()->rect().width / ppu, h = image->sprite()->rect().height / ppu;
    // With both anchors at one point the size delta is the whole size, independent of the
    // parent's.
    rt->SetAnchorMax(rt->anchorMin());
    switch (_direction) {
        case MirrorDir::Horizontal: rt->SetSizeDelta({2.0f * w, h}); break;
        case MirrorDir::Vertical: rt->SetSizeDelta({w, 2.0f * h}); break;
        case MirrorDir::Quater: rt->SetSizeDelta({2.0f * w, 2.0f * h}); break;
    }
    // Requested even if the size did not change, so that a new `_direction` still shows.
    image->SetVerticesDirty();
}

// ---- clones of live objects take the settings ----

void GraphicColorGradientEffect::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    // The pooled list is not copied here: each effect takes its own in Awake and releases it
    // itself, and a shared one would be released twice.
    PooledMeshEffect::CopyFrom(original, map);
    const auto& o = static_cast<const GraphicColorGradientEffect&>(original);
    type = o.type;
    gradientAdjust = o.gradientAdjust;
    startColor = o.startColor;
    endColor = o.endColor;
}

void GraphicFlipEffect::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    PooledMeshEffect::CopyFrom(original, map);
    type = static_cast<const GraphicFlipEffect&>(original).type;
}

void GraphicMirrorEffect::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    // The rectangle and graphic references are left out, as they belong to the original's object;
    // Awake looks up the clone's own.
    PooledMeshEffect::CopyFrom(original, map);
    mirrorType = static_cast<const GraphicMirrorEffect&>(original).mirrorType;
}

void ImageMirror::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::BaseMeshEffect::CopyFrom(original, map);
    _direction = static_cast<const ImageMirror&>(original)._direction;
}
