#pragma once
// The typed assets a bundle holds. Kept small: each grows as the code that loads or uses it needs more.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/audio/audio_clip.h"
#include "engine/matrix4x4.h"

namespace engine {

using Bytes = std::vector<std::uint8_t>;

// Data asset: raw bytes (scripts, configuration, any file kept as it is).
class TextAsset : public Asset {
public:
    static constexpr AssetType kType = AssetType::Text;
    explicit TextAsset(std::string name, Bytes bytes = {}) : Asset(kType, std::move(name)), bytes_(std::move(bytes)) {}

    const Bytes& bytes() const { return bytes_; }
    std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }

protected:
    void ReleaseContent() override { Bytes().swap(bytes_); }

private:
    Bytes bytes_;
};

// Stored values: never change meaning.
enum class TextureFormat : std::uint8_t { Alpha8 = 1, RGB24 = 3, RGBA32 = 4, ARGB32 = 5, RGB565 = 7 };

// Bytes per pixel; 0 for an unknown format.
int BytesPerPixel(TextureFormat format);
// "Alpha8", "RGB24", ...; "Unknown" for other values.
const char* TextureFormatName(TextureFormat format);
bool IsKnownTextureFormat(std::uint8_t value);

// How texture coordinates outside 0..1 are read.
enum class TextureWrapMode : std::uint8_t { Repeat = 0, Clamp = 1 };
// How texels are blended when a texture is drawn larger or smaller (no mip levels are made, so
// Trilinear draws as Bilinear).
enum class FilterMode : std::uint8_t { Point = 0, Bilinear = 1, Trilinear = 2 };

// What every texture has, whatever keeps its pixels: a 2D texture (its pixels set by code or
// loaded from a file) or a render texture (drawn into by the engine). Drawing reads a texture
// through uploaded().
class Texture : public Asset {
public:
    virtual int width() const = 0;
    virtual int height() const = 0;

    TextureWrapMode wrapMode() const { return wrap_; }
    void SetWrapMode(TextureWrapMode mode) { wrap_ = mode; }
    FilterMode filterMode() const { return filter_; }
    void SetFilterMode(FilterMode mode) { filter_ = mode; }

    // What drawing reads: 8-bit RGBA, top row first. A picture that cannot be had (a file that
    // does not decode) is empty and failed.
    struct Uploaded {
        int width = 0;
        int height = 0;
        Bytes rgba;
        bool failed = false;
        // Every texel is uniformColor.
        bool uniform = false;
        Color32 uniformColor;
    };
    virtual const Uploaded& uploaded() const = 0;

protected:
    Texture(AssetType type, std::string name) : Asset(type, std::move(name)) {}

private:
    TextureWrapMode wrap_ = TextureWrapMode::Repeat;
    FilterMode filter_ = FilterMode::Bilinear;
};

class Texture2D : public Texture {
public:
    static constexpr AssetType kType = AssetType::Texture2D;
    static constexpr int kMaxSize = 16384;

    // Pixels start zeroed. Sizes are clamped to 0..kMaxSize.
    Texture2D(std::string name, int width, int height, TextureFormat format = TextureFormat::RGBA32,
              bool mipChain = true);
    // A texture that holds only its encoded file until it is decoded: no pixels, not readable.
    static std::shared_ptr<Texture2D> FromEncoded(std::string name, int width, int height, TextureFormat format,
                                                  bool mipChain, Bytes encoded);

    // An encoded texture stored without its size reads it from its file on first ask.
    int width() const override;
    int height() const override;
    TextureFormat format() const { return format_; }
    bool mipChain() const { return mipChain_; }

    // The processor-side copy (width * height * bytes per pixel, top row first), empty once
    // dropped by Apply.
    Bytes& pixels() { return pixels_; }
    const Bytes& pixels() const { return pixels_; }
    bool isReadable() const { return readable_; }

