#include "engine/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

inline long long Round(double v) { return static_cast<long long>(std::floor(v + 0.5)); }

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

// One texel sample at (u, v), for textures with pixels.
inline Texel Sample(const Texture& t, float u, float v) {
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

#if defined(__SSE2__)
// Mul255 on eight 16-bit lanes (values 0..255).
inline __m128i Mul255x8(__m128i a, __m128i b) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Blend of two pixels (16-bit lanes) over two others, the same sums as Blend: with alpha 255
// the source, with alpha 0 the target.
inline __m128i Over2(__m128i s, __m128i d) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i sa = _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, _mm_set1_epi16(255)));
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return _mm_add_epi16(Mul255x8(s, sa), Mul255x8(d, ia));
}
#endif

// n source pixels (RGBA) blended over n target pixels.
void BlendRow(std::uint8_t* d, const std::uint8_t* s, int n) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= n; x += 4, s += 16, d += 16) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i alpha = _mm_and_si128(src, alphaBytes);
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBytes));
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), src);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i lo = Over2(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
        const __m128i hi = Over2(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x, s += 4, d += 4) Blend(d, s[0], s[1], s[2], s[3]);
}

// Working rows kept from call to call: drawing allocates only while the widest span or the
// widest run of texels so far grows.
struct Scratch {
    std::vector<std::uint8_t> colors;  // a span's source pixels, RGBA
    std::vector<std::int16_t> texels;  // a texel row: two texture rows blended, 4 per texel
    // What `colors` and `texels` hold, so that the next row can reuse them.
    bool colorsValid = false;
    int colorsN = 0;
    long long colorsT0 = 0, colorsDt = 0;
    Texel colorsFlat{};
    bool colorsOpaque = false;
    bool texelsValid = false;
    const std::uint8_t* texelsImage = nullptr;
    int texelsY0 = 0, texelsY1 = 0, texelsWy = 0, texelsLo = 0, texelsHi = 0;

    // Room for n pixels and three more.
    std::uint8_t* Colors(int n) {
        const std::size_t need = static_cast<std::size_t>(n + 3) * 4;
        if (colors.size() < need) colors.resize(need);
        return colors.data();
    }
    std::int16_t* Texels(int n) {
        const std::size_t need = static_cast<std::size_t>(n) * 4;
        if (texels.size() < need) texels.resize(need);
        return texels.data();
    }
};

Scratch& TheScratch() {
    thread_local Scratch s;
    return s;
}

struct Setup {
    Plane u, v, r, g, b, a;
    bool textured = false;
    bool varyColor = false;
    // v does not change along a row (the texture's rows line up with the screen's): each row
    // reads one blended pair of texture rows.
    bool rowsAligned = false;
    Texel flat{};  // the constant colour (times the tint) when !varyColor; white when varyColor
    alignas(16) std::int16_t flat2[8] = {255, 255, 255, 255, 255, 255, 255, 255};  // flat twice, RGBA RGBA

    void SetFlat(Texel c) {
        flat = c;
        const int v[4] = {c.r, c.g, c.b, c.a};
        for (int i = 0; i < 8; ++i) flat2[i] = static_cast<std::int16_t>(v[i % 4]);
    }
};

// The first texture row of the blended pair at the row's v, its neighbour and the weight of the
// neighbour (0..256); nearest sampling reads one row.
inline void RowsAt(const Texture& t, float v, int& y0, int& y1, int& wy) {
    const float ty = (1.0f - v) * static_cast<float>(t.height);
    if (!t.bilinear) {
        y0 = y1 = Wrap(static_cast<int>(std::floor(Bound(ty, -1e7f, 1e7f))), t.height, t.repeat);
        wy = 0;
        return;
    }
    const float b = Bound(ty - 0.5f, -1e7f, 1e7f);
    const float f = std::floor(b);
    const int iy = static_cast<int>(f);
    wy = static_cast<int>((b - f) * 256.0f);
    y0 = Wrap(iy, t.height, t.repeat);
    y1 = Wrap(iy + 1, t.height, t.repeat);
}

