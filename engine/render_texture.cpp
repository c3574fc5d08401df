/*
 * Implements render targets with processor-side pixels, and the pool of temporary ones. A target
 * is just a fill colour until its pixels are asked for; MakePixels then allocates the buffer, and
 * uploaded() keeps a snapshot of it that is rebuilt when the version changes. Temporaries move
 * from inUse to released and back, and AgeTemporaryPool destroys those left unused too long. A
 * reset empties both lists but remembers the textures still held elsewhere as orphans.
 */
#include "engine/render_texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/debug.h"
#include "engine/graphics.h"
#include "engine/player.h"
#include "engine/time.h"

namespace engine {

namespace {

struct Released {
    std::shared_ptr<RenderTexture> texture;
    int frame;  // the frame it was given back in
};

struct Pool {
    // These are owning references, so a temporary stays alive here even if its user drops the
    // pointer without returning it.
    std::vector<std::shared_ptr<RenderTexture>> inUse;
    std::vector<Released> released;
    std::shared_ptr<RenderTexture> active;
    // Handed out before the last reset: a player's teardown resets the pool before its objects
    // go, and what they still hold comes back to a pool that no longer has it.
    std::vector<std::weak_ptr<RenderTexture>> orphaned;
};

Pool& ThePool() {
    // Never deleted, so textures that go away during static destruction still find a pool.
    static auto* pool = new Pool();
    return *pool;
}

// Each run of a player starts without the last run's temporaries.
void ResetPool() {
    Pool& p = ThePool();
    for (auto& r : p.released) DestroyAsset(r.texture.get());
    p.released.clear();
    // Dead entries go first, so the list does not grow with every run.
    std::erase_if(p.orphaned, [](const std::weak_ptr<RenderTexture>& w) { return w.expired(); });
    // The orphans are held weakly: the pool no longer keeps them alive, but ReleaseTemporary can
    // still recognise them.
    for (auto& t : p.inUse) p.orphaned.push_back(t);
    p.inUse.clear();
    p.active.reset();
}

void UsePool() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    detail::RegisterSystemReset(&ResetPool);
}

// The inner max keeps the upper bound at 1 or more, as std::clamp requires. With a limit of 4096,
// a side of 0 becomes 1 and 5000 becomes 4096.
int ClampSide(int v) { return std::clamp(v, 1, std::max(1, SystemInfo::Current().maxTextureSize)); }

}  // namespace

namespace detail {

// Drops released temporaries nobody has taken again for a few frames. Run at the frame's end.
void AgeTemporaryPool() {
    Pool& p = ThePool();
    const int now = Time::frameCount();
    auto stale = [now](const Released& r) { return now - r.frame >= RenderTexture::kPoolKeepFrames; };
    // Destroying has to come before remove_if, which moves entries around. Both passes use the
    // same test, so each entry erased has been destroyed.
    for (auto& r : p.released)
        if (stale(r)) DestroyAsset(r.texture.get());
    p.released.erase(std::remove_if(p.released.begin(), p.released.end(), stale), p.released.end());
}

}  // namespace detail

// Allocates no pixels and records no command; that waits for Create and MakePixels. A negative
// depth becomes 0.
RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture(kType, std::string()),
      width_(ClampSide(width)),
      height_(ClampSide(height)),
      depth_(std::max(depth, 0)),
      format_(format) {
    SetWrapMode(TextureWrapMode::Clamp);
    SetFilterMode(FilterMode::Bilinear);
}

bool RenderTexture::Create() {
    if (destroyed()) return false;
    if (!created_) {
        created_ = true;
        // Temporaries are announced by GetTemporary with TemporaryTaken instead.
        if (!temporary_) detail::RecordTarget(RenderCommandType::TargetCreated, this, width_, height_);
    }
    return true;
}

void RenderTexture::Release() {
    if (!created_) return;
    created_ = false;
    pixels_ = PixelBuffer();
    hasPixels_ = false;
    fill_ = {0, 0, 0, 0};
    // Makes the uploaded() snapshot out of date, so the next call rebuilds it from the transparent
    // fill. The size is kept, and Create can bring the target back.
    ++version_;
    detail::RecordTarget(RenderCommandType::TargetReleased, this);
}

void RenderTexture::MakePixels() const {
    if (hasPixels_ || destroyed()) return;
    pixels_.Resize(width_, height_);
    pixels_.Clear(fill_);
    hasPixels_ = true;
}

PixelBuffer& RenderTexture::pixels() {
    // Handing out the writable buffer does not change version_, so uploaded() can keep returning
    // its old snapshot until the version moves on.
    MakePixels();
    return pixels_;
}

