/*
 * Implements the asset types that bundles decode into, from textures, shaders and materials to
 * fonts, sprites, atlases and manifests. A texture holds either editable pixels or an encoded
 * image, and makes an RGBA copy of it on Apply or when first asked. Shaders are found by name in
 * one table for the whole process, and property names get process-wide ids. Materials store values
 * by name and keep pointers to them by id, so both kinds of access meet in the same maps.
 * ReleaseContent empties an object that others may still hold, after which its getters have to
 * cope with nothing being there.
 */
#include "engine/assets/asset_types.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/debug.h"
#include "engine/image_decode.h"

namespace engine {

namespace {

// Also turns negative sizes into 0; cast to size_t they would ask for an enormous buffer.
int ClampSize(int v) { return std::clamp(v, 0, Texture2D::kMaxSize); }

// Shaders by name, each list in order of registration with the newest last. The pointers are weak,
// so being registered keeps no shader alive.
struct ShaderRegistry {
    std::unordered_map<std::string, std::vector<std::weak_ptr<Shader>>> byName;
    std::size_t pruneAt = 64;
    // The largest int, so no LOD value lies above the default.
    int globalMaximumLOD = 0x7fffffff;
};

// A shader that was destroyed counts as gone even while somebody still holds a pointer to it.
bool Gone(const std::weak_ptr<Shader>& w) {
    auto s = w.lock();
    return !s || s->destroyed();
}

ShaderRegistry& Shaders() {
    // Built on first use, so static initializers in other source files can register shaders
    // whatever order they run in.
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
    // Zero stands for a value outside the enum. IsKnownTextureFormat is built on it, and the pixel
    // functions test for it before they touch the buffer.
    return 0;
}

const char* TextureFormatName(TextureFormat format) {
    switch (format) {
        case TextureFormat::Alpha8: return "Alpha8";
        case TextureFormat::RGB565: return "RGB565";
        case TextureFormat::RGB24: return "RGB24";
        case TextureFormat::RGBA32: return "RGBA32";
        case TextureFormat::ARGB32: return "ARGB32";
    }
    return "Unknown";
}

bool IsKnownTextureFormat(std::uint8_t value) { return BytesPerPixel(static_cast<TextureFormat>(value)) != 0; }

// ---- Texture2D ----

Texture2D::Texture2D(std::string name, int width, int height, TextureFormat format, bool mipChain)
    : Texture(kType, std::move(name)),
      width_(ClampSize(width)),
      height_(ClampSize(height)),
      format_(format),
      mipChain_(mipChain) {
    // A 4 by 4 RGB565 texture gets 32 zero bytes; an unknown format gets none.
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) *
                       static_cast<std::size_t>(BytesPerPixel(format_)),
                   0);
}

std::shared_ptr<Texture2D> Texture2D::FromEncoded(std::string name, int width, int height, TextureFormat format,
                                                  bool mipChain, Bytes encoded) {
    // Built as 0 by 0 so the constructor allocates no pixels; the declared size is set afterwards.
    // A side left at 0 means unknown and is taken from the image once it is decoded. Such a
    // texture is not readable, so GetPixel gives a default colour and SetPixel refuses.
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
    // Every fourth byte is the alpha and stays 255, so black comes out as 0, 0, 0, 255 and not as
    // transparent.
    for (std::size_t i = 0; i < t->pixels().size(); ++i) t->pixels()[i] = (i % 4 == 3) ? 255 : value;
    t->Apply(false, false);
    return t;
}

}  // namespace

const std::shared_ptr<Texture2D>& Texture2D::whiteTexture() {
    // The pointer is allocated once and never freed, so it stays usable while static objects are
    // torn down at exit. If the texture was destroyed, the next call puts a new one into the same
    // pointer; a caller that wants to keep this one must copy the shared_ptr.
    static auto* t = new std::shared_ptr<Texture2D>();
    if (!IsAlive(*t)) *t = SolidTexture("White", 255);
    return *t;
}

