// deps: engine
// The canvas UI's picture on 2,000 images of mixed types (simple, sliced, tiled, filled
// horizontally and radially; textured sprites and plain colours) in a 50 x 40 grid on a
// 1440 x 720 overlay canvas, beside a hand-written loop that fills the same rectangles into the
// same buffer:
//   RebuildAndRasterise  every mesh rebuilt (all marked dirty), then the picture drawn;
//   RasteriseUnchanged   the picture of an unchanged canvas drawn again; allocs/frame counts
//                        the heap allocations of each frame after the first;
//   HandWrittenFill      the images' screen rectangles filled with their colours.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/canvas_rasterizer.h"
#include "engine/debug.h"
#include "engine/image.h"
#include "engine/pixel_buffer.h"
#include "engine/player.h"
#include "engine/rect_transform.h"

namespace {

using engine::Color;
using engine::Image;
using engine::Vector2;

constexpr int kColumns = 50, kRows = 40;
// A cell is 28.8 by 18 pixels and an image 24.8 by 14, which leaves a gap of 4 pixels between
// neighbours. No two images overlap, so drawing order does not affect the picture.
constexpr float kCellW = 1440.0f / kColumns, kCellH = 720.0f / kRows;
constexpr float kImageW = kCellW - 4, kImageH = kCellH - 4;

// Squares of two by two texels alternate between white and grey: texel (1, 1) sums to 0 and is
// white, texel (2, 1) sums to 1 and is grey. A size of 16 gives eight squares a side.
std::shared_ptr<engine::Texture2D> Checker(int size) {
    auto t = std::make_shared<engine::Texture2D>("checker", size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool on = (x / 2 + y / 2) % 2 == 0;
            t->SetPixel(x, y, on ? Color{1, 1, 1, 1} : Color{0.6f, 0.6f, 0.6f, 1});
        }
    t->SetWrapMode(engine::TextureWrapMode::Clamp);
    t->Apply();
    return t;
}

// The channels run from 0.3 to 1 with periods of 7, 5 and 3, so a colour comes back only after 105
// images. Index 8 gives red 0.3 + 0.7 * 1/6, about 0.417, green 0.825 and blue 1. Alpha stays 1,
// which lets HandWrittenFill copy pixels without blending.
Color ColorOf(int i) {
    return {0.3f + 0.7f * static_cast<float>(i % 7) / 6.0f, 0.3f + 0.7f * static_cast<float>(i % 5) / 4.0f,
            0.3f + 0.7f * static_cast<float>(i % 3) / 2.0f, 1};
}

struct Scene {
    engine::Player player;
    std::vector<Image*> images;
    // Must stay declared above the three sprites, because their initialisers read it and members
    // are initialised in declaration order.
    std::shared_ptr<engine::Texture2D> texture = Checker(16);
    std::shared_ptr<engine::Sprite> plain = std::make_shared<engine::Sprite>("plain", texture, engine::Rect{0, 0, 16, 16});
    // A border of 4 on all sides of the 16-texel sprite leaves a centre of 8 by 8 for the sliced
    // images.
    std::shared_ptr<engine::Sprite> framed =
        std::make_shared<engine::Sprite>("framed", texture, engine::Rect{0, 0, 16, 16}, Vector2{0.5f, 0.5f}, engine::Vector4{4, 4, 4, 4});
    std::shared_ptr<engine::Sprite> small = std::make_shared<engine::Sprite>("small", texture, engine::Rect{0, 0, 8, 8});

    Scene() {
        engine::Debug::SetConsoleOutput(false);
        engine::Screen::SetSize(1440, 720);
        engine::Graphic::SetDefaultTexture(nullptr);
        engine::SceneObject* c = engine::SceneObject::Create("Canvas");
        c->AddComponent<engine::Canvas>();
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                // A row holds 50 images and 50 % 6 is 2, so each row starts two types further on:
                // rows 0, 1 and 2 start with types 0, 2 and 4, and row 3 with 0 again. Over 2,000
                // images, types 0 and 1 occur 334 times and the others 333 times.
                const int i = row * kColumns + col;
                engine::SceneObject* o = engine::SceneObject::Create("image", c);
                Image* image = o->AddComponent<Image>();
                engine::RectTransform* rt = o->rectTransform();
                // With both anchors on the same point the size delta is the image's whole size,
                // and the position counts from the canvas's corner. Image 0 has its centre at
                // (14.4, 9).
                rt->SetAnchorMin({0, 0});
                rt->SetAnchorMax({0, 0});
                rt->SetSizeDelta({kImageW, kImageH});
                rt->SetAnchoredPosition({(static_cast<float>(col) + 0.5f) * kCellW, (static_cast<float>(row) + 0.5f) * kCellH});
                image->SetColor(ColorOf(i));
                // Mixed: plain colour quads, textured simple, sliced, tiled and filled images.
                switch (i % 6) {
                    case 0: break;
                    case 1: image->SetSprite(plain); break;
                    case 2:
                        image->SetSprite(framed);
                        image->SetType(Image::Type::Sliced);
                        break;
                    case 3:
                        image->SetSprite(small);
                        image->SetType(Image::Type::Tiled);
                        break;
                    case 4:
                        image->SetSprite(plain);
                        image->SetType(Image::Type::Filled);
                        image->SetFillMethod(Image::FillMethod::Horizontal);
                        image->SetFillAmount(0.7f);
                        break;
                    case 5:
                        image->SetSprite(plain);
                        image->SetType(Image::Type::Filled);
                        image->SetFillMethod(Image::FillMethod::Radial360);
                        image->SetFillAmount(0.6f);
                        break;
                }
                images.push_back(image);
            }
    }
    // The body runs before the members are destroyed, so the player shuts down while the sprites
    // and the texture are still held here.
    ~Scene() { player.Shutdown(); }
};

