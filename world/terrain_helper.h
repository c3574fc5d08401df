#pragma once
// The scene-change component as the other subsystems read it. It is a scene component that may be
// absent; none until one registers.
class TerrainHelper {
public:
    static TerrainHelper* GetInstance() { return sInstance; }
    // The scene's component sets itself here while it lives.
    static inline TerrainHelper* sInstance = nullptr;
    void OnUpdate() {}

    bool mIsLoadingScene = false;
    bool checkUIResource = false;
    static inline bool changingScenetimeDelayFlag = false;
};
