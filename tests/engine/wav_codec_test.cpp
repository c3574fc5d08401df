// The WAV codec: the files it writes, what it reads back, and the files it refuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/atomic_file.h"
#include "engine/audio/wav_codec.h"
#include "tests/support/atomic_temps.h"
#include "tests/support/temp_dir.h"

namespace {

namespace wav = engine::wav;
using Bytes = std::vector<std::uint8_t>;

// The tests build WAV files by hand from small string helpers, so that the expected bytes do not
// come from the codec under test. U16 and U32 write little-endian numbers, Fmt and Data make
// chunks from them, Riff wraps the chunks with a matching size, and B turns the result into the
// bytes the decoder takes. Encoding is compared with such a file byte for byte; decoding is tried
// on good files and on files with one thing wrong, where the error text shows which check refused
// them. The last test goes through the file system, including a simulated full disk.
std::string U32(std::uint32_t v) {
    std::string s(4, '\0');
    // Lowest byte first: the shift brings down one byte at a time and the cast keeps its low 8
    // bits, so 1000 (0x03e8) becomes e8 03 00 00.
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}
std::string U16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }

// A blockAlign of 0 means "work it out". The broken formats pass their own, because the formula
// would give them a second fault: 12 bits would round down to 1 byte, and 4 bits or 0 channels
// would give 0.
std::string Fmt(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                std::uint16_t blockAlign = 0) {
    if (blockAlign == 0) blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    // The body is 16 bytes long. For 2 channels of 16 bits at 16000 Hz the block is 4 bytes and
    // the byte rate 64000.
    return "fmt " + U32(16) + U16(format) + U16(channels) + U32(rate) + U32(rate * blockAlign) + U16(blockAlign) + U16(bits);
}
// The stated size covers "WAVE" and the chunks but not the first 8 bytes, so it is the file's
// length minus 8.
std::string Riff(const std::string& chunks) { return "RIFF" + U32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks; }
// Adds no pad after an odd number of bytes. The 8-bit and 24-bit cases below, with 3 bytes each,
// therefore also need the decoder to accept a last chunk without one.
std::string Data(const std::string& bytes) { return "data" + U32(static_cast<std::uint32_t>(bytes.size())) + bytes; }
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(WavCodec, WritesTheCanonicalSixteenBitFileAndReadsItBack) {
    const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f};  // 3 stereo frames; 2.0 clamps
    // Samples are scaled by 32767 and rounded: 0.5 gives 16383.5, written as 16384, and -1.0 gives
    // -32767, so -32768 is not used. 2.0 is held to 1.0 first.
    const Bytes file = wav::Encode16(samples, 2, 16000);
    const std::string expected =
        Riff(Fmt(1, 2, 16000, 16) + Data(U16(0) + U16(16384) + U16(static_cast<std::uint16_t>(-16384)) + U16(32767) +
                                         U16(static_cast<std::uint16_t>(-32767)) + U16(32767)));
    EXPECT_EQ(file, B(expected));
    // 12 bytes of RIFF header, 24 of format chunk and 8 of data header make 44; six samples of 2
    // bytes make the other 12.
    ASSERT_EQ(file.size(), 44u + 12u);

    std::optional<wav::Sound> back = wav::Decode(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->frequency, 16000);
    ASSERT_EQ(back->samples.size(), samples.size());
    // Not an exact match, as writing scales by 32767 and reading divides by 32768: 1.0 comes back
    // as 32767 / 32768.
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(back->samples[i], std::clamp(samples[i], -1.0f, 1.0f), 1.0 / 32767) << i;
}

