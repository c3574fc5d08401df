/*
 * Checks three helpers through their public calls: compression to and from zlib streams, copying
 * plain structs to and from bytes, and JSON text conversion. The compression tests build their
 * input with two generators, one random and one repetitive, pack it through a shared helper, and
 * then inflate it intact, shortened or damaged. The compression contract they pin down is a byte
 * count on success and -1 on failure, with no exception. The JSON tests expect the opposite style,
 * where bad text throws. Tests share no state, so they can run in any order.
 */
#include "foundation/data_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/json_helper.h"
#include "foundation/struct_operate_helper.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives bytes that hardly compress. The standard fixes the output of mt19937 for a given seed, so
// a failing case repeats exactly on every run; the cast keeps the low eight bits of each draw.
Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

// Gives highly compressible bytes by cycling through a 51-character phrase, so v[51] is 'l' again.
// A shorter result is a prefix of a longer one.
Bytes TextLike(std::size_t n) {
    const std::string word = "local_version=42;path=/assetbundle/android/ui/main;";
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(word[i % word.size()]);
    return v;
}

// Sizes the buffer with compressBound, zlib's worst case, so lack of room can't be the reason for
// a failure, and then trims it to the bytes written. The clamp to 0 matters because EXPECT_GE
// doesn't stop the function: a -1 cast to size_t would ask resize for an enormous buffer.
Bytes Compress(const Bytes& raw) {
    Bytes out(compressBound(static_cast<uLong>(raw.size())));
    const int n = DataDeflate::Deflate(out, raw);
    EXPECT_GE(n, 0);
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

TEST(DataDeflateTest, RoundTripsBuffersOfManyShapes) {
    // Covers no bytes, one byte, repetitive text, incompressible data, a megabyte of zeros, and
    // text much longer than deflate's 32 KiB window.
    const Bytes inputs[] = {{}, {0x42}, TextLike(1000), RandomBytes(4096, 1), Bytes(1 << 20, 0), TextLike(300000)};
    for (const Bytes& raw : inputs) {
        SCOPED_TRACE(raw.size());
        const Bytes packed = Compress(raw);
        // A zlib header: CMF 0x78 with a valid check.
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0], 0x78);
        // The first two bytes, read as a big-endian number, must be a multiple of 31. For example,
        // 0x789C is 30876, which is 31 * 996.
        EXPECT_EQ(((packed[0] << 8) | packed[1]) % 31, 0);

        // Exact fit, as callers that stored the raw size pass it.
        Bytes out(raw.size());
        EXPECT_EQ(DataDeflate::Inflate(packed, out), static_cast<int>(raw.size()));
        EXPECT_EQ(out, raw);

        // Interoperates with zlib's own decoder.
        Bytes viaZlib(raw.size() + 1);
        // uncompress reads len as the capacity and overwrites it with the bytes produced. The
        // spare byte in viaZlib keeps the buffer non-empty when raw is empty.
        uLongf len = static_cast<uLongf>(viaZlib.size());
        ASSERT_EQ(uncompress(viaZlib.data(), &len, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
        viaZlib.resize(len);
        EXPECT_EQ(viaZlib, raw);
    }
}

TEST(DataDeflateTest, EmptyInputGivesAStreamThatInflatesToNothing) {
    const Bytes packed = Compress({});
    // More than two bytes proves there is a body after the header: even an empty stream carries a
    // final block and a four-byte checksum.
    EXPECT_GT(packed.size(), 2u);
    EXPECT_LT(packed.size(), 16u);
    Bytes none;
    EXPECT_EQ(DataDeflate::Inflate(packed, static_cast<int>(packed.size()), none, 0), 0);
}

TEST(DataDeflateTest, DeflateWithoutRoomFails) {
    const Bytes raw = RandomBytes(2000, 2);
    const Bytes packed = Compress(raw);
    // packed.size() - 1 is the tightest failing case. The exact fit after the loop shows that the
    // limit isn't off by one, and relies on equal input giving equal output length.
    for (std::size_t room : {std::size_t{0}, std::size_t{1}, packed.size() / 2, packed.size() - 1}) {
        Bytes out(room);
        EXPECT_EQ(DataDeflate::Deflate(out, raw), -1) << room;
    }
    Bytes exact(packed.size());
    EXPECT_EQ(DataDeflate::Deflate(exact, raw), static_cast<int>(packed.size()));
}

TEST(DataDeflateTest, InflateReturnsTheBytesProducedNotTheCapacity) {
    const Bytes raw = TextLike(777);
    const Bytes packed = Compress(raw);
    // The 0xEE filler shows where writing stopped: indexes 0 to 776 hold the text, and index 777
    // must keep its old value.
    Bytes roomy(5000, 0xEE);
    EXPECT_EQ(DataDeflate::Inflate(packed, roomy), 777);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), roomy.begin()));
    EXPECT_EQ(roomy[777], 0xEE);
}

