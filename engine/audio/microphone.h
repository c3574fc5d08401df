#pragma once
// The microphone.
//
// There is no capture hardware here: the stand-in's device hears what it is given with
// SetInput (a test's samples, or the file `xclient --microphone` names), from the moment a
// capture starts, and silence after the input ends. A capture fills its clip at the clip's rate
// as the player's clock runs, one mono channel; without an input there is no device at all.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

class Microphone {
public:
    // The name of the stand-in's one device.
    static constexpr const char* kDeviceName = "Microphone";

    // The devices there are: the one device while an input is set, else none.
    static std::vector<std::string> devices();

    // Starts capturing into a new clip of lengthSec seconds at `frequency` on the device (the
    // empty name is the default device); a capture already running on it is ended first. With
    // `loop` the capture wraps to the clip's start when full, otherwise it ends by itself there.
    // Null (logged) for an unknown device or a length or rate out of range.
    static std::shared_ptr<AudioClip> Start(std::string_view deviceName, bool loop, int lengthSec, int frequency);
    static void End(std::string_view deviceName);
    static bool IsRecording(std::string_view deviceName);
    // Sample frames captured so far (the write position in the clip); 0 without a capture. A
    // capture that ended by itself stays at the clip's end.
    static int GetPosition(std::string_view deviceName);

    // What the device hears: mono samples at `frequency` (a multi-channel input is mixed down
    // by the caller). Replaces an earlier input and ends a running capture.
    static void SetInput(std::vector<float> samples, int frequency);
    static void ClearInput();
};

}  // namespace engine
