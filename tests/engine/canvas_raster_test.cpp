// The picture of the canvas UI: triangles into pixels (coverage, sampling, blending, clips,
// stencils), canvases in sorting order with masks and clip masks, what textures show, the UI
// snapshot file, polygon colliders and templates that name their bundle's assets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/canvas.h"
#include "engine/canvas_components.h"
#include "engine/canvas_rasterizer.h"
#include "engine/canvas_renderer.h"
#include "engine/image.h"
#include "engine/image_decode.h"
#include "engine/mask.h"
#include "engine/mesh_effects.h"
#include "engine/physics2d.h"
#include "engine/player.h"
#include "engine/rasterizer.h"
#include "engine/rect_transform.h"
#include "engine/text.h"
#include "engine/ui_snapshot.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/images.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

constexpr Color32 kBlack{0, 0, 0, 255};

raster::Vertex V(float x, float y, float u = 0, float v = 0, Color32 c = {255, 255, 255, 255}) { return {x, y, u, v, c}; }

void Quad(PixelBuffer& target, float x0, float y0, float x1, float y1, const raster::State& state, Color32 c = {255, 255, 255, 255},
          float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    const raster::Vertex q[4] = {V(x0, y0, u0, v0, c), V(x0, y1, u0, v1, c), V(x1, y1, u1, v1, c), V(x1, y0, u1, v0, c)};
    const int t[6] = {0, 1, 2, 2, 3, 0};
    raster::DrawTriangles(target, q, 4, t, 6, state);
}

int CountEqual(const PixelBuffer& p, Color32 c) {
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) n += p.GetPixel(x, y) == c;
    return n;
}

TEST(Rasterizer, NeighbouringTrianglesShareTheirEdgesWithoutGapsOrOverlap) {
    PixelBuffer p(40, 20);
    p.Clear(kBlack);
    const Color32 half{255, 255, 255, 128};
    raster::State s;
    // Two quads side by side, each two triangles: every pixel blended exactly once.
    Quad(p, 0, 0, 10, 10, s, half);
    Quad(p, 10, 0, 20, 10, s, half);
    EXPECT_EQ(CountEqual(p, {128, 128, 128, 255}), 200);
    EXPECT_EQ(p.GetPixel(20, 5), kBlack);
    EXPECT_EQ(p.GetPixel(5, 10), kBlack);
    // A fractional edge owns the pixels whose centres it holds.
    p.Clear(kBlack);
    Quad(p, 20.4f, 0.6f, 22.6f, 1.6f, s);
    EXPECT_EQ(CountEqual(p, {255, 255, 255, 255}), 3);  // row 1, centres 20.5, 21.5 and 22.5
    EXPECT_EQ(p.GetPixel(20, 0), kBlack);                // row 0's centre 0.5 lies below 0.6
    EXPECT_EQ(p.GetPixel(20, 1).r, 255);
    EXPECT_EQ(p.GetPixel(23, 1), kBlack);
    // Degenerate and non-finite triangles, indices outside the list: nothing, no crash.
    const raster::Vertex bad[3] = {V(0, 0), V(5, 5), V(NAN, 1)};
    const int t[6] = {0, 1, 2, 0, 1, 7};
    raster::DrawTriangles(p, bad, 3, t, 6, s);
    const raster::Vertex line[3] = {V(0, 0), V(5, 5), V(10, 10)};
    raster::DrawTriangles(p, line, 3, t, 3, s);
    EXPECT_EQ(CountEqual(p, {255, 255, 255, 255}), 3);
}

