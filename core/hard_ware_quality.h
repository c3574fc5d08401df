#pragma once
// Device facts and the quality level as the main loop reads them.
class HardWareQuality {
public:
    static void Init() {}
    static void PrintDeviceInfo() {}
    // Minimum seconds between two steps of the Lua host; 0 steps it every frame.
    static inline float scriptUpdateDelta = 0.0f;
};
