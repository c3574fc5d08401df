/*
 * Acts as a microphone whose sound is a sample buffer handed over with SetInput. Start makes a
 * mono clip and notes the clock; Update then works out how many frames should exist by now and
 * copies the new ones in. Update runs in the frame step and also before End, IsRecording and
 * GetPosition answer, so they are current in mid-frame. There is one capture at a time, held in
 * static state.
 */
#include "engine/audio/microphone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/audio_system.h"
#include "engine/audio/wav_codec.h"
#include "engine/debug.h"
#include "engine/time.h"

namespace engine {

namespace {

constexpr int kMaxLengthSec = 3600;

struct Capture {
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    int frequency = 0;
    std::int64_t length = 0;  // frames of the clip
    double startClock = 0.0;
    // Keeps growing past the clip's length when looping; the place in the clip is this modulo
    // length.
    std::int64_t written = 0;  // frames captured since the start
    bool running = false;
    bool full = false;  // ended by itself at the clip's end
};

struct MicState {
    std::vector<float> input;
    int inputFrequency = 0;
    // Kept apart from input being empty: a device given no samples still exists and records
    // silence.
    bool hasInput = false;
    Capture capture;
};

MicState& Mic() {
    static MicState s;
    return s;
}

bool IsDevice(std::string_view name) { return Mic().hasInput && (name.empty() || name == Microphone::kDeviceName); }

float InputAt(const MicState& m, std::int64_t frame, int frequency) {
    // Takes the input sample at or before the frame's time: frame 100 at 48000 Hz from 16000 Hz
    // input is 1600000 / 48000 = sample 33. Past the input's end the result is silence.
    const std::int64_t i = frame * m.inputFrequency / frequency;
    return i >= 0 && static_cast<std::size_t>(i) < m.input.size() ? m.input[static_cast<std::size_t>(i)] : 0.0f;
}

// Captures up to the clock's reading.
void Update() {
    MicState& m = Mic();
    Capture& c = m.capture;
    if (!c.running) return;
    if (!IsAlive(c.clip)) {
        c = {};
        return;
    }
    // The total is worked out from the start each time, so rounding does not build up from frame
    // to frame.
    const double elapsed = std::max(0.0, Time::realtimeSinceStartup() - c.startClock);
    // A reading that lands on a frame boundary counts that frame, whatever the rounding.
    std::int64_t total = static_cast<std::int64_t>(std::floor(elapsed * c.frequency + 1e-6));
    if (!c.loop) total = std::min(total, c.length);
    if (total > c.written) {
        // After a stall longer than the clip, only its last clip-full is still there to hear.
        std::int64_t from = std::max(c.written, total - c.length);
        std::vector<float> chunk(static_cast<std::size_t>(total - from));
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = InputAt(m, from + static_cast<std::int64_t>(i), c.frequency);
        // With a 100-frame clip, 50 written and 320 due, from is 220 and the chunk 100 frames. It
        // is written at 220 % 100 = 20, and SetData wraps it round to frame 19.
        c.clip->SetData(chunk, static_cast<int>(from % c.length));
        c.written = total;
    }
    if (!c.loop && c.written >= c.length) {
        c.running = false;
        c.full = true;
    }
}

}  // namespace

namespace detail {
void StepMicrophone() { Update(); }
// Drops only the capture; the input stays, so the device is still there after a reset.
void ResetMicrophone() { Mic().capture = {}; }
}  // namespace detail

std::vector<std::string> Microphone::devices() {
    if (!Mic().hasInput) return {};
    return {kDeviceName};
}

std::shared_ptr<AudioClip> Microphone::Start(std::string_view deviceName, bool loop, int lengthSec, int frequency) {
    // Registers the frame step, so that a capture moves on even if no source or listener was ever
    // made.
    detail::UseAudio();
    if (!IsDevice(deviceName)) {
        Debug::LogError("Microphone.Start: there is no microphone device '" + std::string(deviceName) + "'");
        return nullptr;
    }
    if (lengthSec <= 0 || lengthSec > kMaxLengthSec || frequency <= 0 || frequency > wav::kMaxFrequency) {
        Debug::LogError("Microphone.Start: " + std::to_string(lengthSec) + " s at " + std::to_string(frequency) +
                        " Hz is not a capture this device makes");
        return nullptr;
    }
    // Built aside and moved in at the end, so a Start that fails leaves a running capture as it
    // was.
    Capture c;
    c.clip = AudioClip::Create(kDeviceName, lengthSec * frequency, 1, frequency);
    if (!c.clip) return nullptr;
    c.loop = loop;
    c.frequency = frequency;
    c.length = static_cast<std::int64_t>(lengthSec) * frequency;
    c.startClock = Time::realtimeSinceStartup();
    c.running = true;
    Mic().capture = std::move(c);
    return Mic().capture.clip;
}

void Microphone::End(std::string_view deviceName) {
    if (!IsDevice(deviceName)) return;
    // Brings in the frames since the last step before the capture is dropped. The caller's pointer
    // keeps the clip alive.
    Update();
    Mic().capture = {};
}

bool Microphone::IsRecording(std::string_view deviceName) {
    if (!IsDevice(deviceName)) return false;
    Update();
    return Mic().capture.running;
}

int Microphone::GetPosition(std::string_view deviceName) {
    if (!IsDevice(deviceName)) return 0;
    Update();
    const Capture& c = Mic().capture;
    // A finished capture reports the full length, such as 16000 for 1 s at 16000 Hz, where the
    // modulo below would give 0.
    if (c.full) return static_cast<int>(c.length);
    if (!c.running) return 0;
    // When looping, 40000 frames written to a 16000-frame clip give position 8000.
    return static_cast<int>(c.written % c.length);
}

void Microphone::SetInput(std::vector<float> samples, int frequency) {
    MicState& m = Mic();
    m.capture = {};
    m.input = std::move(samples);
    // A rate of 0 would make InputAt map every frame to the first sample.
    m.inputFrequency = frequency > 0 ? frequency : 1;
    m.hasInput = true;
}

void Microphone::ClearInput() {
    MicState& m = Mic();
    m.capture = {};
    m.input.clear();
    m.inputFrequency = 0;
    m.hasInput = false;
}

}  // namespace engine
