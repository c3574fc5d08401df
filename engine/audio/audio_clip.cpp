/*
 * Moves a clip between unloaded, loaded and failed, and copies samples in and out of one
 * interleaved float buffer. LoadAudioData fills that buffer from the WAV bytes, or with silence
 * when there are none, while Create fills it at once. GetData and SetData work only in the loaded
 * state, so a clip built from a file has to be loaded before they are called. ReleaseContent
 * empties both buffers and returns the state to unloaded.
 */
#include "engine/audio/audio_clip.h"

#include <string>

#include "engine/audio/wav_codec.h"
#include "engine/debug.h"

namespace engine {

namespace {

// Silence of a stated length is made only up to this many values (about ten minutes of stereo
// at 48 kHz): a forged length must not take all memory.
constexpr std::size_t kMaxSilentValues = std::size_t{64} << 20;

// Each factor is widened before multiplying: 1,500,000,000 frames of 2 channels give 3,000,000,000
// values, which an int could not hold. A zero or negative count gives 0.
std::size_t ValueCount(int frames, int channels) {
    return frames > 0 && channels > 0 ? static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) : 0;
}

}  // namespace

AudioClip::AudioClip(std::string name, int samples, int channels, int frequency, Bytes wavBytes)
    : Asset(kType, std::move(name)), samples_(samples), channels_(channels), frequency_(frequency), wav_(std::move(wavBytes)) {}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency,
                                             bool /*stream*/) {
    if (lengthSamples <= 0 || channels <= 0 || channels > wav::kMaxChannels || frequency <= 0) {
        Debug::LogError("AudioClip.Create: '" + name + "' needs positive lengths, not " + std::to_string(lengthSamples) +
                        " samples, " + std::to_string(channels) + " channels at " + std::to_string(frequency) + " Hz");
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>(std::move(name), lengthSamples, channels, frequency);
    clip->data_.assign(ValueCount(lengthSamples, channels), 0.0f);
    // Being Loaded already, the clip makes LoadAudioData return at once, so samples written with
    // SetData are not replaced by silence.
    clip->state_ = AudioDataLoadState::Loaded;
    return clip;
}

bool AudioClip::LoadAudioData() {
    if (state_ == AudioDataLoadState::Loaded) return true;
    // A destroyed clip has an empty wav_, which would otherwise be taken for silence and load
    // again. Failed is final here, so a bad file is decoded and logged once.
    if (destroyed() || state_ == AudioDataLoadState::Failed) return false;
    if (wav_.empty()) {
        const std::size_t n = ValueCount(samples_, channels_);
        if (n > kMaxSilentValues) {
            Debug::LogError("AudioClip '" + name() + "': " + std::to_string(samples_) + " frames of silence is too long");
            state_ = AudioDataLoadState::Failed;
            return false;
        }
        data_.assign(n, 0.0f);
        state_ = AudioDataLoadState::Loaded;
        return true;
    }
    std::string error;
    std::optional<wav::Sound> sound = wav::Decode(wav_, &error);
    if (!sound) {
        Debug::LogError("AudioClip '" + name() + "': cannot load its audio data: " + error);
        state_ = AudioDataLoadState::Failed;
        return false;
    }
    // The file is the truth about the samples.
    channels_ = sound->channels;
    frequency_ = sound->frequency;
    // Values are divided by channels to get frames: 96000 stereo values are 48000 frames.
    samples_ = static_cast<int>(sound->samples.size() / static_cast<std::size_t>(sound->channels));
    data_ = std::move(sound->samples);
    state_ = AudioDataLoadState::Loaded;
    return true;
}

bool AudioClip::GetData(std::span<float> data, int offsetSamples) const {
    if (state_ != AudioDataLoadState::Loaded) return false;
    if (data.empty()) return true;
    if (data_.empty()) {
        std::fill(data.begin(), data.end(), 0.0f);
        return true;
    }
    const std::size_t n = data_.size();
    // The offset is in frames and the index in values. With 4 stereo frames (8 values), offset 5
    // gives 10 % 8 = 2, the start of frame 1. A negative offset counts as 0.
    std::size_t at = (offsetSamples > 0 ? static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_) : 0) % n;
    for (float& v : data) {
        v = data_[at];
        if (++at == n) at = 0;
    }
    return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples) {
    if (state_ != AudioDataLoadState::Loaded) return false;
    if (data.empty() || data_.empty()) return true;
    const std::size_t n = data_.size();
    std::size_t at = (offsetSamples > 0 ? static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_) : 0) % n;
    // Input longer than the clip goes round again, so the later values overwrite the earlier ones.
    for (float v : data) {
        data_[at] = v;
        if (++at == n) at = 0;
    }
    return true;
}

void AudioClip::ReleaseContent() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    Bytes().swap(wav_);
    std::vector<float>().swap(data_);
    state_ = AudioDataLoadState::Unloaded;
}

}  // namespace engine
