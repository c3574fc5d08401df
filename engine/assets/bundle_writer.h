#pragma once
// Writes bundle files in the format AssetBundle reads (bundle_format.h, docs/bundle-format.md).
//
//   BundleWriter w("ui/login");
//   w.AddText("config", bytes);
//   w.AddTemplate("LoginView", nodes);
//   w.SetMainAsset("LoginView");
//   if (!w.WriteToFile(path)) ... w.error() ...
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/bundle_format.h"

namespace engine {

class BundleWriter {
public:
    explicit BundleWriter(std::string bundleName = {});

    void SetName(std::string bundleName) { directory_.bundleName = std::move(bundleName); }
    const std::string& name() const { return directory_.bundleName; }
    void SetMainAsset(std::string assetName) { directory_.mainAsset = std::move(assetName); }
    void AddDependency(std::string bundleName);

    // Each Add returns false (and sets error()) for an empty name or a name already used for the
    // same type; the asset is not added then.
    bool AddText(const std::string& name, Bytes bytes);
    // Raw pixels: width * height * BytesPerPixel(format) bytes.
    bool AddTexture(const std::string& name, int width, int height, TextureFormat format, bool mipChain, Bytes pixels);
    // A PNG or JPEG file kept encoded; the size is what the caller knows of it (0 when unknown).
    bool AddEncodedTexture(const std::string& name, Bytes encoded, int width = 0, int height = 0,
                           TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);
    // The asset name is the shader name (what materials and Shader::Find look for).
    bool AddShader(const std::string& name, bool supported = true, int maximumLOD = 600);
    bool AddMaterial(const std::string& name, const bundle_format::MaterialData& material);
    bool AddTemplate(const std::string& name, const std::vector<TemplateNode>& nodes);
    // A scene: node 0 is the scene, its children the scene's root objects.
    bool AddScene(const std::string& name, const std::vector<TemplateNode>& nodes);
    bool AddFont(const std::string& name, const std::string& materialAsset, Bytes fontData);
    bool AddSprite(const std::string& name, const bundle_format::SpriteData& sprite);
    bool AddSpriteAtlas(const std::string& name, const bundle_format::AtlasData& atlas);
    bool AddAnimatorController(const std::string& name, const std::vector<std::string>& clipAssets);
    // Positions, UVs (none or one per position) and triangles.
    bool AddMesh(const std::string& name, const bundle_format::MeshData& mesh);
    bool AddAnimationClip(const std::string& name, float length, float frameRate = 30.0f);
    bool AddAudioClip(const std::string& name, int samples, int channels, int frequency, Bytes wavBytes = {});

    bool AddManifest(const std::string& name, const bundle_format::ManifestData& manifest);

    std::size_t assetCount() const { return directory_.assets.size(); }

    // The whole bundle, or nullopt (error() says why) when it is not consistent: no name, a main
    // asset that was not added.
    std::optional<Bytes> ToBytes();
    // Through a temporary file in the same folder, renamed into place.
    bool WriteToFile(const std::filesystem::path& path);

    const std::string& error() const { return error_; }

private:
    bool Add(const std::string& name, AssetType type, Bytes payload);

    bundle_format::Directory directory_;
    std::vector<Bytes> payloads_;
    std::string error_;
};

// Builds a bundle from a source folder and its description (docs/bundle-format.md, "Source
// folders"): JSON descriptions of templates and materials, image files kept encoded, WAV sounds,
// and text files. Every file path is relative to the folder and checked. nullopt with the reason
// in *error on any problem.
std::optional<BundleWriter> BuildBundleFromFolder(const std::filesystem::path& folder,
                                                  const nlohmann::json& description, std::string* error = nullptr);

}  // namespace engine