void RebuildAndRasterise(benchmark::State& state) {
    Scene scene;
    engine::PixelBuffer picture;
    // Drawn once before timing, so the first build of the scene and the first use of the picture
    // are not measured.
    engine::CanvasRasterizer::Render(picture);
    for (auto _ : state) {
        // Marking is part of the measured time, together with the rebuild it causes.
        for (Image* image : scene.images) image->SetVerticesDirty();
        engine::CanvasRasterizer::Render(picture);
        benchmark::DoNotOptimize(picture.data());
    }
    state.counters["graphics"] = engine::CanvasRasterizer::lastDrawCount();
    state.SetItemsProcessed(state.iterations() * static_cast<long>(scene.images.size()));
}

void RasteriseUnchanged(benchmark::State& state) {
    Scene scene;
    engine::PixelBuffer picture;
    // Two pictures come before the loop: one builds the meshes, the next already finds the canvas
    // unchanged. Whatever is allocated only in those two stays out of the count.
    engine::CanvasRasterizer::Render(picture);
    engine::CanvasRasterizer::Render(picture);
    long long allocations = 0;
    for (auto _ : state) {
        // The difference is taken around the draw alone, so allocations made elsewhere in the
        // process between frames are not added.
        const long long before = bench_support::Allocations();
        engine::CanvasRasterizer::Render(picture);
        allocations += bench_support::Allocations() - before;
        benchmark::DoNotOptimize(picture.data());
    }
    // An average, so a rare allocation shows as a fraction: 10 allocations over 2,000 frames give
    // 0.005.
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<long>(scene.images.size()));
}

void HandWrittenFill(benchmark::State& state) {
    // Pixel bounds are half-open: x1 and y1 lie just outside the box.
    struct Box {
        int x0, y0, x1, y1;
        std::uint8_t rgba[4];
    };
    std::vector<Box> boxes;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            const float cx = (static_cast<float>(col) + 0.5f) * kCellW, cy = (static_cast<float>(row) + 0.5f) * kCellH;
            const engine::Color32 c = engine::Color32::From(ColorOf(row * kColumns + col));
            // Adding 0.5 before the cast rounds to the nearest pixel, as all edges are positive.
            // Column 0 runs from 2.0 to 26.8 and becomes 2 to 27; column 1 runs from 30.8 to 55.6
            // and becomes 31 to 56. The last column ends at 1438 and the last row at 718, so the
            // fill loop needs no clipping against the 1440 x 720 picture.
            boxes.push_back({static_cast<int>(cx - kImageW / 2 + 0.5f), static_cast<int>(cy - kImageH / 2 + 0.5f),
                             static_cast<int>(cx + kImageW / 2 + 0.5f), static_cast<int>(cy + kImageH / 2 + 0.5f),
                             {c.r, c.g, c.b, 255}});
        }
    engine::PixelBuffer picture(1440, 720);
    for (auto _ : state) {
        picture.Clear({0, 0, 0, 255});
        // Every box is filled whole in one flat colour: texture, borders and the partial fills of
        // types 4 and 5 are not imitated, so this is a floor for the work and not an equal
        // picture.
        for (const Box& b : boxes)
            for (int y = b.y0; y < b.y1; ++y) {
                std::uint8_t* row = picture.Row(y);
                for (int x = b.x0; x < b.x1; ++x) std::memcpy(row + x * 4, b.rgba, 4);
            }
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(boxes.size()));
}

}  // namespace

BENCHMARK(RebuildAndRasterise)->Unit(benchmark::kMicrosecond);
BENCHMARK(RasteriseUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(HandWrittenFill)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
