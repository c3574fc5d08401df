// deps: engine
// Input: one format byte, then the bytes of an image file (PNG or JPEG) as a server or a bundle
// gives it. A damaged or oversized file is refused with a reason; a decoded one has exactly the
// pixels its size says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/debug.h"
#include "engine/image_decode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetLogEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const engine::TextureFormat kFormats[] = {engine::TextureFormat::Alpha8, engine::TextureFormat::RGB24,
                                                      engine::TextureFormat::RGBA32, engine::TextureFormat::ARGB32,
                                                      engine::TextureFormat::RGB565};
    const engine::TextureFormat format = kFormats[data[0] % 5];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    (void)engine::ImageDecoder::Kind(bytes);

    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    std::string error;
    if (engine::ImageDecoder::DecodeRgba(bytes, w, h, rgba, &error)) {
        if (w <= 0 || h <= 0 || w > engine::ImageDecoder::kMaxDimension || h > engine::ImageDecoder::kMaxDimension)
            std::abort();
        if (rgba.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    error.clear();
    auto texture = engine::ImageDecoder::Decode("fuzz", bytes, format, (data[0] & 0x80) != 0, &error);
    if (!texture && error.empty()) std::abort();
    if (texture && (texture->width() <= 0 || texture->height() <= 0)) std::abort();
    return 0;
}
