/*
 * Turns the state of the two picture widgets into canvas quads. Setters compare with the held
 * value first and mark the graphic dirty only on a real change, so repeated calls with the same
 * value cost no rebuild. Image::OnPopulateMesh clears the mesh, then picks one generator by type;
 * the generators share AddQuad for axis-aligned pieces, while radial fills cut a square with
 * ClipLeftOf. pixelsPerUnit links sprite pixels to canvas units for native size, borders and tiles
 * alike. The CopyFrom methods go through the same setters, and their order matters for the fill.
 */
#include "engine/image.h"

#include "engine/clone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/canvas_renderer.h"
#include "engine/debug.h"
#include "engine/rect_transform.h"
#include "engine/ui_vertex.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Tiled images stop adding tiles at this many quads (their tiles grow instead).
constexpr int kMaxTiles = 65000 / 4;

// Indices are taken relative to the vertices already in the helper, so quads can be appended one
// after another. p0 pairs with uv0 and p1 with uv1; swapping the ends of one pair alone mirrors
// the picture.
void AddQuad(VertexHelper& vh, Vector2 p0, Vector2 p1, Vector2 uv0, Vector2 uv1, Color32 c) {
    const int start = vh.currentVertCount();
    vh.AddVert({p0.x, p0.y, 0}, c, {uv0.x, uv0.y});
    vh.AddVert({p0.x, p1.y, 0}, c, {uv0.x, uv1.y});
    vh.AddVert({p1.x, p1.y, 0}, c, {uv1.x, uv1.y});
    vh.AddVert({p1.x, p0.y, 0}, c, {uv1.x, uv0.y});
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
}

// Positive when b lies counter-clockwise of a, zero when they are parallel.
float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

// The part of a convex polygon on the left of the line through the origin along `d` (or on it).
void ClipLeftOf(const std::vector<Vector2>& in, Vector2 d, std::vector<Vector2>& out) {
    // `out` is emptied before `in` is read, so the two must be different vectors. The order of the
    // corners is kept, which the triangle fan in GenerateFilled relies on.
    out.clear();
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2 a = in[i], b = in[(i + 1) % n];
        const float sa = Cross(d, a), sb = Cross(d, b);
        if (sa >= 0) out.push_back(a);
        if ((sa >= 0) != (sb >= 0)) {
            // The two signs differ here, so the divisor is never zero: sa = 1 and sb = -3 give t =
            // 0.25, a quarter of the way from a to b. A corner exactly on the line may come out
            // twice, which only adds an empty triangle.
            const float t = sa / (sa - sb);
            out.push_back(a + (b - a) * t);
        }
    }
}

// Angles count counter-clockwise from the positive x axis.
Vector2 Direction(float degrees) { return {std::cos(degrees * kPi / 180.0f), std::sin(degrees * kPi / 180.0f)}; }

}  // namespace

// ---- Image ----

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    if (sprite == sprite_) return;
    sprite_ = std::move(sprite);
    SetAllDirty();
}

void Image::SetType(Type type) {
    // An enum can hold any integer cast to it, so the range is tested; a bad value is logged and
    // the old type stays.
    if (static_cast<int>(type) < 0 || static_cast<int>(type) > 3) {
        Debug::LogWarning("Image: '" + name() + "' cannot take the type " + std::to_string(static_cast<int>(type)));
        return;
    }
    if (type == type_) return;
    type_ = type;
    SetVerticesDirty();
}

void Image::SetFillCenter(bool on) {
    if (on == fillCenter_) return;
    fillCenter_ = on;
    SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod method) {
    if (static_cast<int>(method) < 0 || static_cast<int>(method) > 4) {
        Debug::LogWarning("Image: '" + name() + "' cannot take the fill method " + std::to_string(static_cast<int>(method)));
        return;
    }
    if (method == fillMethod_) return;
    fillMethod_ = method;
    // The same origin number names different sides under different methods, so a new method starts
    // again from 0. Callers must set the origin after the method.
    fillOrigin_ = 0;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
    // Written so that NaN fails the comparison and becomes 0; -0.5 also gives 0 and 1.7 gives 1.
    const float a = amount > 0.0f ? std::min(amount, 1.0f) : 0.0f;
    if (a == fillAmount_) return;
    fillAmount_ = a;
    SetVerticesDirty();
}