// Texels lo..hi+1 of the row pair, blended: (top * (256 - wy) + bottom * wy) / 2, which fits a
// signed 16-bit lane.
void BlendTexelRows(const Texture& t, int y0, int y1, int wy, int lo, int hi, std::int16_t* out) {
    const std::uint8_t* r0 = t.rgba + static_cast<std::size_t>(y0) * static_cast<std::size_t>(t.width) * 4;
    const std::uint8_t* r1 = t.rgba + static_cast<std::size_t>(y1) * static_cast<std::size_t>(t.width) * 4;
    const int w0 = 256 - wy;
    auto one = [&](int i) {
        const int x = (i >= 0 && i < t.width) ? i : Wrap(i, t.width, t.repeat);
        std::int16_t* o = out + static_cast<std::ptrdiff_t>(i - lo) * 4;
        for (int c = 0; c < 4; ++c) o[c] = static_cast<std::int16_t>((r0[x * 4 + c] * w0 + r1[x * 4 + c] * wy + 1) >> 1);
    };
    const int last = hi + 1;
    const int inFirst = std::max(lo, 0), inLast = std::min(last, t.width - 1);
    int i = lo;
    for (; i <= last && i < inFirst; ++i) one(i);
    if (inFirst <= inLast) {
        // The texels inside the texture: a plain loop over bytes.
        const int n = (inLast - inFirst + 1) * 4;
        const std::uint8_t* a = r0 + inFirst * 4;
        const std::uint8_t* b = r1 + inFirst * 4;
        std::int16_t* o = out + static_cast<std::ptrdiff_t>(inFirst - lo) * 4;
        int k = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), one16 = _mm_set1_epi16(1);
        const __m128i wa = _mm_set1_epi16(static_cast<short>(w0)), wb = _mm_set1_epi16(static_cast<short>(wy));
        // top * w0 + bottom * wy stays below 65536: unsigned 16-bit lanes hold it.
        auto mix = [&](__m128i top, __m128i bottom) {
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, wa), _mm_mullo_epi16(bottom, wb));
            return _mm_srli_epi16(_mm_add_epi16(sum, one16), 1);
        };
        for (; k + 16 <= n; k += 16) {
            const __m128i ta = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
            const __m128i tb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k), mix(_mm_unpacklo_epi8(ta, zero), _mm_unpacklo_epi8(tb, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k + 8), mix(_mm_unpackhi_epi8(ta, zero), _mm_unpackhi_epi8(tb, zero)));
        }
        for (; k + 8 <= n; k += 8) {
            const __m128i ta = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + k));
            const __m128i tb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k), mix(_mm_unpacklo_epi8(ta, zero), _mm_unpacklo_epi8(tb, zero)));
        }
#endif
        for (; k < n; ++k) o[k] = static_cast<std::int16_t>((a[k] * w0 + b[k] * wy + 1) >> 1);
        i = inLast + 1;
    }
    for (; i <= last; ++i) one(i);
}

// n pixels along a row of blended texels: pixel k samples at 16.16 texel position t0 + k * dt
// (relative to texel lo), times the colour; writes RGBA to `out`. Returns whether all are opaque.
bool SampleAlongRow(const std::int16_t* texels, long long t0, long long dt, int n, bool bilinear, const Texel& color,
                    const std::int16_t (&color2)[8], std::uint8_t* out) {
    // Nearest sampling takes the texel the position falls in, whole.
    const int fraction = bilinear ? 0xFF : 0;
    int k = 0;
    long long t = t0;
    bool opaque = true;
#if defined(__SSE2__)
    const __m128i round = _mm_set1_epi32(1 << 14);
    const __m128i col = _mm_load_si128(reinterpret_cast<const __m128i*>(color2));
    __m128i all = _mm_set1_epi8(-1);
    auto one = [&](long long at) {
        const int ix = static_cast<int>(at >> 16), wx = static_cast<int>((at >> 8) & fraction);
        const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + static_cast<std::ptrdiff_t>(ix) * 4));
        const __m128i mixed = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
        const __m128i weights = _mm_set1_epi32((wx << 16) | (256 - wx));
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(mixed, weights), round), 15);
    };
    // Four at a time, the last group padded with the last pixel (`out` has room for it).
    auto at = [&](int i) { return t0 + static_cast<long long>(std::min(i, n - 1)) * dt; };
    for (; k < n; k += 4) {
        const __m128i p01 = Mul255x8(_mm_packs_epi32(one(at(k)), one(at(k + 1))), col);
        const __m128i p23 = Mul255x8(_mm_packs_epi32(one(at(k + 2)), one(at(k + 3))), col);
        const __m128i px = _mm_packus_epi16(p01, p23);
        all = _mm_and_si128(all, px);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<std::ptrdiff_t>(k) * 4), px);
    }
    opaque = (_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(-1))) & 0x8888) == 0x8888;
