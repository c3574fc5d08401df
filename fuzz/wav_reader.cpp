// deps: engine
// Input: the bytes of a WAV file. Reads its facts and decodes it; what it gives must fit the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/audio/wav_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const auto info = engine::wav::ReadInfo(file);
    const auto sound = engine::wav::Decode(file);
    if (info.has_value() != sound.has_value()) std::abort();
    if (!info) return 0;
    if (info->dataOffset + info->dataSize > size) std::abort();
    if (sound->samples.size() != info->frames * static_cast<std::size_t>(info->channels)) std::abort();
    for (float v : sound->samples)
        if (!(v >= -1.0f && v <= 1.0f)) std::abort();
    // What the writer makes of it, the reader takes back.
    const auto again = engine::wav::Decode(engine::wav::Encode16(sound->samples, sound->channels, sound->frequency));
    if (!again || again->samples.size() != sound->samples.size()) std::abort();
    return 0;
}
