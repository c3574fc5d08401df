/*
 * Pins down the exact numeric behaviour of a table-driven string hash, a chained block cipher, a
 * simple XOR transform and a little-endian word reader. The hash and the cipher are checked
 * against fixed values, round trips and deliberately changed input. Both ciphers work on four-byte
 * words and leave an incomplete last word alone, but they treat the length argument differently.
 * The word reader reports bad positions through the log, so its test redirects the log directory
 * and puts the old path back at the end.
 */
#include "foundation/data_encrypt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "tests/support/temp_dir.h"

namespace {

// Counts upward from start, wrapping after 255. For the short lengths used here the bytes are
// distinct and non-zero, so a moved or untouched byte is easy to spot.
std::vector<std::uint8_t> Sequence(std::size_t n, std::uint8_t start = 1) {
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

TEST(DataEncryptTest, CryptTableMatchesThePublishedTable) {
    const auto& t = DataEncrypt::CryptTable();
    // 0x500 is 1280 words: five rows of 256, one row for each hash type from 0 to 4.
    ASSERT_EQ(t.size(), 0x500u);
    EXPECT_EQ(t[0], 0x55C636E2u);
    EXPECT_EQ(t[1], 0x02BE0170u);
    EXPECT_EQ(t[2], 0x584B71D4u);
    EXPECT_EQ(t[3], 0x2984F00Eu);
}

TEST(DataEncryptTest, CryptTableIsBuiltOnceAcrossThreads) {
    std::vector<std::uint32_t> hashes(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        // Each thread writes just its own element, and the vector is sized beforehand, so no lock
        // is needed. The results are read after the joins.
        threads.emplace_back([&hashes, i] { hashes[i] = DataEncrypt::HashString(1, "/assetbundle/android/ui/main"); });
    }
    for (auto& t : threads) t.join();
    for (std::uint32_t h : hashes) EXPECT_EQ(h, hashes.front());
    // Equal addresses show that callers get a reference to one shared table and not a fresh copy.
    EXPECT_EQ(&DataEncrypt::CryptTable(), &DataEncrypt::CryptTable());
}

// Hashes of the two table names of the archive family this cipher comes from; they are
// published with the format and computed on the upper-case names.
TEST(DataEncryptTest, HashStringMatchesPublishedKeys) {
    EXPECT_EQ(DataEncrypt::HashString(3, "(HASH TABLE)"), 0xC3AF3770u);
    EXPECT_EQ(DataEncrypt::HashString(3, "(BLOCK TABLE)"), 0xEC83B3A3u);
    // No case folding: the lower-case name hashes differently.
    EXPECT_NE(DataEncrypt::HashString(3, "(hash table)"), 0xC3AF3770u);
}

// With no characters to process, the row never comes into play, so the result is the same start
// value for types 0 to 4.
TEST(DataEncryptTest, HashOfEmptyStringIsTheStartValueInEveryRow) {
    for (std::uint32_t type = 0; type < 5; ++type) EXPECT_EQ(DataEncrypt::HashString(type, ""), 0x7FED7FEDu);
}

TEST(DataEncryptTest, HashStringRunsOverUtf16CodeUnits) {
    // "é" is one UTF-16 unit (0xE9) but two UTF-8 bytes (C3 A9).
    const std::string name = "/ui/caf\xC3\xA9";
    // The narrow string must be decoded first, so C3 A9 is hashed as the single unit E9. The
    // second comparison uses the units that hashing byte by byte would see, and must differ.
    EXPECT_EQ(DataEncrypt::HashString(0, name), DataEncrypt::HashString(0, u"/ui/caf\u00E9"));
    EXPECT_NE(DataEncrypt::HashString(0, name), DataEncrypt::HashString(0, u"/ui/caf\u00C3\u00A9"));
    // Slashes are not turned into backslashes.
    EXPECT_NE(DataEncrypt::HashString(1, "a/b"), DataEncrypt::HashString(1, "a\\b"));
}

TEST(DataEncryptTest, HashStringRejectsUnitsPastTheTable) {
    // Row 0 reaches into the following rows up to the last word (index 1279).
    EXPECT_NO_THROW(DataEncrypt::HashString(0, u"\u04FF"));
    // The index is type * 256 plus the unit. In row 0, 0x4FF gives 1279, the last word, and 0x500
    // gives 1280. In row 1, 0x3FF gives 256 + 1023 = 1279, and 0x400 is again one too far.
    EXPECT_THROW(DataEncrypt::HashString(0, u"\u0500"), std::out_of_range);
    EXPECT_NO_THROW(DataEncrypt::HashString(1, u"\u03FF"));
    EXPECT_THROW(DataEncrypt::HashString(1, u"\u0400"), std::out_of_range);
    // A CJK character in UTF-8 and a character outside the basic plane (a surrogate pair).
    EXPECT_THROW(DataEncrypt::HashString(2, "\xE4\xB8\xAD"), std::out_of_range);
    EXPECT_THROW(DataEncrypt::HashString(0, "\xF0\x9F\x98\x80"), std::out_of_range);
    // Row 5 would begin at 1280, just past the table, so even a plain 'a' has to be refused.
    EXPECT_THROW(DataEncrypt::HashString(5, "a"), std::out_of_range);
    EXPECT_THROW(DataEncrypt::HashString(0xFFFFFFFFu, "a"), std::out_of_range);
}

TEST(DataEncryptTest, BlockCipherRoundTripsEveryShortLengthAndKeepsTheTail) {
    const std::uint32_t seed = 0x1234ABCD;
    const DataEncrypt instance;
    for (std::size_t len = 0; len <= 10; ++len) {
        SCOPED_TRACE(len);
        const auto plain = Sequence(len);
        // Rounds down to whole words: for len 10 this is 8, so bytes 8 and 9 must come through
        // unchanged. Below 4 there is no whole word and the buffer stays as it was.
        const std::size_t whole = len / 4 * 4;

        auto a = plain;
        DataEncrypt::EncryptDataAsWow(a, static_cast<std::uint32_t>(len), seed);
        ASSERT_EQ(a.size(), len);
        EXPECT_TRUE(std::equal(a.begin() + whole, a.end(), plain.begin() + whole)) << "tail changed";
        if (whole > 0) EXPECT_NE(a, plain);
        else EXPECT_EQ(a, plain);

        auto b = a;
        DataEncrypt::DecryptDataAsWow(b, static_cast<std::uint32_t>(len), seed);
        EXPECT_EQ(b, plain);

        // The instance forms are the same transform.
        auto c = plain;
        // These forms take no length argument and work from the buffer's size. Comparing with a
        // makes sure that data written by one form can be read by the other.
        instance.EncryptHashTableData(c, seed);
        EXPECT_EQ(c, a);
        instance.DecryptHashTableData(c, seed);
        EXPECT_EQ(c, plain);
    }
}

TEST(DataEncryptTest, BlockCipherChainsOnThePlainWords) {
    const std::uint32_t seed = 0xDEADBEEF;
    auto plain = Sequence(64);
    auto changed = plain;
    // Byte 5 lies in word 1, which differs simply because its own plain bytes do. The loop below
    // therefore starts at word 2, where the plain words are equal and just the chained key can
    // make a difference.
    changed[5] ^= 0x40;  // second word
    auto a = plain;
    auto b = changed;
    DataEncrypt::EncryptDataAsWow(a, 0, seed);
    DataEncrypt::EncryptDataAsWow(b, 0, seed);
    // Words before the change agree; every later word differs because the key follows the data.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 4, b.begin()));
    for (std::size_t w = 2; w < 16; ++w) {
        EXPECT_FALSE(std::equal(a.begin() + w * 4, a.begin() + w * 4 + 4, b.begin() + w * 4)) << "word " << w;
    }
    // Decrypting with another seed gives other bytes, without error.
    auto wrong = a;
    DataEncrypt::DecryptDataAsWow(wrong, 0, seed + 1);
    EXPECT_NE(wrong, plain);
    DataEncrypt::DecryptDataAsWow(a, 0, seed);
    EXPECT_EQ(a, plain);
}

TEST(DataEncryptTest, BlockCipherTransformsTheWholeBufferWhateverDataLenSays) {
    auto a = Sequence(16);
    auto b = Sequence(16);
    // Lengths 4 and 16 must give the same 16 bytes, so a caller can't use this argument to encrypt
    // part of a buffer.
    DataEncrypt::EncryptDataAsWow(a, 4, 7);
    DataEncrypt::EncryptDataAsWow(b, 16, 7);
    EXPECT_EQ(a, b);
}

TEST(DataEncryptTest, XorTransformTouchesWholeWordsWithinDataLenOnly) {
    const std::uint32_t seed = 0x44332211;
    struct Case {
        std::size_t size;
        std::uint32_t dataLen;
        std::size_t changedBytes;
    };
    // The changed count is the smaller of size and dataLen, rounded down to a multiple of 4: 6
    // gives 4, 100 is capped at 8, and 3 gives 0.
    const Case cases[] = {{8, 6, 4}, {8, 8, 8}, {8, 100, 8}, {10, 10, 8}, {3, 3, 0}, {8, 0, 0}, {0, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " dataLen " << c.dataLen);
        const auto plain = Sequence(c.size);
        auto data = plain;
        DataEncrypt::TransformDataSimplified(data, c.dataLen, seed);
        for (std::size_t i = 0; i < c.size; ++i) {
            // Picks the seed's bytes from the low end: 0x44332211 gives 11, 22, 33, 44 and then
            // repeats. Byte 0 of the data, 1, becomes 0x10.
            const std::uint8_t key = static_cast<std::uint8_t>(seed >> (8 * (i % 4)));
            EXPECT_EQ(data[i], i < c.changedBytes ? plain[i] ^ key : plain[i]) << "byte " << i;
        }
        // XOR with the same key undoes itself, so encrypting, decrypting and transforming can be
        // paired in any way with the same seed and length.
        DataEncrypt::DecryptDataSimplified(data, c.dataLen, seed);
        EXPECT_EQ(data, plain);
        DataEncrypt::EncryptDataSimplified(data, c.dataLen, seed);
        DataEncrypt::TransformDataSimplified(data, c.dataLen, seed);
        EXPECT_EQ(data, plain);
    }
}

TEST(DataEncryptTest, ToUInt32ReadsLittleEndianWordsAndWarnsOnShortReads) {
    testing_support::TempDir dir;
    // The path is static and shared with other tests, so it is saved here and restored last. It
    // has to point at the temporary directory before the log is opened, because client.log is read
    // from there.
    const std::string savedRoot = PathRoots::m_persistent_data_path;
    PathRoots::m_persistent_data_path = dir.str();
    QLog::OpenLog();

    const std::vector<std::uint8_t> bytes = {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB};
    struct Case {
        int start;
        std::uint32_t expected;
        const char* warning;
    };
    // Start 2 needn't be aligned: bytes 34 12 AA BB read as 0xBBAA1234. Start 3 leaves three
    // bytes, one too few, and start 6 is the length itself.
    const Case cases[] = {{0, 0x12345678u, nullptr},
                          {2, 0xBBAA1234u, nullptr},
                          {3, 0, "ToUInt32 tartIndex is bigger than 4"},
                          {6, 0, "ToUInt32 startIndex is bigger than value length"},
                          {-1, 0, "ToUInt32 startIndex is bigger than value length"}};
    // Remembers how much of the log has been seen. Starts 6 and -1 expect the same message, so a
    // search from the beginning would find the earlier one and prove nothing.
    std::size_t logged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(DataEncrypt::ToUInt32(bytes, c.start), c.expected);
        const std::string log = testing_support::ReadFile(dir / "client.log");
        if (c.warning != nullptr) {
            EXPECT_NE(log.find(std::string("(Warning): ") + c.warning, logged), std::string::npos) << log;
        }
        // Checks both directions: a bad start must add to the log, and a valid one must add
        // nothing.
        EXPECT_EQ(c.warning != nullptr, log.size() > logged);
        logged = log.size();
    }
    EXPECT_EQ(DataEncrypt::ToUInt32({}, 0), 0u);
    EXPECT_NE(testing_support::ReadFile(dir / "client.log").find("ToUInt32 value is null"), std::string::npos);

    QLog::QuitGame();
    PathRoots::m_persistent_data_path = savedRoot;
}

}  // namespace
