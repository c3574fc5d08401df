#pragma once
// The scene-change component as the other subsystems read it. It is a scene component that may be
// absent; until scenes are loaded through it, GetInstance answers none.
class TerrainHelper {
public:
    static TerrainHelper* GetInstance() { return nullptr; }
    void OnUpdate() {}

    bool mIsLoadingScene = false;
    bool checkUIResource = false;
    static inline bool changingScenetimeDelayFlag = false;
};