    // Pixels by texture position: x from the left, y from the bottom row (as texture
    // coordinates run). Changes are seen where the texture is drawn after the next Apply. On a
    // texture that is not readable, or outside it, a setter is refused (logged, false) and
    // GetPixel answers transparent black.
    Color GetPixel(int x, int y) const;
    bool SetPixel(int x, int y, Color color);
    // width * height colours, bottom row first.
    bool SetPixels(const std::vector<Color>& colors);
    bool SetPixels32(const std::vector<Color32>& colors);
    // Copies a rectangle of the active render target (RenderTexture::active, pixels from its
    // bottom left) to (destX, destY) here; the part outside either is skipped. Recorded as a
    // read-back; the screen keeps no pixels, so reading it copies nothing. Apply to show them.
    void ReadPixels(Rect source, int destX, int destY);

    // Encoded image file (PNG or JPEG) kept as stored; decoding is the image loader's job.
    const Bytes& encodedBytes() const { return encoded_; }
    void SetEncodedBytes(Bytes bytes) { encoded_ = std::move(bytes); }

    // The engine's built-in 4 x 4 opaque white and black textures (made again when destroyed).
    static const std::shared_ptr<Texture2D>& whiteTexture();
    static const std::shared_ptr<Texture2D>& blackTexture();

    // Uploads the pixels; makeNoLongerReadable drops the processor-side copy.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    int applyCount() const { return applyCount_; }

    // The pixels as of the last Apply (a texture never applied: as it was loaded, its file
    // decoded on first use). Alpha-only textures draw white with their alpha, so that vertex
    // colours tint them. A file that cannot be decoded is logged once and draws nothing.
    const Uploaded& uploaded() const override;

protected:
    void ReleaseContent() override;

private:
    void Upload() const;
    void DecodeEncoded() const;

    mutable int width_;
    mutable int height_;
    TextureFormat format_;
    bool mipChain_;
    bool readable_ = true;
    int applyCount_ = 0;
    Bytes pixels_;
    Bytes encoded_;
    mutable bool uploadedOnce_ = false;
    mutable Uploaded uploaded_;
};

class Shader : public Asset {
public:
    static constexpr AssetType kType = AssetType::Shader;
    Shader(std::string name, bool supported = true, int maximumLOD = 600)
        : Asset(kType, std::move(name)), supported_(supported), maximumLOD_(maximumLOD) {}

    bool isSupported() const { return supported_; }
    int maximumLOD() const { return maximumLOD_; }
    void SetMaximumLOD(int lod) { maximumLOD_ = lod; }

    // The most recently registered live shader with that name, or null. Shaders loaded from
    // bundles register themselves.
    static std::shared_ptr<Shader> Find(std::string_view name);
    static void Register(const std::shared_ptr<Shader>& shader);

    static int globalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);

    // A number for a property name, the same for the whole run (names are case sensitive), so
    // per-frame code need not pass texts around.
    static int PropertyToID(std::string_view name);
    // The name behind an id; "" for an id that PropertyToID never gave.
    static const std::string& PropertyName(int id);

    // Values every shader sees unless its material has its own, and keywords switched on for all
    // (engine/graphics.cpp). A value never set reads as zero (a null texture).
    static void SetGlobalFloat(int id, float value);
    static void SetGlobalFloat(std::string_view name, float value) { SetGlobalFloat(PropertyToID(name), value); }
    static float GetGlobalFloat(std::string_view name);
    static void SetGlobalVector(int id, Vector4 value);
    static void SetGlobalVector(std::string_view name, Vector4 value) { SetGlobalVector(PropertyToID(name), value); }
    static Vector4 GetGlobalVector(std::string_view name);
    static void SetGlobalColor(int id, Color value);
    static void SetGlobalColor(std::string_view name, Color value) { SetGlobalColor(PropertyToID(name), value); }
    static Color GetGlobalColor(std::string_view name);
    static void SetGlobalTexture(int id, std::shared_ptr<Texture> texture);
    static void SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> texture) {
        SetGlobalTexture(PropertyToID(name), std::move(texture));
    }
    static std::shared_ptr<Texture> GetGlobalTexture(std::string_view name);
    static void SetGlobalMatrix(int id, const Matrix4x4& value);
    static void SetGlobalMatrix(std::string_view name, const Matrix4x4& value) { SetGlobalMatrix(PropertyToID(name), value); }
    static Matrix4x4 GetGlobalMatrix(std::string_view name);
    static void EnableKeyword(std::string_view keyword);
    static void DisableKeyword(std::string_view keyword);
    static bool IsKeywordEnabled(std::string_view keyword);