const std::shared_ptr<Texture2D>& Texture2D::blackTexture() {
    static auto* t = new std::shared_ptr<Texture2D>();
    if (!IsAlive(*t)) *t = SolidTexture("Black", 0);
    return *t;
}

int Texture2D::width() const {
    // An unknown width costs a full decode when first asked for. uploadedOnce_ stops a broken
    // image from being decoded again at every call.
    if (width_ == 0 && !encoded_.empty() && !uploadedOnce_) DecodeEncoded();
    return width_;
}

int Texture2D::height() const {
    if (height_ == 0 && !encoded_.empty() && !uploadedOnce_) DecodeEncoded();
    return height_;
}

namespace {

// The texel at texture position (x, y from the bottom) in the stored rows (top first).
std::size_t TexelOffset(int width, int height, int x, int y, int bytesPerPixel) {
    // Rows are turned over: in a texture 4 wide and 3 high with 4 bytes per pixel, (1, 0) lies in
    // stored row 2, at (2 * 4 + 1) * 4 = 36. The caller must have checked x and y.
    return (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(bytesPerPixel);
}

// Writes one texel in the byte order of the format and drops what it cannot hold: Alpha8 keeps
// only the alpha, RGB24 and RGB565 lose it. An unknown format writes nothing.
void Store(std::uint8_t* p, TextureFormat format, Color32 c) {
    switch (format) {
        case TextureFormat::Alpha8: p[0] = c.a; break;
        case TextureFormat::RGB24:
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            break;
        case TextureFormat::RGBA32:
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
            break;
        case TextureFormat::ARGB32:
            p[0] = c.a;
            p[1] = c.r;
            p[2] = c.g;
            p[3] = c.b;
            break;
        case TextureFormat::RGB565: {
            // Red and blue keep their top 5 bits and green its top 6. Pure red becomes 0xF800 and
            // is stored as 00 F8, low byte first on any machine.
            const unsigned v = static_cast<unsigned>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
            p[0] = static_cast<std::uint8_t>(v & 0xff);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            break;
        }
    }
}

// The reverse of Store. Channels that the format lacks are filled with 255, so an Alpha8 texel
// reads as white with its alpha.
Color32 Load(const std::uint8_t* p, TextureFormat format) {
    switch (format) {
        case TextureFormat::Alpha8: return {255, 255, 255, p[0]};
        case TextureFormat::RGB24: return {p[0], p[1], p[2], 255};
        case TextureFormat::RGBA32: return {p[0], p[1], p[2], p[3]};
        case TextureFormat::ARGB32: return {p[1], p[2], p[3], p[0]};
        case TextureFormat::RGB565: {
            const unsigned v = static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
            const unsigned r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
            // The top bits are repeated at the bottom, so the full range is reached: 31 gives 248
            // | 7 = 255, where a plain shift would stop at 248. What Store cut off does not come
            // back: a red of 200 is kept as 25 and read as 206.
            return {static_cast<std::uint8_t>(r << 3 | r >> 2), static_cast<std::uint8_t>(g << 2 | g >> 4),
                    static_cast<std::uint8_t>(b << 3 | b >> 2), 255};
        }
    }
    return {};
}

void MarkUniform(Texture2D::Uploaded& u) {
    // Cleared first because Upload reuses the same object. An empty image is not uniform, while a
    // single texel is.
    u.uniform = false;
    if (u.rgba.size() < 4) return;
    const std::uint8_t* p = u.rgba.data();
    for (std::size_t i = 4; i < u.rgba.size(); i += 4)
        if (std::memcmp(p, p + i, 4) != 0) return;
    u.uniform = true;
    u.uniformColor = {p[0], p[1], p[2], p[3]};
}

}  // namespace

Color Texture2D::GetPixel(int x, int y) const {
    const int bpp = BytesPerPixel(format_);
    // pixels() hands out the buffer for writing, so its length is checked again before reading.
    // Any failure here gives a default colour without a log, unlike SetPixel.
    if (!readable_ || x < 0 || y < 0 || x >= width_ || y >= height_ || bpp == 0 ||
        pixels_.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * static_cast<std::size_t>(bpp))
        return {};
    Color c = Load(pixels_.data() + TexelOffset(width_, height_, x, y, bpp), format_).ToColor();
    // An alpha-only texel has no colour of its own.
    if (format_ == TextureFormat::Alpha8) c.r = c.g = c.b = 0;
    return c;
}

// Changes only the editable pixels. Once an uploaded copy exists, it stays as it was until the
// next Apply.
bool Texture2D::SetPixel(int x, int y, Color color) {
    const int bpp = BytesPerPixel(format_);
    if (!readable_ || x < 0 || y < 0 || x >= width_ || y >= height_ || bpp == 0) {
        Debug::LogError("Texture2D.SetPixel: '" + name() + "' is not readable or (" + std::to_string(x) + ", " +
                        std::to_string(y) + ") lies outside it");
        return false;
    }
    Store(pixels_.data() + TexelOffset(width_, height_, x, y, bpp), format_, Color32::From(color));
    return true;
}

bool Texture2D::SetPixels32(const std::vector<Color32>& colors) {
    const int bpp = BytesPerPixel(format_);
    const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (!readable_ || bpp == 0 || colors.size() != n) {
        Debug::LogError("Texture2D.SetPixels: '" + name() + "' is not readable or " + std::to_string(colors.size()) +
                        " colours do not fill its " + std::to_string(n) + " pixels");
        return false;
    }
    // colors starts with the bottom row while storage starts with the top one. In a texture 4 wide
    // and 3 high, colors[0] lands in stored texel 8.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            Store(pixels_.data() + TexelOffset(width_, height_, x, y, bpp), format_,
                  colors[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]);
    return true;
}