#endif
    for (t += static_cast<long long>(k) * dt; k < n; ++k, t += dt) {
        const int ix = static_cast<int>(t >> 16), wx = static_cast<int>((t >> 8) & fraction);
        const std::int16_t* p = texels + static_cast<std::ptrdiff_t>(ix) * 4;
        const int cs[4] = {color.r, color.g, color.b, color.a};
        std::uint8_t* o = out + static_cast<std::ptrdiff_t>(k) * 4;
        for (int c = 0; c < 4; ++c) {
            const int s = (p[c] * (256 - wx) + p[c + 4] * wx + (1 << 14)) >> 15;
            o[c] = static_cast<std::uint8_t>(Mul255(s, cs[c]));
        }
        opaque = opaque && o[3] == 255;
    }
    return opaque;
}

// Span x0..x1-1 of row y of a texture whose rows line up with the screen's: one pair of texture
// rows blended once, then only along the row, in 16.16 fixed point. Writes the texels times the
// flat colour to the scratch colours and whether all are opaque; false when the span reads too
// far or too many texels for it (then it goes texel by texel).
bool SampleRowAligned(int y, int x0, int n, const Setup& s, const Texture& tex, Scratch& sc, bool& opaque) {
    const float yc = static_cast<float>(y) + 0.5f;
    const float xc0 = static_cast<float>(x0) + 0.5f;
    const float off = tex.bilinear ? 0.5f : 0.0f;
    const double start = static_cast<double>(s.u.At(xc0, yc)) * tex.width - off;
    const double step = static_cast<double>(s.u.a) * tex.width;
    const double end = start + step * (n - 1);
    const double first = std::min(start, end), last = std::max(start, end);
    // Far-off positions, or a texture shrunk so much that the row reads far more texels than it
    // has pixels.
    if (!(first > -1e6 && last < 1e6 && (last - first) < 4.0 * n + 64)) return false;
    const int lo = static_cast<int>(std::floor(first)), hi = static_cast<int>(std::floor(last));
    const long long limit = static_cast<long long>(hi - lo + 1) * 65536;
    // Positions from texel lo on; rounding must not step outside lo..hi+1.
    const long long t0 = std::clamp<long long>(Round((start - lo) * 65536.0), 0, limit - 1);
    const long long dt = Round(step * 65536.0);
    const long long tEnd = t0 + dt * (n - 1);
    if (tEnd < 0 || tEnd >= limit) return false;
    int y0, y1, wy;
    RowsAt(tex, s.v.At(xc0, yc), y0, y1, wy);
    const bool sameTexels = sc.texelsValid && sc.texelsImage == tex.rgba && sc.texelsY0 == y0 && sc.texelsY1 == y1 &&
                            sc.texelsWy == wy && sc.texelsLo == lo && sc.texelsHi == hi;
    const Texel& f = s.flat;
    if (sameTexels && sc.colorsValid && sc.colorsN == n && sc.colorsT0 == t0 && sc.colorsDt == dt && sc.colorsFlat.r == f.r &&
        sc.colorsFlat.g == f.g && sc.colorsFlat.b == f.b && sc.colorsFlat.a == f.a) {
        opaque = sc.colorsOpaque;  // the row before read the same: its colours stand
        return true;
    }
    if (!sameTexels) {
        BlendTexelRows(tex, y0, y1, wy, lo, hi, sc.Texels(hi - lo + 2));
        sc.texelsValid = true;
        sc.texelsImage = tex.rgba;
        sc.texelsY0 = y0;
        sc.texelsY1 = y1;
        sc.texelsWy = wy;
        sc.texelsLo = lo;
        sc.texelsHi = hi;
    }
    opaque = SampleAlongRow(sc.texels.data(), t0, dt, n, tex.bilinear, f, s.flat2, sc.Colors(n));
    sc.colorsValid = true;
    sc.colorsN = n;
    sc.colorsT0 = t0;
    sc.colorsDt = dt;
    sc.colorsFlat = f;
    sc.colorsOpaque = opaque;
    return true;
}

