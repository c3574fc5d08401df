#include "engine/audio/audio_system.h"

#include <algorithm>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/player.h"
#include "engine/time.h"

namespace engine::detail {

namespace {

struct AudioState {
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    std::vector<std::weak_ptr<AudioMixer>> transitions;
};

void Step();
void Reset();

AudioState& State() {
    static AudioState s = [] {
        AudioState init;
        init.sources.reserve(64);
        // Registered with the state itself, so audio is stepped from its first use on.
        RegisterSystemStep(FramePhase::EndOfFrame, system_order::kAudio, &Step);
        RegisterSystemReset(&Reset);
        return init;
    }();
    return s;
}

void Step() {
    AudioState& s = State();
    const double now = Time::realtimeSinceStartup();
    // Moving a source on makes and destroys nothing, so the list holds still during the walk.
    for (AudioSource* source : s.sources) source->Advance(now);
    std::erase_if(s.transitions, [now](const std::weak_ptr<AudioMixer>& w) {
        std::shared_ptr<AudioMixer> mixer = w.lock();
        if (!mixer) return true;
        mixer->StepTransition(now);
        return !mixer->isTransitioning();
    });
    StepMicrophone();
}

// Sources and listeners belong to the scene, which goes with its player; what a run leaves
// behind is the mixers' transitions and the microphone.
void Reset() {
    State().transitions.clear();
    ResetMicrophone();
}

bool Active(const Component* c) { return c->isActiveAndEnabled(); }

}  // namespace

void UseAudio() { (void)State(); }

void AddAudioSource(AudioSource* source) { State().sources.push_back(source); }

void RemoveAudioSource(AudioSource* source) { std::erase(State().sources, source); }

void AddAudioListener(AudioListener* listener) { State().listeners.push_back(listener); }

void RemoveAudioListener(AudioListener* listener) { std::erase(State().listeners, listener); }

AudioListener* FirstActiveListener() {
    for (AudioListener* l : State().listeners)
        if (Active(l)) return l;
    return nullptr;
}

int ActiveListenerCount() {
    const auto& l = State().listeners;
    return static_cast<int>(std::count_if(l.begin(), l.end(), [](const AudioListener* x) { return Active(x); }));
}

void TrackMixerTransition(std::shared_ptr<AudioMixer> mixer) {
    auto& t = State().transitions;
    for (const auto& w : t)
        if (w.lock() == mixer) return;
    t.push_back(mixer);
}

}  // namespace engine::detail
