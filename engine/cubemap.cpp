/*
 * Stores a colour per cube face and builds the texture data for drawing on demand. SetFaceColor
 * marks that data stale, and the next uploaded() call rebuilds it from the first face.
 */
#include "engine/cubemap.h"

#include <algorithm>

namespace engine {

namespace {

// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
std::uint8_t Channel(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

Cubemap::Cubemap(std::string name, int size) : Texture(kType, std::move(name)), size_(std::max(size, 1)) {}

void Cubemap::SetFaceColor(CubemapFace face, Color color) {
    faces_[static_cast<std::size_t>(face)] = color;
    uploadedValid_ = false;
}

const Texture::Uploaded& Cubemap::uploaded() const {
    // The cache members are mutable so that this const method can refill them.
    if (!uploadedValid_) {
        const Color c = faces_[0];
        // One texel stands for the face: it is all a uniform face holds.
        uploaded_.width = 1;
        uploaded_.height = 1;
        uploaded_.uniform = true;
        uploaded_.uniformColor = {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
        uploaded_.rgba = {uploaded_.uniformColor.r, uploaded_.uniformColor.g, uploaded_.uniformColor.b, uploaded_.uniformColor.a};
        uploaded_.failed = false;
        uploadedValid_ = true;
    }
    return uploaded_;
}

}  // namespace engine