// The source pixels of span x0..x1-1 of row y into the scratch colours; returns whether all are
// opaque (false when not known).
bool ShadeSpan(int y, int x0, int x1, const Setup& s, const State& st, Scratch& sc) {
    const int n = x1 - x0;
    const float yc = static_cast<float>(y) + 0.5f;
    const float xc0 = static_cast<float>(x0) + 0.5f;
    bool opaque = false;
    const Texture& tex = st.texture;
    bool sampled = s.textured && s.rowsAligned && SampleRowAligned(y, x0, n, s, tex, sc, opaque);
    if (sampled && !s.varyColor) return opaque;
    sc.colorsValid = false;
    std::uint8_t* out = sc.Colors(n);
    if (s.textured && !sampled) {
        float u = s.u.At(xc0, yc), v = s.v.At(xc0, yc);
        for (int k = 0; k < n; ++k) {
            const Texel t = Sample(tex, u, v);
            u += s.u.a;
            v += s.v.a;
            std::uint8_t* o = out + static_cast<std::ptrdiff_t>(k) * 4;
            o[0] = static_cast<std::uint8_t>(Mul255(t.r, s.flat.r));
            o[1] = static_cast<std::uint8_t>(Mul255(t.g, s.flat.g));
            o[2] = static_cast<std::uint8_t>(Mul255(t.b, s.flat.b));
            o[3] = static_cast<std::uint8_t>(Mul255(t.a, s.flat.a));
        }
    } else if (!s.textured) {
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(s.flat.r), static_cast<std::uint8_t>(s.flat.g),
                                    static_cast<std::uint8_t>(s.flat.b), static_cast<std::uint8_t>(s.flat.a)};
        for (int k = 0; k < n; ++k) std::memcpy(out + static_cast<std::ptrdiff_t>(k) * 4, px, 4);
        opaque = px[3] == 255;
    }
    if (s.varyColor) {
        // Vertex colours vary across the triangle: they multiply the texel (white without a
        // texture), then the tint.
        const Color32 tint = st.tint;
        const bool tinted = tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255;
        float cr = s.r.At(xc0, yc), cg = s.g.At(xc0, yc), cb = s.b.At(xc0, yc), ca = s.a.At(xc0, yc);
        for (int k = 0; k < n; ++k) {
            const int vr = static_cast<int>(Bound(cr, 0.0f, 255.0f) + 0.5f);
            const int vg = static_cast<int>(Bound(cg, 0.0f, 255.0f) + 0.5f);
            const int vb = static_cast<int>(Bound(cb, 0.0f, 255.0f) + 0.5f);
            const int va = static_cast<int>(Bound(ca, 0.0f, 255.0f) + 0.5f);
            cr += s.r.a;
            cg += s.g.a;
            cb += s.b.a;
            ca += s.a.a;
            std::uint8_t* o = out + static_cast<std::ptrdiff_t>(k) * 4;
            int r = Mul255(o[0], vr), g = Mul255(o[1], vg), b = Mul255(o[2], vb), a = Mul255(o[3], va);
            if (tinted) {
                r = Mul255(r, tint.r);
                g = Mul255(g, tint.g);
                b = Mul255(b, tint.b);
                a = Mul255(a, tint.a);
            }
            o[0] = static_cast<std::uint8_t>(r);
            o[1] = static_cast<std::uint8_t>(g);
            o[2] = static_cast<std::uint8_t>(b);
            o[3] = static_cast<std::uint8_t>(a);
        }
        opaque = false;
    }
    return opaque;
}

