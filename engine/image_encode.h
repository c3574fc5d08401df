#pragma once
// Pixels into PNG and JPEG files: the counterpart of ImageDecoder for pictures the client saves.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

class ImageEncoder {
public:
    // 8-bit RGBA rows, first row first, width * height * 4 bytes, into a PNG file's bytes.
    // False with the reason in *error when the sizes do not match the pixels or exceed the
    // decoder's limits (what we write we must be able to read back).
    static bool EncodePng(int width, int height, std::span<const std::uint8_t> rgba, std::vector<std::uint8_t>& png,
                          std::string* error = nullptr);
    // The same into a baseline JPEG file of `quality` (clamped to 1..100); alpha is dropped.
    static bool EncodeJpeg(int width, int height, std::span<const std::uint8_t> rgba, int quality,
                           std::vector<std::uint8_t>& jpeg, std::string* error = nullptr);
};

}  // namespace engine
