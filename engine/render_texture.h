#pragma once
// Textures the engine draws into: a camera's target, a video's frames. The pixels are kept on the
// processor side in a PixelBuffer, so what was drawn can be read back, saved or shown by a
// widget like any other texture.
//
// Temporary render textures come from a pool: GetTemporary hands out a released texture of the
// same size, depth and format when there is one (its pixels as they were left), otherwise a new
// one; ReleaseTemporary gives it back. Up to kMaxPooled released textures are kept for reuse;
// past that the oldest is destroyed. A released texture must not be used any more.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/pixel_buffer.h"
#include "engine/system_info.h"

namespace engine {

class RenderTexture : public Texture {
public:
    static constexpr AssetType kType = AssetType::RenderTexture;
    static constexpr int kMaxPooled = 8;

    // Sizes are clamped to 1..SystemInfo::maxTextureSize; depth is the depth buffer's bits (0,
    // 16 or 24 and more). Pixels start transparent black; bilinear and clamped at the edges.
    RenderTexture(int width, int height, int depth = 0, RenderTextureFormat format = RenderTextureFormat::ARGB32);

    int width() const override { return pixels_.width(); }
    int height() const override { return pixels_.height(); }
    int depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }

    // Where drawing goes; call MarkChanged after a change so the next draw of this texture sees it.
    PixelBuffer& pixels() { return pixels_; }
    const PixelBuffer& pixels() const { return pixels_; }
    void MarkChanged() { ++version_; }
    // Changes with every MarkChanged.
    std::uint64_t version() const { return version_; }

    const Uploaded& uploaded() const override;

    bool isTemporary() const { return temporary_; }

    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                       RenderTextureFormat format = RenderTextureFormat::ARGB32);
    // Null, a texture that is no temporary or one released already is refused with a warning.
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
    // Temporaries handed out and not released yet, and released ones kept for reuse.
    static int temporariesInUse();
    static int temporariesPooled();

protected:
    void ReleaseContent() override;

private:
    PixelBuffer pixels_;
    int depth_;
    RenderTextureFormat format_;
    bool temporary_ = false;
    std::uint64_t version_ = 1;
    mutable std::uint64_t uploadedVersion_ = 0;
    mutable Uploaded uploaded_;
};

}  // namespace engine
