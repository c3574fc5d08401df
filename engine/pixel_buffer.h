#pragma once
// A picture in memory: 8-bit RGBA pixels, rows stored top row first (as image files keep them),
// addressed by screen pixels whose y counts up from the bottom row. What the canvas rasteriser
// draws into, and what a render target keeps on the processor side.
#include <cstdint>
#include <vector>

#include "engine/ui_vertex.h"

namespace engine {

class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(int width, int height) { Resize(width, height); }

    // Sizes below 0 count as 0. The pixels are undefined afterwards (Clear them); capacity is
    // kept, so a buffer resized to a size it had before does not allocate.
    void Resize(int width, int height);
    void Clear(Color32 color);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // width * height * 4 bytes, top row first.
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    const std::vector<std::uint8_t>& bytes() const { return pixels_; }

    // The pixel at screen (x, y), y from the bottom; transparent black outside the buffer.
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);
    // The first byte of screen row y (y from the bottom).
    std::uint8_t* Row(int y) { return pixels_.data() + RowOffset(y); }
    const std::uint8_t* Row(int y) const { return pixels_.data() + RowOffset(y); }

private:
    std::size_t RowOffset(int y) const {
        return static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(width_) * 4;
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine
