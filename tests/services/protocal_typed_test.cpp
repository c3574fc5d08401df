// Typed message layouts: the same wire, answers, logs and bounds as the format-string forms,
// for every letter, for mixed messages, for messages cut short, texts too long, a full buffer
// and formats that do not match their types.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>

#include "services/protocal.h"
#include "tests/services/services_test_support.h"

namespace {

using namespace servicestest;
using V = Protocal::Value;

// Checks typed layouts against the format-string calls, which serve as the reference. A message is
// composed or read both ways from the same starting state, then bytes, answers, positions and log
// lines are compared. As both ways share Protocal's static buffers and positions, a test copies
// results out and rewinds the read position to 4 between them.
class ProtocalTypedTest : public ServicesTest {
protected:
    void Receive(const Bytes& m) { ASSERT_TRUE(Protocal::PutReadMessage(m.data(), static_cast<int32_t>(m.size()))); }
    // Written() makes a copy, so the read side does not depend on what is composed next.
    void ReceiveWritten() { Receive(Written()); }
};

// One field of type T written and read back through its typed layout: the bytes and answer of
// WriteFmt, the value and read position of ReadFmt.
template <class T>
void OneField(const char* fmt, const protocal_detail::WriteArg<T>& in, const Bytes& wire, const T& out) {
    // Puts the format into the failure output, since the same checks run for many letters.
    SCOPED_TRACE(fmt);
    const Protocal::Typed<T> layout(fmt);
    EXPECT_TRUE(layout.exact());
    Protocal::WriteBegin(77);
    // Write answers the characters of the format, digits included: 5 for s0012.
    EXPECT_EQ(layout.Write(in), static_cast<int32_t>(std::strlen(fmt)));
    EXPECT_EQ(Written(), Cat(LE32(77), wire));
    const Bytes m = Written();
    ASSERT_TRUE(Protocal::PutReadMessage(m.data(), static_cast<int32_t>(m.size())));
    T got{};
    // Read answers fields, not characters, so it is 1 for s4 as well as for C.
    EXPECT_EQ(layout.Read(got), 1);
    EXPECT_EQ(got, out);
    // The position ends right behind the field: 4 for the type plus the field's width.
    EXPECT_EQ(Protocal::g_read_msg_length, static_cast<int32_t>(4 + wire.size()));
}

TEST_F(ProtocalTypedTest, EveryLetterOnTheWireAndBack) {
    const Bytes ff8 = B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    OneField<uint8_t>("C", 255, B({0xFF}), 255);
    OneField<int8_t>("c", -128, B({0x80}), -128);
    OneField<uint16_t>("H", 65535, B({0xFF, 0xFF}), 65535);
    OneField<int16_t>("h", -32768, B({0x00, 0x80}), -32768);
    OneField<uint32_t>("I", std::numeric_limits<uint32_t>::max(), B({0xFF, 0xFF, 0xFF, 0xFF}),
                       std::numeric_limits<uint32_t>::max());
    OneField<int32_t>("i", std::numeric_limits<int32_t>::min(), B({0, 0, 0, 0x80}), std::numeric_limits<int32_t>::min());
    OneField<uint64_t>("L", std::numeric_limits<uint64_t>::max(), ff8, std::numeric_limits<uint64_t>::max());
    OneField<int64_t>("l", -1, ff8, -1);
    OneField<int64_t>("l", std::numeric_limits<int64_t>::min(), B({0, 0, 0, 0, 0, 0, 0, 0x80}),
                      std::numeric_limits<int64_t>::min());
    OneField<float>("f", 1.5f, B({0, 0, 0xC0, 0x3F}), 1.5f);
    // -0.25 is 0xBFD0000000000000 as a double, sent low byte first.
    OneField<double>("d", -0.25, B({0, 0, 0, 0, 0, 0, 0xD0, 0xBF}), -0.25);
    OneField<std::string>("s4", "abcd", Text("abcd"), "abcd");
    // A typed read gives back the full field width, padding included.
    OneField<std::string>("s6", "ab", B({'a', 'b', 0, 0, 0, 0}), std::string("ab\0\0\0\0", 6));
    // Widths count bytes, not characters: this text is two characters of three bytes, which leaves
    // two of the eight bytes to pad.
    OneField<std::string>("s8", "\xE4\xBD\xA0\xE5\xA5\xBD", B({0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD, 0, 0}),
                          std::string("\xE4\xBD\xA0\xE5\xA5\xBD\0\0", 8));
    // A field of width zero puts nothing on the wire, yet still counts as one field read.
    OneField<std::string>("s0", "", Bytes{}, "");
    // Leading zeros in a width are accepted and the number is decimal: 0012 is 12, one byte of
    // text and eleven of padding.
    OneField<std::string>("s0012", "x", Cat(Text("x"), Bytes(11, 0)), std::string("x") + std::string(11, '\0'));
}

using Mixed = Protocal::Typed<uint32_t, uint16_t, std::string, int8_t, double, uint64_t, std::string>;
// Must match the type list of Mixed field by field; otherwise exact() is false and the tests would
// exercise the general path only.
const char* const kMixedFmt = "IHs8cdLs3";

TEST_F(ProtocalTypedTest, AMixedMessageIsTheOneTheFormatFormsComposeAndRead) {
    const Mixed typed(kMixedFmt);
    ASSERT_TRUE(typed.exact());
    // 34 bytes of fields; the four bytes of the message type are not part of a layout's size.
    EXPECT_EQ(typed.size(), 4u + 2 + 8 + 1 + 8 + 8 + 3);

    Protocal::WriteBegin(1001);
    EXPECT_EQ(Protocal::WriteFmt(kMixedFmt, {V(uint32_t{7}), V(uint16_t{2}), V(std::string("ab")), V(int8_t{-3}),
                                             V(2.5), V(uint64_t{1} << 40), V(std::string("xyz"))}),
              9);
    // Copied before the next WriteBegin reuses the same buffer.
    const Bytes general = Written();
    Protocal::WriteBegin(1001);
    EXPECT_EQ(typed.Write(7, 2, "ab", -3, 2.5, uint64_t{1} << 40, "xyz"), 9);
    EXPECT_EQ(Written(), general);
    EXPECT_EQ(Protocal::g_write_msg_type, 1001u);

    ReceiveWritten();
    auto slots = Protocal::ReadFmt(kMixedFmt);
    ASSERT_TRUE(slots);
    const int32_t generalEnd = Protocal::g_read_msg_length;
    // The general read has moved the shared position to the end, so it is set back to the first
    // field.
    Protocal::g_read_msg_length = 4;
    uint32_t a = 0;
    uint16_t b = 0;
    std::string c;
    int8_t d = 0;
    double e = 0;
    uint64_t f = 0;
    std::string g;
    // Seven fields, whereas Write answered nine for the characters of the same format.
    EXPECT_EQ(typed.Read(a, b, c, d, e, f, g), 7);
    EXPECT_EQ(Protocal::g_read_msg_length, generalEnd);
    // Comparing variants checks the type held as well as the value. The extra parentheses keep the
    // commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<V>{V(a), V(b), V(c), V(d), V(e), V(f), V(g)}), *slots);
}

TEST_F(ProtocalTypedTest, AMessageCutShortAnswersTheFieldsBeforeItsEndAsReadFmtDoes) {
    const Mixed typed(kMixedFmt);
    Protocal::WriteBegin(1001);
    typed.Write(7, 2, "ab", -3, 2.5, 99, "xyz");
    const Bytes full = Written();
    // Every length from the bare type to one byte short of the whole message.
    for (size_t len = 4; len < full.size(); ++len) {
        SCOPED_TRACE(len);
        Receive(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len)));
        auto slots = Protocal::ReadFmt(kMixedFmt);
        ASSERT_TRUE(slots);
        const int32_t generalEnd = Protocal::g_read_msg_length;
        size_t expected = 0;
        while (expected < slots->size() && !std::holds_alternative<std::monostate>((*slots)[expected])) ++expected;

