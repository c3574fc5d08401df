#pragma once
// PNG and JPEG files into textures.
//
// Pixels are stored as the file has them, first row first. Only images of up to
// ImageDecoder::kMaxDimension on each side and kMaxPixels in all, and no more than the file's size
// can hold, are decoded, so a file that announces a huge size cannot make us allocate it. A
// truncated or damaged image is a failure, not a picture with a grey end.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"

namespace engine {

enum class ImageFileKind { Unknown, Png, Jpeg };

class ImageDecoder {
public:
    static constexpr int kMaxDimension = Texture2D::kMaxSize;
    static constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;
    // Below the cap a file's size sets (see PixelsFor): small files may still be this large.
    static constexpr std::uint64_t kMinPixelsCap = 256 * 256;
    // The longest image body a client takes from a server (avatars, pictures of web pages): far
    // below the general answer ceiling, which is sized for bundles.
    static constexpr std::uint64_t kMaxServedBytes = 16ull << 20;

    // By the file's signature.
    static ImageFileKind Kind(std::span<const std::uint8_t> bytes);

    // A new texture of the image's size in `format` (Alpha8, RGB24, RGBA32, ARGB32 or RGB565),
    // readable, not yet applied. Null, with the reason in *error, when the bytes are no PNG or
    // JPEG, are damaged or exceed the limits.
    static std::shared_ptr<Texture2D> Decode(std::string name, std::span<const std::uint8_t> bytes,
                                             TextureFormat format, bool mipChain, std::string* error = nullptr);

    // The image as 8-bit RGBA, width * height * 4 bytes; false with the reason in *error.
    static bool DecodeRgba(std::span<const std::uint8_t> bytes, int& width, int& height,
                           std::vector<std::uint8_t>& rgba, std::string* error = nullptr);
};

}  // namespace engine
