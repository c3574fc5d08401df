/*
 * Opens bundles from a file or from memory and turns their stored entries into live assets on
 * demand. Both loaders parse the directory into a Source and pass it to Open, which refuses a name
 * already in the table, checks the optional crc and enters the bundle there. Asset loads go
 * through LoadIndex, which gives back the living object or fetches the payload for Decode. Decode
 * follows references through Resolve, so one load can cause others, here or in a loaded
 * dependency. Unload leaves the table and closes the bytes but keeps the directory, so names can
 * still be asked for afterwards.
 */
#include "engine/assets/asset_bundle.h"
#include "engine/mesh.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/assets/bundle_format.h"
#include "engine/assets/game_object_template.h"
#include "engine/debug.h"

#include <zlib.h>

namespace engine {

namespace bf = bundle_format;

// Where a bundle's bytes come from, together with its parsed directory. Offsets passed to the
// methods count from the bundle's first byte, and ReadInto alone adds base. Close drops the bytes
// but not the directory, because name(), dependencies() and Contains() read it after an unload
// too.
struct AssetBundle::Source {
    std::string what;  // for messages: the path (and offset) or "memory"
    bf::Directory directory;
    // The keys are views of the strings in directory.assets, so that vector must not change once
    // Index has run.
    std::unordered_map<std::string_view, std::size_t> firstByName;

    // Exactly one of the two while open.
    std::shared_ptr<const Bytes> memory;
    std::unique_ptr<std::ifstream> file;
    std::uint64_t base = 0;  // where the bundle starts in the file
    // Caps the read-ahead, so the window does not run on into whatever follows the bundle in a
    // package file.
    std::uint64_t bundleSize = 0;
    static constexpr std::size_t kWindow = 64 * 1024;
    Bytes window;
    // Bundle offset of the window's first byte. It describes the window only together with
    // window.size(), and an empty window serves no bytes.
    std::uint64_t windowStart = 0;

    // emplace leaves an existing key alone: with the entries "a", "b", "a" the name "a" maps to 0.
    // The typed LoadAsset relies on this to start its scan at the first entry of a name.
    void Index() {
        firstByName.reserve(directory.assets.size());
        for (std::size_t i = 0; i < directory.assets.size(); ++i) firstByName.emplace(directory.assets[i].name, i);
    }

    bool ReadFile(std::uint64_t offset, std::uint64_t size, Bytes& out, std::string& error) {
        // All size bytes must arrive. After a failure out already has its new length, so its
        // content must not be used.
        out.resize(static_cast<std::size_t>(size));
        return ReadInto(offset, size, out.data(), size, error);
    }

