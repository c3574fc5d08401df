/*
 * Answers how much memory the process uses, how much each loaded asset or object accounts for, and
 * what is loaded. Process figures come from the allocator and the kernel unless a replacement
 * source is set. Asset and object sizes are computed from their declared dimensions and counts,
 * without asking the allocator. The object lists are built afresh on each call from the live
 * assets and the current player's hierarchy.
 */
#include "engine/profiler.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <typeinfo>
#include <utility>

#include "engine/assets/asset_types.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/cubemap.h"
#include "engine/lua/signatures.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/particle_system.h"
#include "engine/player.h"
#include "engine/render_texture.h"

namespace engine {

namespace {

// Guards gSource only; the collection counter is atomic and needs no lock.
std::mutex gSourceMutex;
std::function<MemoryFigures()> gSource;
std::atomic<int> gCollections{0};

MemoryFigures Measure() {
    MemoryFigures f;
    struct mallinfo2 mi = mallinfo2();
    // Blocks the allocator maps separately (hblkhd) are not part of arena or uordblks, so they are
    // added to both figures. With an arena of 10 MB, 6 MB of it in use, and 4 MB mapped, the heap
    // is 14 MB and 10 MB is used.
    f.monoHeapSize = static_cast<std::int64_t>(mi.arena + mi.hblkhd);
    f.monoUsedSize = static_cast<std::int64_t>(mi.uordblks + mi.hblkhd);

    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The first two fields of statm are total and resident size in pages. A partial parse
        // resets both, so the native figures come out as 0 instead of half read.
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) pages = resident = 0;
        std::fclose(statm);
    }
    const long page = sysconf(_SC_PAGESIZE);
    // Requiring pages >= resident keeps the unused figure from going negative. With 100 pages, 40
    // resident and 4096-byte pages: 409600 reserved, 163840 allocated, 245760 unused.
    if (page > 0 && pages >= resident && resident >= 0) {
        f.totalReservedMemory = static_cast<std::int64_t>(pages) * page;
        f.totalAllocatedMemory = static_cast<std::int64_t>(resident) * page;
        f.totalUnusedReservedMemory = f.totalReservedMemory - f.totalAllocatedMemory;
    }
    return f;
}

}  // namespace

MemoryFigures Profiler::Read() {
    std::function<MemoryFigures()> source;
    {
        std::lock_guard<std::mutex> lock(gSourceMutex);
        // Copied under the lock and called after it is released, so a source may itself call
        // SetSource without deadlock.
        source = gSource;
    }
    return source ? source() : Measure();
}

void Profiler::SetSource(std::function<MemoryFigures()> source) {
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gSource = std::move(source);
}

void GC::Collect() {
    // Zero asks the allocator to keep no spare space at the top of the heap. The collection is
    // counted whether or not any memory went back.
    malloc_trim(0);
    gCollections.fetch_add(1);
}

int GC::CollectionCount() { return gCollections.load(); }

namespace {

std::int64_t RenderTextureBytesPerPixel(RenderTextureFormat format) {
    switch (format) {
        case RenderTextureFormat::RHalf:
        case RenderTextureFormat::RGB565: return 2;
        case RenderTextureFormat::ARGBHalf:
        case RenderTextureFormat::DefaultHDR: return 8;
        default: return 4;
    }
}

// The extra channels 1 and 2 are counted as floats by their own dimension: 100 entries of
// dimension 3 add 1200 bytes. Empty arrays add nothing, since sizeof does not evaluate v[0].
std::int64_t MeshBytes(const Mesh& m) {
    auto bytes = [](const auto& v) { return static_cast<std::int64_t>(v.size() * sizeof(v[0])); };
    std::int64_t total = bytes(m.vertices()) + bytes(m.triangles()) + bytes(m.uv()) + bytes(m.normals()) + bytes(m.tangents());
    for (int channel = 1; channel <= 2; ++channel)
        total += static_cast<std::int64_t>(m.GetUVs(channel).size()) * m.GetUVDimension(channel) *
                 static_cast<std::int64_t>(sizeof(float));
    return total;
}

}  // namespace

// Each side stops at 1 while the other goes on halving. A 4 x 2 picture at 32 bits with mips takes
// 32 + 8 + 4 = 44 bytes, for 4 x 2, 2 x 1 and 1 x 1. Multiplying before dividing by 8 keeps
// formats below one byte per pixel from rounding to zero early.
std::int64_t Profiler::PixelBytes(std::int64_t w, std::int64_t h, int bitsPerPixel, bool mipChain) {
    std::int64_t total = 0;
    for (;;) {
        total += w * h * bitsPerPixel / 8;
        if (!mipChain || (w <= 1 && h <= 1)) return total;
        w = std::max<std::int64_t>(1, w / 2);
        h = std::max<std::int64_t>(1, h / 2);
    }
}

