// The message format from C++: every letter on the wire and back, the writers' failures, the
// readers' bounds, file fields and the small queries.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "services/protocal.h"
#include "tests/services/services_test_support.h"

namespace {

using namespace servicestest;
using testing_support::ReadFile;
using testing_support::WriteFile;
using V = Protocal::Value;
namespace fs = std::filesystem;

class ProtocalFormatTest : public ServicesTest {
protected:
    // Puts what was composed into the read buffer, as a received message.
    void Receive() { Receive(Written()); }
    void Receive(const Bytes& m) { ASSERT_TRUE(Protocal::PutReadMessage(m.data(), static_cast<int32_t>(m.size()))); }
};

struct LetterCase {
    const char* name;
    const char* fmt;
    V in;
    Bytes wire;  // the field's bytes after the type
    V out;       // what ReadFmt gives back
};

class ProtocalLetterTest : public ProtocalFormatTest, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(ProtocalLetterTest, WritesTheFieldAndReadsItBack) {
    const LetterCase& c = GetParam();
    Protocal::WriteBegin(77);
    EXPECT_EQ(Protocal::WriteFmt(c.fmt, {c.in}), static_cast<int32_t>(std::strlen(c.fmt)));
    EXPECT_EQ(Written(), Cat(LE32(77), c.wire));

    Receive();
    EXPECT_EQ(Protocal::g_read_msg_type, 77);
    auto got = Protocal::ReadFmt(c.fmt);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ((*got)[0], c.out);
    EXPECT_EQ(Protocal::g_read_msg_length, static_cast<int32_t>(4 + c.wire.size()));
}

const Bytes kFF8 = B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});