const PixelBuffer& RenderTexture::pixels() const {
    MakePixels();
    return pixels_;
}

void RenderTexture::Fill(Color32 color) {
    if (destroyed()) return;
    Create();
    // Without a buffer, remembering the colour is enough: MakePixels applies it later, and
    // clearing an unused target costs no memory.
    fill_ = color;
    if (hasPixels_) pixels_.Clear(color);
    MarkChanged();
}

void RenderTexture::CopyFrom(const Texture& source) {
    if (destroyed() || &source == this) return;
    Create();
    if (source.type() == AssetType::RenderTexture) {
        const auto& rt = static_cast<const RenderTexture&>(source);
        // The source has never had pixels, so its fill colour is its whole content and neither its
        // buffer nor its snapshot needs building.
        if (!rt.hasPixels_) {
            Fill(rt.fill_);
            return;
        }
    }
    const Uploaded& in = source.uploaded();
    // A failed, empty or too short source clears the target to transparent. The size test also
    // keeps the row copies below inside the source; it multiplies as size_t so large sides do not
    // overflow int.
    if (in.failed || in.width <= 0 || in.height <= 0 ||
        in.rgba.size() < static_cast<std::size_t>(in.width) * static_cast<std::size_t>(in.height) * 4) {
        Fill({0, 0, 0, 0});
        return;
    }
    if (in.uniform) {
        Fill(in.uniformColor);
        return;
    }
    MakePixels();
    // Both buffers are top row first; the source texel under each pixel's centre.
    auto nearest = [](int i, int from, int to) {
        // Integer form of (i + 0.5) * from / to, rounded down, which stays below `from` for i <
        // to. Shrinking 4 to 2 picks texels 1 and 3; growing 2 to 4 picks 0, 0, 1, 1. The long
        // long factors prevent overflow.
        return static_cast<int>((2LL * i + 1) * from / (2LL * to));
    };
    for (int y = 0; y < height_; ++y) {
        const int sy = nearest(y, in.height, height_);
        std::uint8_t* out = pixels_.data() + static_cast<std::size_t>(y) * width_ * 4;
        const std::uint8_t* row = in.rgba.data() + static_cast<std::size_t>(sy) * in.width * 4;
        // With equal widths nearest() returns x itself, so the whole row can be copied at once.
        if (in.width == width_) {
            std::memcpy(out, row, static_cast<std::size_t>(width_) * 4);
            continue;
        }
        for (int x = 0; x < width_; ++x) {
            const int sx = nearest(x, in.width, width_);
            std::memcpy(out + static_cast<std::size_t>(x) * 4, row + static_cast<std::size_t>(sx) * 4, 4);
        }
    }
    MarkChanged();
}

const Texture::Uploaded& RenderTexture::uploaded() const {
    // The returned reference is to a member that the next rebuild overwrites, so callers should
    // not expect it to keep an old image.
    if (uploadedVersion_ == version_) return uploaded_;
    MakePixels();
    uploadedVersion_ = version_;
    uploaded_.failed = false;
    uploaded_.width = pixels_.width();
    uploaded_.height = pixels_.height();
    uploaded_.rgba = pixels_.bytes();
    uploaded_.uniform = false;
    // An empty buffer has no first texel to compare with, and stays non-uniform.
    if (uploaded_.rgba.size() >= 4) {
        const std::uint8_t* p = uploaded_.rgba.data();
        bool same = true;
        // Compares each texel with the first and stops at the first difference. A uniform result
        // lets CopyFrom use a plain fill instead of copying rows.
        for (std::size_t i = 4; same && i < uploaded_.rgba.size(); i += 4) same = std::memcmp(p, p + i, 4) == 0;
        uploaded_.uniform = same;
        uploaded_.uniformColor = {p[0], p[1], p[2], p[3]};
    }
    return uploaded_;
}

