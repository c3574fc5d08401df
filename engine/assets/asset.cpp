/*
 * Tracks assets in three separate tables: a registry that owns registered assets, a table that
 * owns built-in assets by path, and a live set of plain pointers in creation order. An asset
 * enters the live set in its constructor and leaves it in its destructor, whoever owns it. It
 * leaves the registry through DestroyAsset or through the sweep in FreeUnusedAssets. Only the live
 * set has a mutex; the registry and the built-ins are unlocked, so their callers must not overlap
 * across threads.
 */
#include "engine/assets/asset.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/player.h"

namespace engine {

namespace {

// Keyed by address so that DestroyAsset, which gets only a plain pointer, can find the owning
// entry.
std::unordered_map<const Asset*, std::shared_ptr<Asset>>& Registry() {
    static std::unordered_map<const Asset*, std::shared_ptr<Asset>> registry;
    return registry;
}

// An entry here counts as a holder, so a registered asset that is also a built-in survives the
// sweep.
std::unordered_map<std::string, std::shared_ptr<Asset>>& Builtins() {
    static std::unordered_map<std::string, std::shared_ptr<Asset>> builtins;
    return builtins;
}

class UnloadUnusedOperation final : public AsyncOperation {
public:
    void Finish() { SetDone(); }
};

}  // namespace

const char* AssetTypeName(AssetType type) {
    switch (type) {
        case AssetType::Text: return "Text";
        case AssetType::Texture2D: return "Texture2D";
        case AssetType::Shader: return "Shader";
        case AssetType::Material: return "Material";
        case AssetType::GameObjectTemplate: return "GameObjectTemplate";
        case AssetType::Font: return "Font";
        case AssetType::Sprite: return "Sprite";
        case AssetType::SpriteAtlasHolder: return "SpriteAtlasHolder";
        case AssetType::AnimatorController: return "AnimatorController";
        case AssetType::AnimationClip: return "AnimationClip";
        case AssetType::AudioClip: return "AudioClip";
        case AssetType::AudioMixer: return "AudioMixer";
        case AssetType::RenderTexture: return "RenderTexture";
        case AssetType::Mesh: return "Mesh";
        case AssetType::AssetBundleManifest: return "AssetBundleManifest";
        case AssetType::Cubemap: return "Cubemap";
        case AssetType::Scene: return "Scene";
    }
    return "Unknown";
}

// Accepts 1 to 11, 14, 15 and 17; 0, 12, 13 and 16 are refused. A new storable type has to be
// added here as well as to the enum.
bool IsKnownAssetType(std::uint8_t value) {
    return (value >= static_cast<std::uint8_t>(AssetType::Text) &&
            value <= static_cast<std::uint8_t>(AssetType::AudioClip)) ||
           value == static_cast<std::uint8_t>(AssetType::Mesh) ||
           value == static_cast<std::uint8_t>(AssetType::AssetBundleManifest) ||
           value == static_cast<std::uint8_t>(AssetType::Scene);
}

void DestroyAsset(Asset* asset) {
    if (!asset || asset->destroyed_) return;
    // Set before the content goes, so a nested call for the same asset returns at once.
    asset->destroyed_ = true;
    asset->ReleaseContent();
    // Last: the registry may hold the only reference.
    Registry().erase(asset);
}

void Resources::UnloadAsset(const std::shared_ptr<Asset>& asset) { DestroyAsset(asset.get()); }

int Resources::registeredAssetCount() { return static_cast<int>(Registry().size()); }

// A destroyed built-in reads as null, though its entry stays until it is replaced or removed.
std::shared_ptr<Asset> Resources::Load(std::string_view path) {
    auto it = Builtins().find(std::string(path));
    if (it == Builtins().end() || !IsAlive(it->second)) return nullptr;
    return it->second;
}

void Resources::AddBuiltin(std::string path, std::shared_ptr<Asset> asset) {
    if (asset)
        Builtins()[std::move(path)] = std::move(asset);
    else
        Builtins().erase(path);
}

void Resources::ClearBuiltins() { Builtins().clear(); }

// The lambda shares ownership of the operation, so it can finish even if the caller drops the
// handle. When RunOnNextFrame runs the lambda at once, the returned operation is already done.
std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
    auto op = std::make_shared<UnloadUnusedOperation>();
    detail::RunOnNextFrame([op] {
        detail::FreeUnusedAssets();
        op->Finish();
    });
    return op;
}

