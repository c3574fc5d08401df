#include "engine/assets/asset_types.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace {

int ClampSize(int v) { return std::clamp(v, 0, Texture2D::kMaxSize); }

struct ShaderRegistry {
    std::unordered_map<std::string, std::vector<std::weak_ptr<Shader>>> byName;
    std::size_t pruneAt = 64;
    int globalMaximumLOD = 0x7fffffff;
};

bool Gone(const std::weak_ptr<Shader>& w) {
    auto s = w.lock();
    return !s || s->destroyed();
}

ShaderRegistry& Shaders() {
    static ShaderRegistry registry;
    return registry;
}

}  // namespace

int BytesPerPixel(TextureFormat format) {
    switch (format) {
        case TextureFormat::Alpha8: return 1;
        case TextureFormat::RGB565: return 2;
        case TextureFormat::RGB24: return 3;
        case TextureFormat::RGBA32:
        case TextureFormat::ARGB32: return 4;
    }
    return 0;
}

bool IsKnownTextureFormat(std::uint8_t value) { return BytesPerPixel(static_cast<TextureFormat>(value)) != 0; }

// ---- Texture2D ----

Texture2D::Texture2D(std::string name, int width, int height, TextureFormat format, bool mipChain)
    : Asset(kType, std::move(name)),
      width_(ClampSize(width)),
      height_(ClampSize(height)),
      format_(format),
      mipChain_(mipChain) {
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) *
                       static_cast<std::size_t>(BytesPerPixel(format_)),
                   0);
}

std::shared_ptr<Texture2D> Texture2D::FromEncoded(std::string name, int width, int height, TextureFormat format,
                                                  bool mipChain, Bytes encoded) {
    auto t = std::make_shared<Texture2D>(std::move(name), 0, 0, format, mipChain);
    t->width_ = ClampSize(width);
    t->height_ = ClampSize(height);
    t->readable_ = false;
    t->encoded_ = std::move(encoded);
    return t;
}

namespace {

std::shared_ptr<Texture2D> SolidTexture(const char* name, std::uint8_t value) {
    auto t = std::make_shared<Texture2D>(name, 4, 4, TextureFormat::RGBA32, false);
    for (std::size_t i = 0; i < t->pixels().size(); ++i) t->pixels()[i] = (i % 4 == 3) ? 255 : value;
    t->Apply(false, false);
    return t;
}

}  // namespace

const std::shared_ptr<Texture2D>& Texture2D::whiteTexture() {
    static auto* t = new std::shared_ptr<Texture2D>();
    if (!IsAlive(*t)) *t = SolidTexture("White", 255);
    return *t;
}

const std::shared_ptr<Texture2D>& Texture2D::blackTexture() {
    static auto* t = new std::shared_ptr<Texture2D>();
    if (!IsAlive(*t)) *t = SolidTexture("Black", 0);
    return *t;
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
    ++applyCount_;
    if (makeNoLongerReadable) {
        Bytes().swap(pixels_);
        readable_ = false;
    }
}

void Texture2D::ReleaseContent() {
    Bytes().swap(pixels_);
    Bytes().swap(encoded_);
    readable_ = false;
}

// ---- Shader ----

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& byName = Shaders().byName;
    auto it = byName.find(std::string(name));
    if (it == byName.end()) return nullptr;
    for (auto w = it->second.rbegin(); w != it->second.rend(); ++w)
        if (auto s = w->lock(); s && !s->destroyed()) return s;
    return nullptr;
}

void Shader::Register(const std::shared_ptr<Shader>& shader) {
    if (!IsAlive(shader)) return;
    ShaderRegistry& r = Shaders();
    // Names of shaders that are all gone are dropped now and then, so the table does not grow
    // with every bundle ever loaded.
    if (r.byName.size() >= r.pruneAt) {
        for (auto it = r.byName.begin(); it != r.byName.end();) {
            std::erase_if(it->second, Gone);
            it = it->second.empty() ? r.byName.erase(it) : std::next(it);
        }
        r.pruneAt = std::max<std::size_t>(64, 2 * r.byName.size());
    }
    auto& list = r.byName[shader->name()];
    std::erase_if(list, Gone);
    list.push_back(shader);
}

