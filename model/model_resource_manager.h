#pragma once
// The assets model loading took out of bundles (root templates, animation-controller sets), kept
// by kind and name so the next model of a resource does not load them again. Each entry counts
// its holders (template factories, spawners); a sweep every few seconds of frame time releases
// unreferenced entries that have idled past the limit, one per frame while any is left, so that
// destroying assets never lands in one frame. Scene changes age the idle entries; memory pressure
// releases every unreferenced one at once.
//
// Beside it, the shared texture and material tables of the loaders are reached here by name;
// they live in CommonAssetTables, which the loaders below this layer fill.
//
// Times are the engine's real time since start; the sweep interval counts scaled frame time.
// Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_types.h"
#include "engine/object.h"
#include "foundation/object_pool.h"
#include "model/entity_type.h"

namespace engine {
class Mesh;
}

class ModelResourceManager : public engine::Component {
public:
    // The kind of an entry; it decides how the sweep lets the entry go.
    enum class ResCacheType : int {
        MaterialType = 0,     // unloaded as an asset
        TextureType = 1,      // destroyed, asset included
        AnimationType = 2,    // each asset of the set unloaded
        SceneObjectType = 3,  // destroyed, asset included
        MeshType = 4,         // only forgotten: the mesh stays with its users
        ObjectType = 5,       // destroyed, asset included
    };
    static const char* ResCacheTypeName(ResCacheType type);

    struct ResKey {
        ResCacheType resType = ResCacheType::ObjectType;
        std::string resName;

        bool operator==(const ResKey& o) const { return resType == o.resType && resName == o.resName; }
        bool operator!=(const ResKey& o) const { return !(*this == o); }
        // The running hash over the kind's four bytes, then the name's own hash code.
        int GetHashCode() const;
    };
    // A key read in place: a look-up by kind and name makes no string.
    struct ResKeyView {
        ResCacheType resType = ResCacheType::ObjectType;
        std::string_view resName;
        int GetHashCode() const;
    };
    struct ResKeyHash {
        using is_transparent = void;
        std::size_t operator()(const ResKey& k) const { return static_cast<std::uint32_t>(k.GetHashCode()); }
        std::size_t operator()(const ResKeyView& k) const { return static_cast<std::uint32_t>(k.GetHashCode()); }
    };
    struct ResKeyEqual {
        using is_transparent = void;
        bool operator()(const ResKey& a, const ResKey& b) const { return a == b; }
        bool operator()(const ResKeyView& a, const ResKey& b) const {
            return a.resType == b.resType && a.resName == b.resName;
        }
        bool operator()(const ResKey& a, const ResKeyView& b) const { return (*this)(b, a); }
    };

    // One entry. Records come from one process-wide pool and go back to it.
    class ResValue : public Systool::IPooledObjSupporter {
    public:
        std::shared_ptr<engine::Asset> obj;
        std::vector<std::shared_ptr<engine::Asset>> objs;
        // The object of a SceneObjectType entry.
        engine::Ref<engine::SceneObject> sceneObject;
        int refCount = 0;
        double lastUseTime = 0;
        double extraCacheTime = 0;

        void Reset() override;
        static Systool::ObjectPool<ResValue>& Pool();
    };
    using ResValuePtr = std::shared_ptr<ResValue>;
    struct Entry {
        ResKey key;
        ResValuePtr value;
    };

    // On first use: a scene object "ModelResourceManager" kept across scene loads, with the
    // manager. Needs a current player.
    static ModelResourceManager* GetInstance();
    static ModelResourceManager* instance() { return GetInstance(); }
    // The manager when there is one; never creates it.
    static ModelResourceManager* Existing() { return _Instance; }

    // The idle limit is read here, once: later changes reach only managers made afterwards.
    ModelResourceManager();

    // ---- entries ----
    // Ignored for a null asset or an empty name; an entry of the key is kept as it is.
    void SetResCache(std::shared_ptr<engine::Asset> res, ResCacheType resType, const std::string& resName,
                     EntityType eType);
    // The same for a scene object; as SceneObjectType it takes the name and is parked under the
    // bone template root.
    void SetResCache(engine::SceneObject* res, ResCacheType resType, const std::string& resName, EntityType eType);
    // An asset set: null for no set when completed; the entry of the key when there is one; else
    // a new entry holding the set.
    ResValue* SetResCache(const std::vector<std::shared_ptr<engine::Asset>>* res, ResCacheType resType,
                          const std::string& resName, EntityType eType, bool completed);
    static ResValuePtr CreateValue(std::shared_ptr<engine::Asset> asset, double extraTime);
    static ResValuePtr CreateValue(std::vector<std::shared_ptr<engine::Asset>> assets, double extraTime);
    static ResKey CreateKey(ResCacheType kind, const std::string& name) { return {kind, name}; }

