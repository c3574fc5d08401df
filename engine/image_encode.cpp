#include "engine/image_encode.h"

#include <cstring>

#include <png.h>

#include "engine/image_decode.h"

namespace engine {

bool ImageEncoder::EncodePng(int width, int height, std::span<const std::uint8_t> rgba, std::vector<std::uint8_t>& png,
                             std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (width <= 0 || height <= 0) return fail("image has no pixels");
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    if (w > static_cast<std::uint64_t>(ImageDecoder::kMaxDimension) ||
        h > static_cast<std::uint64_t>(ImageDecoder::kMaxDimension) || w * h > ImageDecoder::kMaxPixels)
        return fail("image of " + std::to_string(w) + "x" + std::to_string(h) + " exceeds the size limit");
    if (rgba.size() != w * h * 4) return fail("the pixels do not fill the picture");

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        std::string why = std::string("png: ") + image.message;
        png_image_free(&image);
        return fail(std::move(why));
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        std::string why = std::string("png: ") + image.message;
        png_image_free(&image);
        return fail(std::move(why));
    }
    out.resize(size);
    png = std::move(out);
    return true;
}

}  // namespace engine
