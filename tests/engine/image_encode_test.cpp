/*
 * Checks ImageEncoder by decoding its PNG output with ImageDecoder and comparing the pixels, and
 * by giving it sizes it must refuse without touching the output buffer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image_decode.h"
#include "engine/image_encode.h"

using engine::ImageDecoder;
using engine::ImageEncoder;

namespace {

TEST(ImageEncode, PngDecodesBackToTheSamePixels) {
    const int w = 7, h = 3;
    std::vector<std::uint8_t> rgba(w * h * 4);
    // 37 is odd, so the values modulo 256 do not repeat within these 84 bytes: a swapped channel,
    // row or pixel shows up. Alpha varies too, which would reveal colours changed by it.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::vector<std::uint8_t> png;
    std::string error;
    ASSERT_TRUE(ImageEncoder::EncodePng(w, h, rgba, png, &error)) << error;
    EXPECT_EQ(ImageDecoder::Kind(png), engine::ImageFileKind::Png);
    int dw = 0, dh = 0;
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(ImageDecoder::DecodeRgba(png, dw, dh, back, &error)) << error;
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_EQ(back, rgba);
}

TEST(ImageEncode, SizesThatDoNotMatchThePixelsOrExceedTheLimitsAreRefused) {
    struct Case {
        int w, h;
        std::size_t bytes;
    } cases[] = {
        {0, 4, 0},
        {4, -1, 0},
        {4, 4, 4 * 4 * 4 - 1},
        {4, 4, 4 * 4 * 4 + 4},
        {ImageDecoder::kMaxDimension + 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<std::uint8_t> rgba(c.bytes, 1), png{9};
        std::string error;
        EXPECT_FALSE(ImageEncoder::EncodePng(c.w, c.h, rgba, png, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(png, std::vector<std::uint8_t>{9});  // the output is left alone
    }
}

}  // namespace