TEST(WavCodec, ReadsEverySampleFormatItKnowsAndSkipsOtherChunks) {
    struct Case {
        const char* what;
        std::string file;
        int channels, frequency, bits;
        std::vector<float> samples;
    };
    // 8-bit samples are unsigned around 0x80, so 0xc0 is (192 - 128) / 128 = 0.5 and 0x00 is -1.
    // The wider integers are signed: in 24 bits, 00 00 40 is 0x400000 / 0x800000 = 0.5. Bytes that
    // include zeros are given as character lists, since a plain literal would end at the first
    // one.
    const Case cases[] = {
        {"8-bit", Riff(Fmt(1, 1, 8000, 8) + Data(std::string{'\x80', '\xc0', '\x00'})), 1, 8000, 8, {0.0f, 0.5f, -1.0f}},
        {"16-bit with an odd chunk and its pad first",
         Riff(Fmt(1, 1, 22050, 16) + "LIST" + U32(3) + "abc" + std::string(1, '\0') + Data(U16(0x4000) + U16(0x8000))), 1,
         22050, 16, {0.5f, -1.0f}},
        {"24-bit", Riff(Fmt(1, 1, 48000, 24) + Data(std::string{'\x00', '\x00', '\x40'})), 1, 48000, 24, {0.5f}},
        {"32-bit", Riff(Fmt(1, 1, 48000, 32) + Data(U32(0xc0000000u))), 1, 48000, 32, {-0.5f}},
        {"float", Riff(Fmt(3, 2, 44100, 32) + Data(U32(0x3e800000u) + U32(0xbf800000u))), 2, 44100, 32, {0.25f, -1.0f}},
        {"a partial last frame is dropped", Riff(Fmt(1, 2, 8000, 16) + Data(U16(0x4000) + U16(0x4000) + U16(1))), 2, 8000,
         16, {0.5f, 0.5f}},
        {"bytes after the RIFF chunk are not sound", Riff(Fmt(1, 1, 8000, 16) + Data(U16(0x4000))) + "trailing junk", 1,
         8000, 16, {0.5f}},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<wav::Sound> s = wav::Decode(B(c.file), &error);
        ASSERT_TRUE(s) << c.what << ": " << error;
        EXPECT_EQ(s->channels, c.channels) << c.what;
        EXPECT_EQ(s->frequency, c.frequency) << c.what;
        // Exact comparison works because the chosen values are fractions over powers of two, which
        // a float holds without rounding.
        EXPECT_EQ(s->samples, c.samples) << c.what;
        std::optional<wav::Info> info = wav::ReadInfo(B(c.file));
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->bitsPerSample, c.bits) << c.what;
        // Frames, not samples: the case with a partial last frame keeps 2 samples in 2 channels,
        // which is 1 frame.
        EXPECT_EQ(info->frames, c.samples.size() / static_cast<std::size_t>(c.channels)) << c.what;
    }
}

