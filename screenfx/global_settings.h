#pragma once
// Process-wide settings the game's scripts set and scene components poll.
class GlobalSettings {
public:
    // Made on first use, never replaced.
    static GlobalSettings& instance() {
        static GlobalSettings s;
        return s;
    }

    // Whether rain is wanted; the scene's wet-weather component follows it.
    bool WetSetting = false;
};
