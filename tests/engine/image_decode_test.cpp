#include "engine/image_decode.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes EncodePng(int w, int h, const Bytes& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

Bytes EncodeJpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    jpeg_mem_dest(&info, &mem, &memSize);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[static_cast<std::size_t>(x) * 3] = r;
        row[static_cast<std::size_t>(x) * 3 + 1] = g;
        row[static_cast<std::size_t>(x) * 3 + 2] = b;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(mem, mem + memSize);
    jpeg_destroy_compress(&info);
    std::free(mem);
    return out;
}

// Rewrites the size in the header chunk and its crc, leaving the pixel data as it was.
Bytes WithPngSize(Bytes png, std::uint32_t w, std::uint32_t h) {
    auto put = [&](std::size_t at, std::uint32_t v) {
        png[at] = static_cast<std::uint8_t>(v >> 24);
        png[at + 1] = static_cast<std::uint8_t>(v >> 16);
        png[at + 2] = static_cast<std::uint8_t>(v >> 8);
        png[at + 3] = static_cast<std::uint8_t>(v);
    };
    put(16, w);
    put(20, h);
    const uLong crc = crc32(0, png.data() + 12, 17);  // type + 13 data bytes
    put(29, static_cast<std::uint32_t>(crc));
    return png;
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

    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"png signature only", Bytes(png.begin(), png.begin() + 8)},
        {"truncated png", truncatedPng},
        {"truncated jpeg", truncatedJpeg},
        {"png announcing 100000 x 1", WithPngSize(png, 100000, 1)},
        {"png announcing 16384 x 16384", WithPngSize(png, 16384, 16384)},
    };
    for (const auto& [what, bytes] : cases) {
        std::string error;
        EXPECT_EQ(engine::ImageDecoder::Decode("x", bytes, engine::TextureFormat::RGBA32, false, &error), nullptr) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}
