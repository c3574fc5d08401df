#include "engine/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace engine::raster {

namespace {

// a * b / 255, rounded, for a and b in 0..255.
inline int Mul255(int a, int b) {
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// A value a * x + b * y + c over the screen.
struct Plane {
    float a = 0, b = 0, c = 0;
    float At(float x, float y) const { return a * x + b * y + c; }
};

// The plane through three values at three points; det is the doubled signed area.
Plane PlaneOf(const Vertex& p0, const Vertex& p1, const Vertex& p2, float f0, float f1, float f2, float det) {
    const float dx1 = p1.x - p0.x, dy1 = p1.y - p0.y, dx2 = p2.x - p0.x, dy2 = p2.y - p0.y;
    Plane pl;
    pl.a = ((f1 - f0) * dy2 - (f2 - f0) * dy1) / det;
    pl.b = ((f2 - f0) * dx1 - (f1 - f0) * dx2) / det;
    pl.c = f0 - pl.a * p0.x - pl.b * p0.y;
    return pl;
}

// Limits a float before it becomes an int (NaN counts as the lower bound).
inline float Bound(float v, float lo, float hi) {
    if (!(v > lo)) return lo;
    if (!(v < hi)) return hi;
    return v;
}

inline int Wrap(int i, int n, bool repeat) {
    if (repeat) {
        i %= n;
        return i < 0 ? i + n : i;
    }
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

struct Texel {
    int r, g, b, a;
};

inline Texel Sample(const Texture& t, float u, float v) {
    if (t.uniform || t.rgba == nullptr || t.width <= 0 || t.height <= 0)
        return {t.uniformColor.r, t.uniformColor.g, t.uniformColor.b, t.uniformColor.a};
    const int w = t.width, h = t.height;
    // Rows are stored top first; v runs up from the bottom.
    float tx = u * static_cast<float>(w);
    float ty = (1.0f - v) * static_cast<float>(h);
    if (!t.bilinear) {
        const int ix = Wrap(static_cast<int>(std::floor(Bound(tx, -1e7f, 1e7f))), w, t.repeat);
        const int iy = Wrap(static_cast<int>(std::floor(Bound(ty, -1e7f, 1e7f))), h, t.repeat);
        const std::uint8_t* p = t.rgba + (static_cast<std::size_t>(iy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(ix)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    tx = Bound(tx - 0.5f, -1e7f, 1e7f);
    ty = Bound(ty - 0.5f, -1e7f, 1e7f);
    const float fx = std::floor(tx), fy = std::floor(ty);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const int wx = static_cast<int>((tx - fx) * 256.0f), wy = static_cast<int>((ty - fy) * 256.0f);
    const int x0 = Wrap(ix, w, t.repeat), x1 = Wrap(ix + 1, w, t.repeat);
    const int y0 = Wrap(iy, h, t.repeat), y1 = Wrap(iy + 1, h, t.repeat);
    const std::size_t row0 = static_cast<std::size_t>(y0) * static_cast<std::size_t>(w);
    const std::size_t row1 = static_cast<std::size_t>(y1) * static_cast<std::size_t>(w);
    const std::uint8_t* p00 = t.rgba + (row0 + static_cast<std::size_t>(x0)) * 4;
    const std::uint8_t* p10 = t.rgba + (row0 + static_cast<std::size_t>(x1)) * 4;
    const std::uint8_t* p01 = t.rgba + (row1 + static_cast<std::size_t>(x0)) * 4;
    const std::uint8_t* p11 = t.rgba + (row1 + static_cast<std::size_t>(x1)) * 4;
    int out[4];
    for (int c = 0; c < 4; ++c) {
        const int top = p00[c] * (256 - wx) + p10[c] * wx;
        const int bottom = p01[c] * (256 - wx) + p11[c] * wx;
        out[c] = (top * (256 - wy) + bottom * wy + 32768) >> 16;
    }
    return {out[0], out[1], out[2], out[3]};
}

inline void Blend(std::uint8_t* d, int r, int g, int b, int a) {
    if (a >= 255) {
        d[0] = static_cast<std::uint8_t>(r);
        d[1] = static_cast<std::uint8_t>(g);
        d[2] = static_cast<std::uint8_t>(b);
        d[3] = 255;
        return;
    }
    if (a <= 0) return;
    const int ia = 255 - a;
    d[0] = static_cast<std::uint8_t>(Mul255(r, a) + Mul255(d[0], ia));
    d[1] = static_cast<std::uint8_t>(Mul255(g, a) + Mul255(d[1], ia));
    d[2] = static_cast<std::uint8_t>(Mul255(b, a) + Mul255(d[2], ia));
    d[3] = static_cast<std::uint8_t>(a + Mul255(d[3], ia));
}

struct Setup {
    Plane u, v, r, g, b, a;
    bool varyColor = false;
    Texel flat{};  // the constant colour (times the tint) when !varyColor
};

// One span of a row: pixels x0..x1-1 of screen row y.
template <bool kTextured, bool kVary>
void Span(PixelBuffer& target, int y, int x0, int x1, const Setup& s, const State& st) {
    const float yc = static_cast<float>(y) + 0.5f;
    std::uint8_t* row = target.Row(y);
    std::uint8_t* stencil = st.stencil.op == StencilOp::Off
                                ? nullptr
                                : st.stencil.buffer->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width());
    const bool soft = st.clip.enabled && (st.clip.softnessX > 0 || st.clip.softnessY > 0);
    float softY = 1.0f;
    if (soft && st.clip.softnessY > 0)
        softY = std::clamp(std::min(yc - st.clip.yMin, st.clip.yMax - yc) / st.clip.softnessY, 0.0f, 1.0f);
    const Color32 tint = st.tint;
    const bool tinted = tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255;

    // Constant colour, nothing per pixel: a plain fill.
    if constexpr (!kTextured && !kVary) {
        if (!stencil && !soft) {
            const Texel c = s.flat;
            std::uint8_t* d = row + static_cast<std::size_t>(x0) * 4;
            if (c.a >= 255) {
                const std::uint8_t px[4] = {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                            static_cast<std::uint8_t>(c.b), 255};
                std::uint32_t word;
                std::memcpy(&word, px, 4);
                for (int x = x0; x < x1; ++x, d += 4) std::memcpy(d, &word, 4);
            } else if (c.a > 0) {
                for (int x = x0; x < x1; ++x, d += 4) Blend(d, c.r, c.g, c.b, c.a);
            }
            return;
        }
    }

    float xc = static_cast<float>(x0) + 0.5f;
    float u = 0, v = 0, cr = 0, cg = 0, cb = 0, ca = 0;
    if constexpr (kTextured) {
        u = s.u.At(xc, yc);
        v = s.v.At(xc, yc);
    }
    if constexpr (kVary) {
        cr = s.r.At(xc, yc);
        cg = s.g.At(xc, yc);
        cb = s.b.At(xc, yc);
        ca = s.a.At(xc, yc);
    }
    for (int x = x0; x < x1; ++x, xc += 1.0f) {
        Texel t = kTextured ? Sample(st.texture, u, v) : Texel{255, 255, 255, 255};
        if constexpr (kTextured) {
            u += s.u.a;
            v += s.v.a;
        }
        int r, g, b, a;
        if constexpr (kVary) {
            const int vr = static_cast<int>(Bound(cr, 0.0f, 255.0f) + 0.5f);
            const int vg = static_cast<int>(Bound(cg, 0.0f, 255.0f) + 0.5f);
            const int vb = static_cast<int>(Bound(cb, 0.0f, 255.0f) + 0.5f);
            const int va = static_cast<int>(Bound(ca, 0.0f, 255.0f) + 0.5f);
            cr += s.r.a;
            cg += s.g.a;
            cb += s.b.a;
            ca += s.a.a;
            r = Mul255(t.r, vr);
            g = Mul255(t.g, vg);
            b = Mul255(t.b, vb);
            a = Mul255(t.a, va);
            if (tinted) {
                r = Mul255(r, tint.r);
                g = Mul255(g, tint.g);
                b = Mul255(b, tint.b);
                a = Mul255(a, tint.a);
            }
        } else if constexpr (kTextured) {
            r = Mul255(t.r, s.flat.r);
            g = Mul255(t.g, s.flat.g);
            b = Mul255(t.b, s.flat.b);
            a = Mul255(t.a, s.flat.a);
        } else {
            r = s.flat.r;
            g = s.flat.g;
            b = s.flat.b;
            a = s.flat.a;
        }
        if (soft) {
            float f = softY;
            if (st.clip.softnessX > 0)
                f *= std::clamp(std::min(xc - st.clip.xMin, st.clip.xMax - xc) / st.clip.softnessX, 0.0f, 1.0f);
            a = static_cast<int>(static_cast<float>(a) * f + 0.5f);
        }
        std::uint8_t* d = row + static_cast<std::size_t>(x) * 4;
        if (stencil) {
            std::uint8_t& sv = stencil[x];
            if (sv != st.stencil.ref) continue;
            switch (st.stencil.op) {
                case StencilOp::Test: break;
                case StencilOp::Increment:
                    if (a <= 0) continue;
                    sv = static_cast<std::uint8_t>(st.stencil.ref + 1);
                    if (!st.stencil.writeColor) continue;
                    break;
                case StencilOp::Decrement:
                    if (a > 0) sv = static_cast<std::uint8_t>(st.stencil.ref - 1);
                    continue;
                case StencilOp::Off: break;
            }
        }
        Blend(d, r, g, b, a);
    }
}

using SpanFn = void (*)(PixelBuffer&, int, int, int, const Setup&, const State&);

}  // namespace

void DrawTriangles(PixelBuffer& target, const Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                   const State& state) {
    if (target.empty() || vertices == nullptr || indices == nullptr) return;
    if (state.stencil.op != StencilOp::Off &&
        (state.stencil.buffer == nullptr ||
         state.stencil.buffer->size() != static_cast<std::size_t>(target.width()) * static_cast<std::size_t>(target.height())))
        return;
    const float W = static_cast<float>(target.width()), H = static_cast<float>(target.height());
    float clipX0 = 0, clipY0 = 0, clipX1 = W, clipY1 = H;
    if (state.clip.enabled) {
        clipX0 = std::max(clipX0, std::ceil(Bound(state.clip.xMin, -1e9f, 1e9f) - 0.5f));
        clipY0 = std::max(clipY0, std::ceil(Bound(state.clip.yMin, -1e9f, 1e9f) - 0.5f));
        clipX1 = std::min(clipX1, std::ceil(Bound(state.clip.xMax, -1e9f, 1e9f) - 0.5f));
        clipY1 = std::min(clipY1, std::ceil(Bound(state.clip.yMax, -1e9f, 1e9f) - 0.5f));
        if (clipX0 >= clipX1 || clipY0 >= clipY1) return;
    }
    const Texture& tex = state.texture;
    const bool textured = !(tex.uniform || tex.rgba == nullptr || tex.width <= 0 || tex.height <= 0);
    const Texel texColor = textured ? Texel{255, 255, 255, 255} : Sample(tex, 0, 0);

    for (int i = 0; i + 2 < indexCount; i += 3) {
        const int i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        const Vertex* p[3] = {&vertices[i0], &vertices[i1], &vertices[i2]};
        if (!std::isfinite(p[0]->x) || !std::isfinite(p[0]->y) || !std::isfinite(p[1]->x) || !std::isfinite(p[1]->y) ||
            !std::isfinite(p[2]->x) || !std::isfinite(p[2]->y))
            continue;
        // Bottom to top (then left to right), so that an edge two triangles share is worked out
        // from the same end in both.
        auto below = [](const Vertex* a, const Vertex* b) { return a->y < b->y || (a->y == b->y && a->x < b->x); };
        if (below(p[1], p[0])) std::swap(p[0], p[1]);
        if (below(p[2], p[1])) std::swap(p[1], p[2]);
        if (below(p[1], p[0])) std::swap(p[0], p[1]);
        const Vertex &a = *p[0], &b = *p[1], &c = *p[2];
        const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (det == 0.0f || !std::isfinite(det)) continue;

        Setup s;
        s.varyColor = !(a.color == b.color && b.color == c.color);
        if (textured) {
            s.u = PlaneOf(a, b, c, a.u, b.u, c.u, det);
            s.v = PlaneOf(a, b, c, a.v, b.v, c.v, det);
        }
        if (s.varyColor) {
            s.r = PlaneOf(a, b, c, a.color.r, b.color.r, c.color.r, det);
            s.g = PlaneOf(a, b, c, a.color.g, b.color.g, c.color.g, det);
            s.b = PlaneOf(a, b, c, a.color.b, b.color.b, c.color.b, det);
            s.a = PlaneOf(a, b, c, a.color.a, b.color.a, c.color.a, det);
        } else {
            const Color32 t = state.tint;
            s.flat = {Mul255(Mul255(a.color.r, t.r), texColor.r), Mul255(Mul255(a.color.g, t.g), texColor.g),
                      Mul255(Mul255(a.color.b, t.b), texColor.b), Mul255(Mul255(a.color.a, t.a), texColor.a)};
        }
        SpanFn span = textured ? (s.varyColor ? &Span<true, true> : &Span<true, false>)
                               : (s.varyColor ? &Span<false, true> : &Span<false, false>);
        // With a varying colour and no texture the texture's own colour still counts.
        State local;
        const State* st = &state;
        if (!textured && s.varyColor && !(texColor.r == 255 && texColor.g == 255 && texColor.b == 255 && texColor.a == 255)) {
            local = state;
            local.tint = {static_cast<std::uint8_t>(Mul255(state.tint.r, texColor.r)),
                          static_cast<std::uint8_t>(Mul255(state.tint.g, texColor.g)),
                          static_cast<std::uint8_t>(Mul255(state.tint.b, texColor.b)),
                          static_cast<std::uint8_t>(Mul255(state.tint.a, texColor.a))};
            st = &local;
        }

        const int y0 = static_cast<int>(std::max(clipY0, Bound(std::ceil(a.y - 0.5f), -1.0f, H + 1.0f)));
        const int y1 = static_cast<int>(std::min(clipY1, Bound(std::ceil(c.y - 0.5f), -1.0f, H + 1.0f)));
        const float invLong = 1.0f / (c.y - a.y);
        const float invLow = b.y != a.y ? 1.0f / (b.y - a.y) : 0.0f;
        const float invHigh = c.y != b.y ? 1.0f / (c.y - b.y) : 0.0f;
        for (int y = y0; y < y1; ++y) {
            const float yc = static_cast<float>(y) + 0.5f;
            const float xLong = a.x + (yc - a.y) * (c.x - a.x) * invLong;
            const float xShort = yc < b.y ? a.x + (yc - a.y) * (b.x - a.x) * invLow : b.x + (yc - b.y) * (c.x - b.x) * invHigh;
            const float xl = std::min(xLong, xShort), xr = std::max(xLong, xShort);
            const int x0 = static_cast<int>(std::max(clipX0, Bound(std::ceil(xl - 0.5f), -1.0f, W + 1.0f)));
            const int x1 = static_cast<int>(std::min(clipX1, Bound(std::ceil(xr - 0.5f), -1.0f, W + 1.0f)));
            if (x0 < x1) span(target, y, x0, x1, s, *st);
        }
    }
}

}  // namespace engine::raster
