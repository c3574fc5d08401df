#pragma once
// Switchboard of the full-screen effects; with no effect switched on there is nothing to count down.
class ImageEffectManager {
public:
    static void Update() {}
};
