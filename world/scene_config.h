#pragma once
// Constants of the walk-map file and the zone bits of its cells.
#include <cstdint>
#include <string>

class SceneConfig {
public:
    // "PAMS" read as a little-endian word.
    static constexpr std::uint32_t WINCLIENT_SCENE_FILE = 0x534D4150;
    static constexpr std::uint32_t SCENE_FILE_VERSION = 11;

    static constexpr std::uint8_t ZONE_TYPE_NONE = 0;
    static constexpr std::uint8_t ZONE_TYPE_BLOCK = 1;
    static constexpr std::uint8_t ZONE_TYPE_WAY = 2;
    static constexpr std::uint8_t ZONE_TYPE_SAFE = 4;
    static constexpr std::uint8_t ZONE_TYPE_SHADOW = 8;
    static constexpr std::uint8_t ZONE_TYPE_JUMP = 16;
    static constexpr std::uint8_t ZONE_TYPE_SWIM = 32;
    static constexpr std::uint8_t ZONE_TYPE_FLY = 64;
    // Shares the fly bit: maps cannot tell the two apart.
    static constexpr std::uint8_t ZONE_TYPE_OBSTRUCTION = 64;

    enum class SceneObjectType { OBJECT_TYPE_NONE, OBJECT_TYPE_MONSTER, OBJECT_TYPE_NPC, OBJECT_TYPE_COLLECT, OBJECT_TYPE_TRANS };
    enum class ShieldLevel { SHIELD_LEVEL_BEGIN, SHIELD_LEVEL_MAX };

    struct TileBase {
        std::string tile_name;
        int type = 0;
    };
    struct ObjectInfoBase {
        std::uint32_t id = 0;
        int type = 0, pos_x = 0, pos_y = 0, width = 0, height = 0;
    };

    SceneConfig() : MINIMAP_RES_LIFE_TIME(60000) {}
    int MINIMAP_RES_LIFE_TIME;
};
