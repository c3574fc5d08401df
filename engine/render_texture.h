#pragma once
// Textures the engine draws into: a camera's target, a blit's destination, a video's frames. The
// pixels are kept on the processor side in a PixelBuffer, so what was drawn can be read back,
// saved or shown by a widget like any other texture.
//
// Pixels are made only where something reads them. Until then a texture is one colour: a camera
// render clears it to its background, a blit from a one-colour source passes that colour on.
// Reading (pixels(), uploaded(), a read-back) turns the colour into a real buffer, and from then
// on blits copy pixel by pixel (nearest texel when the sizes differ). So a chain of full-screen
// passes that nobody reads costs no pixel memory.
//
// Temporary render textures come from a pool: GetTemporary hands out a released texture of the
// same size, depth and format when there is one (its pixels as they were left), otherwise a new
// one; ReleaseTemporary gives it back. A released texture nobody takes again for kPoolKeepFrames
// frames is destroyed, so a chain that asks for the same targets every frame allocates nothing
// once warm and one that stops asking frees them soon. A released texture must not be used any
// more.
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
    static constexpr int kPoolKeepFrames = 3;

    // Sizes are clamped to 1..SystemInfo::maxTextureSize; depth is the depth buffer's bits (0,
    // 16 or 24 and more). Pixels start transparent black; bilinear and clamped at the edges.
    RenderTexture(int width, int height, int depth = 0, RenderTextureFormat format = RenderTextureFormat::ARGB32);

    int width() const override { return width_; }
    int height() const override { return height_; }
    int depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }

    // Made on the device: Create makes it (true once made), Release frees it while the texture
    // stays usable (the next draw makes it again, transparent black), destruction frees it for
    // good. Each is written to the render record.
    bool Create();
    void Release();
    bool IsCreated() const { return created_; }

    // Where drawing goes (made from the texture's colour on first use); call MarkChanged after a
    // change so the next draw of this texture sees it.
    PixelBuffer& pixels();
    const PixelBuffer& pixels() const;
    void MarkChanged() { ++version_; }
    // Changes with every MarkChanged.
    std::uint64_t version() const { return version_; }
    // Every pixel becomes `color`.
    void Fill(Color32 color);
    // The source's pixels drawn over the whole of this one, nearest texel when the sizes differ;
    // a one-colour source makes this one that colour.
    void CopyFrom(const Texture& source);
    // Forget the contents: the next draw need not keep them (they read as transparent black).
    void DiscardContents() { Fill({0, 0, 0, 0}); }
    // The texture holds a real pixel buffer, not only its colour.
    bool hasPixels() const { return hasPixels_; }

    const Uploaded& uploaded() const override;

    bool isTemporary() const { return temporary_; }

    // Some devices keep a target upside down (rows from the top): its texel height is then
    // negative, and a pass that places something on the screen by texture coordinates mirrors
    // its y. A temporary handed out again starts upright.
    bool flipped() const { return flipped_; }
    void SetFlipped(bool flipped) { flipped_ = flipped; }
    // 1 / height, negative on a flipped target.
    float texelHeight() const { return (flipped_ ? -1.0f : 1.0f) / static_cast<float>(height()); }

    // Mip levels made by the device after each render into it (here only recorded: sampling
    // reads the top level). Set before Create.
    bool autoGenerateMips() const { return autoGenerateMips_; }
    void SetAutoGenerateMips(bool on) { autoGenerateMips_ = on; }
    // Asks the device for power-of-two storage (wrapping and mips then work on old devices).
    bool isPowerOfTwo() const { return isPowerOfTwo_; }
    void SetIsPowerOfTwo(bool on) { isPowerOfTwo_ = on; }

    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                       RenderTextureFormat format = RenderTextureFormat::ARGB32);
    // Null, a texture that is no temporary or one released already is refused with a warning.
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
    // Temporaries handed out and not released yet, and released ones kept for reuse.
    static int temporariesInUse();
    static int temporariesPooled();

    // Where drawing without a named destination goes (a read-back, a mesh drawn at once, a
    // clear); null is the screen.
    static const std::shared_ptr<RenderTexture>& active();
    static void SetActive(std::shared_ptr<RenderTexture> texture);

    // What full-screen passes draw in: the packed 11-11-10 float format where the device renders
    // to it, else 8-bit ARGB. The HDR choice: half-float RGBA, then the packed format, then ARGB.
    static RenderTextureFormat DefaultFormat();
    static RenderTextureFormat DefaultHDRFormat();

protected:
    void ReleaseContent() override;

private:
    void MakePixels() const;

    int width_;
    int height_;
    int depth_;
    RenderTextureFormat format_;
    bool temporary_ = false;
    bool flipped_ = false;
    bool autoGenerateMips_ = false;
    bool isPowerOfTwo_ = false;
    bool created_ = false;
    mutable bool hasPixels_ = false;
    Color32 fill_{0, 0, 0, 0};
    mutable PixelBuffer pixels_;
    std::uint64_t version_ = 1;
    mutable std::uint64_t uploadedVersion_ = 0;
    mutable Uploaded uploaded_;
};

// The name logs and texture names use for a format ("ARGB32", "RGB111110Float", ...).
const char* RenderTextureFormatName(RenderTextureFormat format);

}  // namespace engine
