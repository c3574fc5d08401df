#pragma once
// Audio clips: sample data shared by std::shared_ptr.
//
// A clip from a bundle holds the WAV file it was built from and decodes it into samples when its
// data is first loaded (LoadAudioData, or playing it); a clip made with Create, and the
// microphone's capture clip, hold samples from the start. Samples are floats in -1..1, channels
// interleaved. Destroying a clip frees its data; it then reads as unloaded and silent.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

using Bytes = std::vector<std::uint8_t>;

enum class AudioDataLoadState { Unloaded, Loading, Loaded, Failed };

class AudioClip : public Asset {
public:
    static constexpr AssetType kType = AssetType::AudioClip;

    // The bundle's form: sample facts plus the WAV file, decoded on first load. An empty file
    // stands for silence of the stated length.
    AudioClip(std::string name, int samples, int channels, int frequency, Bytes wavBytes = {});
    // A clip of `lengthSamples` silent frames, loaded. Null (logged) when a count is not
    // positive. `stream` is accepted for the engine's signature; clips are never streamed here.
    static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency,
                                             bool stream = false);

    // Sample frames per channel.
    int samples() const { return samples_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Seconds; 0 without a frequency.
    float length() const { return frequency_ > 0 ? static_cast<float>(samples_) / static_cast<float>(frequency_) : 0.0f; }
    const Bytes& wavBytes() const { return wav_; }

    AudioDataLoadState loadState() const { return state_; }
    // Decodes the WAV file now when not done yet; true once the samples are there. A file that
    // cannot be decoded leaves the clip Failed (logged).
    bool LoadAudioData();

    // Reads data.size() values starting at frame offsetSamples, wrapping to the clip's start
    // when the read runs past its end. False (data untouched) when the data is not loaded.
    bool GetData(std::span<float> data, int offsetSamples) const;
    // Writes the values starting at frame offsetSamples, wrapping the same way. False when the
    // data is not loaded.
    bool SetData(std::span<const float> data, int offsetSamples);

    // The interleaved samples; empty unless loaded.
    const std::vector<float>& data() const { return data_; }

protected:
    void ReleaseContent() override;

private:
    int samples_;
    int channels_;
    int frequency_;
    Bytes wav_;
    std::vector<float> data_;
    AudioDataLoadState state_ = AudioDataLoadState::Unloaded;
};

}  // namespace engine