    ResValue* GetResCache(ResCacheType kind, const std::string& name) const;
    bool FindResValue(const ResKey& key, ResValue*& record) const;
    bool FindResValue(ResCacheType kind, ResValue*& record, const std::string& name) const;
    bool Contains(const ResKey& key) const { return mIndex.count(key) != 0; }
    // The entries, in no particular order.
    const std::vector<Entry>& GetResMap() const { return mResMap; }
    double GetCacheUnUsedTime() const { return mCacheUnUsedTime; }

    std::shared_ptr<engine::Asset> TryGetCacheObject(const std::string& name) const;
    const std::vector<std::shared_ptr<engine::Asset>>* TryGetCacheAnim(const std::string& name) const;
    std::shared_ptr<engine::Texture2D> TryGetCacheTexture2D(const std::string& name) const;
    std::shared_ptr<engine::Material> TryGetCacheMaterial(const std::string& name) const;
    std::shared_ptr<engine::Mesh> TryGetCacheMesh(const std::string& name) const;
    // An active copy of the SceneObjectType entry's object, or null.
    engine::SceneObject* TryGetCacheSceneObject(const std::string& name) const;
    engine::SceneObject* TryGetCacheBone(const std::string& name) const { return TryGetCacheSceneObject(name); }

    // Extra idle seconds of an entry at scene changes, fixed when the entry is made.
    static double GetExtraCacheTimeByType(EntityType eType, ResCacheType resType);

    // ---- references ----
    // False, with a warning, for a key not in the cache.
    bool AddResRefCount(const ResKey& key);
    // Silent for a key not in the cache.
    void AddResRefCount(ResCacheType kind, const std::string& name);
    // Never below 0; reaching 0 (or lowering 0) starts the idle time now.
    void SubResRefCount(const ResKey& key);
    void SubResRefCount(ResCacheType kind, const std::string& name);

    // ---- release ----
    // The sweep; the main loop calls it every frame, last of the model managers.
    void OnUpdate();
    // Every unreferenced entry goes now; the idle limit is the same afterwards.
    void ImmediateReleaseAllUnUsedCache();
    // Moves the idle start of unreferenced entries back; no sweep is started.
    void SubCacheTimeAfterChangeScene();
    // Forgets, without destroying, unreferenced root assets idle past the limit plus their extra
    // time: the engine's unload of unused assets takes them with the scene.
    void ReleaseAllIdleMeshHolder();

    // ---- shared tables ----
    std::shared_ptr<engine::Texture2D> GetCommTexture2D(const std::string& name) const;
    void AddCommTexture2D(const std::string& name, std::shared_ptr<engine::Texture2D> texture);
    void DestroyCommTexture2D(const std::string& name);
    std::shared_ptr<engine::Texture2D> GetCommTexture2D2(const std::string& name) const;
    void AddCommTexture2D2(const std::string& name, std::shared_ptr<engine::Texture2D> texture);
    void UnloadAllCommonTexture2D();
    std::shared_ptr<engine::Material> GetCommMaterial(const std::string& name) const;
    void AddCommMaterial(const std::string& name, std::shared_ptr<engine::Material> material);

    // Entries with no holder; the sweep has nothing to look at while there are none.
    int IdleCount() const { return mIdleCount; }

    void OnDestroy() override;

private:
    ResValue* Find(const ResKey& key) const { return Find(ResKeyView{key.resType, key.resName}); }
    ResValue* Find(const ResKeyView& key) const;
    void Store(ResKey key, ResValuePtr value);
    // Takes the entry at the index out of the cache (the last entry moves into its place).
    void RemoveAt(std::size_t index);
    static void ReleaseAsset(ResCacheType kind, ResValue& value);
    static void GiveBack(const ResValuePtr& value);

    static inline ModelResourceManager* _Instance = nullptr;

    std::vector<Entry> mResMap;
    std::unordered_map<ResKey, std::size_t, ResKeyHash, ResKeyEqual> mIndex;
    int mIdleCount = 0;
    double mCacheUnUsedTime;
    double mCheckIntervalTime = 5;
    int mCheckTickCount = 1;
    double mCurDeltaTime = 0;
    bool mImmediateCheck = false;
    std::vector<std::size_t> mTmpDelList;
};
