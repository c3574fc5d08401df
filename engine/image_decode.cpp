/*
 * Turns PNG or JPEG bytes into 8-bit RGBA rows and, through Decode, into a texture of the wanted
 * format. The kind is told from the leading bytes, and each decoder reads the header and checks
 * the size against the limits before it allocates room for pixels. PNG goes through libpng's
 * simplified interface; JPEG goes through libjpeg, whose errors come back by longjmp, so its
 * buffers belong to callers outside the jump. Failures return false or null and leave a text in
 * the optional error string.
 */
#include "engine/image_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace engine {

namespace {

// The error pointer is optional throughout, so failures are reported through here and not by
// writing to it directly.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The most pixels a file of `bytes` can honestly hold. Deflate packs at most 1032 bytes into one,
// and a 1-bit PNG has 8 pixels a byte; a baseline JPEG needs a few bits for each 8 x 8 block. A
// header claiming more than that for its file is a lie we would pay for in memory.
std::uint64_t PixelsFor(std::size_t bytes, ImageFileKind kind) {
    const std::uint64_t perByte = kind == ImageFileKind::Png ? 8 * 1032 : 1024;
    // A 1000-byte PNG may claim 1000 * 8256 = 8256000 pixels and a JPEG of that length 1024000.
    // The lower cap keeps tiny files of plain images from being refused, and the upper one holds
    // for files of every length.
    const std::uint64_t most = std::max<std::uint64_t>(ImageDecoder::kMinPixelsCap, static_cast<std::uint64_t>(bytes) * perByte);
    return std::min(most, ImageDecoder::kMaxPixels);
}

bool WithinLimits(std::uint64_t w, std::uint64_t h, std::size_t bytes, ImageFileKind kind, std::string* error) {
    if (w == 0 || h == 0) {
        SetError(error, "image has no pixels");
        return false;
    }
    // Both decoders pass 32-bit sizes, so the product cannot overflow 64 bits.
    if (w > static_cast<std::uint64_t>(ImageDecoder::kMaxDimension) ||
        h > static_cast<std::uint64_t>(ImageDecoder::kMaxDimension) || w * h > ImageDecoder::kMaxPixels) {
        SetError(error, "image of " + std::to_string(w) + "x" + std::to_string(h) + " exceeds the size limit");
        return false;
    }
    if (w * h > PixelsFor(bytes, kind)) {
        SetError(error, "image of " + std::to_string(w) + "x" + std::to_string(h) + " is larger than its " +
                            std::to_string(bytes) + "-byte file can hold");
        return false;
    }
    return true;
}

// libpng reports some damage to the image data as warnings and goes on with what it has.
bool MissingDataWarning(const png_image& image) {
    if ((image.warning_or_error & PNG_IMAGE_WARNING) == 0) return false;
    const std::string_view m(image.message);
    // The message text is all there is to go by for telling warnings apart. "runcated" matches the
    // word with a capital or a small t.
    return m.find("IDAT") != std::string_view::npos || m.find("runcated") != std::string_view::npos ||
           m.find("Not enough") != std::string_view::npos || m.find("Too few") != std::string_view::npos;
}

bool DecodePng(std::span<const std::uint8_t> bytes, int& width, int& height, std::vector<std::uint8_t>& rgba,
               std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified interface requires a zeroed struct with its version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        SetError(error, std::string("png: ") + image.message);
        png_image_free(&image);
        return false;
    }
    // Only the header has been read so far, so an oversized image is turned away before its pixel
    // buffer exists.
    if (!WithinLimits(image.width, image.height, bytes.size(), ImageFileKind::Png, error)) {
        png_image_free(&image);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which depends on it. libpng converts other layouts to
    // four bytes a pixel, so 3 by 2 pixels take 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first. The call releases libpng's own
    // state, so the success path needs no png_image_free.
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) || MissingDataWarning(image)) {
        SetError(error, std::string("png: ") + image.message);
        png_image_free(&image);
        return false;
    }
    // The outputs are written only once the whole image has been read, so a failed PNG leaves the
    // caller's values as they were.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba = std::move(out);
    return true;
}

// `mgr` must stay the first member: libjpeg hands back a pointer to it, and JpegErrorExit casts
// that to the whole struct to reach the jump buffer and the message.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this never returns. The text is formatted before the jump because the
// callers destroy `info` after landing.
void JpegErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are dropped, except those that mean the image data is missing or damaged: libjpeg
// fills such an image with grey and calls it done, which a caller would take for the picture.
void JpegWarning(j_common_ptr info, int level) {
    // Levels of 0 and above are trace messages; a warning comes as -1.
    if (level >= 0) return;
    switch (info->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        // Going through error_exit turns the warning into a failure: it jumps back to the active
        // setjmp with the message filled in.
        case JWRN_NOT_SEQUENTIAL: (*info->err->error_exit)(info); return;
        default: return;
    }
}

