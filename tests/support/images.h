#pragma once
// Image files for tests that feed decoders: PNG through the engine's encoder, JPEG with libjpeg.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// RGBA rows, top row first; `rgba` holds w * h * 4 bytes.
Bytes EncodePng(int w, int h, const Bytes& rgba);
// Every pixel the same RGBA value.
Bytes EncodePng(int w, int h, std::uint8_t value = 200);
// A baseline JPEG of one colour at quality 95.
Bytes EncodeJpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// A PNG file read back: what the client's UI pictures are checked on.
struct Picture {
    int w = 0, h = 0;
    Bytes rgba;  // top row first
    engine::Color32 At(int x, int yFromTop) const {
        const std::size_t i = (static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};
// None, with the reason in *why, when the file cannot be read or decoded.
std::optional<Picture> ReadPicture(const std::filesystem::path& file, std::string* why);

}  // namespace testing_support