private:
    bool supported_;
    int maximumLOD_;
};

class Material : public Asset {
public:
    static constexpr AssetType kType = AssetType::Material;
    explicit Material(std::string name, std::shared_ptr<Shader> shader = nullptr)
        : Asset(kType, std::move(name)), shader_(std::move(shader)) {}
    // A new material with the same shader, properties and keywords (not destroyed).
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> shader) { shader_ = std::move(shader); }

    // When it is drawn among the others, lowest first (2000 opaque geometry, 3000 transparent);
    // -1, the default, leaves it to the shader.
    int renderQueue() const { return renderQueue_; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    // A getter of a missing property gives the zero value (null texture).
    void SetFloat(const std::string& property, float value) { floats_[property] = value; }
    float GetFloat(const std::string& property) const;
    void SetColor(const std::string& property, Color value) { colors_[property] = value; }
    Color GetColor(const std::string& property) const;
    void SetVector(const std::string& property, Vector4 value) { vectors_[property] = value; }
    Vector4 GetVector(const std::string& property) const;
    // Any texture: a 2D texture or a render texture.
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture) { textures_[property] = std::move(texture); }
    // The 2D texture under that name (null for a render texture); GetAnyTexture gives either.
    std::shared_ptr<Texture2D> GetTexture(const std::string& property) const;
    std::shared_ptr<Texture> GetAnyTexture(const std::string& property) const;
    void SetMatrix(const std::string& property, const Matrix4x4& value) { matrices_[property] = value; }
    Matrix4x4 GetMatrix(const std::string& property) const;
    // True when the material has a value of any kind under that name.
    bool HasProperty(const std::string& property) const;
    // Where a texture's coordinates start, kept as shaders read tiling and offset: the vector
    // "<property>_ST" (scale in x and y, offset in z and w; scale 1 until set otherwise).
    void SetTextureOffset(const std::string& property, Vector2 offset);
    Vector2 GetTextureOffset(const std::string& property) const;

    // The same by property id (Shader::PropertyToID); an unknown id changes nothing and reads zero.
    void SetFloat(int id, float value);
    float GetFloat(int id) const;
    void SetColor(int id, Color value);
    Color GetColor(int id) const;
    void SetVector(int id, Vector4 value);
    Vector4 GetVector(int id) const;
    void SetTexture(int id, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetAnyTexture(int id) const;
    void SetMatrix(int id, const Matrix4x4& value);
    Matrix4x4 GetMatrix(int id) const;
    bool HasProperty(int id) const;

    // "_MainTex" and "_Color".
    std::shared_ptr<Texture2D> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture2D> texture) { SetTexture("_MainTex", std::move(texture)); }
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color value) { SetColor("_Color", value); }

    // Keywords are an ordered list, as shaders are handed them; enabling one already on changes
    // nothing, replacing the list takes it as given (repeats included).
    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    bool IsKeywordEnabled(const std::string& keyword) const;
    const std::vector<std::string>& keywords() const { return keywords_; }
    void SetKeywords(std::vector<std::string> keywords) { keywords_ = std::move(keywords); }

    const std::map<std::string, float>& floats() const { return floats_; }
    const std::map<std::string, Color>& colors() const { return colors_; }
    const std::map<std::string, Vector4>& vectors() const { return vectors_; }
    const std::map<std::string, std::shared_ptr<Texture>>& textures() const { return textures_; }
    const std::map<std::string, Matrix4x4>& matrices() const { return matrices_; }