TEST(WavCodec, RefusesFilesWhoseSizesDoNotAddUp) {
    const std::string fmt = Fmt(1, 1, 16000, 16);
    // A valid file of 48 bytes that the broken ones are cut or patched from, so that each has a
    // single fault.
    const std::string ok = Riff(fmt + Data(U16(1) + U16(2)));
    std::string riffTooLong = ok;
    // Offset 4 is the RIFF size, right after the tag. The correct value is 40.
    riffTooLong.replace(4, 4, U32(static_cast<std::uint32_t>(ok.size())));  // 8 more than there is
    std::string dataTooLong = ok;
    // The file ends with the 4-byte data size and 4 bytes of samples, so the size starts 8 bytes
    // from the end.
    dataTooLong.replace(ok.size() - 8, 4, U32(1000));  // the data chunk's size
    struct Case {
        const char* what;
        std::string file;
        const char* reason;
    };
    // Riff states a correct outer size even around broken chunks, so those cases get past the
    // first check and reach their own. The huge size matters for the arithmetic: 0xffffffff plus
    // an 8-byte chunk header wraps to 7 in 32 bits, and a check on that sum would let it through.
    const Case cases[] = {
        {"nothing", "", "no RIFF/WAVE header"},
        {"not RIFF", "RIFX" + ok.substr(4), "no RIFF/WAVE header"},
        {"RIFF chunk past the file's end", riffTooLong, "the RIFF chunk states"},
        {"RIFF chunk truncated by a cut file", ok.substr(0, ok.size() - 1), "the RIFF chunk states"},
        {"data chunk past the file's end", dataTooLong, "the chunk \"data\" states 1000 bytes but 4 are left"},
        {"a chunk header cut short", Riff(fmt + "da"), "a chunk header runs past"},
        {"huge chunk size", Riff("JUNK" + U32(0xffffffffu) + fmt), "the chunk \"JUNK\" states"},
        {"short format chunk", Riff("fmt " + U32(8) + std::string(8, '\0') + Data("")), "short format chunk"},
        {"compressed samples", Riff(Fmt(2, 1, 8000, 4, 1) + Data("ab")), "is not PCM or float"},
        {"12-bit samples", Riff(Fmt(1, 1, 8000, 12, 2) + Data("ab")), "12-bit samples"},
        {"no channels", Riff(Fmt(1, 0, 8000, 16, 2) + Data("ab")), "0 channels"},
        {"no sample rate", Riff(Fmt(1, 1, 0, 16) + Data("ab")), "sample rate 0"},
        {"block size off", Riff(Fmt(1, 2, 8000, 16, 2) + Data("ab")), "block size 2 does not fit"},
        {"data first", Riff(Data("ab") + fmt), "before the format chunk"},
        {"no data", Riff(fmt), "no data chunk"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(wav::Decode(B(c.file), &error)) << c.what;
        // Refusal alone is not enough: the text must name this fault, or a case could pass because
        // some other check stopped it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }

    // 8-bit samples grow fourfold as floats: the limit is on what they decode to.
    const std::string eightBit = Riff(Fmt(1, 1, 8000, 8) + Data(std::string(100, '\x80')));
    // 100 samples become 100 floats of 4 bytes, 400 in all. One byte less refuses the file and
    // exactly 400 lets it through, so the limit itself is still allowed.
    wav::SetMaxDecodedBytes(399);
    std::string error;
    EXPECT_FALSE(wav::Decode(B(eightBit), &error));
    EXPECT_NE(error.find("decodes to 400 bytes, over the limit of 399"), std::string::npos) << error;
    wav::SetMaxDecodedBytes(400);
    EXPECT_TRUE(wav::Decode(B(eightBit)));
    // The limit holds for the whole process, so it is put back for later tests.
    wav::SetMaxDecodedBytes(wav::kDefaultMaxDecodedBytes);
}

TEST(WavCodec, WritesFilesWholeOrNotAtAll) {
    testing_support::TempDir dir;
    const std::filesystem::path path = dir / "voice.wav";
    // Something is already there, so the write has to replace a file and not just create one.
    testing_support::WriteFile(path, "an older recording");
    const std::vector<float> samples(1600, 0.25f);
    std::optional<std::uintmax_t> size = wav::WriteFile(path, samples, 1, 16000);
    ASSERT_TRUE(size);
    // 1600 mono samples of 2 bytes are 3200, after the 44 bytes of headers.
    EXPECT_EQ(*size, 44u + 3200u);
    EXPECT_EQ(std::filesystem::file_size(path), *size);
    std::optional<wav::Sound> back = wav::ReadFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->samples.size(), samples.size());
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

    std::string error;
    EXPECT_FALSE(wav::WriteFile(dir / "no-such-folder" / "x.wav", samples, 1, 16000, engine::Durability::kSyncFile, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    // Three samples cannot fill frames of two channels. The good file at this path must survive
    // this call too, as its size is compared again below.
    EXPECT_FALSE(wav::WriteFile(path, std::vector<float>(3, 0.0f), 2, 16000, engine::Durability::kRename, &error));
    EXPECT_NE(error.find("not whole frames"), std::string::npos) << error;
    // A full disk: the write fails and the last good file stays, with no temporary left.
    engine::atomic_file_testing::SetWrite([](int, const void*, std::size_t) -> ssize_t {
        // Behaves as the system's write does on a full disk: -1 with the reason in errno, from
        // which the error text is made.
        errno = ENOSPC;
        return -1;
    });
    EXPECT_FALSE(wav::WriteFile(path, std::vector<float>(800, -0.5f), 1, 16000, engine::Durability::kRename, &error));
    // Taken out before the checks, so that no later write in this process meets the full disk.
    engine::atomic_file_testing::SetWrite(nullptr);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    // Had the new recording got through, the file would be 44 + 1600 bytes; it still has the 3244
    // of the first one.
    EXPECT_EQ(std::filesystem::file_size(path), *size);
    EXPECT_TRUE(testing_support::AtomicTempsIn(dir.path()).empty());
    EXPECT_FALSE(wav::ReadFile(dir / "missing.wav", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

}  // namespace