bool Texture2D::SetPixels(const std::vector<Color>& colors) {
    std::vector<Color32> c;
    c.reserve(colors.size());
    // Converted as a whole first, so the count is checked and the error logged in SetPixels32
    // alone.
    for (const Color& col : colors) c.push_back(Color32::From(col));
    return SetPixels32(c);
}

void Texture2D::Upload() const {
    uploadedOnce_ = true;
    const int bpp = BytesPerPixel(format_);
    const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    uploaded_.failed = false;
    uploaded_.width = width_;
    uploaded_.height = height_;
    uploaded_.rgba.resize(n * 4);
    // A buffer that does not fit the size and format gives a fully transparent image of the right
    // size instead of a read past its end.
    if (bpp == 0 || pixels_.size() != n * static_cast<std::size_t>(bpp)) {
        std::fill(uploaded_.rgba.begin(), uploaded_.rgba.end(), std::uint8_t{0});
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            // Texels are taken in stored order without going through TexelOffset, so the copy has
            // its top row first too.
            const Color32 c = Load(pixels_.data() + i * static_cast<std::size_t>(bpp), format_);
            std::uint8_t* d = uploaded_.rgba.data() + i * 4;
            d[0] = c.r;
            d[1] = c.g;
            d[2] = c.b;
            d[3] = c.a;
        }
    }
    MarkUniform(uploaded_);
}

void Texture2D::DecodeEncoded() const {
    // Set before the attempt, so an image that cannot be decoded is tried and logged once and then
    // draws nothing.
    uploadedOnce_ = true;
    uploaded_ = Uploaded{};
    int w = 0, h = 0;
    std::string why;
    if (!ImageDecoder::DecodeRgba(encoded_, w, h, uploaded_.rgba, &why)) {
        // The decoder may have written part of the image before it failed.
        uploaded_.rgba.clear();
        uploaded_.failed = true;
        Debug::LogError("Texture2D: '" + name() + "' cannot be decoded (" + why + "); it draws nothing");
        return;
    }
    uploaded_.width = w;
    uploaded_.height = h;
    // A declared size is kept even when the image has another one, so width() can differ from
    // uploaded().width. If either side is unknown, both are taken from the image.
    if (width_ == 0 || height_ == 0) {
        width_ = w;
        height_ = h;
    }
    MarkUniform(uploaded_);
}