    // Payloads are small and mostly read in stored order: one read fills a window that serves
    // the next ones, instead of a seek and a read for each.
    bool ReadPayload(std::uint64_t offset, std::uint64_t size, Bytes& out, std::string& error) {
        // Payloads above 16384 bytes go around the window, which stays filled for the small ones
        // stored nearby.
        if (size > kWindow / 4) return ReadFile(offset, size, out, error);
        // The whole payload must lie in the window. With a start of 1000 and 65536 bytes held, the
        // window ends at 66536; a request for 1000 bytes at 66000 would end at 67000, so the
        // window is filled again from 66000.
        if (offset < windowStart || offset + size > windowStart + window.size()) {
            window.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, bundleSize - offset)));
            windowStart = offset;
            std::uint64_t got = 0;
            // A full window is asked for but only size bytes are required, so a short tail does
            // not fail a payload that arrived whole.
            if (!ReadInto(offset, window.size(), window.data(), size, error, &got)) {
                // windowStart has already moved, so bytes left here would be served under the
                // wrong offset.
                window.clear();
                return false;
            }
            // Cut to what was really read, or the range test above would count bytes that never
            // came.
            window.resize(static_cast<std::size_t>(got));
        }
        const auto from = window.begin() + static_cast<std::ptrdiff_t>(offset - windowStart);
        out.assign(from, from + static_cast<std::ptrdiff_t>(size));
        return true;
    }

    // Reads up to `want` bytes at `offset`; fails unless at least `need` arrive.
    bool ReadInto(std::uint64_t offset, std::uint64_t want, std::uint8_t* to, std::uint64_t need, std::string& error,
                  std::uint64_t* got = nullptr) {
        if (!file) {
            error = "the file is closed";
            return false;
        }
        // A read that ran into the end leaves failbit set, and seekg does nothing on a failed
        // stream, so the flags go first.
        file->clear();
        file->seekg(static_cast<std::streamoff>(base + offset));
        if (want > 0 && *file) file->read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(want));
        const auto n = static_cast<std::uint64_t>(file->gcount());
        // Reaching the end sets eofbit and failbit but not badbit, so a read that wanted 65536
        // bytes, needed 100 and got 4000 passes. A request for zero bytes is judged by the stream
        // state after the seek.
        if (file->bad() || (want > 0 && n < need) || (want == 0 && !*file)) {
            error = "the file is shorter than it was when opened";
            return false;
        }
        if (got) *got = n;
        return true;
    }

    // crc32 of the bundle's own bytes (not of what follows it in a package file).
    bool Crc(std::uint64_t bundleSize, std::uint32_t& crc, std::string& error) {
        uLong c = crc32(0L, Z_NULL, 0);
        if (memory) {
            const std::uint8_t* p = memory->data();
            for (std::uint64_t left = bundleSize; left > 0;) {
                // zlib takes the length as a uInt, so a large buffer goes in pieces of at most 1
                // GiB; 2.5 GiB takes three calls, each continuing from the crc of the one before.
                const uInt n = static_cast<uInt>(std::min<std::uint64_t>(left, 1u << 30));
                c = crc32(c, p, n);
                p += n;
                left -= n;
            }
        } else {
            // The file is read in pieces of 64 KiB through ReadFile, which leaves the payload
            // window untouched and the whole bundle out of memory.
            Bytes chunk;
            for (std::uint64_t at = 0; at < bundleSize;) {
                const std::uint64_t n = std::min<std::uint64_t>(bundleSize - at, 1u << 16);
                if (!ReadFile(at, n, chunk, error)) return false;
                c = crc32(c, chunk.data(), static_cast<uInt>(n));
                at += n;
            }
        }
        crc = static_cast<std::uint32_t>(c);
        return true;
    }

    void Close() {
        // Swapping with an empty temporary gives the storage back, where clear() would keep the
        // capacity.
        Bytes().swap(window);
        file.reset();
        memory.reset();
    }
};

namespace {

// Bundles by their stored name while loaded.
std::map<std::string, AssetBundle*, std::less<>>& Loaded() {
    // The pointers are raw, so the table keeps no bundle alive; Unload, which the destructor also
    // calls, must remove the entry before the object is gone. std::less<> lets a string_view be
    // looked up without building a string.
    static std::map<std::string, AssetBundle*, std::less<>> loaded;
    return loaded;
}

// Logs why `what` cannot be loaded and hands the reason to a caller that asked for it.
std::nullptr_t LoadError(const std::string& what, const std::string& why, std::string* reason) {
    Debug::LogError("AssetBundle: cannot load " + what + ": " + why);
    if (reason) *reason = why;
    // nullptr_t converts to a null shared_ptr, so the loaders can refuse in a single return
    // statement.
    return nullptr;
}

}  // namespace

// ---- opening ----

