#pragma once
// Memory figures of the process and the collection of the client's object heap.
//
// The client's object heap is the C++ free store as the allocator accounts for it; the native
// figures are the process's address space (reserved) and resident pages (allocated). Tests may
// put fixed figures in place of the readings.
//
// The runtime size of an asset or an object is what it declares it holds (pixels by size, format
// and mip chain; vertices and indices; samples; a fixed record for what keeps only settings), so
// a statistics line depends only on what is loaded, never on the allocator.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/object.h"

namespace engine {

class Object;
class SceneObject;
class Component;
class Texture;

struct MemoryFigures {
    std::int64_t monoHeapSize = 0;           // object heap held from the system
    std::int64_t monoUsedSize = 0;           // object heap in use
    std::int64_t totalReservedMemory = 0;    // native memory reserved
    std::int64_t totalUnusedReservedMemory = 0;
    std::int64_t totalAllocatedMemory = 0;   // native memory in use
};

class Profiler {
public:
    // All in bytes.
    static std::int64_t GetMonoHeapSizeLong() { return Read().monoHeapSize; }
    static std::int64_t GetMonoUsedSizeLong() { return Read().monoUsedSize; }
    static std::int64_t GetTotalReservedMemoryLong() { return Read().totalReservedMemory; }
    static std::int64_t GetTotalUnusedReservedMemoryLong() { return Read().totalUnusedReservedMemory; }
    static std::int64_t GetTotalAllocatedMemoryLong() { return Read().totalAllocatedMemory; }

    static MemoryFigures Read();
    // Figures to answer instead of the readings; an empty source restores the readings.
    static void SetSource(std::function<MemoryFigures()> source);

    // Bytes an asset holds at run time; 0 once it is destroyed.
    static std::int64_t GetRuntimeMemorySizeLong(const Asset& asset);
    // Bytes a scene object or component holds: a particle system its particle store, an audio
    // source its voice, anything else its record.
    static std::int64_t GetRuntimeMemorySizeLong(const Object& object);

    // Bytes of a width x height picture at bitsPerPixel, over every level of a mip chain when
    // there is one (each level halves both sides, down to 1 x 1).
    static std::int64_t PixelBytes(std::int64_t width, std::int64_t height, int bitsPerPixel, bool mipChain);

    // What fixed-size things declare.
    static constexpr std::int64_t kMaterialBytes = 1024;
    static constexpr std::int64_t kShaderBytes = 16384;
    static constexpr std::int64_t kAssetRecordBytes = 256;
    static constexpr std::int64_t kObjectRecordBytes = 128;
    static constexpr std::int64_t kAudioSourceBytes = 512;
    static constexpr std::int64_t kParticleSystemBytes = 1024;
    static constexpr std::int64_t kParticleBytes = 64;   // one slot of a particle system's store
    static constexpr std::int64_t kClipFrameBytes = 64;  // one sampled frame of an animation clip
};

// Everything loaded, as the engine's object lists see it. Main thread; the pointers are valid
// until the objects are destroyed or the assets dropped.
class LoadedObjects {
public:
    // Live assets, not destroyed, in the order they were made: all, or those of one type.
    static std::vector<Asset*> Assets();
    static std::vector<Asset*> Assets(AssetType type);
    // 2D, render and cube textures.
    static std::vector<Texture*> Textures();
    // Every scene object of the current player, inactive ones included, each before its
    // children, roots in order; empty without a player.
    static std::vector<SceneObject*> SceneObjects();
    // The current player's root objects in order; empty without a player.
    static std::vector<SceneObject*> Roots();
    // Every component of those objects, in the same order.
    static std::vector<Component*> Components() { return ComponentsOf<Component>(); }
    template <class T>
    static std::vector<T*> ComponentsOf() {
        std::vector<T*> out;
        for (SceneObject* root : Roots()) {
            std::vector<T*> under = ComponentsInHierarchy<T>(*root, true);
            out.insert(out.end(), under.begin(), under.end());
        }
        return out;
    }
    // Scene objects, components and assets together.
    static int TotalCount();

    // The class name an object is listed under ("SceneObject", "ParticleSystem", "Texture2D").
    static std::string TypeName(const Object& object);
    static std::string TypeName(const Asset& asset);
};

class GC {
public:
    // A full collection: free pages of the object heap go back to the system.
    static void Collect();
    // Collections since the process started.
    static int CollectionCount();
};

}  // namespace engine
