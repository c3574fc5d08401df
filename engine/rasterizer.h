#pragma once
// Triangles into a PixelBuffer: the processor-side drawing of the canvas UI (and of anything else
// the engine draws into a picture).
//
// Coordinates are screen pixels, y up from the bottom row. A pixel is drawn by a triangle when
// its centre lies inside it; on an edge shared by two triangles exactly one of them draws it (a
// centre on a left or bottom edge belongs to the triangle, one on a right or top edge does not),
// so the two triangles of a quad blend their shared diagonal once. Attributes (texture
// coordinates, colour) vary linearly across the screen.
//
// A pixel's colour is the texture sample (bilinear or nearest) times the vertex colour times the
// tint, blended over the target with its alpha: rgb = src * a + dst * (1 - a), alpha =
// a + dst alpha * (1 - a). A clip rectangle limits the pixels; with softness the alpha fades to
// 0 over that many pixels inside its edges. The stencil buffer (one byte per pixel, same size as
// the target) lets masks limit what is drawn after them.
#include <cstdint>
#include <vector>

#include "engine/pixel_buffer.h"
#include "engine/ui_vertex.h"

namespace engine::raster {

struct Vertex {
    float x = 0, y = 0;  // screen pixels
    float u = 0, v = 0;  // texture coordinates, (0, 0) the texture's bottom left
    Color32 color{255, 255, 255, 255};
};

// A texture as it is sampled: 8-bit RGBA, top row first. No pixels samples as opaque white.
struct Texture {
    const std::uint8_t* rgba = nullptr;
    int width = 0;
    int height = 0;
    bool repeat = false;  // wrap mode Repeat, else Clamp
    bool bilinear = true;
    // Every texel is uniformColor: sampling is skipped.
    bool uniform = false;
    Color32 uniformColor{255, 255, 255, 255};
};

struct Clip {
    bool enabled = false;
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    float softnessX = 0, softnessY = 0;
};

enum class StencilOp : std::uint8_t {
    Off,
    // Draws only where the stencil equals ref.
    Test,
    // Where the stencil equals ref and the pixel is not fully transparent: the stencil becomes
    // ref + 1 (and the colour is drawn when writeColor).
    Increment,
    // Where the stencil equals ref and the pixel is not fully transparent: the stencil becomes
    // ref - 1; no colour is drawn.
    Decrement,
};

struct Stencil {
    std::vector<std::uint8_t>* buffer = nullptr;  // width * height, row y from the bottom at y * width
    StencilOp op = StencilOp::Off;
    std::uint8_t ref = 0;
    bool writeColor = true;
};

struct State {
    Texture texture;
    Clip clip;
    Stencil stencil;
    Color32 tint{255, 255, 255, 255};
};

// Draws the triangles (three indices each, into `vertices`); triangles naming vertices outside
// the list are skipped, and so are degenerate ones.
void DrawTriangles(PixelBuffer& target, const Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                   const State& state);

}  // namespace engine::raster