// Short rows are the rule (a part of a sliced or tiled image): a copy without a call.
inline void CopyRow(std::uint8_t* d, const std::uint8_t* s, int n) {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + static_cast<std::ptrdiff_t>(x) * 4),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + static_cast<std::ptrdiff_t>(x) * 4)));
#endif
    if (x < n) std::memcpy(d + static_cast<std::ptrdiff_t>(x) * 4, s + static_cast<std::ptrdiff_t>(x) * 4, static_cast<std::size_t>(n - x) * 4);
}

// The scratch colours of span x0..x1-1 onto row y of the target, through the soft clip and the
// stencil.
void Composite(PixelBuffer& target, int y, int x0, int x1, const State& st, const Scratch& sc, bool opaque) {
    std::uint8_t* row = target.Row(y) + static_cast<std::size_t>(x0) * 4;
    const std::uint8_t* src = sc.colors.data();
    const int n = x1 - x0;
    const bool soft = st.clip.enabled && (st.clip.softnessX > 0 || st.clip.softnessY > 0);
    if (st.stencil.op == StencilOp::Off && !soft) {
        if (opaque)
            CopyRow(row, src, n);
        else
            BlendRow(row, src, n);
        return;
    }
    std::uint8_t* stencil = st.stencil.op == StencilOp::Off
                                ? nullptr
                                : st.stencil.buffer->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width());
    const float yc = static_cast<float>(y) + 0.5f;
    float softY = 1.0f;
    if (soft && st.clip.softnessY > 0)
        softY = std::clamp(std::min(yc - st.clip.yMin, st.clip.yMax - yc) / st.clip.softnessY, 0.0f, 1.0f);
    float xc = static_cast<float>(x0) + 0.5f;
    for (int k = 0; k < n; ++k, xc += 1.0f) {
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(k) * 4;
        int a = s[3];
        if (soft) {
            float f = softY;
            if (st.clip.softnessX > 0)
                f *= std::clamp(std::min(xc - st.clip.xMin, st.clip.xMax - xc) / st.clip.softnessX, 0.0f, 1.0f);
            a = static_cast<int>(static_cast<float>(a) * f + 0.5f);
        }
        if (stencil) {
            std::uint8_t& sv = stencil[x0 + k];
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
        Blend(row + static_cast<std::ptrdiff_t>(k) * 4, s[0], s[1], s[2], a);
    }
}

// n pixels of one colour.
inline void FillRow(std::uint8_t* d, const std::uint8_t (&px)[4], int n) {
    std::uint32_t word;
    std::memcpy(&word, px, 4);
    int x = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(word));
    for (; x + 4 <= n; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + static_cast<std::ptrdiff_t>(x) * 4), four);
#endif
    for (; x < n; ++x) std::memcpy(d + static_cast<std::ptrdiff_t>(x) * 4, &word, 4);
}

// One span: a plain opaque colour is written straight, anything else shaded then composited.
inline void DrawSpan(PixelBuffer& target, int y, int x0, int x1, const Setup& s, const State& st, Scratch& sc) {
    if (!s.textured && !s.varyColor && s.flat.a >= 255 && st.stencil.op == StencilOp::Off &&
        !(st.clip.enabled && (st.clip.softnessX > 0 || st.clip.softnessY > 0))) {
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(s.flat.r), static_cast<std::uint8_t>(s.flat.g),
                                    static_cast<std::uint8_t>(s.flat.b), 255};
        FillRow(target.Row(y) + static_cast<std::size_t>(x0) * 4, px, x1 - x0);
        return;
    }
    const bool opaque = ShadeSpan(y, x0, x1, s, st, sc);
    Composite(target, y, x0, x1, st, sc, opaque);
}

// The colours of a triangle or quad whose vertices share one colour.
Setup FlatSetup(Color32 vc, const State& state, bool textured, const Texel& texColor) {
    Setup s;
    s.textured = textured;
    const Color32 t = state.tint;
    s.SetFlat({Mul255(Mul255(vc.r, t.r), texColor.r), Mul255(Mul255(vc.g, t.g), texColor.g), Mul255(Mul255(vc.b, t.b), texColor.b),
               Mul255(Mul255(vc.a, t.a), texColor.a)});
    return s;
}

