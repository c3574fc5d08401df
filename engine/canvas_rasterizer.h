#pragma once
// The picture of the canvas UI: every drawn graphic's mesh (as its CanvasRenderer holds it after
// the canvas update) rasterised into a pixel buffer of the screen's size.
//
// Order: canvases with a camera (screen-space camera, world space) by their camera's depth, then
// the screen-space overlay ones on top; within those, by sorting layer, sorting order (of the
// nearest canvas that overrides sorting, else the root canvas) and depth. Each graphic draws its
// mesh with its renderer's texture (bilinear unless the texture asks for point sampling; a
// texture that cannot be decoded draws nothing, a destroyed one draws white), vertex colours, the
// material's "_Color" when it has one, alpha blending, its renderer's rectangle clip and the
// masks above it. World-space canvases without a camera of their own use the main camera.
#include <cstdint>

#include "engine/math.h"
#include "engine/pixel_buffer.h"

namespace engine {

class CanvasRasterizer {
public:
    // Brings the canvases up to date (Graphic::UpdateCanvases), resizes `target` to the screen,
    // clears it to `background` and draws. After the first picture of a scene that does not
    // change, drawing it again allocates nothing.
    static void Render(PixelBuffer& target, Color32 background = {0, 0, 0, 255});
    // Graphics drawn by the last Render.
    static int lastDrawCount();
};

}  // namespace engine
