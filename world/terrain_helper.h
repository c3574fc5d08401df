#pragma once
// The scene-change component as the other subsystems read it: a component singleton on the
// object "TerrainHelper", made on first access while a player runs and kept across scene loads.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/layer_mask.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/physics.h"
#include "world/map_instance.h"
#include "world/scene_report.h"
#include "world/terrain_loader.h"

class TerrainHelper : public engine::Component {
public:
    TerrainHelper() = default;
    ~TerrainHelper() override {
        if (sInstance == this) sInstance = nullptr;
    }
    // Without a running player there is nowhere to put it: null until one runs.
    static TerrainHelper* GetInstance() {
        if (sInstance != nullptr || engine::Player::Current() == nullptr) return sInstance;
        engine::SceneObject* object = engine::SceneObject::Create("TerrainHelper");
        engine::DontDestroyOnLoad(object);
        sInstance = object->AddComponent<TerrainHelper>();
        return sInstance;
    }
    static TerrainHelper* Instance() { return GetInstance(); }
    // The live component; a test may put its own here.
    static inline TerrainHelper* sInstance = nullptr;
    void OnUpdate() {}
    // The last step of a scene change: the new scene stands.
    void ChangeCompleted() { SceneReport::ChangeCompleted(); }

    // The ground under (x, z): a line cast from high above to far below against the terrain
    // layer. Without a hit the height is -1 and the normal zero, so callers tell "no ground" from
    // ground at any real height the scenes use.
    static float GetNowPosHeight(float x, float z) {
        engine::RaycastHit hit;
        return CastDown(x, z, hit) ? hit.point.y : -1.0f;
    }
    static engine::Vector3 GetNowPosNormal(float x, float z) {
        engine::RaycastHit hit;
        return CastDown(x, z, hit) ? hit.normal : engine::Vector3{};
    }

    // The walk map of a scene data bundle into the walk grid: a fresh loader each time, so a
    // file that fails leaves an all-blocked grid rather than the previous scene's.
    void ParseObstacleInfo(std::span<const std::uint8_t> mapData) {
        mTerrainLoader = std::make_unique<TerrainLoader>();
        mTerrainLoader->loadMapFile(mapData);
        MapInstance* map = MapInstance::Instance();
        map->CreateZoneInfo(mTerrainLoader->m_v, mTerrainLoader->mask_width, mTerrainLoader->mask_height);
        map->CreateAreaNoInfo(mTerrainLoader->m_area_no ? &*mTerrainLoader->m_area_no : nullptr,
                              mTerrainLoader->mask_width, mTerrainLoader->mask_height);
    }

    // Scene names before the first change.
    static constexpr const char* kFirstSceneId = "701";

    bool mIsLoadingScene = false;
    bool checkUIResource = false;
    std::string mNowSceneID = kFirstSceneId;
    std::string mOldSceneID = kFirstSceneId;
    std::string mMapDataSceneID = kFirstSceneId;
    std::unique_ptr<TerrainLoader> mTerrainLoader;
    static inline bool changingScenetimeDelayFlag = false;

private:
    static bool CastDown(float x, float z, engine::RaycastHit& hit) {
        // Looked up each time: the project's layer names are set after start-up code runs.
        const int terrainMask = static_cast<int>(engine::LayerMask::GetMask({"Terrain"}));
        return engine::Physics::Linecast({x, 500.0f, z}, {x, -500.0f, z}, hit, terrainMask);
    }
};