const Texture2D::Uploaded& Texture2D::uploaded() const {
    // The copy is made at first use; after that only Apply on a readable texture makes it again.
    if (!uploadedOnce_) {
        if (!encoded_.empty())
            DecodeEncoded();
        else
            Upload();
    }
    return uploaded_;
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
    ++applyCount_;
    // Must come before the pixels are dropped below, since Upload reads them. An encoded texture
    // is not readable, so Apply leaves it undecoded.
    if (readable_) Upload();
    if (makeNoLongerReadable) {
        // Frees the editable pixels for good; drawing goes on from the uploaded copy.
        Bytes().swap(pixels_);
        readable_ = false;
    }
}

void Texture2D::ReleaseContent() {
    Bytes().swap(pixels_);
    Bytes().swap(encoded_);
    readable_ = false;
    uploaded_ = Uploaded{};
    // Marks the empty copy as final. Otherwise uploaded() would build a blank image of the old
    // size for a texture that has just been emptied.
    uploadedOnce_ = true;
}

// ---- Shader ----

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& byName = Shaders().byName;
    auto it = byName.find(std::string(name));
    if (it == byName.end()) return nullptr;
    // Searched from the newest back: if A and then B were registered as "Lit", B is found, and A
    // again once B is destroyed.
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
            // erase returns the next position; stepping on from an erased entry would not be
            // valid.
            it = it->second.empty() ? r.byName.erase(it) : std::next(it);
        }
        // If 40 of 64 names survive, the next sweep waits for 80. Doubling spreads the cost of a
        // sweep over many registrations.
        r.pruneAt = std::max<std::size_t>(64, 2 * r.byName.size());
    }
    // Taken after the sweep, which could have erased this very list and left the reference
    // dangling.
    auto& list = r.byName[shader->name()];
    std::erase_if(list, Gone);
    list.push_back(shader);
}

int Shader::globalMaximumLOD() { return Shaders().globalMaximumLOD; }
void Shader::SetGlobalMaximumLOD(int lod) { Shaders().globalMaximumLOD = lod; }

namespace {

// Two directions of one mapping: names[id] is the name that ids maps to id. Ids count up from 0 in
// the order names are first asked for and are never withdrawn. The mutex covers both containers.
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
    // The next free index is the id, so the name must be appended before the lock is released. An
    // empty name gets an id as well, but materials take an empty PropertyName for an unknown id
    // and store nothing under it.
    int id = static_cast<int>(p.names.size());
    p.names.emplace_back(name);
    p.ids.emplace(std::string(name), id);
    return id;
}

const std::string& Shader::PropertyName(int id) {
    static const std::string kNone;
    PropertyIds& p = Properties();
    std::lock_guard<std::mutex> lock(p.mutex);
    // An unknown id gives a reference to an empty string that lives as long as the process, so
    // callers test for empty instead of handling a failure.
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
      matrices_(other.matrices_),
      keywords_(other.keywords_),
      renderQueue_(other.renderQueue_) {}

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
    // The map can hold other kinds of texture, so the type is checked before the static cast;
    // GetAnyTexture returns those as well.
    if (it == textures_.end() || !it->second || it->second->type() != AssetType::Texture2D) return nullptr;
    return std::static_pointer_cast<Texture2D>(it->second);
}

std::shared_ptr<Texture> Material::GetAnyTexture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

Matrix4x4 Material::GetMatrix(const std::string& property) const {
    auto it = matrices_.find(property);
    return it == matrices_.end() ? Matrix4x4{} : it->second;
}

