/*
 * Tracks where a source is in its clip by the clock instead of by output samples. Play and UnPause
 * note the clock's reading, and Advance, called for each registered source at the end of a frame,
 * adds the time since then. Sources and listeners register as raw pointers in their constructors
 * and leave the lists in their destructors, so the lists hold disabled ones too.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/time.h"

namespace engine {

namespace {

// std::clamp would let NaN through, so it is turned into the lower bound first.
float Clamp(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

}  // namespace

AudioSource::AudioSource() { detail::AddAudioSource(this); }

AudioSource::~AudioSource() { detail::RemoveAudioSource(this); }

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    // Stops first because position_ is a time within the old clip.
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) { volume_ = Clamp(volume, 0.0f, 1.0f); }
void AudioSource::SetPitch(float pitch) { pitch_ = Clamp(pitch, -3.0f, 3.0f); }
void AudioSource::SetMinDistance(float d) { minDistance_ = Clamp(d, 0.0f, 1e9f); }
void AudioSource::SetMaxDistance(float d) { maxDistance_ = Clamp(d, 0.0f, 1e9f); }
void AudioSource::SetDopplerLevel(float level) { dopplerLevel_ = Clamp(level, 0.0f, 5.0f); }

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Debug::LogWarning("Can not play a disabled audio source ('" + name() + "')");
        return;
    }
    position_ = 0.0;
    paused_ = false;
    // Cleared before loading, so a clip that fails to load leaves the source stopped even if it
    // was playing.
    playing_ = false;
    if (!IsAlive(clip_) || !clip_->LoadAudioData()) return;
    playing_ = true;
    // Read after LoadAudioData, so time spent decoding does not count as played.
    clock_ = Time::realtimeSinceStartup();
}

void AudioSource::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    playing_ = IsAlive(clip_) && isActiveAndEnabled();
    // Without a new reading, the next Advance would count the whole pause as played.
    clock_ = Time::realtimeSinceStartup();
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    position_ = 0.0;
}

float AudioSource::outputGain() const {
    if (!playing_ || mute_ || detail::FirstActiveListener() == nullptr) return 0.0f;
    return volume_ * (output_ ? output_->gain() : 1.0f);
}

void AudioSource::Advance(double now) {
    if (!playing_) return;
    if (!IsAlive(clip_)) {
        Stop();
        return;
    }
    const double length = clip_->length();
    // A sound started late in a long frame has played only since it started.
    position_ += std::max(0.0, now - clock_) * std::max(0.0f, pitch_);
    clock_ = now;
    if (position_ < length) return;
    // A 3 s looping clip at position 3.5 goes on from 0.5, which keeps the overshoot. The length
    // test keeps fmod from dividing by zero.
    if (loop_ && length > 0.0)
        position_ = std::fmod(position_, length);
    else
        Stop();
}

void AudioSource::OnEnable() {
    // This runs on each enable, so switching a source off and on starts its clip again from the
    // beginning.
    if (playOnAwake_ && clip_) Play();
}

// A source that is switched off, or whose object is, falls silent.
void AudioSource::OnDisable() { Stop(); }

// ---- the listener ----

AudioListener::AudioListener() { detail::AddAudioListener(this); }

AudioListener::~AudioListener() { detail::RemoveAudioListener(this); }

AudioListener* AudioListener::Current() { return detail::FirstActiveListener(); }

void AudioListener::OnEnable() {
    const int n = detail::ActiveListenerCount();
    if (n > 1)
        Debug::LogWarning("There are " + std::to_string(n) +
                          " audio listeners in the scene. Please ensure there is always exactly one audio listener in the scene.");
}

}  // namespace engine