std::int64_t Profiler::GetRuntimeMemorySizeLong(const Asset& asset) {
    if (asset.destroyed()) return 0;
    switch (asset.type()) {
        case AssetType::Texture2D: {
            const auto& t = static_cast<const Texture2D&>(asset);
            return PixelBytes(t.width(), t.height(), BytesPerPixel(t.format()) * 8, t.mipChain());
        }
        case AssetType::RenderTexture: {
            const auto& t = static_cast<const RenderTexture&>(asset);
            // Depth is added per pixel: 24 bits or more count as 4 bytes, 16 to 23 as 2, less as
            // none. A 100 x 100 ARGBHalf target with 24-bit depth gives (8 + 4) * 10000 = 120000
            // bytes.
            const std::int64_t depthBytes = t.depth() >= 24 ? 4 : t.depth() >= 16 ? 2 : 0;
            return PixelBytes(t.width(), t.height(), static_cast<int>(RenderTextureBytesPerPixel(t.format()) + depthBytes) * 8, false);
        }
        case AssetType::Cubemap: {
            const auto& t = static_cast<const Cubemap&>(asset);
            // Six faces at 4 bytes per pixel, without mip levels.
            return PixelBytes(t.width(), t.height(), 32, false) * 6;
        }
        case AssetType::Mesh: return MeshBytes(static_cast<const Mesh&>(asset));
        case AssetType::Material: return kMaterialBytes;
        case AssetType::Shader: return kShaderBytes;
        case AssetType::AnimationClip: {
            const auto& c = static_cast<const AnimationClip&>(asset);
            // A negative product counts as no frames. The extra one below includes the frame at
            // time zero: 2 seconds at 30 frames per second is 61 frames, so 256 + 61 * 64 = 4160
            // bytes.
            const double frames = std::max(0.0, static_cast<double>(c.length()) * static_cast<double>(c.frameRate()));
            return kAssetRecordBytes + static_cast<std::int64_t>(frames + 1) * kClipFrameBytes;
        }
        case AssetType::Font:
            return kAssetRecordBytes + static_cast<std::int64_t>(static_cast<const Font&>(asset).fontData().size());
        case AssetType::AudioClip: {
            const auto& c = static_cast<const AudioClip&>(asset);
            // 16-bit samples per channel, as the device keeps a decompressed clip.
            return kAssetRecordBytes + static_cast<std::int64_t>(std::max(0, c.samples())) * std::max(0, c.channels()) * 2;
        }
        case AssetType::Text:
            return kAssetRecordBytes + static_cast<std::int64_t>(static_cast<const TextAsset&>(asset).bytes().size());
        default: return kAssetRecordBytes;
    }
}

std::int64_t Profiler::GetRuntimeMemorySizeLong(const Object& object) {
    // The size follows the configured maximum, not the particles alive now: a maximum of 100 gives
    // 1024 + 6400 = 7424 bytes.
    if (const auto* ps = dynamic_cast<const ParticleSystem*>(&object))
        return kParticleSystemBytes + static_cast<std::int64_t>(std::max(0, static_cast<int>(ps->maxParticles))) * kParticleBytes;
    if (dynamic_cast<const AudioSource*>(&object) != nullptr) return kAudioSourceBytes;
    return kObjectRecordBytes;
}

std::vector<Asset*> LoadedObjects::Assets() {
    std::vector<Asset*> out = detail::LiveAssets();
    // The live list can still hold assets already marked destroyed; the other asset queries build
    // on this one and inherit the filter.
    std::erase_if(out, [](const Asset* a) { return a->destroyed(); });
    return out;
}

std::vector<Asset*> LoadedObjects::Assets(AssetType type) {
    std::vector<Asset*> out = Assets();
    std::erase_if(out, [type](const Asset* a) { return a->type() != type; });
    return out;
}

std::vector<Texture*> LoadedObjects::Textures() {
    std::vector<Texture*> out;
    for (Asset* a : Assets())
        if (auto* t = dynamic_cast<Texture*>(a)) out.push_back(t);
    return out;
}

std::vector<SceneObject*> LoadedObjects::Roots() {
    std::vector<SceneObject*> out;
    if (Player* player = Player::Current())
        for (int i = 0; i < player->rootCount(); ++i)
            if (SceneObject* root = player->GetRoot(i)) out.push_back(root);
    return out;
}

std::vector<SceneObject*> LoadedObjects::SceneObjects() {
    std::vector<SceneObject*> out;
    for (SceneObject* root : Roots())
        WalkHierarchy(*root, true, [&out](SceneObject& o) {
            out.push_back(&o);
            return WalkStep::Continue;
        });
    return out;
}

// Builds all three lists just to count them, so the cost grows with the scene.
int LoadedObjects::TotalCount() {
    return static_cast<int>(SceneObjects().size() + Components().size() + Assets().size());
}

// Applied to a reference to a polymorphic object, typeid gives its actual class, so a component is
// named by its derived type.
std::string LoadedObjects::TypeName(const Object& object) { return lua::ShortTypeName(typeid(object).name()); }

std::string LoadedObjects::TypeName(const Asset& asset) { return AssetTypeName(asset.type()); }

}  // namespace engine
