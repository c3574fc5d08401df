#include "engine/assets/bundle_writer.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "engine/atomic_file.h"
#include "engine/audio/wav_codec.h"
#include "engine/nav_mesh_build.h"
#include "engine/safe_path.h"

namespace engine {

namespace bf = bundle_format;
using nlohmann::json;

// ---- BundleWriter ----

BundleWriter::BundleWriter(std::string bundleName) { directory_.bundleName = std::move(bundleName); }

void BundleWriter::AddDependency(std::string bundleName) {
    for (const auto& d : directory_.dependencies)
        if (d == bundleName) return;
    directory_.dependencies.push_back(std::move(bundleName));
}

bool BundleWriter::Add(const std::string& name, AssetType type, Bytes payload) {
    if (name.empty() || name.size() > bf::kMaxNameLength || name.find('\0') != std::string::npos) {
        error_ = "an asset name must be 1 to " + std::to_string(bf::kMaxNameLength) + " bytes without NUL";
        return false;
    }
    for (const auto& e : directory_.assets)
        if (e.name == name && e.type == type) {
            error_ = "the " + std::string(AssetTypeName(type)) + " '" + name + "' was added twice";
            return false;
        }
    bf::AssetEntry e;
    e.name = name;
    e.type = type;
    directory_.assets.push_back(std::move(e));
    payloads_.push_back(std::move(payload));
    return true;
}

bool BundleWriter::AddText(const std::string& name, Bytes bytes) { return Add(name, AssetType::Text, std::move(bytes)); }

bool BundleWriter::AddTexture(const std::string& name, int width, int height, TextureFormat format, bool mipChain,
                              Bytes pixels) {
    if (width < 0 || height < 0 || width > Texture2D::kMaxSize || height > Texture2D::kMaxSize ||
        BytesPerPixel(format) == 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                             static_cast<std::size_t>(BytesPerPixel(format))) {
        error_ = "texture '" + name + "': the pixels do not match its size and format";
        return false;
    }
    bf::TextureData d{width, height, format, mipChain, false, std::move(pixels)};
    return Add(name, AssetType::Texture2D, bf::Encode(d));
}

bool BundleWriter::AddEncodedTexture(const std::string& name, Bytes encoded, int width, int height,
                                     TextureFormat format, bool mipChain) {
    if (width < 0 || height < 0 || width > Texture2D::kMaxSize || height > Texture2D::kMaxSize ||
        BytesPerPixel(format) == 0) {
        error_ = "texture '" + name + "': bad size or format";
        return false;
    }
    bf::TextureData d{width, height, format, mipChain, true, std::move(encoded)};
    return Add(name, AssetType::Texture2D, bf::Encode(d));
}

bool BundleWriter::AddShader(const std::string& name, bool supported, int maximumLOD) {
    return Add(name, AssetType::Shader, bf::Encode(bf::ShaderData{supported, maximumLOD}));
}

bool BundleWriter::AddMaterial(const std::string& name, const bf::MaterialData& material) {
    return Add(name, AssetType::Material, bf::Encode(material));
}

bool BundleWriter::AddTemplate(const std::string& name, const std::vector<TemplateNode>& nodes) {
    if (std::string why = GameObjectTemplate::Validate(nodes); !why.empty()) {
        error_ = "template '" + name + "': " + why;
        return false;
    }
    return Add(name, AssetType::GameObjectTemplate, bf::Encode(nodes));
}

bool BundleWriter::AddScene(const std::string& name, const std::vector<TemplateNode>& nodes) {
    if (std::string why = GameObjectTemplate::Validate(nodes); !why.empty()) {
        error_ = "scene '" + name + "': " + why;
        return false;
    }
    return Add(name, AssetType::Scene, bf::Encode(nodes));
}

bool BundleWriter::AddFont(const std::string& name, const std::string& materialAsset, Bytes fontData) {
    return Add(name, AssetType::Font, bf::Encode(bf::FontData{materialAsset, std::move(fontData)}));
}

bool BundleWriter::AddSprite(const std::string& name, const bf::SpriteData& sprite) {
    bf::SpriteData s = sprite;
    s.name = name;
    return Add(name, AssetType::Sprite, bf::Encode(s));
}

bool BundleWriter::AddSpriteAtlas(const std::string& name, const bf::AtlasData& atlas) {
    return Add(name, AssetType::SpriteAtlasHolder, bf::Encode(atlas));
}

bool BundleWriter::AddAnimatorController(const std::string& name, const std::vector<std::string>& clipAssets) {
    return Add(name, AssetType::AnimatorController, bf::Encode(bf::ControllerData{clipAssets}));
}

bool BundleWriter::AddManifest(const std::string& name, const bf::ManifestData& manifest) {
    return Add(name, AssetType::AssetBundleManifest, bf::Encode(manifest));
}

bool BundleWriter::AddMesh(const std::string& name, const bundle_format::MeshData& mesh) {
    return Add(name, AssetType::Mesh, bf::Encode(mesh));
}

bool BundleWriter::AddAnimationClip(const std::string& name, float length, float frameRate) {
    return Add(name, AssetType::AnimationClip, bf::Encode(bf::ClipData{length, frameRate}));
}

bool BundleWriter::AddAudioClip(const std::string& name, int samples, int channels, int frequency, Bytes wavBytes) {
    if (samples < 0 || channels < 0 || channels > 0xffff || frequency < 0) {
        error_ = "audio clip '" + name + "': bad sample facts";
        return false;
    }
    return Add(name, AssetType::AudioClip, bf::Encode(bf::AudioData{samples, channels, frequency, std::move(wavBytes)}));
}

std::optional<Bytes> BundleWriter::ToBytes() {
    const std::string& n = directory_.bundleName;
    if (n.empty() || n.size() > bf::kMaxNameLength || n.find('\0') != std::string::npos) {
        error_ = "the bundle needs a name of 1 to " + std::to_string(bf::kMaxNameLength) + " bytes";
        return std::nullopt;
    }
    if (!directory_.mainAsset.empty()) {
        bool found = false;
        for (const auto& e : directory_.assets) found = found || e.name == directory_.mainAsset;
        if (!found) {
            error_ = "the main asset '" + directory_.mainAsset + "' was not added";
            return std::nullopt;
        }
    }
    for (const auto& d : directory_.dependencies)
        if (d.empty() || d.size() > bf::kMaxNameLength) {
            error_ = "a dependency needs a name";
            return std::nullopt;
        }
    Bytes bytes = bf::WriteBundle(directory_, payloads_);
    // The payloads start right after the directory.
    const std::uint64_t directorySize = directory_.assets.empty() ? bytes.size() : directory_.assets.front().offset;
    if (directorySize > bf::kMaxDirectorySize) {
        error_ = "the directory takes " + std::to_string(directorySize) + " bytes, more than the " +
                 std::to_string(bf::kMaxDirectorySize) + " a reader takes";
        return std::nullopt;
    }
    return bytes;
}

bool BundleWriter::WriteToFile(const std::filesystem::path& path) {
    std::optional<Bytes> bytes = ToBytes();
    if (!bytes) return false;
    // Not synced: a bundle that did not reach the disk is built again.
    const AtomicWriteResult r = WriteFileAtomic(path.string(), *bytes, {Durability::kRename});
    if (r.step == AtomicWriteResult::Step::kRename) {
        error_ = "cannot move the bundle into place at " + path.string();
        return false;
    }
    if (!r) {
        error_ = "cannot write " + r.tempPath;
        return false;
    }
    return true;
}

// ---- building from a source folder ----

namespace {

constexpr int kMaxDescriptionDepth = 256;

struct BuildError {
    std::string what;
};

[[noreturn]] void Fail(std::string what) { throw BuildError{std::move(what)}; }

// Files named by a description stay below the folder: the one checked join, and no leading "/"
// either (which the join would take as the resource-path form, but here reads as absolute).
std::filesystem::path CheckedJoin(const std::filesystem::path& folder, const std::string& rel) {
    if (!rel.empty() && rel.front() == '/') Fail("file \"" + rel + "\": absolute path");
    std::optional<std::string> joined = engine::SafePath::Join(folder.string(), rel);
    if (!joined) Fail("file \"" + rel + "\": " + engine::SafePath::Describe(engine::SafePath::Check(rel)));
    return std::filesystem::path(*joined);
}

Bytes ReadAll(const std::filesystem::path& folder, const std::string& rel) {
    std::filesystem::path p = CheckedJoin(folder, rel);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) Fail("file \"" + rel + "\" is missing");
    std::ifstream in(p, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) Fail("file \"" + rel + "\" cannot be read");
    return bytes;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string TypeFromExtension(const std::string& file) {
    std::string ext = Lower(std::filesystem::path(file).extension().string());
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") return "texture";
    if (ext == ".wav") return "audio";
    if (ext == ".txt" || ext == ".bytes" || ext == ".lua" || ext == ".json") return "text";
    if (ext == ".ttf" || ext == ".otf") return "font";
    return {};
}

template <class T>
T Get(const json& j, const char* key, T fallback) {
    if (!j.contains(key)) return fallback;
    try {
        return j.at(key).get<T>();
    } catch (const json::exception&) {
        Fail(std::string("\"") + key + "\" has the wrong kind of value");
    }
}

std::string GetString(const json& j, const char* key, std::string fallback = {}) {
    return Get<std::string>(j, key, std::move(fallback));
}

std::vector<float> Floats(const json& j, const char* key, std::size_t n) {
    if (!j.contains(key)) return {};
    auto v = Get<std::vector<float>>(j, key, {});
    if (v.size() != n) Fail(std::string("\"") + key + "\" needs " + std::to_string(n) + " numbers");
    return v;
}

json JsonObject(const json& entry, const std::filesystem::path& folder) {
    if (entry.contains("data")) {
        if (!entry["data"].is_object()) Fail("\"data\" must be an object");
        return entry["data"];
    }
    std::string file = GetString(entry, "file");
    if (file.empty()) Fail("needs \"file\" or \"data\"");
    Bytes text = ReadAll(folder, file);
    json out;
    std::string why;
    if (!bf::ParseJson(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), kMaxDescriptionDepth,
                       out, why) ||
        !out.is_object())
        Fail("file \"" + file + "\": " + (why.empty() ? "not a JSON object" : why));
    return out;
}

bf::MaterialData MaterialFrom(const json& m) {
    bf::MaterialData d;
    d.shader = GetString(m, "shader");
    d.keywords = Get<std::vector<std::string>>(m, "keywords", {});
    auto each = [&m](const char* key, auto&& fn) {
        if (!m.contains(key)) return;
        if (!m[key].is_object()) Fail(std::string("\"") + key + "\" must be an object");
        for (const auto& [k, v] : m[key].items()) fn(k, json{{"v", v}});
    };
    each("floats", [&](const std::string& k, const json& v) { d.floats.emplace_back(k, Get<float>(v, "v", 0)); });
    each("colors", [&](const std::string& k, const json& v) {
        auto f = Floats(v, "v", 4);
        d.colors.emplace_back(k, Color{f[0], f[1], f[2], f[3]});
    });
    each("vectors", [&](const std::string& k, const json& v) {
        auto f = Floats(v, "v", 4);
        d.vectors.emplace_back(k, Vector4{f[0], f[1], f[2], f[3]});
    });
    each("textures", [&](const std::string& k, const json& v) { d.textures.emplace_back(k, GetString(v, "v")); });
    return d;
}

void FlattenNode(const json& node, int parent, int depth, std::vector<TemplateNode>& out) {
    if (!node.is_object()) Fail("a template object must be a JSON object");
    if (depth > GameObjectTemplate::kMaxDepth) Fail("the template is nested too deeply");
    TemplateNode n;
    n.parent = parent;
    n.name = GetString(node, "name", "New Object");
    n.tag = GetString(node, "tag", "Untagged");
    n.layer = Get<int>(node, "layer", 0);
    n.active = Get<bool>(node, "active", true);
    if (node.contains("components")) {
        if (!node["components"].is_array()) Fail("\"components\" must be an array");
        for (const auto& c : node["components"]) {
            if (!c.is_object()) Fail("a component must be an object");
            TemplateComponent tc;
            tc.type = GetString(c, "type");
            if (tc.type.empty()) Fail("a component needs a \"type\"");
            if (c.contains("fields")) tc.fields = c["fields"];
            n.components.push_back(std::move(tc));
        }
    }
    const int self = static_cast<int>(out.size());
    out.push_back(std::move(n));
    if (node.contains("children")) {
        if (!node["children"].is_array()) Fail("\"children\" must be an array");
        for (const auto& child : node["children"]) FlattenNode(child, self, depth + 1, out);
    }
}

bf::SpriteData SpriteFrom(const json& s) {
    bf::SpriteData d;
    d.name = GetString(s, "name");
    d.texture = GetString(s, "texture");
    if (auto r = Floats(s, "rect", 4); !r.empty()) d.rect = Rect{r[0], r[1], r[2], r[3]};
    if (auto p = Floats(s, "pivot", 2); !p.empty()) d.pivot = Vector2{p[0], p[1]};
    if (auto b = Floats(s, "border", 4); !b.empty()) d.border = Vector4{b[0], b[1], b[2], b[3]};
    return d;
}

// The sample facts of a WAV file, read by the one WAV codec.
wav::Info ReadWav(const Bytes& bytes, const std::string& file) {
    std::string why;
    std::optional<wav::Info> info = wav::ReadInfo(bytes, &why);
    if (!info) Fail("file \"" + file + "\" is not a usable WAV file: " + why);
    if (info->frames > 0x7fffffff) Fail("file \"" + file + "\" is not a usable WAV file: too long");
    return *info;
}

void AddEntry(BundleWriter& w, const json& entry, const std::filesystem::path& folder) {
    if (!entry.is_object()) Fail("an asset entry must be an object");
    const std::string file = GetString(entry, "file");
    if (!file.empty()) CheckedJoin(folder, file);
    std::string type = GetString(entry, "type");
    if (type.empty()) type = TypeFromExtension(file);
    if (type.empty()) Fail("cannot tell the type of \"" + file + "\"; give \"type\"");
    std::string name = GetString(entry, "name");
    if (name.empty() && !file.empty()) name = std::filesystem::path(file).stem().string();
    if (name.empty()) Fail("an asset needs a \"name\" or a \"file\"");

    bool ok = true;
    if (type == "text") {
        ok = w.AddText(name, ReadAll(folder, file));
    } else if (type == "texture") {
        ok = w.AddEncodedTexture(name, ReadAll(folder, file), Get<int>(entry, "width", 0), Get<int>(entry, "height", 0),
                                 TextureFormat::RGBA32, Get<bool>(entry, "mipmap", true));
    } else if (type == "audio") {
        Bytes wav = ReadAll(folder, file);
        const wav::Info f = ReadWav(wav, file);
        ok = w.AddAudioClip(name, static_cast<int>(f.frames), f.channels, f.frequency, std::move(wav));
    } else if (type == "shader") {
        ok = w.AddShader(name, Get<bool>(entry, "supported", true), Get<int>(entry, "maximumLOD", 600));
    } else if (type == "material") {
        ok = w.AddMaterial(name, MaterialFrom(JsonObject(entry, folder)));
    } else if (type == "template" || type == "scene") {
        json root = JsonObject(entry, folder);
        if (!root.contains("name")) root["name"] = name;
        std::vector<TemplateNode> nodes;
        FlattenNode(root, -1, 0, nodes);
        ok = type == "scene" ? w.AddScene(name, nodes) : w.AddTemplate(name, nodes);
    } else if (type == "navmesh") {
        // The navigation mesh of the scene the file describes, baked here and stored as a text.
        json root = JsonObject(entry, folder);
        std::vector<TemplateNode> nodes;
        FlattenNode(root, -1, 0, nodes);
        NavMeshBuildGeometry geometry;
        CollectNavMeshGeometry(nodes, geometry);
        NavMeshBuildSettings settings;
        settings.agentRadius = Get<float>(entry, "agentRadius", settings.agentRadius);
        settings.agentHeight = Get<float>(entry, "agentHeight", settings.agentHeight);
        settings.agentClimb = Get<float>(entry, "agentClimb", settings.agentClimb);
        settings.cellSize = Get<float>(entry, "cellSize", settings.cellSize);
        std::string why;
        Bytes baked = BuildNavMeshData(geometry, settings, &why);
        if (baked.empty()) Fail("the navigation mesh of \"" + file + "\" cannot be baked: " + why);
        ok = w.AddText(name, std::move(baked));
    } else if (type == "font") {
        ok = w.AddFont(name, GetString(entry, "material"), ReadAll(folder, file));
    } else if (type == "sprite") {
        ok = w.AddSprite(name, SpriteFrom(entry));
    } else if (type == "atlas") {
        bf::AtlasData a;
        a.texture = GetString(entry, "texture");
        if (entry.contains("sprites")) {
            if (!entry["sprites"].is_array()) Fail("\"sprites\" must be an array");
            for (const auto& s : entry["sprites"]) {
                if (!s.is_object()) Fail("a sprite must be an object");
                a.sprites.push_back(SpriteFrom(s));
                a.sprites.back().texture.clear();
            }
        }
        ok = w.AddSpriteAtlas(name, a);
    } else if (type == "animation_clip") {
        ok = w.AddAnimationClip(name, Get<float>(entry, "length", 0), Get<float>(entry, "frameRate", 30));
    } else if (type == "mesh") {
        bf::MeshData m;
        const auto xyz = Get<std::vector<float>>(entry, "positions", {});
        const auto uv = Get<std::vector<float>>(entry, "uvs", {});
        if (xyz.size() % 3 != 0 || uv.size() % 2 != 0) Fail("\"positions\" takes x y z triples and \"uvs\" u v pairs");
        for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) m.positions.push_back({xyz[i], xyz[i + 1], xyz[i + 2]});
        for (std::size_t i = 0; i + 1 < uv.size(); i += 2) m.uvs.push_back({uv[i], uv[i + 1]});
        m.triangles = Get<std::vector<int>>(entry, "triangles", {});
        // Refused here rather than at load time, where it would only fail this one asset.
        bf::MeshData check;
        std::string why;
        if (!bf::Decode(bf::Encode(m), check, why)) Fail(why);
        ok = w.AddMesh(name, m);
    } else if (type == "animator_controller") {
        ok = w.AddAnimatorController(name, Get<std::vector<std::string>>(entry, "clips", {}));
    } else {
        Fail("unknown asset type \"" + type + "\"");
    }
    if (!ok) Fail(w.error());
}

}  // namespace

std::optional<BundleWriter> BuildBundleFromFolder(const std::filesystem::path& folder, const json& description,
                                                  std::string* error) {
    try {
        if (!description.is_object()) Fail("the description must be a JSON object");
        BundleWriter w(GetString(description, "name"));
        if (w.name().empty()) Fail("the description needs a bundle \"name\"");
        w.SetMainAsset(GetString(description, "main"));
        for (const auto& dep : Get<std::vector<std::string>>(description, "dependencies", {})) w.AddDependency(dep);
        if (description.contains("assets")) {
            if (!description["assets"].is_array()) Fail("\"assets\" must be an array");
            std::size_t i = 0;
            for (const auto& entry : description["assets"]) {
                try {
                    AddEntry(w, entry, folder);
                } catch (const BuildError& e) {
                    Fail("asset " + std::to_string(i) + ": " + e.what);
                }
                ++i;
            }
        }
        if (!w.ToBytes()) Fail(w.error());
        return w;
    } catch (const BuildError& e) {
        if (error) *error = e.what;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    return std::nullopt;
}

}  // namespace engine
