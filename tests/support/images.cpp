/*
 * Makes small PNG and JPEG files in memory and decodes picture files back into RGBA pixels for
 * checking. Encoding PNG and decoding go through the engine, while JPEG is written with libjpeg
 * directly. A failed PNG encoding throws, whereas a failed read is reported through the return
 * value and the reason string.
 */
#include "tests/support/images.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

#include "engine/image_decode.h"
#include "engine/image_encode.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

Bytes EncodePng(int w, int h, const Bytes& rgba) {
    Bytes out;
    std::string error;
    if (!engine::ImageEncoder::EncodePng(w, h, rgba, out, &error)) throw std::invalid_argument("EncodePng: " + error);
    return out;
}

Bytes EncodePng(int w, int h, std::uint8_t value) {
    // The sizes are widened before multiplying, so the product is not computed in int.
    return EncodePng(w, h, Bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, value));
}

Bytes EncodeJpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // The standard error manager ends the process on a fatal libjpeg error, such as a width of 0,
    // so no error return is handled here.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    // libjpeg allocates this buffer and may replace it as it grows; the caller has to free it,
    // after copying it out below.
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
    // The library advances next_scanline with each row written, and the same row serves for the
    // full height.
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

std::optional<Picture> ReadPicture(const std::filesystem::path& file, std::string* why) {
    // A file that cannot be opened comes back as an empty string, so it reaches the decoder as
    // zero bytes.
    const std::string bytes = ReadFile(file);
    Picture p;
    if (!engine::ImageDecoder::DecodeRgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), p.w,
                                          p.h, p.rgba, why))
        return std::nullopt;
    return p;
}

}  // namespace testing_support