void Image::SetFillClockwise(bool on) {
    if (on == fillClockwise_) return;
    fillClockwise_ = on;
    SetVerticesDirty();
}

void Image::SetFillOrigin(int origin) {
    // The range is that of the radial methods, whatever the current method is. For Horizontal and
    // Vertical only 1 selects the far side; 2 and 3 fill like 0.
    const int o = std::clamp(origin, 0, 3);
    if (o == fillOrigin_) return;
    fillOrigin_ = o;
    SetVerticesDirty();
}

std::shared_ptr<Texture> Image::mainTexture() const {
    if (IsAlive(sprite_) && IsAlive(sprite_->texture())) return sprite_->texture();
    // The shared default material is passed over, so a texture set on it does not show up in an
    // Image without a sprite.
    if (const std::shared_ptr<Material> m = material(); IsAlive(m) && m != defaultGraphicMaterial())
        if (auto t = m->mainTexture(); IsAlive(t)) return t;
    return defaultTexture();
}

float Image::pixelsPerUnit() const {
    if (!IsAlive(sprite_)) return 1.0f;
    const Canvas* c = canvas();
    const float reference = c ? c->referencePixelsPerUnit() : 100.0f;
    // A sprite of 200 pixels per unit on a canvas with reference 100 gives 2, so 64 sprite pixels
    // cover 32 canvas units. Callers divide by the result, and a reference of zero or less falls
    // back to 1.
    return reference > 0 ? sprite_->pixelsPerUnit() / reference : 1.0f;
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!IsAlive(sprite_) || rt == nullptr) return;
    const float ppu = pixelsPerUnit();
    // The anchors must coincide first: only then is the size delta the size itself and not an
    // addition to the stretch between them.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({sprite_->rect().width / ppu, sprite_->rect().height / ppu});
    SetAllDirty();
}

// Needs a live sprite. x and z are the left and right borders, y and w the bottom and top ones.
Vector4 Image::AdjustedBorder(Rect r) const {
    const float ppu = pixelsPerUnit();
    Vector4 b = sprite_->border();
    b = {b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu};
    const float w = std::fabs(r.width), h = std::fabs(r.height);
    if (const float sum = b.x + b.z; sum != 0 && w < sum) {
        // Borders of 30 and 10 on a width of 20 give k = 0.5 and become 15 and 5, so the two cut
        // lines meet but do not cross.
        const float k = w / sum;
        b.x *= k;
        b.z *= k;
    }
    if (const float sum = b.y + b.w; sum != 0 && h < sum) {
        const float k = h / sum;
        b.y *= k;
        b.w *= k;
    }
    return b;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    const bool hasSprite = IsAlive(sprite_);
    if (hasSprite && !IsAlive(sprite_->texture())) {
        // The pointer is only compared, never followed, so it may outlive its sprite. It keeps a
        // rebuild with the same sprite from logging again; the mesh stays empty as cleared above.
        if (warnedSprite_ != sprite_.get()) {
            warnedSprite_ = sprite_.get();
            Debug::LogWarning("Image: sprite '" + sprite_->name() + "' of '" + name() + "' has no texture; it draws nothing");
        }
        return;
    }
    const Rect r = GetPixelAdjustedRect();
    const Color32 c = Color32::From(color());
    if (!hasSprite) {
        // Without a sprite every type is one plain quad.
        GenerateSimple(vh, r, {0, 0, 1, 1}, c);
        return;
    }
    switch (type_) {
        case Type::Simple: GenerateSimple(vh, r, sprite_->outerUV(), c); break;
        case Type::Sliced: GenerateSliced(vh, r, c); break;
        case Type::Tiled: GenerateTiled(vh, r, c); break;
        case Type::Filled: GenerateFilled(vh, r, c); break;
    }
}