struct Bounds {
    float x0, y0, x1, y1;  // the clip in whole pixels (first and one past the last)
    float W, H;
};

// Quad a b c d drawn as triangles (a, b, c), (c, d, a): when it is an axis-aligned rectangle in
// one colour whose texture coordinates follow its axes, it is drawn as one rectangle: the same
// pixels (those whose centres it holds, left and bottom edges in, right and top out) and each
// row reads one pair of texture rows. False when it is not such a rectangle.
bool TryRect(PixelBuffer& target, const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d, const State& state,
             const Bounds& bd, bool textured, const Texel& texColor, Scratch& sc) {
    if (!(a.color == b.color && b.color == c.color && c.color == d.color)) return false;
    float xa, xb, ua, ub, ya, yb, va, vb;
    if (a.x == b.x && c.x == d.x && b.y == c.y && a.y == d.y && a.u == b.u && c.u == d.u && b.v == c.v && a.v == d.v) {
        xa = a.x, xb = d.x, ua = a.u, ub = d.u;
        ya = a.y, yb = b.y, va = a.v, vb = b.v;
    } else if (a.y == b.y && c.y == d.y && b.x == c.x && a.x == d.x && a.u == d.u && b.u == c.u && a.v == b.v && c.v == d.v) {
        xa = a.x, xb = b.x, ua = a.u, ub = b.u;
        ya = a.y, yb = d.y, va = a.v, vb = d.v;
    } else {
        return false;
    }
    if (!std::isfinite(xa) || !std::isfinite(xb) || !std::isfinite(ya) || !std::isfinite(yb)) return false;
    if (xa == xb || ya == yb) return true;  // no area: both triangles are degenerate
    if (xb < xa) std::swap(xa, xb), std::swap(ua, ub);
    if (yb < ya) std::swap(ya, yb), std::swap(va, vb);
    Setup s = FlatSetup(a.color, state, textured, texColor);
    if (textured) {
        s.u.a = (ub - ua) / (xb - xa);
        s.u.c = ua - s.u.a * xa;
        s.v.b = (vb - va) / (yb - ya);
        s.v.c = va - s.v.b * ya;
        s.rowsAligned = true;
    }
    const int y0 = static_cast<int>(std::max(bd.y0, Bound(std::ceil(ya - 0.5f), -1.0f, bd.H + 1.0f)));
    const int y1 = static_cast<int>(std::min(bd.y1, Bound(std::ceil(yb - 0.5f), -1.0f, bd.H + 1.0f)));
    const int x0 = static_cast<int>(std::max(bd.x0, Bound(std::ceil(xa - 0.5f), -1.0f, bd.W + 1.0f)));
    const int x1 = static_cast<int>(std::min(bd.x1, Bound(std::ceil(xb - 0.5f), -1.0f, bd.W + 1.0f)));
    if (x0 >= x1) return true;
    if (textured && y0 < y1) {
        // Every row reads the texture at the same places: those are worked out once, and a row
        // whose texture rows are those of the row before repeats its colours.
        const Texture& tex = state.texture;
        const int n = x1 - x0;
        const float off = tex.bilinear ? 0.5f : 0.0f;
        const double start = static_cast<double>(s.u.At(static_cast<float>(x0) + 0.5f, 0.0f)) * tex.width - off;
        const double step = static_cast<double>(s.u.a) * tex.width;
        const double end = start + step * (n - 1);
        const double first = std::min(start, end), last = std::max(start, end);
        if (first > -1e6 && last < 1e6 && (last - first) < 4.0 * n + 64) {
            const int lo = static_cast<int>(std::floor(first)), hi = static_cast<int>(std::floor(last));
            const long long limit = static_cast<long long>(hi - lo + 1) * 65536;
            const long long t0 = std::clamp<long long>(Round((start - lo) * 65536.0), 0, limit - 1);
            const long long dt = Round(step * 65536.0);
            const long long tEnd = t0 + dt * (n - 1);
            if (tEnd >= 0 && tEnd < limit) {
                std::int16_t* texels = sc.Texels(hi - lo + 2);
                std::uint8_t* colors = sc.Colors(n);
                int lastY0 = -1, lastY1 = -1, lastWy = -1;
                bool opaque = false;
                for (int y = y0; y < y1; ++y) {
                    int r0, r1, wy;
                    RowsAt(tex, s.v.b * (static_cast<float>(y) + 0.5f) + s.v.c, r0, r1, wy);
                    if (r0 != lastY0 || r1 != lastY1 || wy != lastWy) {
                        BlendTexelRows(tex, r0, r1, wy, lo, hi, texels);
                        opaque = SampleAlongRow(texels, t0, dt, n, tex.bilinear, s.flat, s.flat2, colors);
                        lastY0 = r0, lastY1 = r1, lastWy = wy;
                    }
                    Composite(target, y, x0, x1, state, sc, opaque);
                }
                sc.texelsValid = false;
                sc.colorsValid = false;
                return true;
            }
        }
    }
    for (int y = y0; y < y1; ++y) DrawSpan(target, y, x0, x1, s, state, sc);
    return true;
}

