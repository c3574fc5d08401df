#pragma once
// The scene-change component as the other subsystems read it. It is a scene component that may be
// absent; none until one registers.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "world/map_instance.h"
#include "world/terrain_loader.h"

class TerrainHelper {
public:
    static TerrainHelper* GetInstance() { return sInstance; }
    // The scene's component sets itself here while it lives.
    static inline TerrainHelper* sInstance = nullptr;
    void OnUpdate() {}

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
};