        Protocal::g_read_msg_length = 4;
        // Marker values that differ from what was sent, so a write to a field past the end shows
        // up.
        uint32_t a = 11;
        uint16_t b = 11;
        std::string c = "untouched";
        int8_t d = 11;
        double e = 11;
        uint64_t f = 11;
        std::string g = "untouched";
        EXPECT_EQ(typed.Read(a, b, c, d, e, f, g), static_cast<int32_t>(expected));
        // Both ways must also stop at the same position, so that a caller can go on reading from
        // there.
        EXPECT_EQ(Protocal::g_read_msg_length, generalEnd);
        const std::vector<V> got{V(a), V(b), V(c), V(d), V(e), V(f), V(g)};
        for (size_t i = 0; i < got.size(); ++i) {
            if (i < expected)
                EXPECT_EQ(got[i], (*slots)[i]) << i;
            else
                EXPECT_TRUE(got[i] == V(uint32_t{11}) || got[i] == V(uint16_t{11}) || got[i] == V(std::string("untouched")) ||
                            got[i] == V(int8_t{11}) || got[i] == V(11.0) || got[i] == V(uint64_t{11}))
                    << "field " << i << " past the end was changed";
        }
    }
    EXPECT_TRUE(Logged("ReadFmt: msg_type 1001, format IHs8cdLs3: read past the end of the message"));

    // A read position that Lua moved outside the message reads nothing.
    Receive(full);
    uint32_t a = 0;
    uint16_t b = 0;
    std::string c;
    int8_t d = 0;
    double e = 0;
    uint64_t f = 0;
    std::string g;
    // One before the start, one past the end, and the largest int32, where adding a field's width
    // in 32 bits would overflow and could slip past a bounds check.
    for (int32_t pos : {-1, static_cast<int32_t>(full.size()) + 1, std::numeric_limits<int32_t>::max()}) {
        Protocal::g_read_msg_length = pos;
        EXPECT_EQ(typed.Read(a, b, c, d, e, f, g), 0) << pos;
    }
}