void DrawTriangle(PixelBuffer& target, const Vertex* p0, const Vertex* p1, const Vertex* p2, const State& state,
                  const Bounds& bd, bool textured, const Texel& texColor, Scratch& sc) {
    const Vertex* p[3] = {p0, p1, p2};
    if (!std::isfinite(p[0]->x) || !std::isfinite(p[0]->y) || !std::isfinite(p[1]->x) || !std::isfinite(p[1]->y) ||
        !std::isfinite(p[2]->x) || !std::isfinite(p[2]->y))
        return;
    // Bottom to top (then left to right), so that an edge two triangles share is worked out
    // from the same end in both.
    auto below = [](const Vertex* a, const Vertex* b) { return a->y < b->y || (a->y == b->y && a->x < b->x); };
    if (below(p[1], p[0])) std::swap(p[0], p[1]);
    if (below(p[2], p[1])) std::swap(p[1], p[2]);
    if (below(p[1], p[0])) std::swap(p[0], p[1]);
    const Vertex &a = *p[0], &b = *p[1], &c = *p[2];
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (det == 0.0f || !std::isfinite(det)) return;

    const bool vary = !(a.color == b.color && b.color == c.color);
    Setup s;
    State local;
    const State* st = &state;
    if (vary) {
        s.textured = textured;
        s.varyColor = true;
        s.SetFlat({255, 255, 255, 255});
        s.r = PlaneOf(a, b, c, a.color.r, b.color.r, c.color.r, det);
        s.g = PlaneOf(a, b, c, a.color.g, b.color.g, c.color.g, det);
        s.b = PlaneOf(a, b, c, a.color.b, b.color.b, c.color.b, det);
        s.a = PlaneOf(a, b, c, a.color.a, b.color.a, c.color.a, det);
        // Without a texture the texture's own colour still counts.
        if (!textured && !(texColor.r == 255 && texColor.g == 255 && texColor.b == 255 && texColor.a == 255)) {
            local = state;
            local.tint = {static_cast<std::uint8_t>(Mul255(state.tint.r, texColor.r)),
                          static_cast<std::uint8_t>(Mul255(state.tint.g, texColor.g)),
                          static_cast<std::uint8_t>(Mul255(state.tint.b, texColor.b)),
                          static_cast<std::uint8_t>(Mul255(state.tint.a, texColor.a))};
            st = &local;
        }
    } else {
        s = FlatSetup(a.color, state, textured, texColor);
    }
    if (textured) {
        s.u = PlaneOf(a, b, c, a.u, b.u, c.u, det);
        s.v = PlaneOf(a, b, c, a.v, b.v, c.v, det);
        // v moving less than a 256th of a texel across the triangle's width counts as still.
        const float width = std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x});
        s.rowsAligned = std::fabs(s.v.a) * width * static_cast<float>(state.texture.height) < 1.0f / 256.0f;
    }

    const int y0 = static_cast<int>(std::max(bd.y0, Bound(std::ceil(a.y - 0.5f), -1.0f, bd.H + 1.0f)));
    const int y1 = static_cast<int>(std::min(bd.y1, Bound(std::ceil(c.y - 0.5f), -1.0f, bd.H + 1.0f)));
    const float invLong = 1.0f / (c.y - a.y);
    const float invLow = b.y != a.y ? 1.0f / (b.y - a.y) : 0.0f;
    const float invHigh = c.y != b.y ? 1.0f / (c.y - b.y) : 0.0f;
    for (int y = y0; y < y1; ++y) {
        const float yc = static_cast<float>(y) + 0.5f;
        const float xLong = a.x + (yc - a.y) * (c.x - a.x) * invLong;
        const float xShort = yc < b.y ? a.x + (yc - a.y) * (b.x - a.x) * invLow : b.x + (yc - b.y) * (c.x - b.x) * invHigh;
        const float xl = std::min(xLong, xShort), xr = std::max(xLong, xShort);
        const int x0 = static_cast<int>(std::max(bd.x0, Bound(std::ceil(xl - 0.5f), -1.0f, bd.W + 1.0f)));
        const int x1 = static_cast<int>(std::min(bd.x1, Bound(std::ceil(xr - 0.5f), -1.0f, bd.W + 1.0f)));
        if (x0 < x1) DrawSpan(target, y, x0, x1, s, *st, sc);
    }
}

}  // namespace