TEST(DataDeflateTest, InflateOfAStreamLongerThanTheCapacityFails) {
    const Bytes raw = TextLike(777);
    const Bytes packed = Compress(raw);
    // 776 is one byte short of the 777 needed, so even a nearly complete result must be reported
    // as -1 and not as a partial count.
    for (std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{776}}) {
        Bytes out(room);
        EXPECT_EQ(DataDeflate::Inflate(packed, out), -1) << room;
    }
}

TEST(DataDeflateTest, InflateRejectsTruncatedAndDamagedStreams) {
    const Bytes raw = RandomBytes(3000, 3);
    const Bytes packed = Compress(raw);
    Bytes out(raw.size());
    // Every proper prefix is a truncated stream, including the one that lacks only the checksum.
    for (std::size_t n = 0; n < packed.size(); ++n) {
        // Passes a shorter length over the same buffer instead of copying each prefix. ASSERT
        // stops at the first wrong length, which avoids thousands of repeated failures.
        ASSERT_EQ(DataDeflate::Inflate(packed, static_cast<int>(n), out, static_cast<int>(out.size())), -1) << n;
    }
    Bytes badSum = packed;
    // The last byte belongs to the Adler-32 trailer, so the data itself still decodes and just the
    // checksum comparison can catch this change.
    badSum.back() ^= 0x01;
    EXPECT_EQ(DataDeflate::Inflate(badSum, out), -1);
    Bytes badHeader = packed;
    badHeader[0] = 0x00;
    EXPECT_EQ(DataDeflate::Inflate(badHeader, out), -1);
    // Starts with 't' and 'h', 0x7468 or 29800, which leaves 9 when divided by 31, so the header
    // check already fails.
    const std::string text = "this is not a zlib stream at all";
    const Bytes garbage(text.begin(), text.end());
    EXPECT_EQ(DataDeflate::Inflate(garbage, out), -1);
    EXPECT_EQ(DataDeflate::Inflate(RandomBytes(512, 4), out), -1);
}

TEST(DataDeflateTest, LengthsBeyondTheirBuffersAreRefused) {
    const Bytes raw = TextLike(100);
    const Bytes packed = Compress(raw);
    Bytes out(100);
    const int c = static_cast<int>(packed.size());
    // Each call breaks one length and keeps the others valid, so a -1 can be traced to that
    // argument. Here 101 is one past the 100-byte buffer, and negative values must not turn into
    // huge unsigned sizes.
    EXPECT_EQ(DataDeflate::Inflate(packed, c + 1, out, 100), -1);
    EXPECT_EQ(DataDeflate::Inflate(packed, c, out, 101), -1);
    EXPECT_EQ(DataDeflate::Inflate(packed, -1, out, 100), -1);
    EXPECT_EQ(DataDeflate::Inflate(packed, c, out, -1), -1);
    Bytes room(200);
    EXPECT_EQ(DataDeflate::Deflate(room, 200, raw, 101), -1);
    EXPECT_EQ(DataDeflate::Deflate(room, 201, raw, 100), -1);
    EXPECT_EQ(DataDeflate::Deflate(room, 200, raw, -5), -1);
    // Lengths shorter than the buffers use the front parts only.
    const int n = DataDeflate::Deflate(room, 200, raw, 10);
    ASSERT_GT(n, 0);
    Bytes ten(10);
    // Passes n and not room.size(), since the stream fills just the front of room.
    EXPECT_EQ(DataDeflate::Inflate(room, n, ten, 10), 10);
    EXPECT_TRUE(std::equal(ten.begin(), ten.end(), raw.begin()));
}

TEST(DataDeflateTest, BytesAfterTheStreamAreIgnored) {
    const Bytes raw = TextLike(64);
    Bytes packed = Compress(raw);
    // The three extra bytes follow the checksum, so decoding has to end at the stream's own end
    // and not at the end of the buffer.
    packed.insert(packed.end(), {1, 2, 3});
    Bytes out(64);
    EXPECT_EQ(DataDeflate::Inflate(packed, out), 64);
    EXPECT_EQ(out, raw);
}