bool Material::HasProperty(const std::string& property) const {
    // Asks whether an entry exists, so a texture property that was set to null still counts.
    return floats_.count(property) || colors_.count(property) || vectors_.count(property) ||
           textures_.count(property) || matrices_.count(property);
}

void Material::SetTextureOffset(const std::string& property, Vector2 offset) {
    // Scale and offset share one vector, the scale in x and y, the offset in z and w. Setting
    // (0.5, 0) for "_MainTex" with nothing stored makes "_MainTex_ST" (1, 1, 0.5, 0); a scale
    // already there is kept.
    const std::string key = property + "_ST";
    const auto it = vectors_.find(key);
    const Vector4 st = it != vectors_.end() ? it->second : Vector4{1, 1, 0, 0};
    vectors_[key] = Vector4{st.x, st.y, offset.x, offset.y};
}

Vector2 Material::GetTextureOffset(const std::string& property) const {
    const auto it = vectors_.find(property + "_ST");
    return it != vectors_.end() ? Vector2{it->second.z, it->second.w} : Vector2{0, 0};
}

namespace {

// A straight scan over the ids this material has used so far. Null means only that the id has no
// slot yet, not that the value is missing.
template <class T>
T* FindSlot(const std::vector<std::pair<int, T*>>& slots, int id) {
    for (const auto& [slotId, value] : slots)
        if (slotId == id) return value;
    return nullptr;
}

}  // namespace

// Finds or creates the value for an id and remembers its address. The address stays good because
// std::map does not move its nodes, so values may be removed only together with their slots. The
// copy constructor leaves the slots out, since they would point into the other material's maps.
// Null comes back only for an unknown id.
template <class T>
T* Material::WriteSlot(std::map<std::string, T>& values, IdSlots<T>& slots, int id) {
    if (T* value = FindSlot(slots, id)) return value;
    const std::string& name = Shader::PropertyName(id);
    if (name.empty()) return nullptr;
    T* value = &values[name];
    slots.emplace_back(id, value);
    return value;
}

// Like WriteSlot but without creating anything. A missing value is not remembered, so one that is
// set by name later is still found.
template <class T>
const T* Material::ReadSlot(const std::map<std::string, T>& values, IdSlots<T>& slots, int id) {
    if (const T* value = FindSlot(slots, id)) return value;
    const std::string& name = Shader::PropertyName(id);
    if (name.empty()) return nullptr;
    const auto it = values.find(name);
    if (it == values.end()) return nullptr;
    // Only writers (non-const members) write through a slot, so the material is not a const
    // object whenever one does.
    T* value = const_cast<T*>(&it->second);
    slots.emplace_back(id, value);
    return value;
}

void Material::SetFloat(int id, float value) {
    // An unknown id is ignored without a log, here and in the other setters by id.
    if (float* slot = WriteSlot(floats_, floatIds_, id)) *slot = value;
}

float Material::GetFloat(int id) const {
    const float* slot = ReadSlot(floats_, floatIds_, id);
    return slot ? *slot : 0.0f;
}

void Material::SetColor(int id, Color value) {
    if (Color* slot = WriteSlot(colors_, colorIds_, id)) *slot = value;
}

Color Material::GetColor(int id) const {
    const Color* slot = ReadSlot(colors_, colorIds_, id);
    return slot ? *slot : Color{};
}

void Material::SetVector(int id, Vector4 value) {
    if (Vector4* slot = WriteSlot(vectors_, vectorIds_, id)) *slot = value;
}

Vector4 Material::GetVector(int id) const {
    const Vector4* slot = ReadSlot(vectors_, vectorIds_, id);
    return slot ? *slot : Vector4{};
}

void Material::SetTexture(int id, std::shared_ptr<Texture> texture) {
    if (auto* slot = WriteSlot(textures_, textureIds_, id)) *slot = std::move(texture);
}

std::shared_ptr<Texture> Material::GetAnyTexture(int id) const {
    const auto* slot = ReadSlot(textures_, textureIds_, id);
    return slot ? *slot : nullptr;
}