void DrawTriangles(PixelBuffer& target, const Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                   const State& state) {
    if (target.empty() || vertices == nullptr || indices == nullptr) return;
    if (state.stencil.op != StencilOp::Off &&
        (state.stencil.buffer == nullptr ||
         state.stencil.buffer->size() != static_cast<std::size_t>(target.width()) * static_cast<std::size_t>(target.height())))
        return;
    Bounds bd;
    bd.W = static_cast<float>(target.width());
    bd.H = static_cast<float>(target.height());
    bd.x0 = 0, bd.y0 = 0, bd.x1 = bd.W, bd.y1 = bd.H;
    if (state.clip.enabled) {
        bd.x0 = std::max(bd.x0, std::ceil(Bound(state.clip.xMin, -1e9f, 1e9f) - 0.5f));
        bd.y0 = std::max(bd.y0, std::ceil(Bound(state.clip.yMin, -1e9f, 1e9f) - 0.5f));
        bd.x1 = std::min(bd.x1, std::ceil(Bound(state.clip.xMax, -1e9f, 1e9f) - 0.5f));
        bd.y1 = std::min(bd.y1, std::ceil(Bound(state.clip.yMax, -1e9f, 1e9f) - 0.5f));
        if (bd.x0 >= bd.x1 || bd.y0 >= bd.y1) return;
    }
    const Texture& tex = state.texture;
    const bool textured = !(tex.uniform || tex.rgba == nullptr || tex.width <= 0 || tex.height <= 0);
    Texel texColor{255, 255, 255, 255};
    if (!textured && tex.uniform) texColor = {tex.uniformColor.r, tex.uniformColor.g, tex.uniformColor.b, tex.uniformColor.a};
    Scratch& sc = TheScratch();
    // A texel row or span colours kept from an earlier call may stem from other pixels.
    sc.texelsValid = false;
    sc.colorsValid = false;

    auto valid = [vertexCount](int i) { return i >= 0 && i < vertexCount; };
    for (int i = 0; i + 2 < indexCount;) {
        const int i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
        if (!valid(i0) || !valid(i1) || !valid(i2)) {
            i += 3;
            continue;
        }
        // The quads that graphics build: (a, b, c), (c, d, a).
        if (i + 5 < indexCount && indices[i + 3] == i2 && indices[i + 5] == i0 && valid(indices[i + 4]) &&
            TryRect(target, vertices[i0], vertices[i1], vertices[i2], vertices[indices[i + 4]], state, bd, textured, texColor, sc)) {
            i += 6;
            continue;
        }
        DrawTriangle(target, &vertices[i0], &vertices[i1], &vertices[i2], state, bd, textured, texColor, sc);
        i += 3;
    }
}

}  // namespace engine::raster