std::shared_ptr<AssetBundle> AssetBundle::Open(std::unique_ptr<Source> source, std::uint32_t crc,
                                               const std::string& what, std::string* reason) {
    const std::string& name = source->directory.bundleName;
    // Tested before the crc, so a duplicate is refused without reading through its payloads.
    if (Loaded().count(name))
        return LoadError(what, "the bundle '" + name + "' is already loaded; unload it before loading it again", reason);
    // For a bundle in a file this reads it from end to end, which opening otherwise avoids; zero
    // skips the check.
    if (crc != 0) {
        std::uint32_t actual = 0;
        std::string error;
        if (!source->Crc(source->bundleSize, actual, error)) return LoadError(what, error, reason);
        if (actual != crc)
            return LoadError(what, "CRC mismatch: expected " + std::to_string(crc) + ", the bundle has " + std::to_string(actual),
                             reason);
    }
    source->what = what;
    source->Index();
    // The bundle must be owned by a shared_ptr from the start, since lookups and asynchronous
    // loads use weak_from_this and shared_from_this.
    auto bundle = std::make_shared<AssetBundle>(Key{}, std::move(source));
    // Entered last, so a refused load leaves nothing behind in the table.
    Loaded()[bundle->name()] = bundle.get();
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::uint32_t crc,
                                                       std::uint64_t offset, std::string* reason) {
    const std::string what = "'" + path + "'" + (offset ? " at offset " + std::to_string(offset) : "");
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path through ec instead of throwing.
    const std::uint64_t fileSize = std::filesystem::file_size(path, ec);
    if (ec) return LoadError(what, "the file cannot be read (" + ec.message() + ")", reason);
    if (offset > fileSize) return LoadError(what, "the offset lies beyond the end of the file", reason);
    auto source = std::make_unique<Source>();
    source->base = offset;
    source->file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*source->file) return LoadError(what, "the file cannot be opened", reason);
    std::string error;
    Bytes head;
    bf::FixedHeader header;
    const std::uint64_t available = fileSize - offset;
    // The order is fixed: the header tells how long the directory is, then head is read again from
    // offset 0 at that length. The first failing step ends the chain with its reason in error. The
    // min lets a file shorter than a header get as far as ReadFixedHeader instead of failing in
    // the read.
    if (!source->ReadFile(0, std::min<std::uint64_t>(bf::kFixedHeaderSize, available), head, error) ||
        !bf::ReadFixedHeader(head, available, header, error) ||
        !source->ReadFile(0, header.directorySize, head, error) ||
        !bf::ReadDirectory(head, header, source->directory, error))
        return LoadError(what, error, reason);
    source->bundleSize = header.bundleSize;
    return Open(std::move(source), crc, what, reason);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(Bytes bytes, std::uint32_t crc, std::string* reason) {
    const std::string what = "a bundle in memory (" + std::to_string(bytes.size()) + " bytes)";
    auto source = std::make_unique<Source>();
    auto memory = std::make_shared<const Bytes>(std::move(bytes));
    std::string error;
    bf::FixedHeader header;
    // The span views the shared buffer, because bytes has been moved from. Moving the shared_ptr
    // into source later does not move the buffer itself.
    const bf::ByteSpan all(*memory);
    if (!bf::ReadFixedHeader(all, all.size(), header, error) ||
        !bf::ReadDirectory(all.first(header.directorySize), header, source->directory, error))
        return LoadError(what, error, reason);
    source->memory = std::move(memory);
    source->bundleSize = header.bundleSize;
    return Open(std::move(source), crc, what, reason);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path, std::uint32_t crc,
                                                                         std::uint64_t offset) {
    // The request is shared by the caller and the closure, so the load still runs if the caller
    // drops it. The callback does the whole load in one go; nothing is spread over several frames.
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // The path is taken as a string of its own: a copy of the const reference would be const in
    // the closure and copied again where the closure is moved into the frame's queue.
    detail::RunOnNextFrame([request, path = std::string(path), crc, offset] {
        std::string reason;
        std::shared_ptr<AssetBundle> bundle = LoadFromFile(path, crc, offset, &reason);
        request->Complete(std::move(bundle), std::move(reason));
    });
    return request;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(Bytes bytes, std::uint32_t crc) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // Behind a shared_ptr the bytes are not duplicated when the closure is copied.
    auto shared = std::make_shared<Bytes>(std::move(bytes));
    detail::RunOnNextFrame([request, shared, crc] {
        std::string reason;
        // This empties the shared buffer, so the closure is good for one run.
        std::shared_ptr<AssetBundle> bundle = LoadFromMemory(std::move(*shared), crc, &reason);
        request->Complete(std::move(bundle), std::move(reason));
    });
    return request;
}

std::shared_ptr<AssetBundle> AssetBundle::FindLoaded(std::string_view name) {
    auto it = Loaded().find(name);
    // lock() gives null for a bundle whose last owner is gone but whose destructor has not yet
    // cleared the table entry.
    return it == Loaded().end() ? nullptr : it->second->weak_from_this().lock();
}

std::shared_ptr<Asset> AssetBundle::FindInLoaded(std::string_view assetName, AssetType type) {
    for (const auto& [bundleName, raw] : Loaded()) {
        // The name is looked up first, so bundles without it cost one hash lookup. A bundle that
        // has the name only under another type, or cannot read the asset, does not end the search.
        if (raw->unloaded_ || !raw->source_->firstByName.count(assetName)) continue;
        std::shared_ptr<AssetBundle> bundle = raw->weak_from_this().lock();
        if (!bundle) continue;
        if (std::shared_ptr<Asset> asset = bundle->LoadAsset(assetName, type)) return asset;
    }
    return nullptr;
}

// loaded_ takes its length from source_, which is declared before it and so already set. From here
// on slot i of loaded_ belongs to entry i of the directory.
AssetBundle::AssetBundle(Key, std::unique_ptr<Source> source)
    : source_(std::move(source)), loaded_(source_->directory.assets.size()) {}

