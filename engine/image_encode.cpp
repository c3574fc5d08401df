/*
 * Turns 8-bit RGBA pixels into JPEG or PNG bytes in memory, using libjpeg and libpng's simplified
 * API. Both paths first refuse sizes outside ImageDecoder's limits and pixel spans of the wrong
 * length, since the libraries get a bare pointer and cannot check it. The JPEG path is split in
 * two: the outer method owns the C++ buffers, while an inner function makes the libjpeg calls,
 * because errors there leave by longjmp. The caller's output vector is assigned only on success.
 */
#include "engine/image_encode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "engine/image_decode.h"

namespace engine {

namespace {

// Zero and negative sizes go first, as a negative int would become huge in the unsigned casts. The
// product is taken in 64 bits so it cannot wrap. A 2x3 picture needs exactly 2 * 3 * 4 = 24 bytes.
bool CheckPicture(int width, int height, std::span<const std::uint8_t> rgba, std::string* error) {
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
    return true;
}

// mgr must stay the first member: libjpeg hands back a jpeg_error_mgr pointer, which the error
// exit casts to the whole struct.
struct JpegWriteError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The text is formatted before the jump, into
// the caller's struct, so it is still there after CompressJpeg has returned.
void JpegWriteErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegWriteError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Only C state lives between setjmp and libjpeg's error exit; `row` is sized by the caller.
bool CompressJpeg(int width, int height, const std::uint8_t* rgba, int quality, std::uint8_t* row,
                  jpeg_compress_struct& info, JpegWriteError& err, unsigned char** out, unsigned long* outSize) {
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = &JpegWriteErrorExit;
    err.message[0] = '\0';
    // setjmp gives 0 when first called and 1 when the error exit jumps back here. It must be armed
    // before jpeg_create_compress, which can already fail.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set before them; they also set a quality, so
    // jpeg_set_quality comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    while (info.next_scanline < info.image_height) {
        // libjpeg advances next_scanline with each row written, which drives the loop. For width 2
        // the source stride is 8 bytes and the packed RGB row is 6.
        const std::uint8_t* src = rgba + stride * info.next_scanline;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = src[x * 4];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4 + 2];
        }
        JSAMPROW r = row;
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool ImageEncoder::EncodeJpeg(int width, int height, std::span<const std::uint8_t> rgba, int quality,
                              std::vector<std::uint8_t>& jpeg, std::string* error) {
    if (!CheckPicture(width, height, rgba, error)) return false;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    jpeg_compress_struct info;
    JpegWriteError err;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool ok = CompressJpeg(width, height, rgba.data(), std::clamp(quality, 1, 100), row.data(), info, err, &out, &outSize);
    // The bytes are copied out before libjpeg's buffer is released; on failure the caller's vector
    // keeps its old contents.
    if (ok && out) jpeg.assign(out, out + outSize);
    std::free(out);
    if (!ok && error) *error = std::string("jpeg: ") + (err.message[0] ? err.message : "cannot write the image");
    return ok;
}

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
    // With a null buffer this call only reports the size needed. The row stride of 0 means tightly
    // packed rows, which the length check above has ensured.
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
    // The second call sets size to the bytes really written, so the vector is trimmed to that.
    out.resize(size);
    png = std::move(out);
    return true;
}

}  // namespace engine
