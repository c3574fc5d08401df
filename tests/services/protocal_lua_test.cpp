// The message format from Lua: WriteFMT and ReadFMT on the Lua stack, the single-field
// functions and the properties scripts use.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/services/services_test_support.h"

namespace {

using namespace servicestest;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Drives the Lua binding of the message format end to end. A script chunk composes a message, the
// test compares its bytes through Written(), and Receive hands bytes back so that script reads can
// be checked. Results are kept in Lua globals, which stay visible to later Run, Number and String
// calls of the same test. Writing and reading share Protocal's static state, so the order of the
// calls within a test matters.
class ProtocalLuaTest : public LuaServicesTest {
protected:
    // The bytes must begin with the four-byte message type, because field reads start at offset 4.
    // A failed ASSERT in a void helper returns from the helper alone; the test itself goes on.
    void Receive(const Bytes& m) { ASSERT_TRUE(Protocal::PutReadMessage(m.data(), static_cast<int32_t>(m.size()))); }
};

TEST_F(ProtocalLuaTest, WriteFMTComposesTheFieldsFromTheArguments) {
    EXPECT_EQ(Number("Protocal.WriteBegin(1001)"), 0);
    // The answer is the number of format characters used, not of fields: I, H, s and 8 make 4.
    EXPECT_EQ(Number("Protocal.WriteFMT('IHs8', 7, 2, 'ab')"), 4);
    // 1001 is 0x3E9, so its low byte 0xE9 comes first. The text is padded with zeros to its eight
    // bytes.
    EXPECT_EQ(Written(), B({0xE9, 0x03, 0, 0, 7, 0, 0, 0, 2, 0, 'a', 'b', 0, 0, 0, 0, 0, 0}));
    // Four bytes of type, then 4 + 2 + 8 for the fields.
    EXPECT_EQ(Number("Protocal.g_cur_write_length"), 18);
    EXPECT_EQ(Number("Protocal.g_write_msg_type"), 1001);

    // A text longer than its field is refused; the next field follows the type.
    Run("Protocal.WriteBegin(3)");
    // The answer still counts the refused text's characters, so a script cannot tell from it that
    // a field was left out. The log line is the sign of it.
    EXPECT_EQ(Number("Protocal.WriteFMT('s2I', 'abc', 5)"), 3);
    EXPECT_EQ(Written(), Cat(LE32(3), LE32(5)));
    EXPECT_TRUE(Logged("WriteFMT refused a text of 3 bytes for a field of 2, msg_type 3, index 0"));
}

TEST_F(ProtocalLuaTest, LuaNumbersAreTruncatedAndWrappedToTheirField) {
    Run("Protocal.WriteBegin(4)");
    EXPECT_EQ(Number("Protocal.WriteFMT('CcHhIiI', 300, -1.9, -1, 70000, '12', 2.7, {})"), 7);
    // 300 keeps its low byte 44, -1.9 is cut toward zero to -1, and 70000 (0x11170) leaves 0x1170,
    // sent as 0x70 0x11. The text '12' converts to 12, while a table counts as 0.
    EXPECT_EQ(Written(), Cat(LE32(4), Cat(B({300 & 0xFF, 0xFF, 0xFF, 0xFF, 70000 & 0xFF, (70000 >> 8) & 0xFF}),
                                          Cat(LE32(12), Cat(LE32(2), LE32(0))))));
    Run("Protocal.WriteBegin(4)");
    EXPECT_EQ(Number("Protocal.WriteFMT('fd', 0.1, 0.1)"), 2);
    Receive(Written());
    // The float comes back widened to a double, so it equals 0.1f and not 0.1. The next read goes
    // on at the double behind it, which is exact.
    EXPECT_EQ(Number("select(1, Protocal.ReadFMT('f'))"), static_cast<double>(0.1f));
    EXPECT_EQ(Number("select(1, Protocal.ReadFMT('d'))"), 0.1);
}

TEST_F(ProtocalLuaTest, SixtyFourBitLimitsRoundTripExactly) {
    // Values a Lua number cannot hold travel as decimal texts, as everywhere in the binding layer.
    Run(R"(
        Protocal.WriteBegin(5)
        n = Protocal.WriteFMT('LlLl', '18446744073709551615', '-9223372036854775808', 9007199254740992, -42)
    )");
    EXPECT_EQ(Number("n"), 4);
    // 9007199254740992 is 2 to the power 53, hence the single 0x20 in the seventh byte. -42 is
    // 0xD6 followed by sign bytes.
    const Bytes fields = Cat(Cat(Bytes(8, 0xFF), B({0, 0, 0, 0, 0, 0, 0, 0x80})),
                             Cat(B({0, 0, 0, 0, 0, 0, 0x20, 0}), B({0xD6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})));
    EXPECT_EQ(Written(), Cat(LE32(5), fields));
    Receive(Written());
    Run("a, b, c, d = Protocal.ReadFMT('LlLl')");
    EXPECT_EQ(String("a"), "18446744073709551615");
    EXPECT_EQ(String("b"), "-9223372036854775808");
    EXPECT_EQ(Number("c"), 9007199254740992.0);
    EXPECT_EQ(Number("d"), -42);
    EXPECT_EQ(String("type(c)"), "number");
}

TEST_F(ProtocalLuaTest, ReadFMTPushesEveryFieldAndStopsAtTheEndOfTheMessage) {
    Receive(Cat(LE32(2001), Cat(Cat(LE32(99), B({'x', 'y', 0, 'z'})), B({5, 0, 0xFE}))));
    Run("n = select('#', Protocal.ReadFMT('Is4Hc'))");
    // g_read_msg_length is the read position, not a size. Setting it to 4 rewinds to the first
    // field behind the type, so the same message can be read again.
    Run("Protocal.g_read_msg_length = 4; a, b, c, d = Protocal.ReadFMT('Is4Hc')");
    EXPECT_EQ(Number("n"), 4);
    EXPECT_EQ(Number("a"), 99);
    EXPECT_EQ(String("b"), "xy");  // up to the first zero byte
    EXPECT_EQ(Number("c"), 5);
    EXPECT_EQ(Number("d"), -2);
    // Reading a field also leaves its value in the reader property of its type, which scripts can
    // look at afterwards.
    EXPECT_EQ(Number("Protocal.m_reader_SByte"), -2);
    EXPECT_EQ(Number("Protocal.m_reader_UInt16"), 5);
    EXPECT_EQ(Number("Protocal.g_read_msg_length"), 15);

    // Past the end: the values read so far are answered and the position stays at the bad field.
    Run("Protocal.g_read_msg_length = 4; m = select('#', Protocal.ReadFMT('Is4HI'))");
    Run("e = select(1, Protocal.ReadFMT('C'))");
    EXPECT_EQ(Number("m"), 3);
    EXPECT_EQ(Number("e"), 0xFE);
    EXPECT_TRUE(Logged("ReadFMT: msg_type 2001, format Is4HI: read past the end of the message: 4 bytes at offset 14"));

    // Not a letter, or a format error: what was pushed so far.
    Run("Protocal.g_read_msg_length = 4; x = select('#', Protocal.ReadFMT('IX'))");
    EXPECT_EQ(Number("x"), 1);
    Run("Protocal.g_read_msg_length = 4; y = select('#', Protocal.ReadFMT('Is'))");
    EXPECT_EQ(Number("y"), 1);
    // The read side reports a bad text length with this pwrite_fmt wording too.
    EXPECT_TRUE(Logged("ERROR: pwrite_fmt param s has error format"));
}

TEST_F(ProtocalLuaTest, SingleFieldFunctionsAndTheirErrors) {
    Run(R"(
        Protocal.WriteBegin(6)
        r = { Protocal.WriteInt(-7), Protocal.WriteUshort(65537), Protocal.WriteString('hi', 4),
              Protocal.WriteString('toolong', 2), Protocal.WriteDouble(2.5),
              Protocal.WriteUlong('18446744073709551615') }
    )");
    // Five accepted writes at 1 each. The refused text answers 0 and adds no bytes.
    EXPECT_EQ(Number("r[1] + r[2] + r[3] + r[5] + r[6]"), 5);
    EXPECT_EQ(Number("r[4]"), 0);
    // 65537 wraps to 1 in 16 bits. The eight zeros after "hi" are two of padding and the first six
    // bytes of 2.5.
    EXPECT_EQ(Written(), Cat(LE32(6), Cat(LE32(static_cast<uint32_t>(-7)),
                                          Cat(B({1, 0, 'h', 'i', 0, 0, 0, 0, 0, 0, 0, 0, 4, 0x40}), Bytes(8, 0xFF)))));

    Receive(Written());
    // Fields carry no tags on the wire, so the reads must follow the order and widths of the
    // writes.
    Run("a = Protocal.ReadInt(); b = Protocal.ReadUshort(); c = Protocal.ReadString(4)");
    Run("d = Protocal.ReadDouble(); e = Protocal.ReadUlong()");
    EXPECT_EQ(Number("a"), -7);
    EXPECT_EQ(Number("b"), 1);
    EXPECT_EQ(String("c"), "hi");
    EXPECT_EQ(Number("d"), 2.5);
    EXPECT_EQ(String("e"), "18446744073709551615");
    EXPECT_EQ(Number("Protocal.m_reader_UInt16"), 1);

    // Past the message a single reader raises a Lua error; so does a non-text string field.
    Run("ok, err = pcall(Protocal.ReadChar)");
    // The five reads have used up the whole message, so even one more byte is past its end.
    EXPECT_EQ(String("tostring(ok)"), "false");
    EXPECT_NE(String("err").find("read past the end of the message"), std::string::npos);
    // WriteFMT raises an error for a number in a text field, where WriteFmt in the next test logs
    // it and goes on.
    Run("ok2, err2 = pcall(Protocal.WriteFMT, 's4', 42)");
    EXPECT_EQ(String("tostring(ok2)"), "false");
    EXPECT_NE(String("err2").find("string expected, got number"), std::string::npos);
}

TEST_F(ProtocalLuaTest, WriteFmtAndReadFmtArrayForms) {
    Run("Protocal.WriteBegin(7); n = Protocal.WriteFmt('s4IH', 42, 5, 6)");
    EXPECT_EQ(Number("n"), 4);
    EXPECT_EQ(Written(), Cat(LE32(7), Cat(LE32(5), B({6, 0}))));
    EXPECT_TRUE(Logged("WriteFmt Exception, msg_type 7, index 0 value 42, reason double is not text"));

    Receive(Cat(LE32(7), Cat(LE32(5), B({'a', 'b', 0, 0}))));
    Run("t = Protocal.ReadFmt('Is4X')");
    EXPECT_EQ(Number("t[1]"), 5);
    // ReadFmt keeps the padding, where ReadFMT cuts a text at its first zero. The explicit length
    // 4 is needed because a plain literal would end at that zero too.
    EXPECT_EQ(String("t[2]"), std::string("ab\0\0", 4));
    EXPECT_EQ(String("tostring(t[3])"), "nil");
    // A format error answers nil in place of the table, unlike an unknown letter, which ends the
    // table early.
    EXPECT_EQ(String("tostring(Protocal.ReadFmt('s'))"), "nil");
}

TEST_F(ProtocalLuaTest, FileFieldsFromLua) {
    WriteFile(dir / "voice/clip.amr", std::string("\x01\x00\x02", 3));
    Run("Protocal.WriteBegin(8); n = Protocal.WriteFMT('FFFI', 'voice/clip.amr', 'missing.amr', '../x', 3)");
    EXPECT_EQ(Number("n"), 4);
    // A missing or refused file still takes its place in the message, as an empty file.
    EXPECT_EQ(Written(), Cat(LE32(8), Cat(B({3, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}), LE32(3))));

    Receive(Written());
    Run(R"(
        Protocal.SetFileSavePath('voice/in')
        Protocal.SetFileSaveFormate('amr')
        a, b, c, d = Protocal.ReadFMT('FFFI')
    )");
    // The answers are bare file names, not paths. The suffixes _1 and _2 keep the three files of
    // one message apart, and the empty ones get a name as well.
    EXPECT_EQ(String("a"), "file_0.amr");
    EXPECT_EQ(String("b"), "file_0_1.amr");
    EXPECT_EQ(String("c"), "file_0_2.amr");
    EXPECT_EQ(Number("d"), 3);
    EXPECT_EQ(ReadFile(dir / "voice/in/file_0.amr"), std::string("\x01\x00\x02", 3));
    // The folder given by the script is taken relative to the persistent data path, which the
    // fixture points at dir.
    EXPECT_EQ(String("Protocal.g_cur_savefile_path"), dir.str() + "/voice/in");
    EXPECT_EQ(String("Protocal.g_cur_savefile_format"), "amr");
}

TEST_F(ProtocalLuaTest, PropertiesAndSmallFunctions) {
    Run(R"(
        Protocal.g_gs_id = 12
        Protocal.g_cur_read_length = 3
        Protocal.g_write_msg_length = 4
        Protocal.StartEncode()
        enc = Protocal.EncodeSupported()
    )");
    EXPECT_EQ(Protocal::g_gs_id, 12);
    EXPECT_EQ(Protocal::g_cur_read_length, 3);
    EXPECT_EQ(Protocal::g_write_msg_length, 4);
    EXPECT_TRUE(Protocal::IsEncode());
    EXPECT_EQ(Number("enc"), 1);
    Run("Protocal.StopEncode()");
    EXPECT_FALSE(Protocal::IsEncode());
    // Counting with select('#') tells a function that returns nothing from one that returns nil.
    EXPECT_EQ(Number("select('#', Protocal.pset_gs_id())"), 0);
    EXPECT_EQ(Number("select('#', Protocal.pcur_msg_to_hex_string())"), 1);

    // The read buffer set from Lua becomes the message that is read, and nothing beyond it.
    Run("Protocal.g_read_msg = '\\1\\0\\0\\0\\9'; Protocal.g_read_msg_length = 4; v = Protocal.ReadUchar()");
    EXPECT_EQ(Number("v"), 9);
    // Reading the property gives the whole fixed buffer, not the five bytes that were assigned.
    EXPECT_EQ(Number("#Protocal.g_read_msg"), Protocal::kMaxMsgLength);
    // The fifth byte was the last one assigned, so the next read fails although the buffer itself
    // is much longer.
    Run("ok = pcall(Protocal.ReadUchar)");
    EXPECT_EQ(String("tostring(ok)"), "false");
}

}  // namespace
