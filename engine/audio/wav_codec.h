#pragma once
// The one WAV codec: RIFF/WAVE files in and out.
//
// Reading takes integer PCM of 8, 16, 24 or 32 bits and 32-bit float samples. Every size the
// file states (the RIFF chunk, each sub-chunk, the sample data) is checked against the bytes
// really there before anything is sized or skipped, so a truncated or forged file is refused
// with a reason rather than read past its end. Writing always gives 16-bit PCM with the
// canonical 44-byte header.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/atomic_file.h"

namespace engine::wav {

using Bytes = std::vector<std::uint8_t>;

// Limits of what the reader accepts; beyond them a file is not a sound this client plays.
inline constexpr int kMaxChannels = 16;
inline constexpr int kMaxFrequency = 768000;
// The most bytes of decoded samples (floats, 4 bytes each) a file may make: an 8-bit file grows
// fourfold when decoded. A setting, safe from any thread; a larger file is refused with its size.
inline constexpr std::uint64_t kDefaultMaxDecodedBytes = 256ull << 20;
std::uint64_t MaxDecodedBytes();
void SetMaxDecodedBytes(std::uint64_t bytes);

struct Info {
    int channels = 0;
    int frequency = 0;       // sample frames per second
    int bitsPerSample = 0;
    bool isFloat = false;
    std::size_t frames = 0;  // sample frames (per channel) in the data chunk
    std::size_t dataOffset = 0;
    std::size_t dataSize = 0;  // bytes of whole frames
};

struct Sound {
    int channels = 0;
    int frequency = 0;
    std::vector<float> samples;  // interleaved, frames * channels values in -1..1
};

// The facts of a file, or nullopt with the reason in *error.
std::optional<Info> ReadInfo(std::span<const std::uint8_t> file, std::string* error = nullptr);
// The samples of a file, or nullopt with the reason in *error.
std::optional<Sound> Decode(std::span<const std::uint8_t> file, std::string* error = nullptr);
// Reads and decodes a file from disk.
std::optional<Sound> ReadFile(const std::filesystem::path& path, std::string* error = nullptr);

// A 16-bit PCM file of interleaved samples (each clamped to -1..1). Empty, with the reason in
// *error, when the arguments do not make a file: no channels, no frequency, a sample count that
// is not a whole number of frames, or more data than a RIFF file can hold.
Bytes Encode16(std::span<const float> samples, int channels, int frequency, std::string* error = nullptr);
// Writes Encode16's file through the atomic-write helper (engine/atomic_file.h), so a reader
// never sees half a file and a failed write leaves the old one; `durability` is the helper's. The
// folder must exist. The bytes written, or nullopt with the reason in *error.
std::optional<std::uintmax_t> WriteFile(const std::filesystem::path& path, std::span<const float> samples, int channels,
                                        int frequency, Durability durability = Durability::kSyncFile,
                                        std::string* error = nullptr);

}  // namespace engine::wav