void Material::SetMatrix(int id, const Matrix4x4& value) {
    if (Matrix4x4* slot = WriteSlot(matrices_, matrixIds_, id)) *slot = value;
}

Matrix4x4 Material::GetMatrix(int id) const {
    const Matrix4x4* slot = ReadSlot(matrices_, matrixIds_, id);
    return slot ? *slot : Matrix4x4{};
}

bool Material::HasProperty(int id) const {
    // A slot exists only for a stored value, so a hit settles it. A miss does not, because the
    // value may have been set by name and never read by id, so the maps are asked next.
    if (FindSlot(floatIds_, id) || FindSlot(colorIds_, id) || FindSlot(vectorIds_, id) ||
        FindSlot(textureIds_, id) || FindSlot(matrixIds_, id))
        return true;
    const std::string& name = Shader::PropertyName(id);
    return !name.empty() && HasProperty(name);
}

void Material::ReleaseContent() {
    shader_.reset();
    floats_.clear();
    colors_.clear();
    vectors_.clear();
    textures_.clear();
    matrices_.clear();
    keywords_.clear();
    // The slots point into the maps just cleared and have to go with them, or the next access by
    // id would follow a dangling pointer.
    floatIds_.clear();
    colorIds_.clear();
    vectorIds_.clear();
    textureIds_.clear();
    matrixIds_.clear();
}

void Material::EnableKeyword(const std::string& keyword) {
    // Keeps each keyword once, in the order of first enabling, so a single DisableKeyword is
    // enough however often it was enabled.
    if (!IsKeywordEnabled(keyword)) keywords_.push_back(keyword);
}

void Material::DisableKeyword(const std::string& keyword) { std::erase(keywords_, keyword); }