// Everything with a destructor lives outside the jump's reach: only C state sits between
// setjmp and libjpeg's error exit.
bool DecodeJpegInto(std::span<const std::uint8_t> bytes, jpeg_decompress_struct& info, JpegError& err,
                    std::vector<std::uint8_t>& rgb, int& width, int& height, bool& tooLarge) {
    // The error manager is set before jpeg_create_decompress, which may already report through it.
    // jpeg_std_error fills in every handler, so the two replacements must follow it.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = &JpegErrorExit;
    err.mgr.emit_message = &JpegWarning;
    err.message[0] = '\0';
    // Zero on the first pass; a libjpeg error lands here a second time with a nonzero value. It
    // must be armed before the first call that can fail.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // libjpeg reads straight from the caller's memory, so `bytes` must stay valid until the
    // decompressor is done.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 ||
        info.image_width > static_cast<unsigned>(ImageDecoder::kMaxDimension) ||
        info.image_height > static_cast<unsigned>(ImageDecoder::kMaxDimension) ||
        static_cast<std::uint64_t>(info.image_width) * info.image_height > ImageDecoder::kMaxPixels) {
        width = static_cast<int>(info.image_width);
        height = static_cast<int>(info.image_height);
        // No libjpeg error has happened here, so the message is empty; the flag lets DecodeJpeg
        // name the cause.
        tooLarge = true;
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Has effect only between reading the header and starting decompression. It gives three bytes
    // a pixel, also for grey images, which the stride below counts on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    // Sized before any row is read, so the error exit never leaves a half-grown buffer.
    if (rgb.size() != stride * static_cast<std::size_t>(height)) {
        // Leaves the message empty, which DecodeJpeg reports as a damaged image.
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // output_scanline moves on with each row read, so it serves as both loop counter and row
        // index.
        JSAMPROW row = rgb.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Reads the header alone with a decompressor of its own, so that DecodeJpeg can check the size and
// allocate before the real decoding arms its jump.
bool JpegSize(std::span<const std::uint8_t> bytes, unsigned& w, unsigned& h, std::string* error) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = &JpegErrorExit;
    err.mgr.emit_message = &JpegWarning;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        SetError(error, std::string("jpeg: ") + err.message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    w = info.image_width;
    h = info.image_height;
    jpeg_destroy_decompress(&info);
    return true;
}

bool DecodeJpeg(std::span<const std::uint8_t> bytes, int& width, int& height, std::vector<std::uint8_t>& rgba,
                std::string* error) {
    unsigned w = 0, h = 0;
    if (!JpegSize(bytes, w, h, error)) return false;
    if (!WithinLimits(w, h, bytes.size(), ImageFileKind::Jpeg, error)) return false;
    // No scaling is asked of libjpeg, so the output size equals the header's and this buffer
    // passes the size test in DecodeJpegInto.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    jpeg_decompress_struct info;
    JpegError err;
    bool tooLarge = false;
    if (!DecodeJpegInto(bytes, info, err, rgb, width, height, tooLarge)) {
        SetError(error, tooLarge ? std::string("jpeg: image exceeds the size limit")
                                 : std::string("jpeg: ") + (err.message[0] ? err.message : "damaged image"));
        return false;
    }
    // JPEG has no alpha, so every pixel becomes opaque.
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
        rgba[i * 4] = rgb[i * 3];
        rgba[i * 4 + 1] = rgb[i * 3 + 1];
        rgba[i * 4 + 2] = rgb[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }
    return true;
}

// `out` must already hold enough bytes for the format, as nothing is checked or grown here. The
// source is tightly packed RGBA.
void Convert(const std::vector<std::uint8_t>& rgba, TextureFormat format, Bytes& out) {
    const std::size_t n = rgba.size() / 4;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2], a = rgba[i * 4 + 3];
        switch (format) {
            // Colour is dropped, so an image decoded from a JPEG becomes 255 throughout.
            case TextureFormat::Alpha8: out[i] = a; break;
            case TextureFormat::RGB24:
                out[i * 3] = r;
                out[i * 3 + 1] = g;
                out[i * 3 + 2] = b;
                break;
            case TextureFormat::RGBA32:
                out[i * 4] = r;
                out[i * 4 + 1] = g;
                out[i * 4 + 2] = b;
                out[i * 4 + 3] = a;
                break;
            case TextureFormat::ARGB32:
                out[i * 4] = a;
                out[i * 4 + 1] = r;
                out[i * 4 + 2] = g;
                out[i * 4 + 3] = b;
                break;
            case TextureFormat::RGB565: {
                // Little-endian 16-bit words: red in the top five bits.
                const std::uint16_t v = static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                out[i * 2] = static_cast<std::uint8_t>(v & 0xff);
                out[i * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
                break;
            }
        }
    }
}

}  // namespace

ImageFileKind ImageDecoder::Kind(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length is tested before the bytes are read, so short or empty input is Unknown.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return ImageFileKind::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) return ImageFileKind::Jpeg;
    return ImageFileKind::Unknown;
}

bool ImageDecoder::DecodeRgba(std::span<const std::uint8_t> bytes, int& width, int& height,
                              std::vector<std::uint8_t>& rgba, std::string* error) {
    switch (Kind(bytes)) {
        case ImageFileKind::Png: return DecodePng(bytes, width, height, rgba, error);
        case ImageFileKind::Jpeg: return DecodeJpeg(bytes, width, height, rgba, error);
        case ImageFileKind::Unknown: break;
    }
    SetError(error, "not a PNG or JPEG image");
    return false;
}

std::shared_ptr<Texture2D> ImageDecoder::Decode(std::string name, std::span<const std::uint8_t> bytes,
                                                TextureFormat format, bool mipChain, std::string* error) {
    // Tested first, so an unknown format costs no decoding.
    if (BytesPerPixel(format) == 0) {
        SetError(error, "unknown texture format");
        return nullptr;
    }
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    if (!DecodeRgba(bytes, w, h, rgba, error)) return nullptr;
    auto texture = std::make_shared<Texture2D>(std::move(name), w, h, format, mipChain);
    // Convert writes by index without checks, so the texture must really have taken the size and
    // hold exactly one full image in this format.
    if (texture->width() != w || texture->height() != h ||
        texture->pixels().size() != static_cast<std::size_t>(w) * h * BytesPerPixel(format)) {
        SetError(error, "texture could not hold the image");
        return nullptr;
    }
    Convert(rgba, format, texture->pixels());
    return texture;
}

}  // namespace engine