TEST_F(ProtocalTypedTest, ATextTooLongOrAFullBufferTakesTheGeneralPathWithItsResults) {
    const Protocal::Typed<std::string, uint32_t> typed("s2I");
    Protocal::WriteBegin(3);
    EXPECT_EQ(typed.Write("abc", 5), 3);
    EXPECT_EQ(Written(), Cat(LE32(3), LE32(5)));
    EXPECT_TRUE(Logged("WriteFmt Exception, msg_type 3, index 0 value abc, reason text of 3 bytes is longer than its field of 2"));
    // The alert carries the same facts as the log line, but with commas between them.
    EXPECT_TRUE(AlertRecorder::Contains("msg_type 3, index 0, value abc, reason text of 3 bytes is longer than its field of 2"));

    const Protocal::Typed<uint8_t, uint32_t> small("CI");
    Protocal::WriteBegin(5);
    Protocal::g_cur_write_length = Protocal::kMaxMsgLength - 3;
    EXPECT_EQ(small.Write(1, 2), 2);  // the byte fits, the int does not
    EXPECT_EQ(Protocal::g_cur_write_length, Protocal::kMaxMsgLength - 2);
    EXPECT_TRUE(Logged("reason write past the end of the message buffer"));
    // A negative position must not write in front of the buffer. Both fields are refused, the
    // position stays, and the answer is still the two format characters.
    Protocal::g_cur_write_length = -8;
    EXPECT_EQ(small.Write(1, 2), 2);
    EXPECT_EQ(Protocal::g_cur_write_length, -8);
    Protocal::WriteBegin(5);
    // The 1 written near the end is gone although the position was -8 when WriteBegin ran, so the
    // clearing cannot go by the current length.
    EXPECT_EQ(Protocal::g_write_msg[Protocal::kMaxMsgLength - 3], 0);  // cleared like every write
}

TEST_F(ProtocalTypedTest, AFormatThatDoesNotMatchItsTypesIsLoggedAndTakesTheGeneralPath) {
    // A 16-bit field for a 32-bit type: WriteFmt's conversion, ReadFmt's slot type.
    const Protocal::Typed<uint32_t> narrower("H");
    EXPECT_FALSE(narrower.exact());
    EXPECT_TRUE(Logged("Protocal: format H does not lay out the fields I"));
    Protocal::WriteBegin(8);
    // 513 is 0x0201 and fits the 16-bit field, so it arrives whole as 01 02.
    EXPECT_EQ(narrower.Write(513), 1);
    EXPECT_EQ(Written(), Cat(LE32(8), B({0x01, 0x02})));
    ReceiveWritten();
    uint32_t v = 0;
    EXPECT_EQ(narrower.Read(v), 0);  // the slot holds a uint16_t, not this field's type

    // A format with fewer fields than the layout: what it has is read, the rest left alone.
    const Protocal::Typed<uint32_t, uint16_t, uint8_t> longer("I");
    Receive(Cat(LE32(9), Cat(LE32(42), B({1, 0, 2}))));
    uint16_t h = 77;
    uint8_t c = 77;
    // The message holds bytes for the other two fields, but the format ends after I. The position
    // therefore stops at 8.
    EXPECT_EQ(longer.Read(v, h, c), 1);
    EXPECT_EQ(v, 42u);
    EXPECT_EQ(h, 77);
    EXPECT_EQ(Protocal::g_read_msg_length, 8);

    // Formats that stop early or are in error.
    for (const char* fmt : {"I", "IHx", "Is", "IF"}) {
        SCOPED_TRACE(fmt);
        // In turn: a field too few, an unknown letter, an s without a width, and a file field
        // where a 16-bit number belongs. The extra parentheses protect the comma between the
        // template arguments.
        EXPECT_FALSE((Protocal::Typed<uint32_t, uint16_t>(fmt).exact()));
    }
    const Protocal::Typed<uint32_t, std::string> broken("Is");
    Protocal::WriteBegin(8);
    EXPECT_EQ(broken.Write(1, "a"), 0);
    EXPECT_EQ(Written(), Cat(LE32(8), LE32(1)));
    ReceiveWritten();
    std::string s;
    // -1 sets a format error apart from 0, which means that no field could be read.
    EXPECT_EQ(broken.Read(v, s), -1);  // ReadFmt's null for a format error
    // The count covers this test's whole log, so an additional report from building or using a
    // layout with this format would change it.
    EXPECT_EQ(LogCount("ERROR: pwrite_fmt param s has error format"), 2u);
}

}  // namespace