bool Material::IsKeywordEnabled(const std::string& keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// ---- Font ----

void Font::ReleaseContent() {
    // The face reads the font's bytes: it goes first.
    face_.reset();
    // Gives up the font's share only; the material lives on if others hold it.
    material_.reset();
    Bytes().swap(fontData_);
}

// ---- Sprite ----

std::shared_ptr<Sprite> Sprite::Create(const std::shared_ptr<Texture2D>& texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, unsigned extrude, SpriteMeshType meshType, Vector4 border) {
    if (!IsAlive(texture)) {
        Debug::LogError("Sprite.Create: the texture is missing or destroyed");
        return nullptr;
    }
    // Asking for the size can decode an encoded texture. If that fails and the size was unknown it
    // stays 0 by 0, and only an empty rectangle at the origin fits.
    const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    // Written as the negation of what must hold, so a NaN in the rectangle is refused too. In a
    // texture 64 wide, x 48 with width 16 just fits and width 17 does not.
    if (!(rect.width >= 0 && rect.height >= 0 && rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= w &&
          rect.y + rect.height <= h)) {
        Debug::LogError("Sprite.Create: the rectangle lies outside texture '" + texture->name() + "'");
        return nullptr;
    }
    auto s = std::make_shared<Sprite>(texture->name(), texture, rect, pivot, border, pixelsPerUnit);
    s->extrude_ = extrude;
    s->meshType_ = meshType;
    return s;
}

Vector4 Sprite::outerUV() const {
    // Without a usable texture the result is the full 0 to 1 range, which also avoids a division
    // by zero.
    if (!IsAlive(texture_) || texture_->width() <= 0 || texture_->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    // Left, bottom, right, top as fractions: the rectangle (50, 25, 100, 50) in a 200 by 100
    // texture gives (0.25, 0.25, 0.75, 0.75).
    return {rect_.x / w, rect_.y / h, (rect_.x + rect_.width) / w, (rect_.y + rect_.height) / h};
}

Vector4 Sprite::innerUV() const {
    if (!IsAlive(texture_) || texture_->width() <= 0 || texture_->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    // The border is taken off inwards, x left, y bottom, z right and w top. With a border of (10,
    // 5, 10, 5) the same rectangle gives (0.3, 0.3, 0.7, 0.7).
    return {(rect_.x + border_.x) / w, (rect_.y + border_.y) / h, (rect_.x + rect_.width - border_.z) / w,
            (rect_.y + rect_.height - border_.w) / h};
}

// ---- SpriteAtlasHolder ----

std::shared_ptr<Sprite> SpriteAtlasHolder::GetSprite(std::string_view name) const {
    // The first sprite of the name wins, and empty slots are passed over.
    for (const auto& s : sprites_)
        if (s && s->name() == name) return s;
    return nullptr;
}

namespace {
// Set to null at compile time, so SetMaker may be called even from another file's static
// initializer.
std::atomic<SpriteAtlasHolder::Maker> gAtlasMaker{nullptr};
}  // namespace

void SpriteAtlasHolder::SetMaker(Maker maker) { gAtlasMaker.store(maker); }

std::shared_ptr<SpriteAtlasHolder> SpriteAtlasHolder::Make(std::string name, std::shared_ptr<Texture2D> atlas,
                                                           std::vector<std::shared_ptr<Sprite>> sprites) {
    // The arguments are not moved into the maker, because the default holder below needs them when
    // it returns null.
    if (Maker m = gAtlasMaker.load())
        if (auto made = m(name, atlas, sprites)) return made;
    return std::make_shared<SpriteAtlasHolder>(std::move(name), std::move(atlas), std::move(sprites));
}

// The sprites are destroyed even if somebody still holds one, while the atlas texture is merely
// let go and lives on with its other holders.
void SpriteAtlasHolder::ReleaseContent() {
    // The sprites were made with the holder; they go with it.
    for (auto& s : sprites_) DestroyAsset(s.get());
    sprites_.clear();
    atlas_.reset();
}

AssetBundleManifest::AssetBundleManifest(std::string name, Entries entries)
    : Asset(kType, std::move(name)), entries_(std::move(entries)) {
    // emplace keeps the first index, so if a bundle is listed twice its first entry answers the
    // lookups.
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
    auto it = index_.find(bundle);
    // An unknown bundle and one without dependencies look the same to the caller: both give an
    // empty list.
    return it == index_.end() ? std::vector<std::string>{} : entries_[it->second].second;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    std::vector<std::string> out;
    GetAllDependencies(bundle, out);
    return out;
}

void AssetBundleManifest::GetAllDependencies(std::string_view bundle, std::vector<std::string>& out) const {
    // The first count strings of out are results; those after them are left from the caller, and
    // their storage is reused by assign. The start is looked up before anything is written, so
    // bundle may even view a string in out.
    std::size_t count = 0;
    auto start = index_.find(bundle);
    if (start != index_.end()) {
        // Breadth first: the list written so far is the queue, read from its front. seen marks
        // every bundle listed (and the start), so each comes once and a cycle ends where it closes.
        std::vector<bool> seen(entries_.size(), false);
        seen[start->second] = true;
        std::size_t at = start->second;
        for (std::size_t next = 0;; ++next) {
            for (const auto& dep : entries_[at].second) {
                auto it = index_.find(dep);
                // Names the manifest does not list are dropped, so only known bundles enter the
                // queue.
                if (it == index_.end() || seen[it->second]) continue;
                seen[it->second] = true;
                if (count < out.size()) out[count].assign(dep);
                else out.push_back(dep);
                ++count;
            }
            // No listed bundle is left to visit. With A needing B and C, and B needing C and A,
            // the first pass lists B and C, the next two add nothing, and the loop ends at next =
            // 2.
            if (next == count) break;
            // This lookup cannot fail, since only names found in index_ were written to out.
            at = index_.find(out[next])->second;
        }
    }
    // Cuts off what the caller's list held beyond the results; for an unknown bundle that is
    // everything.
    out.resize(count);
}

}  // namespace engine