TEST(Rasterizer, TexturesAreSampledBilinearOrNearestAndTintedByVertexColours) {
    // Two texels, red on the left and blue on the right (one row).
    const std::vector<std::uint8_t> texels = {255, 0, 0, 255, 0, 0, 255, 255};
    raster::State s;
    s.texture = {texels.data(), 2, 1, false, true, false, {}};
    PixelBuffer p(4, 1);
    p.Clear(kBlack);
    Quad(p, 0, 0, 4, 1, s);
    // Texel centres fall at pixels 1 and 3's left edges: the middle pixels blend.
    EXPECT_EQ(p.GetPixel(0, 0), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(p.GetPixel(1, 0), (Color32{191, 0, 64, 255}));
    EXPECT_EQ(p.GetPixel(2, 0), (Color32{64, 0, 191, 255}));
    EXPECT_EQ(p.GetPixel(3, 0), (Color32{0, 0, 255, 255}));
    s.texture.bilinear = false;
    Quad(p, 0, 0, 4, 1, s);
    EXPECT_EQ(p.GetPixel(1, 0), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(p.GetPixel(2, 0), (Color32{0, 0, 255, 255}));

    // Vertex colours multiply and vary across the triangle; the tint multiplies too.
    raster::State plain;
    p.Resize(3, 1);
    p.Clear(kBlack);
    const raster::Vertex q[4] = {V(0, 0, 0, 0, {0, 0, 0, 255}), V(0, 1, 0, 0, {0, 0, 0, 255}), V(3, 1, 0, 0, {255, 0, 0, 255}),
                                 V(3, 0, 0, 0, {255, 0, 0, 255})};
    const int t[6] = {0, 1, 2, 2, 3, 0};
    raster::DrawTriangles(p, q, 4, t, 6, plain);
    EXPECT_EQ(p.GetPixel(0, 0).r, 43);
    EXPECT_EQ(p.GetPixel(1, 0).r, 128);
    EXPECT_EQ(p.GetPixel(2, 0).r, 213);
    plain.tint = {255, 255, 255, 0};
    raster::DrawTriangles(p, q, 4, t, 6, plain);
    EXPECT_EQ(p.GetPixel(1, 0).r, 128);  // fully transparent: nothing changes
}

TEST(Rasterizer, ClipsLimitPixelsAndSoftEdgesFade) {
    PixelBuffer p(20, 4);
    p.Clear(kBlack);
    raster::State s;
    s.clip = {true, 5, 0, 15, 4, 0, 0};
    Quad(p, 0, 0, 20, 4, s);
    EXPECT_EQ(CountEqual(p, {255, 255, 255, 255}), 40);
    EXPECT_EQ(p.GetPixel(4, 1), kBlack);
    EXPECT_EQ(p.GetPixel(15, 1), kBlack);
    // Softness of 4 pixels: the alpha climbs over the first four pixels inside the edge.
    p.Clear(kBlack);
    s.clip = {true, 0, 0, 20, 4, 4, 0};
    Quad(p, 0, 0, 20, 4, s);
    EXPECT_EQ(p.GetPixel(0, 1).r, 32);  // centre 0.5 of 4
    EXPECT_EQ(p.GetPixel(1, 1).r, 96);
    EXPECT_EQ(p.GetPixel(5, 1).r, 255);
    EXPECT_EQ(p.GetPixel(19, 1).r, 32);
}

TEST(Rasterizer, StencilMasksWriteTestAndRelease) {
    PixelBuffer p(10, 1);
    p.Clear(kBlack);
    std::vector<std::uint8_t> stencil(10, 0);
    raster::State mask;
    mask.stencil = {&stencil, raster::StencilOp::Increment, 0, false};
    Quad(p, 2, 0, 6, 1, mask);
    EXPECT_EQ(stencil, (std::vector<std::uint8_t>{0, 0, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(CountEqual(p, kBlack), 10);  // the mask's own colour is not drawn
    raster::State inside;
    inside.stencil = {&stencil, raster::StencilOp::Test, 1, true};
    Quad(p, 0, 0, 10, 1, inside, {0, 255, 0, 255});
    EXPECT_EQ(CountEqual(p, {0, 255, 0, 255}), 4);
    // Fully transparent pixels of a mask leave the stencil as it was.
    raster::State clear = mask;
    clear.tint = {255, 255, 255, 0};
    Quad(p, 0, 0, 10, 1, clear);
    EXPECT_EQ(stencil[0], 0);
    raster::State release = mask;
    release.stencil.op = raster::StencilOp::Decrement;
    release.stencil.ref = 1;
    Quad(p, 2, 0, 6, 1, release);
    EXPECT_EQ(stencil, std::vector<std::uint8_t>(10, 0));
}

// What a textured rectangle should look like, pixel by pixel, straight from the rules: centres
// inside [x0, x1) x [y0, y1) drawn, texture coordinates linear across, texel centres at
// (i + 0.5) / size, bilinear weights in 256ths, colour, clip and blend.
struct RectCase {
    const char* name;
    float x0, y0, x1, y1, u0, v0, u1, v1;
    bool bilinear, repeat;
    Color32 color;
    raster::Clip clip;
};

PixelBuffer ExpectedRect(const RectCase& c, const std::vector<std::uint8_t>& texels, int tw, int th, int w, int h, Color32 bg) {
    PixelBuffer p(w, h);
    p.Clear(bg);
    auto wrap = [&](int i, int n) { return c.repeat ? ((i % n) + n) % n : std::clamp(i, 0, n - 1); };
    auto texel = [&](int x, int y, int ch) {
        return static_cast<int>(texels[(static_cast<std::size_t>(wrap(y, th)) * tw + wrap(x, tw)) * 4 + ch]);
    };
    auto mul = [](int a, int b) { return (a * b + 127) / 255; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float xc = x + 0.5f, yc = y + 0.5f;
            if (xc < c.x0 || xc >= c.x1 || yc < c.y0 || yc >= c.y1) continue;
            if (c.clip.enabled && (xc < c.clip.xMin || xc >= c.clip.xMax || yc < c.clip.yMin || yc >= c.clip.yMax)) continue;
            const float u = c.u0 + (xc - c.x0) / (c.x1 - c.x0) * (c.u1 - c.u0);
            const float v = c.v0 + (yc - c.y0) / (c.y1 - c.y0) * (c.v1 - c.v0);
            const float tx = u * tw - (c.bilinear ? 0.5f : 0), ty = (1 - v) * th - (c.bilinear ? 0.5f : 0);
            const int ix = static_cast<int>(std::floor(tx)), iy = static_cast<int>(std::floor(ty));
            const int wx = c.bilinear ? static_cast<int>((tx - ix) * 256) : 0, wy = c.bilinear ? static_cast<int>((ty - iy) * 256) : 0;
            int s[4];
            for (int ch = 0; ch < 4; ++ch) {
                const int top = texel(ix, iy, ch) * (256 - wx) + texel(ix + 1, iy, ch) * wx;
                const int bottom = texel(ix, iy + 1, ch) * (256 - wx) + texel(ix + 1, iy + 1, ch) * wx;
                s[ch] = (top * (256 - wy) + bottom * wy + 32768) >> 16;
            }
            const int cc[4] = {c.color.r, c.color.g, c.color.b, c.color.a};
            for (int ch = 0; ch < 4; ++ch) s[ch] = mul(s[ch], cc[ch]);
            float f = 1;
            if (c.clip.enabled && c.clip.softnessX > 0)
                f = std::clamp(std::min(xc - c.clip.xMin, c.clip.xMax - xc) / c.clip.softnessX, 0.0f, 1.0f);
            const int a = static_cast<int>(s[3] * f + 0.5f);
            const Color32 d = p.GetPixel(x, y);
            p.SetPixel(x, y, {static_cast<std::uint8_t>(mul(s[0], a) + mul(d.r, 255 - a)), static_cast<std::uint8_t>(mul(s[1], a) + mul(d.g, 255 - a)),
                              static_cast<std::uint8_t>(mul(s[2], a) + mul(d.b, 255 - a)), static_cast<std::uint8_t>(a + mul(d.a, 255 - a))});
        }
    return p;
}

TEST(Rasterizer, RectanglesDrawAsTheirTwoTrianglesWould) {
    // 5 x 3 texels of mixed colours and alphas.
    std::vector<std::uint8_t> texels;
    for (int i = 0; i < 15; ++i)
        for (std::uint8_t ch : {static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(255 - i * 13),
                                static_cast<std::uint8_t>((i * 71) % 256), static_cast<std::uint8_t>(i % 4 == 0 ? 120 : 255)})
            texels.push_back(ch);
    const Color32 white{255, 255, 255, 255}, bg{10, 200, 30, 255};
    const raster::Clip none{};
    const RectCase cases[] = {
        {"magnified", 3.3f, 2.6f, 40.2f, 17.9f, 0, 0, 1, 1, true, false, white, none},
        {"shrunk", 1.5f, 1.5f, 4.5f, 3.5f, 0, 0, 1, 1, true, false, white, none},
        {"nearest", 0.2f, 0.7f, 33.1f, 19.4f, 0, 0, 1, 1, false, false, white, none},
        {"mirrored", 2, 2, 30, 15, 1, 1, 0, 0, true, false, white, none},
        {"repeated", 0.4f, 0.4f, 47.6f, 19.6f, -1.3f, -0.6f, 2.2f, 1.7f, true, true, white, none},
        {"clamped beyond", 5, 1, 45, 19, -0.5f, -0.5f, 1.5f, 1.5f, true, false, white, none},
        {"off the edges", -10.7f, -6.2f, 20.3f, 8.8f, 0, 0, 1, 1, true, false, white, none},
        {"tinted", 4, 3, 44, 18, 0.1f, 0.2f, 0.9f, 0.8f, true, false, {200, 100, 255, 160}, none},
        {"clipped", 0, 0, 48, 20, 0, 0, 1, 1, true, false, white, {true, 6.3f, 4.6f, 31.2f, 15.5f, 0, 0}},
        {"soft edge", 0, 0, 48, 20, 0, 0, 1, 1, true, false, white, {true, 2, 0, 46, 20, 7, 0}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        raster::State s;
        s.texture = {texels.data(), 5, 3, c.repeat, c.bilinear, false, {}};
        s.clip = c.clip;
        const PixelBuffer expected = ExpectedRect(c, texels, 5, 3, 48, 20, bg);
        const raster::Vertex q[4] = {V(c.x0, c.y0, c.u0, c.v0, c.color), V(c.x0, c.y1, c.u0, c.v1, c.color),
                                     V(c.x1, c.y1, c.u1, c.v1, c.color), V(c.x1, c.y0, c.u1, c.v0, c.color)};
        // The quad as graphics build it (drawn as one rectangle), and the same two triangles
        // listed otherwise (drawn as triangles).
        PixelBuffer drawn[2] = {PixelBuffer(48, 20), PixelBuffer(48, 20)};
        const int orders[2][6] = {{0, 1, 2, 2, 3, 0}, {0, 1, 2, 0, 2, 3}};
        for (int k = 0; k < 2; ++k) {
            drawn[k].Clear(bg);
            raster::DrawTriangles(drawn[k], q, 4, orders[k], 6, s);
        }
        auto worst = [](const PixelBuffer& p, const PixelBuffer& e) {
            int w = 0;
            for (int y = 0; y < p.height(); ++y)
                for (int x = 0; x < p.width(); ++x) {
                    const Color32 a = p.GetPixel(x, y), b = e.GetPixel(x, y);
                    w = std::max({w, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
                }
            return w;
        };
        // Bilinear weights are whole 256ths: a position a float rounding away may land on the
        // next one, in each direction (one step of a channel each).
        EXPECT_LE(worst(drawn[0], drawn[1]), 2);
        EXPECT_LE(worst(drawn[0], expected), 2);
        EXPECT_LE(worst(drawn[1], expected), 2);
    }
}

// A scene with an overlay canvas over a 200 x 100 screen.
class CanvasPicture : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(200, 100);
        Graphic::SetDefaultTexture(nullptr);
        player = std::make_unique<Player>();
        canvas = SceneObject::Create("Canvas")->AddComponent<Canvas>();
    }
    void TearDown() override {
        player->Shutdown();
        player.reset();
        SortingLayer::SetLayers({});
        Screen::SetSize(1280, 720);
    }
    // A plain white-textured image of colour c, w x h, centred at (x, y) from the screen's
    // lower left.
    template <class T = Image>
    T* Box(const char* name, float x, float y, float w, float h, Color c, SceneObject* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, parent ? parent : canvas->sceneObject());
        T* t = o->AddComponent<T>();
        RectTransform* rt = o->rectTransform();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetSizeDelta({w, h});
        rt->SetAnchoredPosition({x, y});
        if (parent) {
            // Positions stay in screen terms below a parent too.
            const RectTransform* prt = parent->rectTransform();
            const Rect pr = prt->rect();
            rt->SetAnchoredPosition({x - (parent->position().x + pr.x), y - (parent->position().y + pr.y)});
        }
        if constexpr (std::is_base_of_v<Graphic, T>) t->SetColor(c);
        return t;
    }
    Color32 At(int x, int y) {
        CanvasRasterizer::Render(picture);
        return picture.GetPixel(x, y);
    }
    void Frame() { player->Tick(1.0 / 60.0); }

    LogCapture capture;
    std::unique_ptr<Player> player;
    Canvas* canvas = nullptr;
    PixelBuffer picture;
};

constexpr Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1};
constexpr Color32 kRed32{255, 0, 0, 255}, kBlue32{0, 0, 255, 255}, kGreen32{0, 255, 0, 255};

TEST_F(CanvasPicture, CanvasesDrawBySortingLayerOrderAndDepth) {
    SortingLayer::SetLayers({"Back", "Default", "Front"});
    Box("red", 100, 50, 200, 100, kRed);
    Box("blue", 50, 50, 40, 40, kBlue);
    EXPECT_EQ(At(150, 50), kRed32);
    EXPECT_EQ(At(50, 50), kBlue32);  // later in the hierarchy: on top
    EXPECT_EQ(picture.width(), 200);
    EXPECT_EQ(CanvasRasterizer::lastDrawCount(), 2);
    // A nested canvas that sorts before: beneath the red one.
    SceneObject* back = SceneObject::Create("back", canvas->sceneObject());
    Canvas* nested = back->AddComponent<Canvas>();
    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(-1);
    Image* green = Box("green", 150, 50, 20, 20, kGreen, back);
    EXPECT_EQ(At(150, 50), kRed32);
    nested->SetSortingOrder(1);
    EXPECT_EQ(At(150, 50), kGreen32);
    // The sorting layer comes before the order.
    nested->SetSortingLayerName("Back");
    EXPECT_EQ(At(150, 50), kRed32);
    // Disabled graphics are not drawn; half-transparent ones blend.
    green->SetEnabled(false);
    nested->SetSortingLayerName("Front");
    EXPECT_EQ(At(150, 50), kRed32);
    Image* glass = Box("glass", 10, 10, 10, 10, {0, 0, 1, 0.5f});
    EXPECT_EQ(At(10, 10), (Color32{127, 0, 128, 255}));
    glass->SetColor({1, 1, 1, 0});
    EXPECT_EQ(At(10, 10), kRed32);
}

TEST_F(CanvasPicture, MasksShowTheirChildrenOnlyWhereTheyCover) {
    Box("red", 100, 50, 200, 100, kRed);
    Image* frame = Box("frame", 100, 50, 40, 40, kGreen);
    Mask* mask = frame->sceneObject()->AddComponent<Mask>();
    Image* child = Box("child", 130, 50, 80, 20, kBlue, frame->sceneObject());
    Image* after = Box("after", 150, 20, 10, 10, kGreen);
    EXPECT_EQ(At(110, 50), kBlue32);   // inside the mask
    EXPECT_EQ(At(160, 50), kRed32);    // outside it: what lies beneath
    EXPECT_EQ(At(100, 65), kGreen32);  // the mask's own graphic shows
    EXPECT_EQ(At(150, 20), kGreen32);  // a graphic after the masked ones is not masked
    mask->SetShowMaskGraphic(false);
    EXPECT_EQ(At(100, 65), kRed32);
    EXPECT_EQ(At(110, 50), kBlue32);
    // Nested: the child is limited by both masks.
    child->sceneObject()->AddComponent<Mask>();
    Image* grandchild = Box("grandchild", 100, 50, 100, 100, kGreen, child->sceneObject());
    EXPECT_EQ(At(110, 50), kGreen32);
    EXPECT_EQ(At(110, 65), kRed32);   // inside the outer mask, outside the inner one
    EXPECT_EQ(At(160, 50), kRed32);   // inside the inner, outside the outer
    EXPECT_EQ(At(150, 20), kGreen32);
    // A disabled mask masks nothing.
    mask->SetEnabled(false);
    EXPECT_EQ(At(100, 65), kGreen32);
    (void)after;
    (void)grandchild;
}

TEST_F(CanvasPicture, ClipMasksClipAndFadeTheGraphicsBelowThem) {
    Box("red", 100, 50, 200, 100, kRed);
    SceneObject* panel = Box<RectTransform>("panel", 50, 50, 40, 40, {})->sceneObject();
    RectMask2D* clip = panel->AddComponent<RectMask2D>();
    Image* child = Box("child", 80, 50, 80, 20, kBlue, panel);
    Frame();
    EXPECT_TRUE(child->canvasRenderer()->hasRectClipping());
    EXPECT_EQ(child->canvasRenderer()->clipRect(), (Rect{-70, -20, 40, 40}));  // in the canvas's space
    EXPECT_EQ(At(60, 50), kBlue32);
    EXPECT_EQ(At(80, 50), kRed32);  // beyond the panel's right edge at 70
    clip->SetSoftness({10, 0});
    Frame();
    const Color32 edge = At(66, 50);  // 3.5 units inside the edge: mostly red, partly blue
    EXPECT_GT(edge.r, 100);
    EXPECT_GT(edge.b, 80);
    // Moved out from under it: clipping is taken back.
    child->sceneObject()->SetParent(canvas->sceneObject(), true);
    Frame();
    EXPECT_FALSE(child->canvasRenderer()->hasRectClipping());
    EXPECT_EQ(At(80, 50), kBlue32);
}

TEST_F(CanvasPicture, TexturesShowWhatWasAppliedAndBadFilesDrawNothing) {
    RawImage* raw = Box<RawImage>("raw", 100, 50, 200, 100, {1, 1, 1, 1});
    auto t = std::make_shared<Texture2D>("paint", 2, 2);
    t->SetPixels({kRed, kRed, kRed, kRed});
    t->SetWrapMode(TextureWrapMode::Clamp);
    t->Apply();
    raw->SetTexture(t);
    EXPECT_EQ(At(20, 20), kRed32);
    // Changed without Apply: the picture keeps what was uploaded.
    ASSERT_TRUE(t->SetPixel(0, 0, kBlue));
    EXPECT_EQ(At(20, 20), kRed32);
    t->Apply();
    EXPECT_EQ(At(20, 20), kBlue32);  // texel (0, 0) is the bottom-left one
    EXPECT_EQ(At(180, 80), kRed32);
    t->SetFilterMode(FilterMode::Point);
    EXPECT_EQ(At(99, 49), kBlue32);
    EXPECT_EQ(At(100, 50), kRed32);

    // An alpha-only texture draws white with its alpha, tinted by the colour.
    auto alpha = std::make_shared<Texture2D>("glyphs", 1, 1, TextureFormat::Alpha8, false);
    alpha->SetPixel(0, 0, {0, 0, 0, 1});
    alpha->Apply();
    raw->SetTexture(alpha);
    raw->SetColor(kGreen);
    EXPECT_EQ(At(20, 20), kGreen32);

    // A PNG is decoded when it is first drawn; a file that cannot be decoded draws nothing.
    const auto png = testing_support::EncodePng(1, 1, std::vector<std::uint8_t>{0, 0, 255, 255});
    raw->SetColor({1, 1, 1, 1});
    raw->SetTexture(Texture2D::FromEncoded("file", 0, 0, TextureFormat::RGBA32, false, png));
    EXPECT_EQ(raw->texture()->width(), 1);
    EXPECT_EQ(At(20, 20), kBlue32);
    raw->SetTexture(Texture2D::FromEncoded("broken", 4, 4, TextureFormat::RGBA32, false, {1, 2, 3}));
    EXPECT_EQ(At(20, 20), kBlack);
    EXPECT_EQ(At(20, 20), kBlack);
    EXPECT_EQ(capture.Count(LogType::Error), 1);
    EXPECT_TRUE(capture.Has(LogType::Error, "'broken' cannot be decoded"));
    // A destroyed texture draws as white.
    raw->SetTexture(t);
    Frame();
    DestroyAsset(t.get());
    EXPECT_EQ(At(20, 20), (Color32{255, 255, 255, 255}));
}

TEST_F(CanvasPicture, TheSnapshotIsWrittenAtItsFrame) {
    Box("red", 100, 50, 200, 100, kRed);
    Box("blue", 10, 90, 20, 20, kBlue);
    testing_support::TempDir dir;
    const std::string path = (dir.path() / "ui.png").string();
    UISnapshot::WriteAtFrame(path, 3);
    Frame();
    EXPECT_FALSE(std::filesystem::exists(path));
    Frame();
    Frame();
    ASSERT_TRUE(std::filesystem::exists(path));
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(ImageDecoder::DecodeRgba(bytes, w, h, rgba));
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 100);
    auto px = [&](int x, int row) { return Color32{rgba[(row * w + x) * 4], rgba[(row * w + x) * 4 + 1], rgba[(row * w + x) * 4 + 2], rgba[(row * w + x) * 4 + 3]}; };
    EXPECT_EQ(px(5, 5), kBlue32);  // the file's first row is the screen's top
    EXPECT_EQ(px(100, 50), kRed32);
    // Written once; an unwritable place is logged.
    std::filesystem::remove(path);
    Frame();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(UISnapshot::Write((dir.path() / "missing" / "ui.png").string()));
    EXPECT_TRUE(capture.Has(LogType::Error, "UISnapshot: cannot write"));
}

TEST(PolygonCollider2DTest, PointsInsideTheOutlineOfTheObjectHit) {
    Player player;
    SceneObject* o = SceneObject::Create("poly");
    auto* c = o->AddComponent<PolygonCollider2D>();
    EXPECT_FALSE(c->OverlapPoint({0, 0}));  // no outline yet
    // A triangle, moved and scaled with its object.
    c->SetPoints({{0, 0}, {10, 0}, {0, 10}});
    o->SetPosition({100, 50, 7});
    o->SetLocalScale({2, 2, 1});
    EXPECT_TRUE(c->OverlapPoint({102, 52}));
    EXPECT_TRUE(c->OverlapPoint({110, 60}));   // on the slanted edge
    EXPECT_FALSE(c->OverlapPoint({112, 62}));  // beyond it
    EXPECT_FALSE(c->OverlapPoint({99, 52}));
    c->offset = {-5, 0};
    EXPECT_TRUE(c->OverlapPoint({92, 52}));
    c->SetEnabled(false);
    EXPECT_FALSE(c->OverlapPoint({92, 52}));
    player.Shutdown();
}

TEST_F(CanvasPicture, TemplatesNameTheAssetsOfTheirBundle) {
    RegisterCanvasComponents();
    BundleWriter w("ui/probe");
    w.AddEncodedTexture("white", testing_support::EncodePng(4, 4, std::uint8_t{255}));
    bundle_format::SpriteData sprite;
    sprite.texture = "white";
    sprite.rect = {0, 0, 4, 4};
    sprite.border = {1, 1, 1, 1};
    w.AddSprite("frame", sprite);
    TemplateNode root;
    root.name = "Probe";
    root.components = {{"RectTransform", {{"sizeDelta", {200, 100}}}},
                       {"RawImage", {{"texture", "white"}, {"color", {1, 0, 0, 1}}}}};
    TemplateNode child;
    child.parent = 0;
    child.name = "Panel";
    child.components = {{"Image", {{"sprite", "frame"}, {"type", "Sliced"}, {"color", {0, 0, 1, 1}}}},
                        {"Mask", {{"showMaskGraphic", false}}}};
    TemplateNode lost;
    lost.parent = 1;
    lost.name = "Lost";
    lost.components = {{"Image", {{"sprite", "nowhere"}}}};
    ASSERT_TRUE(w.AddTemplate("Probe", {root, child, lost})) << w.error();
    auto bundle = AssetBundle::LoadFromMemory(*w.ToBytes());
    ASSERT_TRUE(bundle);
    SceneObject* probe = Instantiate(bundle->LoadAsset<GameObjectTemplate>("Probe"), canvas->sceneObject());
    ASSERT_NE(probe, nullptr);
    auto* raw = probe->GetComponent<RawImage>();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->texture()->name(), "white");
    auto* panel = probe->GetChild(0)->GetComponent<Image>();
    ASSERT_TRUE(panel->sprite());
    EXPECT_EQ(panel->sprite()->name(), "frame");
    EXPECT_EQ(panel->type(), Image::Type::Sliced);
    EXPECT_FALSE(probe->GetChild(0)->GetComponent<Mask>()->showMaskGraphic());
    EXPECT_TRUE(capture.Has(LogType::Warning, "'nowhere'"));
    EXPECT_EQ(At(10, 10), kRed32);
    // Outside an instantiation there is nothing to look in.
    EXPECT_EQ(TemplateAssets::Find<Sprite>("frame"), nullptr);
}

// A fixed scene of every kind of thing the canvas draws (image types on textures bilinear and
// point sampled, plain colours, half-transparent and rotated quads, nested masks, a soft clip,
// texts with an outline) holds its picture: a tile-by-tile digest of the pixels, so that a
// faster way of drawing is seen to draw the same.
TEST_F(CanvasPicture, AFixedSceneDrawsTheSamePicture) {
    Screen::SetSize(320, 160);
    auto checker = std::make_shared<Texture2D>("checker", 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            checker->SetPixel(x, y, (x / 2 + y / 2) % 2 ? Color{1, 0.8f, 0.2f, 1} : Color{0.1f, 0.3f, 0.9f, 0.6f});
    checker->Apply();
    auto nearest = std::make_shared<Texture2D>("nearest", 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) nearest->SetPixel(x, y, {x / 3.0f, y / 3.0f, 0.5f, 1});
    nearest->SetFilterMode(FilterMode::Point);
    nearest->SetWrapMode(TextureWrapMode::Clamp);
    nearest->Apply();
    auto plain = std::make_shared<Sprite>("plain", checker, Rect{0, 0, 8, 8});
    auto framed = std::make_shared<Sprite>("framed", checker, Rect{0, 0, 8, 8}, Vector2{0.5f, 0.5f}, Vector4{2, 2, 2, 2});
    auto small = std::make_shared<Sprite>("small", checker, Rect{0, 0, 4, 4});
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    auto font = std::make_shared<Font>("mono", nullptr, Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));

    RawImage* back = Box<RawImage>("back", 160, 80, 320, 160, {1, 1, 1, 1});
    back->SetTexture(checker);
    back->SetUVRect({0.1f, 0.2f, 6.5f, 3.25f});
    checker->SetWrapMode(TextureWrapMode::Repeat);
    Box<RawImage>("point", 30, 130, 50, 50, {1, 1, 1, 1})->SetTexture(nearest);
    Box("simple", 80, 130, 37.3f, 41.6f, {1, 0.5f, 0.5f, 0.7f})->SetSprite(plain);
    Image* sliced = Box("sliced", 130, 130, 44, 30, {1, 1, 1, 1});
    sliced->SetSprite(framed);
    sliced->SetType(Image::Type::Sliced);
    Image* tiled = Box("tiled", 180, 130, 45, 33, {0.8f, 1, 0.8f, 1});
    tiled->SetSprite(small);
    tiled->SetType(Image::Type::Tiled);
    Image* bar = Box("bar", 235, 130, 50, 20, {1, 1, 1, 1});
    bar->SetSprite(plain);
    bar->SetType(Image::Type::Filled);
    bar->SetFillMethod(Image::FillMethod::Horizontal);
    bar->SetFillAmount(0.63f);
    Image* dial = Box("dial", 290, 130, 40, 40, {1, 1, 0.6f, 0.9f});
    dial->SetSprite(plain);
    dial->SetType(Image::Type::Filled);
    dial->SetFillMethod(Image::FillMethod::Radial360);
    dial->SetFillAmount(0.58f);
    Image* turned = Box("turned", 40, 60, 40, 25, {0.2f, 1, 0.4f, 0.8f});
    turned->sceneObject()->SetLocalEulerAngles({0, 0, 27});
    Image* turnedTexture = Box("turned texture", 95, 60, 36, 36, {1, 1, 1, 1});
    turnedTexture->SetSprite(plain);
    turnedTexture->sceneObject()->SetLocalEulerAngles({0, 0, -14});

    // Nested masks, the inner one hiding its own graphic.
    Image* frame = Box("frame", 160, 60, 60, 50, {0.9f, 0.9f, 0.9f, 1});
    frame->SetSprite(framed);
    frame->SetType(Image::Type::Sliced);
    frame->sceneObject()->AddComponent<Mask>();
    Image* inner = Box("inner", 175, 55, 50, 30, {1, 0, 0, 1}, frame->sceneObject());
    inner->sceneObject()->AddComponent<Mask>()->SetShowMaskGraphic(false);
    Box("deep", 170, 50, 70, 70, {0, 0.5f, 1, 0.75f}, inner->sceneObject())->SetSprite(plain);
    Box("shallow", 140, 80, 30, 30, {1, 0.3f, 0, 1}, frame->sceneObject());

    // A soft clip over a texture, a plain colour and a text.
    SceneObject* panel = Box<RectTransform>("panel", 250, 55, 90, 60, {})->sceneObject();
    panel->AddComponent<RectMask2D>()->SetSoftness({6, 4});
    Box("under clip", 240, 55, 80, 80, {1, 1, 1, 1}, panel)->SetSprite(plain);
    Box("over clip", 290, 40, 40, 20, {0.3f, 0.2f, 0.9f, 0.85f}, panel);
    Text* clipped = Box<Text>("clipped", 250, 60, 100, 30, {1, 1, 1, 1}, panel);
    clipped->SetFont(font);
    clipped->SetFontSize(18);
    clipped->SetText("clip me");
    Text* label = Box<Text>("label", 90, 15, 170, 26, {1, 0.9f, 0.3f, 1});
    label->SetFont(font);
    label->SetFontSize(15);
    label->SetText("Gold 1234 / quest!");
    Outline* outline = label->sceneObject()->AddComponent<Outline>();
    outline->SetEffectColor({0, 0, 0, 0.8f});
    Frame();
    CanvasRasterizer::Render(picture);
    ASSERT_EQ(picture.width(), 320);
    ASSERT_EQ(picture.height(), 160);
    EXPECT_EQ(CanvasRasterizer::lastDrawCount(), 17);

    // FNV-1a of each 80 x 80 tile, bottom row first.
    std::vector<std::uint64_t> tiles;
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            std::uint64_t h = 1469598103934665603ull;
            for (int y = ty * 80; y < ty * 80 + 80; ++y) {
                const std::uint8_t* row = picture.Row(y) + tx * 80 * 4;
                for (int i = 0; i < 80 * 4; ++i) h = (h ^ row[i]) * 1099511628211ull;
            }
            tiles.push_back(h);
        }
    const std::vector<std::uint64_t> want = {12623014441856474877ull, 16281778229932439973ull, 2036785748774853366ull,
                                             11968463513400308539ull, 15762590442595772893ull, 8667412439090008270ull,
                                             6669714380250696862ull,  15267443276690824799ull};
    for (std::size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(tiles[i], want[i]) << "tile " << i;
}

}  // namespace