void Image::GenerateSimple(VertexHelper& vh, Rect r, Vector4 uv, Color32 c) const {
    AddQuad(vh, {r.x, r.y}, {r.x + r.width, r.y + r.height}, {uv.x, uv.y}, {uv.z, uv.w}, c);
}

void Image::GenerateSliced(VertexHelper& vh, Rect r, Color32 c) const {
    if (!hasBorder()) {
        GenerateSimple(vh, r, sprite_->outerUV(), c);
        return;
    }
    const Vector4 outer = sprite_->outerUV(), inner = sprite_->innerUV();
    const Vector4 b = AdjustedBorder(r);
    // Four cut lines per axis: x = 0, width 100 and borders 10 and 20 give 0, 10, 80, 100. The
    // texture cuts below run in the same order, so index i of one belongs to index i of the other
    // and only the middle bands stretch.
    const float xs[4] = {r.x, r.x + b.x, r.x + r.width - b.z, r.x + r.width};
    const float ys[4] = {r.y, r.y + b.y, r.y + r.height - b.w, r.y + r.height};
    const float us[4] = {outer.x, inner.x, inner.z, outer.z};
    const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter_ && x == 1 && y == 1) continue;
            AddQuad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, c);
        }
}

void Image::GenerateTiled(VertexHelper& vh, Rect r, Color32 c) const {
    const Vector4 outer = sprite_->outerUV(), inner = sprite_->innerUV();
    const Vector4 border = sprite_->border();
    const float ppu = pixelsPerUnit();
    // The tile is the sprite without its borders, in canvas units: 64 pixels with borders of 8 on
    // both sides at 2 pixels per unit give 24.
    float tileW = (sprite_->rect().width - border.x - border.z) / ppu;
    float tileH = (sprite_->rect().height - border.y - border.w) / ppu;
    const Vector4 b = AdjustedBorder(r);
    const Vector2 uvMin{inner.x, inner.y}, uvMax{inner.z, inner.w};
    // Relative to the rectangle's lower left.
    const float xMin = b.x, xMax = r.width - b.z, yMin = b.y, yMax = r.height - b.w;
    // Borders that leave no middle would give no usable tile, so a single one spans the whole
    // inner area.
    if (!(tileW > 0)) tileW = xMax - xMin;
    if (!(tileH > 0)) tileH = yMax - yMin;
    const Vector2 at{r.x, r.y};
    auto count = [](float span, float tile) {
        // Rounds up so that a cut tile fills the remainder: a span of 100 with tiles of 24 needs
        // 5. An empty span needs none.
        return tile > 0 && span > 0 ? static_cast<long long>(std::ceil(span / tile)) : 0ll;
    };
    long long nx = count(xMax - xMin, tileW), ny = count(yMax - yMin, tileH);
    // Too many tiles: bigger tiles, keeping their shape.
    for (int guard = 0; guard < 8 && (std::max(nx, 1ll) * std::max(ny, 1ll) > kMaxTiles || nx > kMaxTiles || ny > kMaxTiles);
         ++guard) {
        // Rounding up can leave the count over the limit, hence the loop. 400 by 200 tiles are
        // 80000, so tiles grow about 2.221 times and give 181 by 91 = 16471, still over 16250; the
        // next turn gives 179 by 90 = 16110. The small extras make sure each turn really grows,
        // and the guard bounds the number of turns.
        const double grow = std::sqrt(static_cast<double>(std::max(nx, 1ll) * std::max(ny, 1ll)) / kMaxTiles) * 1.001 + 1e-6;
        tileW = static_cast<float>(tileW * grow);
        tileH = static_cast<float>(tileH * grow);
        nx = count(xMax - xMin, tileW);
        ny = count(yMax - yMin, tileH);
    }

    // One tile position along an axis: its ends and how much of the tile shows.
    struct Step {
        float p0, p1, part;
    };
    // With tiles of 24 from 0 and a max of 100, tile 4 starts at 96, is cut from 120 to 100 and
    // shows part = 4 / 24, about 0.167.
    auto step = [](float min, float max, float tile, long long i) {
        const float p0 = min + static_cast<float>(i) * tile;
        float p1 = p0 + tile;
        float part = 1.0f;
        if (p1 > max) {
            part = (max - p0) / (p1 - p0);
            p1 = max;
        }
        return Step{p0, p1, part};
    };
    if (fillCenter_)
        for (long long j = 0; j < ny; ++j) {
            const Step sy = step(yMin, yMax, tileH, j);
            for (long long i = 0; i < nx; ++i) {
                const Step sx = step(xMin, xMax, tileW, i);
                // The upper texture coordinate shrinks by the same part as the quad, so a cut tile
                // shows a piece of the picture at the usual scale and is not squeezed.
                AddQuad(vh, at + Vector2{sx.p0, sy.p0}, at + Vector2{sx.p1, sy.p1}, uvMin,
                        {uvMin.x + (uvMax.x - uvMin.x) * sx.part, uvMin.y + (uvMax.y - uvMin.y) * sy.part}, c);
            }
        }
    if (!hasBorder()) return;
    // The edges, tiled along their length, then the corners.
    for (long long j = 0; j < ny; ++j) {
        // The left and right strips use the same vertical steps as the middle, so their seams and
        // their last cut line up with its rows.
        const Step sy = step(yMin, yMax, tileH, j);
        const float v1 = uvMin.y + (uvMax.y - uvMin.y) * sy.part;
        AddQuad(vh, at + Vector2{0, sy.p0}, at + Vector2{xMin, sy.p1}, {outer.x, uvMin.y}, {uvMin.x, v1}, c);
        AddQuad(vh, at + Vector2{xMax, sy.p0}, at + Vector2{r.width, sy.p1}, {uvMax.x, uvMin.y}, {outer.z, v1}, c);
    }
    for (long long i = 0; i < nx; ++i) {
        const Step sx = step(xMin, xMax, tileW, i);
        const float u1 = uvMin.x + (uvMax.x - uvMin.x) * sx.part;
        AddQuad(vh, at + Vector2{sx.p0, 0}, at + Vector2{sx.p1, yMin}, {uvMin.x, outer.y}, {u1, uvMin.y}, c);
        AddQuad(vh, at + Vector2{sx.p0, yMax}, at + Vector2{sx.p1, r.height}, {uvMin.x, uvMax.y}, {u1, outer.w}, c);
    }
    // The corners are drawn once each and not repeated; their size comes from the adjusted border.
    AddQuad(vh, at, at + Vector2{xMin, yMin}, {outer.x, outer.y}, {uvMin.x, uvMin.y}, c);
    AddQuad(vh, at + Vector2{xMax, 0}, at + Vector2{r.width, yMin}, {uvMax.x, outer.y}, {outer.z, uvMin.y}, c);
    AddQuad(vh, at + Vector2{0, yMax}, at + Vector2{xMin, r.height}, {outer.x, uvMax.y}, {uvMin.x, outer.w}, c);
    AddQuad(vh, at + Vector2{xMax, yMax}, at + Vector2{r.width, r.height}, {uvMax.x, uvMax.y}, {outer.z, outer.w}, c);
}