int Shader::globalMaximumLOD() { return Shaders().globalMaximumLOD; }
void Shader::SetGlobalMaximumLOD(int lod) { Shaders().globalMaximumLOD = lod; }

namespace {

struct PropertyIds {
    std::mutex mutex;
    std::map<std::string, int, std::less<>> ids;
    std::deque<std::string> names;  // index = id; a deque keeps handed-out references valid
};

PropertyIds& Properties() {
    static PropertyIds p;
    return p;
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
    PropertyIds& p = Properties();
    std::lock_guard<std::mutex> lock(p.mutex);
    auto it = p.ids.find(name);
    if (it != p.ids.end()) return it->second;
    int id = static_cast<int>(p.names.size());
    p.names.emplace_back(name);
    p.ids.emplace(std::string(name), id);
    return id;
}

const std::string& Shader::PropertyName(int id) {
    static const std::string kNone;
    PropertyIds& p = Properties();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (id < 0 || static_cast<std::size_t>(id) >= p.names.size()) return kNone;
    return p.names[static_cast<std::size_t>(id)];
}

// ---- Material ----

Material::Material(const Material& other)
    : Asset(kType, other.name()),
      shader_(other.shader_),
      floats_(other.floats_),
      colors_(other.colors_),
      vectors_(other.vectors_),
      textures_(other.textures_),
      keywords_(other.keywords_) {}

float Material::GetFloat(const std::string& property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

Color Material::GetColor(const std::string& property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color{} : it->second;
}

Vector4 Material::GetVector(const std::string& property) const {
    auto it = vectors_.find(property);
    return it == vectors_.end() ? Vector4{} : it->second;
}

std::shared_ptr<Texture2D> Material::GetTexture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

bool Material::HasProperty(const std::string& property) const {
    return floats_.count(property) || colors_.count(property) || vectors_.count(property) ||
           textures_.count(property);
}

void Material::SetFloat(int id, float value) {
    const std::string& name = Shader::PropertyName(id);
    if (!name.empty()) SetFloat(name, value);
}

float Material::GetFloat(int id) const { return GetFloat(Shader::PropertyName(id)); }

void Material::SetColor(int id, Color value) {
    const std::string& name = Shader::PropertyName(id);
    if (!name.empty()) SetColor(name, value);
}

Color Material::GetColor(int id) const { return GetColor(Shader::PropertyName(id)); }

bool Material::HasProperty(int id) const { return HasProperty(Shader::PropertyName(id)); }

void Material::ReleaseContent() {
    shader_.reset();
    floats_.clear();
    colors_.clear();
    vectors_.clear();
    textures_.clear();
    keywords_.clear();
}

// ---- Font ----

void Font::ReleaseContent() {
    material_.reset();
    Bytes().swap(fontData_);
}

// ---- SpriteAtlasHolder ----

std::shared_ptr<Sprite> SpriteAtlasHolder::GetSprite(std::string_view name) const {
    for (const auto& s : sprites_)
        if (s && s->name() == name) return s;
    return nullptr;
}

namespace {
std::atomic<SpriteAtlasHolder::Maker> gAtlasMaker{nullptr};
}  // namespace

void SpriteAtlasHolder::SetMaker(Maker maker) { gAtlasMaker.store(maker); }

std::shared_ptr<SpriteAtlasHolder> SpriteAtlasHolder::Make(std::string name, std::shared_ptr<Texture2D> atlas,
                                                           std::vector<std::shared_ptr<Sprite>> sprites) {
    if (Maker m = gAtlasMaker.load())
        if (auto made = m(name, atlas, sprites)) return made;
    return std::make_shared<SpriteAtlasHolder>(std::move(name), std::move(atlas), std::move(sprites));
}

void SpriteAtlasHolder::ReleaseContent() {
    // The sprites were made with the holder; they go with it.
    for (auto& s : sprites_) DestroyAsset(s.get());
    sprites_.clear();
    atlas_.reset();
}

}  // namespace engine