protected:
    void ReleaseContent() override;

private:
    std::shared_ptr<Shader> shader_;
    std::map<std::string, float> floats_;
    std::map<std::string, Color> colors_;
    std::map<std::string, Vector4> vectors_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, Matrix4x4> matrices_;
    std::vector<std::string> keywords_;
    int renderQueue_ = -1;

    // Per-frame writes come by property id: an id once resolved to its name keeps a pointer to
    // its entry in the map of that kind, so later reads and writes skip the name table (and its
    // lock) and the string compares. Map entries stay put until ReleaseContent clears both.
    template <class T>
    using IdSlots = std::vector<std::pair<int, T*>>;
    template <class T>
    static T* WriteSlot(std::map<std::string, T>& values, IdSlots<T>& slots, int id);
    template <class T>
    static const T* ReadSlot(const std::map<std::string, T>& values, IdSlots<T>& slots, int id);
    mutable IdSlots<float> floatIds_;
    mutable IdSlots<Color> colorIds_;
    mutable IdSlots<Vector4> vectorIds_;
    mutable IdSlots<std::shared_ptr<Texture>> textureIds_;
    mutable IdSlots<Matrix4x4> matrixIds_;
};

namespace detail {
class FontFace;
}

// A font file (TrueType/OpenType bytes, measured by the text layer) with its material, whose main
// texture becomes the font's glyph atlas once a text is drawn with it.
class Font : public Asset {
public:
    static constexpr AssetType kType = AssetType::Font;
    Font(std::string name, std::shared_ptr<Material> material, Bytes fontData)
        : Asset(kType, std::move(name)), material_(std::move(material)), fontData_(std::move(fontData)) {}

    const std::shared_ptr<Material>& material() const { return material_; }
    void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
    const Bytes& fontData() const { return fontData_; }

    // The font's face and glyph atlas, opened on first use (engine/font_face.h); dropped when the
    // font is destroyed. Inline: measuring asks for it once per text.
    detail::FontFace& face() { return face_ ? *face_ : OpenFace(); }

protected:
    void ReleaseContent() override;

private:
    detail::FontFace& OpenFace();

    std::shared_ptr<Material> material_;
    Bytes fontData_;
    std::shared_ptr<detail::FontFace> face_;
};

// How a sprite's mesh covers its rectangle: all of it, or only its opaque pixels. UI graphics
// always draw the whole rectangle.
enum class SpriteMeshType : std::uint8_t { FullRect = 0, Tight = 1 };

// A rectangle of a texture, in pixels from the texture's bottom left; pivot as a fraction of the
// rectangle; border in pixels (left, bottom, right, top); pixels per world unit.
class Sprite : public Asset {
public:
    static constexpr AssetType kType = AssetType::Sprite;
    Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
           Vector4 border = {}, float pixelsPerUnit = 100.0f)
        : Asset(kType, std::move(name)),
          texture_(std::move(texture)),
          rect_(rect),
          pivot_(pivot),
          border_(border),
          pixelsPerUnit_(pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f) {}

    // A sprite over `rect` of the texture, named like it. Null (logged) without a live texture or
    // for a rectangle outside it.
    static std::shared_ptr<Sprite> Create(const std::shared_ptr<Texture2D>& texture, Rect rect, Vector2 pivot,
                                          float pixelsPerUnit = 100.0f, unsigned extrude = 0,
                                          SpriteMeshType meshType = SpriteMeshType::Tight, Vector4 border = {});

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    const Vector2& pivot() const { return pivot_; }
    const Vector4& border() const { return border_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    unsigned extrude() const { return extrude_; }
    SpriteMeshType meshType() const { return meshType_; }
    bool hasBorder() const { return border_.x != 0 || border_.y != 0 || border_.z != 0 || border_.w != 0; }

    // The rectangle in texture coordinates (left, bottom, right, top), and the same inside the
    // border; the whole 0..1 square without a live texture.
    Vector4 outerUV() const;
    Vector4 innerUV() const;

protected:
    void ReleaseContent() override { texture_.reset(); }

private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    Vector4 border_;
    float pixelsPerUnit_;
    unsigned extrude_ = 0;
    SpriteMeshType meshType_ = SpriteMeshType::FullRect;
};