INSTANTIATE_TEST_SUITE_P(
    Letters, ProtocalLetterTest,
    ::testing::Values(
        LetterCase{"UByteMin", "C", V(uint8_t{0}), B({0}), V(uint8_t{0})},
        LetterCase{"UByteMax", "C", V(uint8_t{255}), B({0xFF}), V(uint8_t{255})},
        LetterCase{"SByteMin", "c", V(int8_t{-128}), B({0x80}), V(int8_t{-128})},
        LetterCase{"SByteMax", "c", V(int8_t{127}), B({0x7F}), V(int8_t{127})},
        LetterCase{"UShortMax", "H", V(uint16_t{65535}), B({0xFF, 0xFF}), V(uint16_t{65535})},
        LetterCase{"ShortMin", "h", V(int16_t{-32768}), B({0x00, 0x80}), V(int16_t{-32768})},
        LetterCase{"UIntMax", "I", V(std::numeric_limits<uint32_t>::max()), B({0xFF, 0xFF, 0xFF, 0xFF}),
                   V(std::numeric_limits<uint32_t>::max())},
        LetterCase{"IntMin", "i", V(std::numeric_limits<int32_t>::min()), B({0, 0, 0, 0x80}),
                   V(std::numeric_limits<int32_t>::min())},
        LetterCase{"ULongMax", "L", V(std::numeric_limits<uint64_t>::max()), kFF8,
                   V(std::numeric_limits<uint64_t>::max())},
        LetterCase{"LongMin", "l", V(std::numeric_limits<int64_t>::min()), B({0, 0, 0, 0, 0, 0, 0, 0x80}),
                   V(std::numeric_limits<int64_t>::min())},
        LetterCase{"LongMax", "l", V(std::numeric_limits<int64_t>::max()),
                   B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), V(std::numeric_limits<int64_t>::max())},
        LetterCase{"LongMinusOne", "l", V(int64_t{-1}), kFF8, V(int64_t{-1})},
        LetterCase{"Float", "f", V(1.5f), B({0, 0, 0xC0, 0x3F}), V(1.5f)},
        LetterCase{"FloatFromDouble", "f", V(0.1), LE32(0x3DCCCCCD), V(0.1f)},
        LetterCase{"Double", "d", V(-0.25), B({0, 0, 0, 0, 0, 0, 0xD0, 0xBF}), V(-0.25)},
        // Integers given as other integer types or as numbers, in range, are converted.
        LetterCase{"IntFromWiderType", "H", V(int64_t{513}), B({0x01, 0x02}), V(uint16_t{513})},
        LetterCase{"IntFromNumber", "i", V(-2.0), B({0xFE, 0xFF, 0xFF, 0xFF}), V(int32_t{-2})},
        LetterCase{"StringExactlyN", "s4", V(std::string("abcd")), Text("abcd"), V(std::string("abcd"))},
        LetterCase{"StringShorterIsZeroFilled", "s6", V(std::string("ab")), B({'a', 'b', 0, 0, 0, 0}),
                   V(std::string("ab\0\0\0\0", 6))},
        LetterCase{"StringUtf8", "s8", V(std::string("\xE4\xBD\xA0\xE5\xA5\xBD")),
                   B({0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD, 0, 0}), V(std::string("\xE4\xBD\xA0\xE5\xA5\xBD\0\0", 8))},
        LetterCase{"StringWidthZero", "s0", V(std::string()), Bytes{}, V(std::string())},
        LetterCase{"StringWidthManyDigits", "s0012", V(std::string("x")), Cat(Text("x"), Bytes(11, 0)),
                   V(std::string("x") + std::string(11, '\0'))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtocalFormatTest, HalvesRoundToEvenAndOutOfRangeFieldsAreLeftOut) {
    Protocal::WriteBegin(9);
    EXPECT_EQ(Protocal::WriteFmt("IIic", {V(2.5), V(3.5), V(-0.5), V(-1.5)}), 4);
    EXPECT_EQ(Written(), Cat(Cat(LE32(9), LE32(2)), Cat(Cat(LE32(4), LE32(0)), B({0xFE}))));

    Protocal::WriteBegin(9);
    // Each failure is logged and alerted; the walk goes on with the next letter.
    EXPECT_EQ(Protocal::WriteFmt("CCIcL", {V(300), V(int32_t{-1}), V(4294967296.0), V(int64_t{128}), V(-1.0)}), 5);
    EXPECT_EQ(Written(), LE32(9));
    EXPECT_EQ(LogCount("WriteFmt Exception, msg_type 9"), 5u);
    EXPECT_TRUE(Logged("WriteFmt Exception, msg_type 9, index 0 value 300, reason value out of range"));
    EXPECT_TRUE(AlertRecorder::Contains("msg_type 9, index 0, value 300, reason value out of range"));
}

TEST_F(ProtocalFormatTest, WrongKindsFailTheirFieldAndTheRestIsWritten) {
    Protocal::WriteBegin(1);
    EXPECT_EQ(Protocal::WriteFmt("s4IH", {V(42), V(5), V(6)}), 4);
    EXPECT_EQ(Written(), Cat(Cat(LE32(1), LE32(5)), B({6, 0})));
    EXPECT_TRUE(AlertRecorder::Contains("msg_type 1, index 0, value 42, reason int is not text"));

    Protocal::WriteBegin(1);
    EXPECT_EQ(Protocal::WriteFmt("IfdF", {V(std::string("5")), V(std::monostate{}), V(true), V(7)}), 4);
    EXPECT_EQ(Written(), LE32(1));
    EXPECT_EQ(LogCount("WriteFmt Exception, msg_type 1"), 5u);
}

TEST_F(ProtocalFormatTest, TheComposedMessageIsExactlyItsFields) {
    Protocal::WriteBegin(1001);
    EXPECT_EQ(Protocal::WriteFmt("IHs8", {V(7), V(2), V(std::string("ab"))}), 4);
    EXPECT_EQ(Written(), B({0xE9, 0x03, 0, 0, 7, 0, 0, 0, 2, 0, 'a', 'b', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Protocal::g_write_msg_type, 1001u);
    EXPECT_EQ(Protocal::g_read_msg_type, 1001);
}

TEST_F(ProtocalFormatTest, ALongerTextIsRefusedAndTheNextFieldFollowsTheType) {
    Protocal::WriteBegin(3);
    EXPECT_EQ(Protocal::WriteFmt("s2I", {V(std::string("abc")), V(5)}), 3);
    EXPECT_EQ(Written(), Cat(LE32(3), LE32(5)));
    EXPECT_TRUE(Logged("reason text of 3 bytes is longer than its field of 2"));

    Protocal::WriteBegin(3);
    EXPECT_EQ(Protocal::WriteString("abcdef", 4), 0);
    EXPECT_EQ(Protocal::WriteString("abcd", 4), 1);
    EXPECT_EQ(Written(), Cat(LE32(3), Text("abcd")));
}

TEST_F(ProtocalFormatTest, AFieldToConvertOrRefuseInsideARunKeepsTheOthersInOrder) {
    struct Case {
        const char* fmt;
        std::vector<V> args;
        Bytes fields;
    };
    const Case cases[] = {
        {"IIIHs4", {V(uint32_t{1}), V(2.0), V(uint32_t{3}), V(uint16_t{4}), V(std::string("ab"))},
         Cat(Cat(LE32(1), LE32(2)), Cat(LE32(3), B({4, 0, 'a', 'b', 0, 0})))},
        {"HHHI", {V(uint16_t{1}), V(uint16_t{2}), V(int32_t{3}), V(uint32_t{4})}, Cat(B({1, 0, 2, 0, 3, 0}), LE32(4))},
        {"Is2s2I", {V(uint32_t{1}), V(std::string("ab")), V(std::string("abc")), V(uint32_t{3})},
         Cat(Cat(LE32(1), Text("ab")), LE32(3))},
        // Runs long enough to be copied four at a time, stopped inside a group of four.
        {"IIIIII", {V(uint32_t{1}), V(uint32_t{2}), V(3.0), V(uint32_t{4}), V(uint32_t{5}), V(uint32_t{6})},
         Cat(Cat(Cat(LE32(1), LE32(2)), Cat(LE32(3), LE32(4))), Cat(LE32(5), LE32(6)))},
        {"HHHHHHHH",
         {V(uint16_t{1}), V(uint16_t{2}), V(uint16_t{3}), V(uint16_t{4}), V(uint16_t{5}), V(std::string("x")),
          V(uint16_t{7}), V(uint16_t{8})},
         B({1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 7, 0, 8, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        Protocal::WriteBegin(8);
        EXPECT_EQ(Protocal::WriteFmt(c.fmt, c.args), static_cast<int32_t>(std::strlen(c.fmt)));
        EXPECT_EQ(Written(), Cat(LE32(8), c.fields));
    }
}

TEST_F(ProtocalFormatTest, AKeptResultVectorIsRefilledWhateverItHeld) {
    // A run of five: the first four slots are taken together, and one of them holds another kind.
    const char* fmt = "IIIIIHs4d";
    std::vector<V> out = {V(std::string("a longer text than the field")), V(uint32_t{0}), V(1.5), V(uint32_t{9}),
                          V(uint32_t{9}), V(), V(int8_t{1}), V(std::string("x")), V(uint16_t{7}), V(2.5)};
    for (uint32_t round : {1u, 2u}) {
        Protocal::WriteBegin(60);
        Protocal::WriteFmt(fmt, {V(round), V(round + 1), V(round + 2), V(round + 3), V(round + 4), V(uint16_t{3}),
                                 V(std::string("ab")), V(0.5 * round)});
        Receive();
        ASSERT_TRUE(Protocal::ReadFmt(fmt, out));
        EXPECT_EQ(out, (std::vector<V>{V(round), V(round + 1), V(round + 2), V(round + 3), V(round + 4),
                                       V(uint16_t{3}), V(std::string("ab\0\0", 4)), V(0.5 * round)}));
    }
    // A shorter message: what it holds is read, the slots after it are emptied.
    Receive(Cat(LE32(61), LE32(5)));
    ASSERT_TRUE(Protocal::ReadFmt(fmt, out));
    EXPECT_EQ(out, (std::vector<V>{V(uint32_t{5}), V(), V(), V(), V(), V(), V(), V()}));
}

// Runs of every length, taken whole or in groups of four, against the single-field writers and
// readers: a value to convert (or a slot holding another kind) at any place of the run changes
// nothing in the bytes or the fields.
TEST_F(ProtocalFormatTest, RunsOfAnyLengthMatchTheSingleFieldWritersAndReaders) {
    struct Letter {
        char letter;
        V (*exact)(int);
        V (*converted)(int);
        void (*single)(int);
    };
    const Letter letters[] = {
        {'C', [](int j) { return V(static_cast<uint8_t>(j)); }, [](int j) { return V(static_cast<double>(j)); },
         [](int j) { Protocal::WriteUchar(static_cast<uint8_t>(j)); }},
        {'h', [](int j) { return V(static_cast<int16_t>(-j)); }, [](int j) { return V(static_cast<int64_t>(-j)); },
         [](int j) { Protocal::WriteShort(static_cast<int16_t>(-j)); }},
        {'I', [](int j) { return V(static_cast<uint32_t>(j * 70001)); },
         [](int j) { return V(static_cast<double>(j * 70001)); },
         [](int j) { Protocal::WriteUint(static_cast<uint32_t>(j * 70001)); }},
        {'L', [](int j) { return V(static_cast<uint64_t>(j) << 40); },
         [](int j) { return V(static_cast<int64_t>(j) << 40); },
         [](int j) { Protocal::WriteUlong(static_cast<uint64_t>(j) << 40); }},
        {'f', [](int j) { return V(static_cast<float>(j) + 0.5f); },
         [](int j) { return V(static_cast<double>(j) + 0.5); },
         [](int j) { Protocal::WriteFloat(static_cast<float>(j) + 0.5f); }},
        {'d', [](int j) { return V(static_cast<double>(j)); }, [](int j) { return V(static_cast<int32_t>(j)); },
         [](int j) { Protocal::WriteDouble(static_cast<double>(j)); }},
    };
    for (const Letter& l : letters) {
        for (int n = 1; n <= 13; ++n) {
            // A field of another type before the run and a text after it, so the run has neighbours.
            const std::string fmt = "H" + std::string(static_cast<size_t>(n), l.letter) + "s3";
            Protocal::WriteBegin(9);
            Protocal::WriteUshort(7);
            for (int j = 1; j <= n; ++j) l.single(j);
            Protocal::WriteString("ab", 3);
            const Bytes expected = Written();
            std::vector<V> fields = {V(uint16_t{7})};
            for (int j = 1; j <= n; ++j) fields.push_back(l.exact(j));
            fields.push_back(V(std::string("ab\0", 3)));

            for (int odd = -1; odd < n; ++odd) {
                SCOPED_TRACE(fmt + " odd field " + std::to_string(odd));
                std::vector<V> args = {V(uint16_t{7})};
                for (int j = 1; j <= n; ++j) args.push_back(j - 1 == odd ? l.converted(j) : l.exact(j));
                args.push_back(V(std::string("ab")));
                Protocal::WriteBegin(9);
                EXPECT_EQ(Protocal::WriteFmt(fmt, args), static_cast<int32_t>(fmt.size()));
                EXPECT_EQ(Written(), expected);

                Receive(expected);
                std::vector<V> out = fields;
                if (odd >= 0) out[static_cast<size_t>(odd) + 1] = V(std::string("a slot of another kind"));
                ASSERT_TRUE(Protocal::ReadFmt(fmt, out));
                EXPECT_EQ(out, fields);
                EXPECT_EQ(Protocal::g_read_msg_length, static_cast<int32_t>(expected.size()));
            }
        }
    }
}

TEST_F(ProtocalFormatTest, TheWalkStopsAtWhicheverRunsOutFirst) {
    struct Case {
        const char* fmt;
        std::vector<V> args;
        int32_t answer;
        Bytes fields;
    };
    const Case cases[] = {
        {"IH", {V(1), V(2), V(3)}, 2, Cat(LE32(1), B({2, 0}))},  // more values than letters
        {"IHI", {V(1)}, 1, LE32(1)},                             // more letters than values
        {"IxI", {V(1), V(2), V(3)}, 1, LE32(1)},                 // not a letter: the walk ends there
        {"", {V(1)}, 0, {}},
        {"I", {}, 0, {}},
        {"Is", {V(1), V(std::string("a"))}, 0, LE32(1)},                   // 's' without a width
        {"s99999999999I", {V(std::string("a")), V(1)}, 0, {}},              // a width beyond int32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        Protocal::WriteBegin(5);
        EXPECT_EQ(Protocal::WriteFmt(c.fmt, c.args), c.answer);
        EXPECT_EQ(Written(), Cat(LE32(5), c.fields));
    }
    EXPECT_EQ(LogCount("ERROR: pwrite_fmt param s has error format"), 2u);
}

TEST_F(ProtocalFormatTest, WritesStopAtTheEndOfTheBuffer) {
    Protocal::WriteBegin(5);
    Protocal::g_cur_write_length = Protocal::kMaxMsgLength - 3;
    EXPECT_THROW(Protocal::WriteInt(1), std::out_of_range);
    EXPECT_EQ(Protocal::WriteShort(1), 1);
    EXPECT_EQ(Protocal::WriteChar(1), 1);
    EXPECT_EQ(Protocal::g_cur_write_length, Protocal::kMaxMsgLength);
    EXPECT_THROW(Protocal::WriteChar(1), std::out_of_range);
    EXPECT_EQ(Protocal::WriteFmt("CI", {V(1), V(2)}), 2);
    EXPECT_TRUE(Logged("reason write past the end of the message buffer"));

    // A position moved outside the buffer (Lua may set it) is refused, not used.
    Protocal::g_cur_write_length = -8;
    EXPECT_THROW(Protocal::WriteInt(1), std::out_of_range);
    Protocal::WriteBegin(5);  // clears everything written before
    EXPECT_EQ(Protocal::g_cur_write_length, 4);
    EXPECT_EQ(Protocal::g_write_msg[Protocal::kMaxMsgLength - 1], 0);
}

TEST_F(ProtocalFormatTest, FileFieldsCarryAFileOfTheWritableFolderBothWays) {
    WriteFile(dir / "up/payload.bin", "xyz");
    Protocal::WriteBegin(40);
    EXPECT_EQ(Protocal::WriteFmt("FI", {V(std::string("up/payload.bin")), V(9)}), 2);
    EXPECT_EQ(Written(), Cat(Cat(LE32(40), B({3, 0, 0, 0, 'x', 'y', 'z'})), LE32(9)));

    Receive();
    auto got = Protocal::ReadFmt("FI");
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)[0], V(std::string("file_0.tmp")));
    EXPECT_EQ((*got)[1], V(uint32_t{9}));
    EXPECT_EQ(Protocal::g_read_msg_length, 4 + 7 + 4);
    EXPECT_EQ(ReadFile(dir / "file_0.tmp"), "xyz");

    // An empty name writes nothing; a missing file, or one outside the folder, fails its field.
    Protocal::WriteBegin(40);
    EXPECT_EQ(Protocal::WriteFmt("FFFI", {V(std::string()), V(std::string("absent.bin")),
                                          V(std::string("../outside.bin")), V(1)}),
              4);
    EXPECT_EQ(Written(), Cat(LE32(40), LE32(1)));
    EXPECT_TRUE(Logged("refused path ../outside.bin"));
    EXPECT_THROW(Protocal::WriteFileHelp("absent.bin"), std::runtime_error);
    EXPECT_EQ(Protocal::WriteFileHelp(""), 0);
}

TEST_F(ProtocalFormatTest, TwoFilesOfOneFrameGetNamesOfTheirOwn) {
    Protocal::SetFileSavePath("recv/files");
    Protocal::SetFileSaveFormate("dat");
    EXPECT_EQ(Protocal::g_cur_savefile_path, dir.str() + "/recv/files");
    EXPECT_TRUE(fs::is_directory(dir / "recv/files"));

    Receive(Cat(LE32(41), B({1, 0, 0, 0, 'a', 2, 0, 0, 0, 'b', 'c', 0, 0, 0, 0})));
    auto got = Protocal::ReadFmt("FFF");
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)[0], V(std::string("file_0.dat")));
    EXPECT_EQ((*got)[1], V(std::string("file_0_1.dat")));
    EXPECT_EQ((*got)[2], V(std::string("file_0_2.dat")));
    EXPECT_EQ(ReadFile(dir / "recv/files/file_0.dat"), "a");
    EXPECT_EQ(ReadFile(dir / "recv/files/file_0_1.dat"), "bc");
    EXPECT_EQ(ReadFile(dir / "recv/files/file_0_2.dat"), "");
}

TEST_F(ProtocalFormatTest, SavedFilesStayUnderTheWritableFolder) {
    Protocal::SetFileSavePath("inbox");
    for (const char* bad : {"../outside", "/abs/../x", "a/../../b", "a\\b"}) {
        SCOPED_TRACE(bad);
        Protocal::SetFileSavePath(bad);
        EXPECT_EQ(Protocal::g_cur_savefile_path, dir.str() + "/inbox");
    }
    EXPECT_TRUE(Logged("SetFileSavePath: refused ../outside"));

    // An extension that would make the name a path writes no file; the field is still consumed.
    Protocal::SetFileSaveFormate("x/../../escape");
    Receive(Cat(LE32(41), Cat(B({1, 0, 0, 0, 'a'}), LE32(6))));
    auto got = Protocal::ReadFmt("FI");
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)[0], V(std::string()));
    EXPECT_EQ((*got)[1], V(uint32_t{6}));
    EXPECT_TRUE(Logged("ReadFmt: refused file name file_0.x/../../escape"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape"));
    EXPECT_TRUE(fs::is_empty(dir / "inbox"));
}

TEST_F(ProtocalFormatTest, AFileCountOutsideTheMessageWritesNoFileAndStopsTheRead) {
    const struct {
        const char* name;
        Bytes field;
    } cases[] = {
        {"negative", B({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'})},
        {"past the end", B({5, 0, 0, 0, 'a', 'b', 'c', 'd'})},
        {"huge", B({0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c', 'd'})},
        {"count cut", B({1, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Receive(Cat(LE32(42), c.field));
        auto got = Protocal::ReadFmt("FI");
        ASSERT_TRUE(got);
        EXPECT_EQ((*got)[0], V());
        EXPECT_EQ((*got)[1], V());
        EXPECT_EQ(Protocal::g_read_msg_length, 4);
        EXPECT_THROW(Protocal::ReadFileHelp(), std::out_of_range);
        EXPECT_EQ(Protocal::g_read_msg_length, 4);
    }
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string().rfind("file_", 0), 0u);
    EXPECT_TRUE(Logged("ReadFmt: msg_type 42, format FI: file field of -1 bytes at offset 4, 4 bytes left"));
}

TEST_F(ProtocalFormatTest, ReadsStopAtTheEndOfTheMessageNotOfTheBuffer) {
    // A longer message first, so stale bytes sit behind the short one.
    Receive(Cat(LE32(50), Bytes(64, 0xAB)));
    Receive(Cat(LE32(51), B({1, 0})));
    EXPECT_EQ(Protocal::g_read_msg_size, 6);
    EXPECT_EQ(Protocal::g_read_msg[6], 0);  // the tail of the longer one is cleared as well

    auto got = Protocal::ReadFmt("HIs4");
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 3u);
    EXPECT_EQ((*got)[0], V(uint16_t{1}));
    EXPECT_EQ((*got)[1], V());
    EXPECT_EQ((*got)[2], V());
    EXPECT_EQ(Protocal::g_read_msg_length, 6);
    EXPECT_TRUE(Logged("ReadFmt: msg_type 51, format HIs4: read past the end of the message: 4 bytes at offset 6, "
                       "message of 6 bytes"));

    Protocal::g_read_msg_length = 4;
    EXPECT_EQ(Protocal::ReadShort(), 1);
    EXPECT_THROW(Protocal::ReadChar(), std::out_of_range);
    EXPECT_THROW(Protocal::ReadString(1), std::out_of_range);
    EXPECT_EQ(Protocal::ReadString(0), "");
    // A read position moved by Lua outside the message is refused.
    for (int32_t pos : {-1, 7, std::numeric_limits<int32_t>::max()}) {
        Protocal::g_read_msg_length = pos;
        EXPECT_THROW(Protocal::ReadUchar(), std::out_of_range);
    }
}

TEST_F(ProtocalFormatTest, ReadFmtSlotsFollowTheLettersOfTheFormat) {
    Receive(Cat(LE32(60), Cat(LE32(8), B({'a', 'b', 0, 0}))));
    auto got = Protocal::ReadFmt("Is4");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (std::vector<V>{V(uint32_t{8}), V(std::string("ab\0\0", 4))}));
    EXPECT_EQ(Protocal::g_read_msg_length, 12);

    Protocal::g_read_msg_length = 4;
    got = Protocal::ReadFmt("IXI");  // X ends the walk; its slot and the later ones stay empty
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (std::vector<V>{V(uint32_t{8}), V(), V()}));

    Protocal::g_read_msg_length = 4;
    EXPECT_FALSE(Protocal::ReadFmt("Is").has_value());
    EXPECT_FALSE(Protocal::ReadFmt("s4294967296").has_value());
    EXPECT_EQ(LogCount("ERROR: pwrite_fmt param s has error format"), 2u);
}

TEST_F(ProtocalFormatTest, AReceivedMessageNeedsItsType) {
    Receive(Cat(LE32(70), B({1})));
    for (size_t n : {0u, 1u, 3u}) {
        const Bytes m(n, 0x11);
        EXPECT_FALSE(Protocal::PutReadMessage(m.data(), static_cast<int32_t>(n)));
    }
    const Bytes big(static_cast<size_t>(Protocal::kMaxMsgLength) + 1, 0);
    EXPECT_FALSE(Protocal::PutReadMessage(big.data(), static_cast<int32_t>(big.size())));
    EXPECT_EQ(Protocal::g_read_msg_type, 70);  // the previous message is untouched
    EXPECT_EQ(Protocal::g_read_msg_size, 5);
}

TEST_F(ProtocalFormatTest, SendClearsTheComposedMessage) {
    // No connection exists: the library refuses the send and Send still answers 0.
    Protocal::WriteBegin(80);
    Protocal::WriteFmt("Is8", {V(1), V(std::string("abcdefgh"))});
    EXPECT_EQ(Protocal::Send(424242), 0);
    EXPECT_EQ(Protocal::g_cur_write_length, 16);  // left for WriteBegin
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Protocal::g_write_msg[i], 0) << i;
    // A shorter message composed next carries none of the earlier bytes.
    Protocal::WriteBegin(81);
    Protocal::WriteFmt("s8", {V(std::string("x"))});
    EXPECT_EQ(Written(), Cat(LE32(81), Cat(Text("x"), Bytes(7, 0))));
}

TEST_F(ProtocalFormatTest, CheckFmtWantsWholeFourByteGroups) {
    for (const char* ok : {"CCH", "HH", "CHC", "s8I", "", "ICCCCd", "s0", "s12HH", "CcH"})
        EXPECT_TRUE(Protocal::checkFmt(ok)) << ok;
    for (const char* bad : {"CCHC", "HC", "CCCH", "s6", "CIC", "Cs4CCC", "HHH", "s99999999999999999999998"})
        EXPECT_FALSE(Protocal::checkFmt(bad)) << bad;
}

TEST_F(ProtocalFormatTest, FilterProtocolHidesTheTracedTypes) {
    for (int32_t t : {701, 8100, 8101, 8102, 8103, 8104, 8105, 8150, 8151}) {
        Protocal::g_read_msg_type = t;
        EXPECT_FALSE(Protocal::FilterProtocol()) << t;
    }
    for (int32_t t : {0, 700, 8099, 8106, 8149, 8152}) {
        Protocal::g_read_msg_type = t;
        EXPECT_TRUE(Protocal::FilterProtocol()) << t;
    }
}

}  // namespace
