#pragma once
// The masked screen distortion an effect can switch on for some of its parts: the screen effect
// lives above this folder and puts its switch here from client/. Unfilled, nothing is switched.
#include <functional>
#include <string>

struct MaskDistortionSlot {
    struct Args {
        float timeFactor = 0;
        float strength = 0;
        float delay = 0;
        float duration = 0;
        bool alphaMask = false;
        std::string noiseTexture;
        int maskDownSample = 1;
        int mainDownSample = 1;
    };
    // Called with open true and the effect's settings.
    static inline std::function<void(bool open, const Args& args)> open;
};
