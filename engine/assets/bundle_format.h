#pragma once
// The bundle file format, shared by the reader (AssetBundle) and the writer (BundleWriter).
// docs/bundle-format.md describes it byte by byte; keep the two in step.
//
// Every decode function checks each length and count against the bytes really there before it
// sizes anything, and reports a reason instead of throwing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/assets/game_object_template.h"

namespace engine::bundle_format {

inline constexpr std::uint8_t kMagic[4] = {'X', 'C', 'A', 'B'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kFixedHeaderSize = 32;
// The most bytes a directory may take (header included). A reader refuses a larger one before it
// reads any of it, so a header cannot make it load gigabytes; a writer refuses to write one.
inline constexpr std::uint32_t kMaxDirectorySize = 16u << 20;
// Names of bundles, assets, shaders, properties, component types and references.
inline constexpr std::size_t kMaxNameLength = 4096;
// Nesting of serialized component fields.
inline constexpr int kMaxFieldDepth = 64;

using ByteSpan = std::span<const std::uint8_t>;

// Little-endian primitives.
class ByteWriter {
public:
    void U8(std::uint8_t v) { out_.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v);
    // u32 length, then the bytes.
    void Str(std::string_view s);
    void Blob(ByteSpan b);
    // The bytes, no length.
    void Raw(ByteSpan b) { out_.insert(out_.end(), b.begin(), b.end()); }

    Bytes& bytes() { return out_; }
    std::size_t size() const { return out_.size(); }

private:
    Bytes out_;
};

// Reads until the first failure; later reads then fail too and the first reason is kept.
class ByteReader {
public:
    explicit ByteReader(ByteSpan in) : in_(in) {}

    bool U8(std::uint8_t& v);
    bool U16(std::uint16_t& v);
    bool U32(std::uint32_t& v);
    bool U64(std::uint64_t& v);
    bool I32(std::int32_t& v);
    bool F32(float& v);
    bool Str(std::string& s, std::size_t maxLength = kMaxNameLength);
    bool Blob(Bytes& b);
    // A count of elements of at least minElementSize bytes each, checked against what is left.
    bool Count(std::uint32_t& n, std::size_t minElementSize);
    // The next n bytes, no length.
    bool Raw(std::size_t n, Bytes& b);
    // Everything left.
    void Rest(Bytes& b);

    bool Fail(std::string why);
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    std::size_t remaining() const { return in_.size() - pos_; }
    std::size_t position() const { return pos_; }
    // False, with a reason, when bytes are left over.
    bool End();

private:
    bool Take(std::size_t n, const std::uint8_t*& p);

    ByteSpan in_;
    std::size_t pos_ = 0;
    std::string error_;
};

// ---- container ----

struct FixedHeader {
    std::uint32_t directorySize = 0;  // bytes from the start of the bundle to the first payload
    std::uint32_t assetCount = 0;
    std::uint32_t dependencyCount = 0;
    std::uint64_t bundleSize = 0;  // header, directory and payloads
};

struct AssetEntry {
    std::string name;
    AssetType type = AssetType::Text;
    std::uint64_t offset = 0;  // from the start of the bundle
    std::uint64_t size = 0;
};

struct Directory {
    std::string bundleName;
    std::string mainAsset;  // may be empty
    std::vector<std::string> dependencies;
    std::vector<AssetEntry> assets;
};

// `available` is how many bytes the bundle may span from its start (file size minus offset).
bool ReadFixedHeader(ByteSpan first, std::uint64_t available, FixedHeader& header, std::string& error);
// `bytes` are the first header.directorySize bytes of the bundle. Checks every entry's payload
// range and that names are unique per type.
bool ReadDirectory(ByteSpan bytes, const FixedHeader& header, Directory& directory, std::string& error);

// The whole bundle; directory.assets[i].offset/size are filled in. Payloads in entry order.
Bytes WriteBundle(Directory& directory, const std::vector<Bytes>& payloads);

// ---- payloads ----

struct TextureData {
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::RGBA32;
    bool mipChain = true;
    bool encoded = false;  // data is a PNG/JPEG file, else width * height pixels
    Bytes data;
};

struct ShaderData {
    bool supported = true;
    int maximumLOD = 600;
};

struct MaterialData {
    std::string shader;  // shader name
    std::vector<std::string> keywords;
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, Color>> colors;
    std::vector<std::pair<std::string, Vector4>> vectors;
    std::vector<std::pair<std::string, std::string>> textures;  // property -> texture asset name
};

struct FontData {
    std::string material;  // material asset name; may be empty
    Bytes data;
};

struct SpriteData {
    std::string name;
    std::string texture;  // texture asset name; empty inside an atlas (the atlas texture is used)
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    Vector4 border;
};

struct AtlasData {
    std::string texture;
    std::vector<SpriteData> sprites;
};

struct ControllerData {
    std::vector<std::string> clips;  // animation clip asset names
};

// A mesh as bundles store it: no normals (recalculated), UVs empty or one per position.
struct MeshData {
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
};

struct ClipData {
    float length = 0;
    float frameRate = 30;
};

struct ManifestData {
    // Each bundle once, with the names of the bundles it needs (each listed as a bundle too).
    std::vector<std::pair<std::string, std::vector<std::string>>> bundles;
};

struct AudioData {
    int samples = 0;
    int channels = 0;
    int frequency = 0;
    Bytes wav;
};

Bytes Encode(const TextureData& d);
Bytes Encode(const ShaderData& d);
Bytes Encode(const MaterialData& d);
Bytes Encode(const FontData& d);
Bytes Encode(const SpriteData& d);
Bytes Encode(const AtlasData& d);
Bytes Encode(const ControllerData& d);
Bytes Encode(const ClipData& d);
Bytes Encode(const MeshData& d);
Bytes Encode(const AudioData& d);
Bytes Encode(const ManifestData& d);
Bytes Encode(const std::vector<TemplateNode>& nodes);

bool Decode(ByteSpan in, TextureData& d, std::string& error);
bool Decode(ByteSpan in, ShaderData& d, std::string& error);
bool Decode(ByteSpan in, MaterialData& d, std::string& error);
bool Decode(ByteSpan in, FontData& d, std::string& error);
bool Decode(ByteSpan in, SpriteData& d, std::string& error);
bool Decode(ByteSpan in, AtlasData& d, std::string& error);
bool Decode(ByteSpan in, ControllerData& d, std::string& error);
bool Decode(ByteSpan in, ClipData& d, std::string& error);
bool Decode(ByteSpan in, MeshData& d, std::string& error);
bool Decode(ByteSpan in, AudioData& d, std::string& error);
bool Decode(ByteSpan in, ManifestData& d, std::string& error);
bool Decode(ByteSpan in, std::vector<TemplateNode>& nodes, std::string& error);

// Parses JSON text nested at most maxDepth deep (deeper input is refused, not walked).
bool ParseJson(std::string_view text, int maxDepth, nlohmann::json& out, std::string& error);
// Serialized fields: a JSON object nested at most kMaxFieldDepth deep.
bool ParseFields(std::string_view text, nlohmann::json& out, std::string& error);

}  // namespace engine::bundle_format