void Image::GenerateFilled(VertexHelper& vh, Rect r, Color32 c) const {
    if (fillAmount_ < 0.001f) return;
    const Vector4 uv = sprite_->outerUV();
    const float f = fillAmount_;
    if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
        Vector2 p0{r.x, r.y}, p1{r.x + r.width, r.y + r.height}, t0{uv.x, uv.y}, t1{uv.z, uv.w};
        const int axis = fillMethod_ == FillMethod::Horizontal ? 0 : 1;
        if (fillOrigin_ == 1) {
            // Position and texture coordinate move together, so the picture is uncovered and not
            // squashed. A width of 100 filled to 0.25 from the right starts at 75.
            p0[axis] = p1[axis] - (p1[axis] - p0[axis]) * f;
            t0[axis] = t1[axis] - (t1[axis] - t0[axis]) * f;
        } else {
            p1[axis] = p0[axis] + (p1[axis] - p0[axis]) * f;
            t1[axis] = t0[axis] + (t1[axis] - t0[axis]) * f;
        }
        AddQuad(vh, p0, p1, t0, t1, c);
        return;
    }

    // A sweep about the apex, in a space where the rectangle's corners lie on the diagonals from
    // it: angles there are what the fill shares out.
    Vector2 apex, scale{1, 1};
    // cwStart is the angle where a clockwise sweep begins and total the angle of a full fill, both
    // in degrees.
    float cwStart = 0, total = 0;
    const int o = fillOrigin_;
    switch (fillMethod_) {
        case FillMethod::Radial90: {
            const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            apex = corners[o];
            // Origins 0 to 3 start at 90, 0, -90 and -180. From the bottom left corner the
            // rectangle lies between 0 and 90 degrees, so clockwise runs from 90 down to 0.
            cwStart = 90.0f - 90.0f * static_cast<float>(o);
            total = 90.0f;
            break;
        }
        case FillMethod::Radial180: {
            const Vector2 middles[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            apex = middles[o];
            // Doubling the axis along the edge makes each half of the rectangle a unit square, so
            // its far corners sit 45 degrees from the edge.
            scale = (o % 2 == 0) ? Vector2{2, 1} : Vector2{1, 2};
            cwStart = 180.0f - 90.0f * static_cast<float>(o);
            total = 180.0f;
            break;
        }
        default: {
            apex = {0.5f, 0.5f};
            // Bottom, right, top, left: the start turns counter-clockwise with the origin.
            const float starts[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
            cwStart = starts[o];
            total = 360.0f;
            break;
        }
    }
    float lo, hi;
    if (fillClockwise_) {
        // The sweep is kept as lo to hi counter-clockwise whichever way it fills. A clockwise
        // quarter of Radial360 from the bottom has hi = -90 and lo = -180, the lower left.
        hi = cwStart;
        lo = cwStart - total * f;
    } else if (fillMethod_ == FillMethod::Radial360) {
        lo = cwStart;
        hi = cwStart + total * f;
    } else {
        // Filling the other way starts from the opposite end of the range, not from cwStart:
        // Radial90 at the bottom left, half full, covers 0 to 45. A full circle has no opposite
        // end, so it starts at the same ray both ways.
        lo = cwStart - total;
        hi = lo + total * f;
    }
    // The rectangle in sweep space. Scratch lists kept from rebuild to rebuild (main thread).
    static std::vector<Vector2> square, piece, clipped;
    // The corners are taken relative to the apex because ClipLeftOf cuts along lines through the
    // origin.
    square.clear();
    for (Vector2 n : {Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 1}, Vector2{0, 1}})
        square.push_back(Vector2::Scale(n - apex, scale));
    auto toRect = [&](Vector2 q) {
        // Undoes the scale and the apex shift; position and texture coordinate then come from the
        // same fraction, so the picture stays undistorted.
        const Vector2 n{q.x / scale.x + apex.x, q.y / scale.y + apex.y};
        return std::pair<Vector2, Vector2>{{r.x + n.x * r.width, r.y + n.y * r.height},
                                           {uv.x + n.x * (uv.z - uv.x), uv.y + n.y * (uv.w - uv.y)}};
    };
    // Convex pieces of at most a quarter turn each: the square cut by the two rays of each.
    for (float a = lo; a < hi - 1e-4f; a += 90.0f) {
        // Two half-plane cuts leave a proper wedge only below 180 degrees, hence the quarter
        // turns. A Radial360 fill of 0.6 is 216 degrees and makes pieces of 90, 90 and 36; the
        // small tolerance in the loop avoids a sliver from rounding.
        const float b = std::min(a + 90.0f, hi);
        ClipLeftOf(square, Direction(a), piece);
        // Negating the direction keeps the other side, so what remains lies between the two rays.
        ClipLeftOf(piece, -Direction(b), clipped);
        if (clipped.size() < 3) continue;
        const int start = vh.currentVertCount();
        for (Vector2 q : clipped) {
            const auto [p, t] = toRect(q);
            vh.AddVert({p.x, p.y, 0}, c, t);
        }
        // A fan from the first corner covers the piece because it is convex.
        for (int k = 1; k + 1 < static_cast<int>(clipped.size()); ++k) vh.AddTriangle(start, start + k, start + k + 1);
    }
}