void RenderTexture::ReleaseContent() {
    pixels_ = PixelBuffer();
    hasPixels_ = false;
    uploaded_ = Uploaded{};
    ++version_;
    // Matching the versions makes uploaded() return the empty snapshot set above instead of
    // building new pixels.
    uploadedVersion_ = version_;
    created_ = false;
    if (!temporary_) detail::RecordTarget(RenderCommandType::TargetDestroyed, this);
    Pool& p = ThePool();
    if (p.active.get() == this) p.active.reset();
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth,
                                                           RenderTextureFormat format) {
    UsePool();
    Pool& p = ThePool();
    // Clamped the same way as in the constructor, or a request for width 0 would never match a
    // pooled texture of width 1.
    const int w = ClampSide(width), h = ClampSide(height), d = std::max(depth, 0);
    std::shared_ptr<RenderTexture> t;
    auto it = std::find_if(p.released.begin(), p.released.end(), [&](const Released& r) {
        return r.texture->width() == w && r.texture->height() == h && r.texture->depth() == d &&
               r.texture->format() == format;
    });
    if (it != p.released.end()) {
        t = std::move(it->texture);
        p.released.erase(it);
        // The previous user may have changed these settings. The old pixels are not cleared, so a
        // caller that needs a known background must fill the texture.
        t->SetWrapMode(TextureWrapMode::Clamp);
        t->SetFilterMode(FilterMode::Bilinear);
        t->SetFlipped(false);
    } else {
        t = std::make_shared<RenderTexture>(w, h, d, format);
        // Must be set before Create, which would otherwise record a TargetCreated command.
        t->temporary_ = true;
        t->SetName("TempBuffer " + std::to_string(w) + "x" + std::to_string(h));
        t->Create();
    }
    p.inUse.push_back(t);
    detail::RecordTarget(RenderCommandType::TemporaryTaken, t.get(), w, h);
    return t;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    Pool& p = ThePool();
    auto it = texture ? std::find(p.inUse.begin(), p.inUse.end(), texture) : p.inUse.end();
    if (it == p.inUse.end()) {
        // A texture handed out before the last reset is accepted without a warning and just
        // forgotten; it does not enter the new run's pool.
        const auto orphan = std::find_if(p.orphaned.begin(), p.orphaned.end(), [&](const std::weak_ptr<RenderTexture>& w) {
            return texture && w.lock() == texture;
        });
        if (orphan != p.orphaned.end()) {
            p.orphaned.erase(orphan);
            return;
        }
        // Returning the same temporary twice also ends here, since the first return took it out of
        // inUse.
        Debug::LogWarning("RenderTexture.ReleaseTemporary: '" + (texture ? texture->name() : std::string("null")) +
                          "' is no temporary texture in use");
        return;
    }
    // Moved out before the erase, so the texture survives losing its list entry.
    std::shared_ptr<RenderTexture> t = std::move(*it);
    p.inUse.erase(it);
    detail::RecordTarget(RenderCommandType::TemporaryReturned, t.get());
    if (p.active == t) p.active.reset();
    // One destroyed while in use must not be pooled, or GetTemporary could hand it out again.
    if (t->destroyed()) return;
    p.released.push_back({std::move(t), Time::frameCount()});
}

int RenderTexture::temporariesInUse() { return static_cast<int>(ThePool().inUse.size()); }
int RenderTexture::temporariesPooled() { return static_cast<int>(ThePool().released.size()); }

const std::shared_ptr<RenderTexture>& RenderTexture::active() { return ThePool().active; }

void RenderTexture::SetActive(std::shared_ptr<RenderTexture> texture) {
    UsePool();
    // A null or destroyed texture clears the active target.
    ThePool().active = IsAlive(texture) ? std::move(texture) : nullptr;
}

RenderTextureFormat RenderTexture::DefaultFormat() {
    return SystemInfo::Current().SupportsRenderTextureFormat(RenderTextureFormat::RGB111110Float)
               ? RenderTextureFormat::RGB111110Float
               : RenderTextureFormat::ARGB32;
}

RenderTextureFormat RenderTexture::DefaultHDRFormat() {
    const SystemInfo& info = SystemInfo::Current();
    if (info.SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf)) return RenderTextureFormat::ARGBHalf;
    // Without ARGBHalf this follows DefaultFormat, so it ends at ARGB32 when RGB111110Float is
    // unsupported too.
    return DefaultFormat();
}

const char* RenderTextureFormatName(RenderTextureFormat format) {
    switch (format) {
        case RenderTextureFormat::ARGB32: return "ARGB32";
        case RenderTextureFormat::ARGBHalf: return "ARGBHalf";
        case RenderTextureFormat::RGB111110Float: return "RGB111110Float";
        case RenderTextureFormat::DefaultHDR: return "DefaultHDR";
        case RenderTextureFormat::RFloat: return "RFloat";
        case RenderTextureFormat::RHalf: return "RHalf";
        case RenderTextureFormat::Depth: return "Depth";
        case RenderTextureFormat::Shadowmap: return "Shadowmap";
        case RenderTextureFormat::RGB565: return "RGB565";
    }
    // Reached by values outside the listed formats, such as an integer cast to the enum.
    return "ARGB32";
}

}  // namespace engine
