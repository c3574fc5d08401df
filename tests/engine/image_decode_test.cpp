/*
 * Feeds PNG and JPEG bytes to ImageDecoder and checks both the textures that come out and the
 * inputs it must refuse. Good images come from the support encoders; bad ones are made by cutting
 * those bytes short or by rewriting the size they announce, so that header and pixel data
 * disagree. PNG results are compared exactly, JPEG colours within a tolerance, and a refusal must
 * give a null texture together with an error text.
 */
#include "engine/image_decode.h"
#include "tests/support/images.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_support::EncodeJpeg;
using testing_support::EncodePng;

using Bytes = std::vector<std::uint8_t>;

// Rewrites the size in the header chunk and its crc, leaving the pixel data as it was.
Bytes WithPngSize(Bytes png, std::uint32_t w, std::uint32_t h) {
    auto put = [&](std::size_t at, std::uint32_t v) {
        png[at] = static_cast<std::uint8_t>(v >> 24);
        png[at + 1] = static_cast<std::uint8_t>(v >> 16);
        png[at + 2] = static_cast<std::uint8_t>(v >> 8);
        png[at + 3] = static_cast<std::uint8_t>(v);
    };
    // The 8-byte signature, the chunk length and the chunk type come first, so the width sits at
    // 16 and the height at 20, both big-endian.
    put(16, w);
    put(20, h);
    // Without a matching checksum the file could be refused for its crc, and the announced size
    // would never be put to the test.
    const uLong crc = crc32(0, png.data() + 12, 17);  // type + 13 data bytes
    put(29, static_cast<std::uint32_t>(crc));
    return png;
}

// Rewrites the size in the JPEG frame header (SOF0), leaving everything else as it was.
Bytes WithJpegSize(Bytes jpeg, std::uint16_t w, std::uint16_t h) {
    // Scans byte by byte from behind the start marker; the bound keeps i + 8 inside the buffer.
    // Marker, segment length and precision take five bytes, so the height is at i + 5 and the
    // width after it.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(h);
            jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(w);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

}  // namespace

TEST(ImageDecode, PngPixelsReachEveryFormat) {
    // 2 x 1: an opaque red pixel and a half-transparent blue one.
    const Bytes png = EncodePng(2, 1, {255, 0, 0, 255, 0, 0, 255, 128});
    ASSERT_EQ(engine::ImageDecoder::Kind(png), engine::ImageFileKind::Png);

    struct Case {
        engine::TextureFormat format;
        Bytes pixels;
    };
    // Bytes are listed in memory order. RGB565 is stored low byte first: red 0xf800 becomes 00 f8
    // and blue 0x001f becomes 1f 00. The blue stays 255 beside an alpha of 128, so colours are not
    // multiplied by alpha.
    const Case cases[] = {
        {engine::TextureFormat::RGBA32, {255, 0, 0, 255, 0, 0, 255, 128}},
        {engine::TextureFormat::ARGB32, {255, 255, 0, 0, 128, 0, 0, 255}},
        {engine::TextureFormat::RGB24, {255, 0, 0, 0, 0, 255}},
        {engine::TextureFormat::Alpha8, {255, 128}},
        {engine::TextureFormat::RGB565, {0x00, 0xf8, 0x1f, 0x00}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto tex = engine::ImageDecoder::Decode("img", png, c.format, false, &error);
        ASSERT_TRUE(tex) << error;
        EXPECT_EQ(tex->width(), 2);
        EXPECT_EQ(tex->height(), 1);
        EXPECT_EQ(tex->format(), c.format);
        EXPECT_EQ(tex->name(), "img");
        EXPECT_EQ(tex->pixels(), c.pixels) << static_cast<int>(c.format);
    }
}

TEST(ImageDecode, JpegDecodesToOpaquePixels) {
    const Bytes jpeg = EncodeJpeg(16, 8, 200, 40, 40);
    ASSERT_EQ(engine::ImageDecoder::Kind(jpeg), engine::ImageFileKind::Jpeg);
    std::string error;
    auto tex = engine::ImageDecoder::Decode("photo", jpeg, engine::TextureFormat::RGBA32, true, &error);
    ASSERT_TRUE(tex) << error;
    EXPECT_EQ(tex->width(), 16);
    EXPECT_EQ(tex->height(), 8);
    const Bytes& px = tex->pixels();
    ASSERT_EQ(px.size(), 16u * 8u * 4u);
    // Lossy, so near the colour rather than on it.
    EXPECT_NEAR(px[0], 200, 8);
    EXPECT_NEAR(px[1], 40, 8);
    EXPECT_NEAR(px[2], 40, 8);
    EXPECT_EQ(px[3], 255);
}

TEST(ImageDecode, BadBytesGiveNoTexture) {
    const Bytes png = EncodePng(4, 4, Bytes(64, 7));
    const Bytes jpeg = EncodeJpeg(8, 8, 1, 2, 3);
    Bytes truncatedPng(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    Bytes truncatedJpeg(jpeg.begin(), jpeg.begin() + 40);
    // The headers whole, the scan cut short: libjpeg would fill the rest with grey.
    const Bytes photo = EncodeJpeg(64, 64, 90, 120, 200);
    Bytes cutScan(photo.begin(), photo.end() - 24);
    // 8192 x 8192 in RGBA would be 256 MiB, announced by under 1 KiB of file; the assertion below
    // keeps that mismatch real.
    const Bytes lyingJpeg = WithJpegSize(jpeg, 8192, 8192);
    ASSERT_LT(lyingJpeg.size(), 1024u);

    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"png signature only", Bytes(png.begin(), png.begin() + 8)},
        {"truncated png", truncatedPng},
        {"truncated jpeg", truncatedJpeg},
        {"png announcing 100000 x 1", WithPngSize(png, 100000, 1)},
        {"png announcing 16384 x 16384", WithPngSize(png, 16384, 16384)},
        {"png announcing 4096 x 4096 in a few bytes", WithPngSize(png, 4096, 4096)},
        {"jpeg with its scan cut short", cutScan},
        {"jpeg announcing 8192 x 8192 in a few bytes", lyingJpeg},
        {"jpeg announcing 8192 x 8192 cut to 141 bytes", Bytes(lyingJpeg.begin(), lyingJpeg.begin() + 141)},
    };
    for (const auto& [what, bytes] : cases) {
        // Declared inside the loop, so a message left by an earlier case cannot satisfy the check.
        std::string error;
        EXPECT_EQ(engine::ImageDecoder::Decode("x", bytes, engine::TextureFormat::RGBA32, false, &error), nullptr) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}