namespace {

// Made once and never freed: assets held by statics die after every other static.
struct LiveSet {
    std::mutex mutex;
    std::map<std::uint64_t, Asset*> bySerial;  // serials rise, so this is creation order
    std::uint64_t next = 1;
};
LiveSet& Live() {
    static auto* live = new LiveSet;
    return *live;
}

// The serial is drawn and inserted under one lock, which keeps map order equal to creation order.
// Serials start at 1, so 0 never names a tracked asset.
std::uint64_t Track(Asset* asset) {
    LiveSet& l = Live();
    std::lock_guard<std::mutex> lock(l.mutex);
    const std::uint64_t serial = l.next++;
    l.bySerial.emplace(serial, asset);
    return serial;
}

}  // namespace

Asset::Asset(AssetType type, std::string name) : type_(type), name_(std::move(name)), serial_(Track(this)) {}

Asset::Asset(const Asset& other)
    : type_(other.type_), name_(other.name_), destroyed_(other.destroyed_), hideFlags_(other.hideFlags_), serial_(Track(this)) {}

// Leaves serial_ alone: it is this object's key in the live set, and with a copied one the
// destructor would erase the other asset's entry.
Asset& Asset::operator=(const Asset& other) {
    type_ = other.type_;
    name_ = other.name_;
    destroyed_ = other.destroyed_;
    hideFlags_ = other.hideFlags_;
    return *this;
}

Asset::~Asset() {
    LiveSet& l = Live();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.bySerial.erase(serial_);
}

namespace detail {

std::vector<Asset*> LiveAssets() {
    LiveSet& l = Live();
    std::lock_guard<std::mutex> lock(l.mutex);
    std::vector<Asset*> out;
    out.reserve(l.bySerial.size());
    for (const auto& [serial, asset] : l.bySerial) out.push_back(asset);
    return out;
}

// The key is read before the pointer is moved from. emplace keeps an existing entry, so
// registering twice changes nothing.
void RegisterAsset(std::shared_ptr<Asset> asset) {
    if (!asset || asset->destroyed()) return;
    const Asset* key = asset.get();
    Registry().emplace(key, std::move(asset));
}

// A use count of 1 means that the registry is the only owner. With a registered material holding a
// registered texture, the first pass frees the material, the second the texture, the third finds
// nothing, and the result is 2. Assets that hold each other never reach a count of 1 and stay.
int FreeUnusedAssets() {
    auto& registry = Registry();
    int freed = 0;
    // Freeing a material lets go of its textures, which may then be unused too.
    for (;;) {
        // Keys are collected first because erasing inside the range loop would invalidate its
        // iterator.
        std::vector<const Asset*> unused;
        for (const auto& [key, asset] : registry)
            if (asset.use_count() == 1 && (asset->hideFlags() & HideFlags::DontUnloadUnusedAsset) == 0)
                unused.push_back(key);
        if (unused.empty()) break;
        for (const Asset* key : unused) registry.erase(key);
        freed += static_cast<int>(unused.size());
    }
    return freed;
}

// Without a running player, fn finishes before this returns, so callers must be ready for either
// timing.
void RunOnNextFrame(std::function<void()> fn) {
    if (Player* p = Player::Current(); p && !p->isShutDown())
        p->Post(std::move(fn));
    else
        fn();
}

}  // namespace detail

}  // namespace engine