// An atlas: its texture and the sprites cut from it, in stored order. A sprite slot may be empty
// (a subclass fills it on demand).
class SpriteAtlasHolder : public Asset {
public:
    static constexpr AssetType kType = AssetType::SpriteAtlasHolder;
    SpriteAtlasHolder(std::string name, std::shared_ptr<Texture2D> atlas, std::vector<std::shared_ptr<Sprite>> sprites)
        : Asset(kType, std::move(name)), atlas_(std::move(atlas)), sprites_(std::move(sprites)) {}

    const std::shared_ptr<Texture2D>& atlasTexture() const { return atlas_; }
    const std::vector<std::shared_ptr<Sprite>>& sprites() const { return sprites_; }
    // First sprite with that name, or null.
    std::shared_ptr<Sprite> GetSprite(std::string_view name) const;

    // What the bundle reader makes atlases as: a higher layer that keeps more per atlas puts
    // its subclass here. Empty: the plain holder.
    using Maker = std::shared_ptr<SpriteAtlasHolder> (*)(std::string name, std::shared_ptr<Texture2D> atlas,
                                                        std::vector<std::shared_ptr<Sprite>> sprites);
    static void SetMaker(Maker maker);
    static std::shared_ptr<SpriteAtlasHolder> Make(std::string name, std::shared_ptr<Texture2D> atlas,
                                                   std::vector<std::shared_ptr<Sprite>> sprites);

protected:
    void ReleaseContent() override;

    std::shared_ptr<Texture2D> atlas_;
    std::vector<std::shared_ptr<Sprite>> sprites_;
};

class AnimationClip : public Asset {
public:
    static constexpr AssetType kType = AssetType::AnimationClip;
    AnimationClip(std::string name, float length, float frameRate = 30.0f)
        : Asset(kType, std::move(name)), length_(length), frameRate_(frameRate) {}

    // Seconds.
    float length() const { return length_; }
    float frameRate() const { return frameRate_; }

private:
    float length_;
    float frameRate_;
};

class AnimatorController : public Asset {
public:
    static constexpr AssetType kType = AssetType::AnimatorController;
    AnimatorController(std::string name, std::vector<std::shared_ptr<AnimationClip>> clips)
        : Asset(kType, std::move(name)), clips_(std::move(clips)) {}

    const std::vector<std::shared_ptr<AnimationClip>>& animationClips() const { return clips_; }

protected:
    void ReleaseContent() override { clips_.clear(); }

private:
    std::vector<std::shared_ptr<AnimationClip>> clips_;
};

// The dependency graph of a tree of bundles, by bundle name. Names are as the packaging tool
// wrote them: relative to the tree, "/" separated.
class AssetBundleManifest : public Asset {
public:
    static constexpr AssetType kType = AssetType::AssetBundleManifest;
    // Each bundle with its direct dependencies, in stored order.
    using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;
    AssetBundleManifest(std::string name, Entries entries);

    std::vector<std::string> GetAllAssetBundles() const;
    // Empty for a bundle the manifest does not list.
    std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
    // Direct dependencies first, then theirs, each bundle once; a cycle is cut where it closes and
    // never lists the bundle itself.
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
    // The same list written over `out`, whose strings are reused: a caller asking again and again
    // keeps its storage.
    void GetAllDependencies(std::string_view bundle, std::vector<std::string>& out) const;

protected:
    void ReleaseContent() override {
        entries_.clear();
        index_.clear();
    }

private:
    Entries entries_;
    std::map<std::string, std::size_t, std::less<>> index_;
};

}  // namespace engine
