#pragma once
// Image files for tests that feed decoders: PNG through the engine's encoder, JPEG with libjpeg.
#include <cstdint>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// RGBA rows, top row first; `rgba` holds w * h * 4 bytes.
Bytes EncodePng(int w, int h, const Bytes& rgba);
// Every pixel the same RGBA value.
Bytes EncodePng(int w, int h, std::uint8_t value = 200);
// A baseline JPEG of one colour at quality 95.
Bytes EncodeJpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace testing_support
