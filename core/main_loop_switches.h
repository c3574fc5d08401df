#pragma once
// The statistics switches that the main loop reads every frame. They live here with their reader;
// the statistics component (diagnostics) and scripts turn them.
struct MainLoopSwitches {
    static inline bool mLuaMgrUpdate = true;   // step the Lua host each frame
    static inline bool mXClientUpdate = true;  // tick the managers each frame
};
