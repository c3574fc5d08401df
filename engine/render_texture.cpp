#include "engine/render_texture.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/debug.h"
#include "engine/player.h"

namespace engine {

namespace {

struct Pool {
    std::vector<std::shared_ptr<RenderTexture>> inUse;
    std::deque<std::shared_ptr<RenderTexture>> released;
};

Pool& ThePool() {
    static auto* pool = new Pool();
    return *pool;
}

// Each run of a player starts without the last run's temporaries.
void ResetPool() {
    Pool& p = ThePool();
    for (auto& t : p.released) DestroyAsset(t.get());
    p.released.clear();
    p.inUse.clear();
}

void UsePool() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    detail::RegisterSystemReset(&ResetPool);
}

int ClampSide(int v) { return std::clamp(v, 1, std::max(1, SystemInfo::Current().maxTextureSize)); }

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture(kType, std::string()), depth_(std::max(depth, 0)), format_(format) {
    pixels_.Resize(ClampSide(width), ClampSide(height));
    pixels_.Clear({0, 0, 0, 0});
    SetWrapMode(TextureWrapMode::Clamp);
    SetFilterMode(FilterMode::Bilinear);
}

const Texture::Uploaded& RenderTexture::uploaded() const {
    if (uploadedVersion_ == version_) return uploaded_;
    uploadedVersion_ = version_;
    uploaded_.failed = false;
    uploaded_.width = pixels_.width();
    uploaded_.height = pixels_.height();
    uploaded_.rgba = pixels_.bytes();
    uploaded_.uniform = false;
    if (uploaded_.rgba.size() >= 4) {
        const std::uint8_t* p = uploaded_.rgba.data();
        bool same = true;
        for (std::size_t i = 4; same && i < uploaded_.rgba.size(); i += 4) same = std::memcmp(p, p + i, 4) == 0;
        uploaded_.uniform = same;
        uploaded_.uniformColor = {p[0], p[1], p[2], p[3]};
    }
    return uploaded_;
}

void RenderTexture::ReleaseContent() {
    pixels_ = PixelBuffer();
    uploaded_ = Uploaded{};
    ++version_;
    uploadedVersion_ = version_;
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth,
                                                           RenderTextureFormat format) {
    UsePool();
    Pool& p = ThePool();
    const int w = ClampSide(width), h = ClampSide(height), d = std::max(depth, 0);
    std::shared_ptr<RenderTexture> t;
    auto it = std::find_if(p.released.begin(), p.released.end(), [&](const auto& r) {
        return r->width() == w && r->height() == h && r->depth() == d && r->format() == format;
    });
    if (it != p.released.end()) {
        t = std::move(*it);
        p.released.erase(it);
        t->SetWrapMode(TextureWrapMode::Clamp);
        t->SetFilterMode(FilterMode::Bilinear);
    } else {
        t = std::make_shared<RenderTexture>(w, h, d, format);
        t->temporary_ = true;
    }
    t->SetName("TempBuffer " + std::to_string(w) + "x" + std::to_string(h));
    p.inUse.push_back(t);
    return t;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    Pool& p = ThePool();
    auto it = texture ? std::find(p.inUse.begin(), p.inUse.end(), texture) : p.inUse.end();
    if (it == p.inUse.end()) {
        Debug::LogWarning("RenderTexture.ReleaseTemporary: '" + (texture ? texture->name() : std::string("null")) +
                          "' is no temporary texture in use");
        return;
    }
    std::shared_ptr<RenderTexture> t = std::move(*it);
    p.inUse.erase(it);
    if (t->destroyed()) return;
    p.released.push_back(std::move(t));
    while (static_cast<int>(p.released.size()) > kMaxPooled) {
        DestroyAsset(p.released.front().get());
        p.released.pop_front();
    }
}

int RenderTexture::temporariesInUse() { return static_cast<int>(ThePool().inUse.size()); }
int RenderTexture::temporariesPooled() { return static_cast<int>(ThePool().released.size()); }

}  // namespace engine