// Assets handed out may live on; what has to go is the table's raw pointer to this bundle.
AssetBundle::~AssetBundle() { Unload(false); }

const std::string& AssetBundle::name() const { return source_->directory.bundleName; }

const std::vector<std::string>& AssetBundle::dependencies() const { return source_->directory.dependencies; }

// ---- reading assets ----

bool AssetBundle::CheckLoaded(const char* what) const {
    if (!unloaded_) return true;
    Debug::LogError(std::string("AssetBundle.") + what + ": the bundle '" + name() + "' has been unloaded");
    return false;
}

std::shared_ptr<Asset> AssetBundle::mainAsset() {
    if (!CheckLoaded("mainAsset") || source_->directory.mainAsset.empty()) return nullptr;
    // No type is given, so the first stored entry wins when several share the main asset's name.
    return LoadAsset(source_->directory.mainAsset);
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    // These views point at the directory's strings and not at those in names, which can move as
    // that vector grows.
    std::unordered_set<std::string_view> seen;
    for (const auto& e : source_->directory.assets)
        if (seen.insert(e.name).second) names.push_back(e.name);
    return names;
}

bool AssetBundle::Contains(std::string_view name) const { return source_->firstByName.count(name) != 0; }

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name) {
    if (!CheckLoaded("LoadAsset")) return nullptr;
    auto it = source_->firstByName.find(name);
    // A name that is not in the bundle gives null without a log; only an entry that cannot be read
    // is logged.
    return it == source_->firstByName.end() ? nullptr : LoadIndex(it->second);
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name, AssetType type) {
    if (!CheckLoaded("LoadAsset")) return nullptr;
    auto it = source_->firstByName.find(name);
    if (it == source_->firstByName.end()) return nullptr;
    const auto& assets = source_->directory.assets;
    // Entries of one name may differ in type. With 0 "hero" Texture2D, 1 "tree" Mesh and 2 "hero"
    // Sprite, asking for the "hero" Sprite starts at 0 and loads 2.
    for (std::size_t i = it->second; i < assets.size(); ++i)
        if (assets[i].type == type && assets[i].name == name) return LoadIndex(i);
    return nullptr;
}