#pragma pack(push, 1)
// Packing gives 4 + 1 + 2 = 7 bytes. With normal alignment, count would move from offset 5 to 6
// and the size would become 8.
struct PackedHeader {
    std::uint32_t magic;
    std::uint8_t flag;
    std::uint16_t count;
};
#pragma pack(pop)

struct AlignedHeader {
    std::uint32_t magic;
    std::int32_t version;
    std::int32_t length;
};

TEST(StructOperateHelperTest, ImagesFollowTheDeclaredLayout) {
    EXPECT_EQ(StructOperateHelper::GetStructSize<PackedHeader>(), 7);
    EXPECT_EQ(StructOperateHelper::GetStructSize(AlignedHeader{}), 12);

    const AlignedHeader h{0x534D4150, 11, 4096};
    const auto bytes = StructOperateHelper::StructToBytes(h);
    // Low byte first: 0x534D4150 becomes 50 41 4D 53, and 4096, or 0x1000, becomes 00 10 00 00.
    const Bytes expected = {0x50, 0x41, 0x4D, 0x53, 11, 0, 0, 0, 0x00, 0x10, 0, 0};
    EXPECT_EQ(bytes, expected);

    auto back = StructOperateHelper::ByteToStruct<AlignedHeader>(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->magic, h.magic);
    EXPECT_EQ(back->version, 11);
    EXPECT_EQ(back->length, 4096);
}

TEST(StructOperateHelperTest, ShortArraysGiveNothingAndLongerOnesReadTheStart) {
    // Read as PackedHeader, 1,0,0,0 is magic, 2 is flag and 3,0 is count; the two 9s are surplus.
    // Six bytes are one too few.
    const Bytes bytes = {1, 0, 0, 0, 2, 3, 0, 9, 9};
    EXPECT_FALSE(StructOperateHelper::ByteToStruct<PackedHeader>(std::span(bytes).first(6)).has_value());
    EXPECT_FALSE(StructOperateHelper::ByteToStruct<PackedHeader>({}).has_value());
    auto h = StructOperateHelper::ByteToStruct<PackedHeader>(bytes);
    ASSERT_TRUE(h.has_value());
    // Packed fields are copied out before comparing: a reference to one would be misaligned.
    const std::uint32_t magic = h->magic;
    const std::uint8_t flag = h->flag;
    const std::uint16_t count = h->count;
    EXPECT_EQ(magic, 1u);
    EXPECT_EQ(flag, 2);
    EXPECT_EQ(count, 3);
}

struct EffectEntry {
    std::string name;
    std::vector<std::string> deps;
    int count = 0;
};
// Generates the to_json and from_json functions that the library finds by argument type. A field
// left out of this list would be silently skipped in both directions, and a listed key missing
// from the text makes reading throw.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(EffectEntry, name, deps, count)

TEST(JsonHelperTest, WritesPrettyJsonThatReadsBack) {
    const EffectEntry e{"fx_hit", {"a", "b"}, 3};
    const std::string text = JsonHelper::ToJson(e);
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("    \"name\": \"fx_hit\""), std::string::npos);

    const auto back = JsonHelper::ToObject<EffectEntry>(text);
    EXPECT_EQ(back.name, "fx_hit");
    EXPECT_EQ(back.deps, e.deps);
    EXPECT_EQ(back.count, 3);

    std::istringstream reader(text);
    const auto fromReader = JsonHelper::ToObject<EffectEntry>(reader);
    EXPECT_EQ(fromReader.deps, e.deps);

    const auto dynamic = JsonHelper::ToObject(text);
    EXPECT_EQ(dynamic["count"], 3);
}

TEST(JsonHelperTest, BadTextReachesTheCaller) {
    // The first text is cut off and fails in parsing; the second is valid JSON but an array where
    // named members are needed. Both errors share the library's base exception.
    EXPECT_THROW(JsonHelper::ToObject("{\"a\": "), nlohmann::json::exception);
    EXPECT_THROW(JsonHelper::ToObject<EffectEntry>("[1, 2]"), nlohmann::json::exception);
}

TEST(JsonHelperTest, ContainsKeyOnlyForObjectsWithThatMember) {
    struct Case {
        const char* json;
        bool expected;
    };
    // A member whose value is null still counts as present, while an array element or a plain
    // string equal to "key" doesn't. Non-objects must give false without throwing.
    const Case cases[] = {{R"({"key": 1})", true}, {R"({"key": null})", true}, {R"({"other": 1})", false},
                          {R"(["key"])", false},   {"null", false},           {"5", false},
                          {R"("key")", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(JsonHelper::JsonDataContainsKey(JsonHelper::ToObject(c.json), "key"), c.expected) << c.json;
    }
}

}  // namespace