// ---- RawImage ----

void RawImage::SetTexture(std::shared_ptr<Texture> texture) {
    if (texture == texture_) return;
    texture_ = std::move(texture);
    SetAllDirty();
}

void RawImage::SetUVRect(Rect r) {
    if (r == uvRect_) return;
    uvRect_ = r;
    // Only the texture coordinates change, so the vertices alone are marked.
    SetVerticesDirty();
}

std::shared_ptr<Texture> RawImage::mainTexture() const {
    if (IsAlive(texture_)) return texture_;
    const std::shared_ptr<Material> m = material();
    // Here the material's texture counts even when the material is the default one, unlike in
    // Image.
    if (IsAlive(m))
        if (auto t = m->mainTexture(); IsAlive(t)) return t;
    return defaultTexture();
}

// Halves round to even, as the platform's whole-number rounding does.
void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    const std::shared_ptr<Texture> t = mainTexture();
    if (!IsAlive(t) || rt == nullptr) return;
    rt->SetAnchorMax(rt->anchorMin());
    // A texture 256 wide with a uvRect width of 0.5 gives 128; in the default rounding mode 2.5
    // gives 2.
    rt->SetSizeDelta({std::nearbyint(static_cast<float>(t->width()) * uvRect_.width),
                      std::nearbyint(static_cast<float>(t->height()) * uvRect_.height)});
    SetAllDirty();
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    if (!IsAlive(mainTexture())) return;
    const Rect r = GetPixelAdjustedRect();
    // A negative width or height of the uv rectangle mirrors the picture.
    AddQuad(vh, {r.x, r.y}, {r.x + r.width, r.y + r.height}, {uvRect_.x, uvRect_.y},
            {uvRect_.x + uvRect_.width, uvRect_.y + uvRect_.height}, Color32::From(color()));
}

}  // namespace engine

namespace engine {

// `original` must be an Image, as the cast is unchecked. The sprite is shared with the original,
// not cloned. warnedSprite_ is left alone, so a copy logs a sprite without a texture for itself.
void Image::CopyFrom(const Component& original, const CloneMap& map) {
    Graphic::CopyFrom(original, map);
    const auto& o = static_cast<const Image&>(original);
    SetSprite(o.sprite_);
    SetType(o.type_);
    SetFillCenter(o.fillCenter_);
    // Must come before SetFillOrigin, since a change of method resets the origin to 0.
    SetFillMethod(o.fillMethod_);
    SetFillAmount(o.fillAmount_);
    SetFillClockwise(o.fillClockwise_);
    SetFillOrigin(o.fillOrigin_);
}

// `original` must be a RawImage; the copy shares its texture.
void RawImage::CopyFrom(const Component& original, const CloneMap& map) {
    Graphic::CopyFrom(original, map);
    const auto& o = static_cast<const RawImage&>(original);
    SetTexture(o.texture_);
    SetUVRect(o.uvRect_);
}

}  // namespace engine