std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAllAssets() {
    std::vector<std::shared_ptr<Asset>> all;
    if (!CheckLoaded("LoadAllAssets")) return all;
    all.reserve(loaded_.size());
    // An entry already loaded as another's reference comes back from its slot as the same object,
    // if it still lives.
    for (std::size_t i = 0; i < loaded_.size(); ++i)
        if (auto a = LoadIndex(i)) all.push_back(std::move(a));
    return all;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name) {
    auto request = std::make_shared<AssetBundleRequest>();
    // The closure owns the bundle and a copy of the name, since the caller's string may be gone by
    // the time it runs. If the bundle is unloaded before that, LoadAsset logs it and the request
    // still completes, with no asset.
    detail::RunOnNextFrame([self = shared_from_this(), request, n = std::string(name)] {
        std::vector<std::shared_ptr<Asset>> result;
        if (auto a = self->LoadAsset(n)) result.push_back(std::move(a));
        request->Complete(std::move(result));
    });
    return request;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name, AssetType type) {
    auto request = std::make_shared<AssetBundleRequest>();
    detail::RunOnNextFrame([self = shared_from_this(), request, n = std::string(name), type] {
        std::vector<std::shared_ptr<Asset>> result;
        if (auto a = self->LoadAsset(n, type)) result.push_back(std::move(a));
        request->Complete(std::move(result));
    });
    return request;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync() {
    auto request = std::make_shared<AssetBundleRequest>();
    detail::RunOnNextFrame([self = shared_from_this(), request] { request->Complete(self->LoadAllAssets()); });
    return request;
}

std::shared_ptr<Asset> AssetBundle::LoadIndex(std::size_t index) {
    // Slots are weak, so the bundle keeps no asset alive. An asset that was dropped, or destroyed
    // while somebody still holds it, is decoded afresh.
    if (auto cached = loaded_[index].lock(); cached && !cached->destroyed()) return cached;
    const bf::AssetEntry& entry = source_->directory.assets[index];
    std::string error;
    std::shared_ptr<Asset> asset;
    if (source_->memory) {
        asset = Decode(index, source_->memory->data() + entry.offset, static_cast<std::size_t>(entry.size), error);
    } else {
        Bytes payload;
        if (source_->ReadPayload(entry.offset, entry.size, payload, error))
            asset = Decode(index, payload.data(), payload.size(), error);
    }
    if (!asset) {
        Debug::LogError("AssetBundle: asset '" + entry.name + "' (" + AssetTypeName(entry.type) + ") of bundle '" +
                        name() + "' cannot be read: " + error);
        return nullptr;
    }
    // The slot is filled only after Decode returns. The recursion still ends, because the types
    // Decode resolves form no ring: fonts name materials, materials name shaders and textures, and
    // those name nothing. Templates look up their references later.
    loaded_[index] = asset;
    detail::RegisterAsset(asset);
    // Makes the shader visible to Shader::Find, which a material from any bundle asks before it
    // looks for an entry.
    if (entry.type == AssetType::Shader) Shader::Register(std::static_pointer_cast<Shader>(asset));
    return asset;
}

std::shared_ptr<Asset> AssetBundle::Resolve(const std::string& ref, AssetType type, const std::string& from) {
    // An empty name means there is no reference, so it gives null without the warning below.
    if (ref.empty()) return nullptr;
    if (auto a = LoadAsset(ref, type)) return a;
    // Only direct dependencies are searched, in stored order, and those not loaded are passed
    // over. The first that yields the asset wins.
    for (const auto& dep : dependencies())
        if (auto bundle = FindLoaded(dep))
            if (auto a = bundle->LoadAsset(ref, type)) return a;
    Debug::LogWarning("AssetBundle: '" + from + "' in bundle '" + name() + "' refers to the " + AssetTypeName(type) +
                      " '" + ref + "', which is in neither this bundle nor a loaded dependency");
    return nullptr;
}

std::shared_ptr<Asset> AssetBundle::Decode(std::size_t index, const std::uint8_t* data, std::size_t size,
                                           std::string& error) {
    // For a file bundle data points into a buffer that dies soon after this call, so whatever the
    // asset keeps must be its own copy. A null result comes with a reason in error, which
    // LoadIndex logs.
    const bf::AssetEntry& entry = source_->directory.assets[index];
    const bf::ByteSpan in(data, size);
    const std::string& n = entry.name;
    switch (entry.type) {
        case AssetType::Text:
            return std::make_shared<TextAsset>(n, Bytes(in.begin(), in.end()));
        case AssetType::Texture2D: {
            bf::TextureData d;
            if (!bf::Decode(in, d, error)) return nullptr;
            // The image stays compressed until its pixels, or a size it does not know, are first
            // asked for.
            if (d.encoded) return Texture2D::FromEncoded(n, d.width, d.height, d.format, d.mipChain, std::move(d.data));
            auto t = std::make_shared<Texture2D>(n, d.width, d.height, d.format, d.mipChain);
            t->pixels() = std::move(d.data);
            return t;
        }
        case AssetType::Shader: {
            bf::ShaderData d;
            if (!bf::Decode(in, d, error)) return nullptr;
            return std::make_shared<Shader>(n, d.supported, d.maximumLOD);
        }
        case AssetType::Material: {
            bf::MaterialData d;
            if (!bf::Decode(in, d, error)) return nullptr;
            std::shared_ptr<Shader> shader;
            if (!d.shader.empty()) {
                // A living shader already registered under the name is preferred to the bundle's
                // own entry. If neither is found, the material is made without a shader.
                shader = Shader::Find(d.shader);
                if (!shader) shader = Resolve<Shader>(d.shader, n);
            }
            auto m = std::make_shared<Material>(n, std::move(shader));
            for (const auto& k : d.keywords) m->EnableKeyword(k);
            for (const auto& [k, v] : d.floats) m->SetFloat(k, v);
            for (const auto& [k, v] : d.colors) m->SetColor(k, v);
            for (const auto& [k, v] : d.vectors) m->SetVector(k, v);
            // A texture that cannot be found is passed on as null and does not fail the material.
            for (const auto& [k, v] : d.textures) m->SetTexture(k, Resolve<Texture2D>(v, n));
            return m;
        }
        case AssetType::GameObjectTemplate:
        case AssetType::Scene: {
            std::vector<TemplateNode> nodes;
            if (!bf::Decode(in, nodes, error)) return nullptr;
            std::shared_ptr<GameObjectTemplate> t;
            if (entry.type == AssetType::Scene) t = std::make_shared<SceneAsset>(n, std::move(nodes));
            else t = std::make_shared<GameObjectTemplate>(n, std::move(nodes));
            // Its components name assets of this bundle and its dependencies.
            t->SetAssetLookup([weak = weak_from_this(), n](const std::string& ref, AssetType type) -> std::shared_ptr<Asset> {
                // The template can outlive the bundle, so it holds it weakly; a strong pointer
                // would keep the bundle loaded as long as the template lives.
                std::shared_ptr<AssetBundle> b = weak.lock();
                if (!b || b->isUnloaded()) {
                    Debug::LogWarning("AssetBundle: template '" + n + "' names the " + AssetTypeName(type) + " '" + ref +
                                      "', but its bundle is unloaded");
                    return nullptr;
                }
                return b->Resolve(ref, type, n);
            });
            return t;
        }
        case AssetType::Font: {
            bf::FontData d;
            if (!bf::Decode(in, d, error)) return nullptr;
            return std::make_shared<Font>(n, Resolve<Material>(d.material, n), std::move(d.data));
        }
        case AssetType::Sprite: {
            bf::SpriteData d;
            if (!bf::Decode(in, d, error)) return nullptr;
            return std::make_shared<Sprite>(n, Resolve<Texture2D>(d.texture, n), d.rect, d.pivot, d.border);
        }
        case AssetType::SpriteAtlasHolder: {
            bf::AtlasData d;
            if (!bf::Decode(in, d, error)) return nullptr;
            auto atlas = Resolve<Texture2D>(d.texture, n);
            std::vector<std::shared_ptr<Sprite>> sprites;
            sprites.reserve(d.sprites.size());
            for (const auto& s : d.sprites) sprites.push_back(std::make_shared<Sprite>(s.name, atlas, s.rect, s.pivot, s.border));
            return SpriteAtlasHolder::Make(n, std::move(atlas), std::move(sprites));
        }
        case AssetType::AnimatorController: {
            bf::ControllerData d;
            if (!bf::Decode(in, d, error)) return nullptr;
            std::vector<std::shared_ptr<AnimationClip>> clips;
            // Missing clips are left out, so positions can shift: "a", "b", "c" without "b" gives
            // "a", "c".
            for (const auto& c : d.clips)
                if (auto clip = Resolve<AnimationClip>(c, n)) clips.push_back(std::move(clip));
            return std::make_shared<AnimatorController>(n, std::move(clips));
        }
        case AssetType::AnimationClip: {
            bf::ClipData d;
            if (!bf::Decode(in, d, error)) return nullptr;
            return std::make_shared<AnimationClip>(n, d.length, d.frameRate);
        }
        case AssetType::AudioClip: {
            bf::AudioData d;
            if (!bf::Decode(in, d, error)) return nullptr;
            return std::make_shared<AudioClip>(n, d.samples, d.channels, d.frequency, std::move(d.wav));
        }
        case AssetType::AssetBundleManifest: {
            bf::ManifestData d;
            if (!bf::Decode(in, d, error)) return nullptr;
            return std::make_shared<AssetBundleManifest>(n, std::move(d.bundles));
        }
        case AssetType::Mesh: {
            bf::MeshData d;
            if (!bf::Decode(in, d, error)) return nullptr;
            auto mesh = std::make_shared<Mesh>(n);
            mesh->SetVertices(d.positions);
            if (!d.uvs.empty()) mesh->SetUVs(d.uvs);
            mesh->SetTriangles(d.triangles);
            // Comes last, as normals are worked out from the vertices and triangles set before.
            mesh->RecalculateNormals();
            return mesh;
        }
        case AssetType::AudioMixer:
        case AssetType::RenderTexture:
        case AssetType::Cubemap: break;  // not storable (IsKnownAssetType)
    }
    error = "unknown asset type";
    return nullptr;
}

// ---- unloading ----

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (unloaded_) return;
    // Set before anything is destroyed, so a load attempted in the meantime is refused by
    // CheckLoaded.
    unloaded_ = true;
    if (auto it = Loaded().find(name()); it != Loaded().end() && it->second == this) Loaded().erase(it);
    if (unloadAllLoadedObjects)
        for (auto& w : loaded_)
            if (auto a = w.lock()) DestroyAsset(a.get());
    // An object from make_shared shares its block with the counters, so weak pointers left here
    // would hold the memory of dead assets. The length stays, to match the directory.
    loaded_.assign(loaded_.size(), {});
    source_->Close();
}

}  // namespace engine
