/*
 * Reads a WAV file into interleaved float samples and writes float samples out as 16-bit PCM.
 * ReadFile loads the bytes and hands them to Decode, which lets ReadInfo walk the chunks and then
 * turns each stored sample into a float through SampleAt. WriteFile goes the other way: Encode16
 * builds the whole file in memory before anything touches the disk. Failures come back as an empty
 * result, with the reason put in *error if the caller passed one. The only state shared between
 * calls is the atomic limit on decoded size.
 */
#include "engine/audio/wav_codec.h"

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>

#include "engine/atomic_file.h"

namespace engine::wav {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
// A larger file is not a sound clip; it is refused before it is read into memory.
constexpr std::uintmax_t kMaxFileSize = 256ull << 20;

// Built byte by byte, so it works at an unaligned address and on a host of either byte order: the
// bytes 44 AC give 0xAC44, which is 44100.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Compares exactly four bytes, so the caller must have checked that four are there, and the tag
// must be four long ("fmt " with its space).
bool Tag(const std::uint8_t* p, std::string_view tag) { return std::memcmp(p, tag.data(), 4) == 0; }

// Lets a check report and leave in one return statement. T has to be named at the call, since
// nothing in the arguments gives it away.
template <class T>
std::optional<T> Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

void PutU16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutTag(Bytes& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

// One stored sample as a float, by the format ReadInfo accepted. The info must have come through
// ReadInfo: the switch's default takes any other width for 32-bit integers.
float SampleAt(const std::uint8_t* p, const Info& info) {
    if (info.isFloat) {
        float f;
        // The bits are put together in file order first and then copied, because reading the float
        // through a cast pointer would depend on alignment and host byte order.
        const std::uint32_t bits = U32(p);
        std::memcpy(&f, &bits, sizeof f);
        // A NaN or infinity becomes silence, so it cannot spread through later arithmetic on the
        // samples.
        return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    }
    switch (info.bitsPerSample) {
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
        // gives about 0.992.
        case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case 16: return static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.0f;
        case 24: {
            std::int32_t v = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
            // Extends the sign of a 24-bit value by hand: FF FF FF reads as 16777215, and taking
            // off 16777216 leaves -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        // Divided as a double, which holds every 32-bit integer exactly, so rounding happens once,
        // in the cast to float.
        default: return static_cast<float>(static_cast<std::int32_t>(U32(p)) / 2147483648.0);
    }
}

}  // namespace

std::optional<Info> ReadInfo(std::span<const std::uint8_t> file, std::string* error) {
    if (file.size() < 12 || !Tag(file.data(), "RIFF") || !Tag(file.data() + 8, "WAVE"))
        return Fail<Info>(error, "no RIFF/WAVE header");
    // Held in 64 bits so that adding 8 below cannot wrap for a stated size near 4 GiB. The stated
    // size leaves out the first 8 bytes but includes the "WAVE" tag, hence the minimum of 4.
    const std::uint64_t riffSize = U32(file.data() + 4);
    if (riffSize < 4 || riffSize + 8 > file.size())
        return Fail<Info>(error, "the RIFF chunk states " + std::to_string(riffSize) + " bytes but the file has " +
                                     std::to_string(file.size() - 8));
    // What follows the RIFF chunk is not part of the sound.
    const std::size_t end = static_cast<std::size_t>(riffSize) + 8;
    std::size_t pos = 12;
    Info info;
    bool haveFormat = false;
    // Chunks other than format and data are stepped over. The walk stops at the first data chunk,
    // so nothing behind it is looked at.
    while (pos < end) {
        if (end - pos < 8) return Fail<Info>(error, "a chunk header runs past the end of the RIFF chunk");
        const std::uint8_t* header = file.data() + pos;
        const std::size_t size = U32(header + 4);
        pos += 8;
        // Compared with what is left rather than as pos + size, so a huge stated size cannot
        // overflow the sum.
        if (size > end - pos)
            return Fail<Info>(error, "the chunk \"" + std::string(reinterpret_cast<const char*>(header), 4) + "\" states " +
                                         std::to_string(size) + " bytes but " + std::to_string(end - pos) + " are left");
        const std::uint8_t* body = file.data() + pos;
        if (Tag(header, "fmt ")) {
            // Only the first 16 bytes are used; a longer format chunk is accepted and its extra
            // bytes are skipped with the chunk.
            if (size < 16) return Fail<Info>(error, "short format chunk");
            const std::uint16_t format = U16(body);
            const std::uint16_t channels = U16(body + 2);
            const std::uint32_t rate = U32(body + 4);
            const std::uint16_t blockAlign = U16(body + 12);
            const std::uint16_t bits = U16(body + 14);
            if (format != kFormatPcm && format != kFormatFloat)
                return Fail<Info>(error, "sample format " + std::to_string(format) + " is not PCM or float");
            const bool bitsOk = format == kFormatFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            if (!bitsOk) return Fail<Info>(error, std::to_string(bits) + "-bit samples are not supported");
            if (channels == 0 || channels > kMaxChannels)
                return Fail<Info>(error, std::to_string(channels) + " channels");
            if (rate == 0 || rate > static_cast<std::uint32_t>(kMaxFrequency))
                return Fail<Info>(error, "sample rate " + std::to_string(rate));
            // Samples must be packed without padding, because Decode steps through them by bits /
            // 8: two channels of 16 bits need a block of 4.
            if (blockAlign != channels * (bits / 8))
                return Fail<Info>(error, "block size " + std::to_string(blockAlign) + " does not fit " +
                                             std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
            info.channels = channels;
            info.frequency = static_cast<int>(rate);
            info.bitsPerSample = bits;
            info.isFloat = format == kFormatFloat;
            haveFormat = true;
        } else if (Tag(header, "data")) {
            // Without the format there is no frame size to divide by. Once it has been accepted,
            // channels and bits are both nonzero, and so is frameBytes.
            if (!haveFormat) return Fail<Info>(error, "sample data before the format chunk");
            const std::size_t frameBytes = static_cast<std::size_t>(info.channels) * static_cast<std::size_t>(info.bitsPerSample / 8);
            // A partial frame at the end is dropped: 10 bytes of 4-byte frames give 2 frames and a
            // dataSize of 8.
            info.frames = size / frameBytes;
            info.dataOffset = pos;
            info.dataSize = info.frames * frameBytes;
            return info;
        }
        // The pad byte of an odd-sized chunk may be missing at the very end.
        pos += size + (size & 1);
    }
    return Fail<Info>(error, "no data chunk");
}

namespace {
std::atomic<std::uint64_t> gMaxDecodedBytes{kDefaultMaxDecodedBytes};
}  // namespace

std::uint64_t MaxDecodedBytes() { return gMaxDecodedBytes.load(); }
void SetMaxDecodedBytes(std::uint64_t bytes) { gMaxDecodedBytes.store(bytes); }

std::optional<Sound> Decode(std::span<const std::uint8_t> file, std::string* error) {
    std::optional<Info> info = ReadInfo(file, error);
    if (!info) return std::nullopt;
    Sound sound;
    sound.channels = info->channels;
    sound.frequency = info->frequency;
    const std::size_t step = static_cast<std::size_t>(info->bitsPerSample / 8);
    const std::size_t count = info->frames * static_cast<std::size_t>(info->channels);
    // Checked before the resize, so an oversized sound costs no allocation. A data chunk without a
    // whole frame passes and gives a Sound with no samples.
    if (static_cast<std::uint64_t>(count) * sizeof(float) > MaxDecodedBytes())
        return Fail<Sound>(error, "the sound decodes to " + std::to_string(count * sizeof(float)) +
                                      " bytes, over the limit of " + std::to_string(MaxDecodedBytes()));
    sound.samples.resize(count);
    const std::uint8_t* p = file.data() + info->dataOffset;
    for (std::size_t i = 0; i < count; ++i, p += step) sound.samples[i] = SampleAt(p, *info);
    return sound;
}

std::optional<Sound> ReadFile(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return Fail<Sound>(error, "cannot read " + path.string() + ": " + ec.message());
    if (size > kMaxFileSize) return Fail<Sound>(error, path.string() + " is too large for a sound (" + std::to_string(size) + " bytes)");
    std::ifstream in(path, std::ios::binary);
    Bytes bytes(static_cast<std::size_t>(size));
    // Also fails when the file has become shorter since its size was taken, because read then
    // cannot fill the buffer.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return Fail<Sound>(error, "cannot read " + path.string());
    return Decode(bytes, error);
}

Bytes Encode16(std::span<const float> samples, int channels, int frequency, std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return Bytes{};
    };
    if (channels <= 0 || channels > kMaxChannels) return fail(std::to_string(channels) + " channels");
    if (frequency <= 0 || frequency > kMaxFrequency) return fail("sample rate " + std::to_string(frequency));
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        return fail(std::to_string(samples.size()) + " samples are not whole frames of " + std::to_string(channels));
    constexpr std::size_t kHeader = 44;
    // Leaves room for the header, so dataSize and the RIFF size of 36 + dataSize both fit their
    // 32-bit fields.
    if (samples.size() > (std::numeric_limits<std::uint32_t>::max() - kHeader) / 2) return fail("too many samples for a WAV file");
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
    Bytes out;
    out.reserve(kHeader + dataSize);
    PutTag(out, "RIFF");
    // The RIFF size counts everything after its own field: the 44 header bytes less the first 8,
    // plus the samples.
    PutU32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, static_cast<std::uint16_t>(channels));
    PutU32(out, static_cast<std::uint32_t>(frequency));
    // Bytes per second, 44100 * 4 = 176400 for 16-bit stereo. At the highest rate and channel
    // count it is 768000 * 32, well within 32 bits.
    PutU32(out, static_cast<std::uint32_t>(frequency) * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataSize);
    for (float v : samples) {
        const double clamped = std::isfinite(v) ? std::clamp(static_cast<double>(v), -1.0, 1.0) : 0.0;
        // Scaling by 32767 keeps +1 inside the 16-bit range, and -1 becomes -32767. SampleAt
        // divides by 32768, so 1.0 reads back as about 0.99997, while 0.5 is rounded to 16384 and
        // reads back exactly.
        PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.0))));
    }
    return out;
}

std::optional<std::uintmax_t> WriteFile(const std::filesystem::path& path, std::span<const float> samples, int channels,
                                        int frequency, Durability durability, std::string* error) {
    std::string why;
    const Bytes bytes = Encode16(samples, channels, frequency, &why);
    // Empty can only mean failure here: even with no samples Encode16 returns the 44-byte header.
    if (bytes.empty()) return Fail<std::uintmax_t>(error, why);
    const AtomicWriteResult r = WriteFileAtomic(path.string(), bytes, {durability});
    if (!r) return Fail<std::uintmax_t>(error, "cannot write " + path.string() + ": " + r.Describe());
    return bytes.size();
}

}  // namespace engine::wav
