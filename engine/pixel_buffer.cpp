/*
 * Sizes, fills and accesses the RGBA store; single-pixel access goes through Row, which turns a y
 * counted from the bottom into a stored row.
 */
#include "engine/pixel_buffer.h"

#include <algorithm>
#include <cstring>

namespace engine {

void PixelBuffer::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // Widening before multiplying keeps large sizes from overflowing int.
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
}

void PixelBuffer::Clear(Color32 color) {
    const std::uint8_t px[4] = {color.r, color.g, color.b, color.a};
    // Four equal bytes, as in transparent black, look the same at any offset, so one byte fill
    // does.
    if (px[0] == px[1] && px[1] == px[2] && px[2] == px[3]) {
        std::memset(pixels_.data(), px[0], pixels_.size());
        return;
    }
    // Whole words: a loop the compiler turns into wide stores.
    std::uint32_t word;
    std::memcpy(&word, px, 4);
    const std::size_t n = pixels_.size() / 4;
    std::uint8_t* d = pixels_.data();
    for (std::size_t i = 0; i < n; ++i, d += 4) std::memcpy(d, &word, 4);
}

Color32 PixelBuffer::GetPixel(int x, int y) const {
    // This must come before Row: a y of height_ or more would wrap its unsigned offset.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void PixelBuffer::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

}  // namespace engine
