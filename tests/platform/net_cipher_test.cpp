// The network library's whole-buffer cipher, keyed and keyless.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/net/vyr_net.h"

namespace {

namespace net = platform::net;

using Buffer = std::vector<uint8_t>;
using Result = std::unique_ptr<uint8_t, void (*)(uint8_t*)>;

// Owns a buffer returned by the library and gives it back through xxtea_free, the library's own
// release function. The length starts at -1, so a 0 after a failure shows that the library wrote
// it.
struct Out {
    Result data{nullptr, net::xxtea_free};
    int32_t len = -1;
    // A failed call gives an empty buffer; len is used only when there is data.
    Buffer bytes() const { return data ? Buffer(data.get(), data.get() + len) : Buffer(); }
};

// A null key selects the keyless function. An empty string is still a key and goes to the keyed
// one.
Out Encipher(const Buffer& in, const char* key) {
    Out o;
    // data() of an empty vector may be null. A non-null pointer is passed instead, so that the
    // length of 0 is what gets tested and not a null input.
    const auto* p = in.empty() ? reinterpret_cast<const uint8_t*>("") : in.data();
    const auto n = static_cast<int32_t>(in.size());
    o.data.reset(key ? net::xxtea_encrypt(p, n, key, &o.len) : net::xxtea_encrypt2(p, n, &o.len));
    return o;
}

Out Decipher(const Buffer& in, const char* key) {
    Out o;
    const auto* p = in.empty() ? reinterpret_cast<const uint8_t*>("") : in.data();
    const auto n = static_cast<int32_t>(in.size());
    o.data.reset(key ? net::xxtea_decrypt(p, n, key, &o.len) : net::xxtea_decrypt2(p, n, &o.len));
    return o;
}

// Repeatable test bytes from a linear congruential generator; the unsigned arithmetic wraps as
// intended. The top byte is taken because the low bits of such a generator repeat after short
// periods.
Buffer Pattern(size_t n, uint32_t seed) {
    Buffer b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = static_cast<uint8_t>(seed >> 24);
    }
    return b;
}

// The cipher settings are shared by the whole process, so each test puts back what it found.
class NetCipherTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = net::GetCipherSettings(); }
    void TearDown() override { net::SetCipherSettings(saved_); }
    net::CipherSettings saved_;
};

TEST_F(NetCipherTest, RoundTripsEveryLengthKeyedAndKeyless) {
    std::vector<size_t> lengths;
    // Every length up to 300 covers all remainders modulo 4 many times over, and 4099 repeats
    // remainder 3 on a larger buffer.
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    lengths.push_back(4096 + 3);
    lengths.push_back(1048576);
    // The cast gives all three list elements one type; a bare nullptr next to the literals would
    // not compile here.
    for (const char* key : {static_cast<const char*>(nullptr), "alpha", ""}) {
        for (size_t n : lengths) {
            SCOPED_TRACE(testing::Message() << "key " << (key ? key : "(setting)") << ", length " << n);
            const Buffer plain = Pattern(n, static_cast<uint32_t>(n));
            const Out sealed = Encipher(plain, key);
            if (n == 0) {
                // Nothing to encipher is a failure by the library's contract (result below 1 byte).
                EXPECT_EQ(sealed.data, nullptr);
                EXPECT_EQ(sealed.len, 0);
                continue;
            }
            ASSERT_NE(sealed.data, nullptr);
            // The result is four bytes longer than the input, without rounding up to whole words:
            // 1 byte gives 5, and 300 give 304.
            ASSERT_EQ(sealed.len, static_cast<int32_t>(n + 4));
            // Skipping four bytes leaves as many as the plain text has, so the comparison is about
            // content and not size. Very short inputs are left out because they could match by
            // chance.
            if (n >= 8) {
                const Buffer body = sealed.bytes();
                EXPECT_NE(Buffer(body.begin() + 4, body.end()), plain);
            }
            const Out opened = Decipher(sealed.bytes(), key);
            ASSERT_NE(opened.data, nullptr);
            EXPECT_EQ(opened.bytes(), plain);
        }
    }
}

TEST_F(NetCipherTest, RefusesAWrongKeyADamagedBufferAndShortInput) {
    const Buffer plain = Pattern(64, 7);
    const Buffer sealed = Encipher(plain, "right").bytes();
    EXPECT_EQ(Decipher(sealed, "wrong").data, nullptr);
    EXPECT_EQ(Decipher(sealed, nullptr).data, nullptr);  // the setting's key is another one
    // The sealed buffer has 68 bytes. The flips hit the first and last of the leading four, the
    // byte after them, and the very last one.
    for (size_t at : {size_t{0}, size_t{3}, size_t{4}, sealed.size() - 1}) {
        Buffer bad = sealed;
        bad[at] ^= 0x01;
        const Out o = Decipher(bad, "right");
        EXPECT_EQ(o.data, nullptr) << "flipped byte " << at;
        EXPECT_EQ(o.len, 0);
    }
    Buffer truncated(sealed.begin(), sealed.end() - 1);
    EXPECT_EQ(Decipher(truncated, "right").data, nullptr);
    // Four bytes are the overhead alone, with no content, so lengths 0 to 4 are all refused.
    for (size_t n = 0; n <= 4; ++n) EXPECT_EQ(Decipher(Buffer(sealed.begin(), sealed.begin() + n), "right").data, nullptr);

    // Starts at a value no failure would leave, to show that the refused call sets it to 0.
    int32_t len = 99;
    EXPECT_EQ(net::xxtea_encrypt(plain.data(), 8, nullptr, &len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(net::xxtea_encrypt2(nullptr, 8, &len), nullptr);
    EXPECT_EQ(net::xxtea_encrypt2(plain.data(), -1, &len), nullptr);
    // Without a place for the length, the call is refused.
    EXPECT_EQ(net::xxtea_encrypt2(plain.data(), 8, nullptr), nullptr);
    net::xxtea_free(nullptr);
}

TEST_F(NetCipherTest, KeylessEntryPointsUseTheKeySetting) {
    const Buffer plain = Pattern(40, 11);
    net::SetCipherSettings(net::CipherSettings{});
    // Buffers can be compared directly because the same text and key give the same bytes each
    // time.
    EXPECT_EQ(Encipher(plain, nullptr).bytes(), Encipher(plain, net::CipherSettings::kDefaultKey).bytes());

    net::SetCipherSettings(net::CipherSettings{"another key"});
    EXPECT_EQ(net::GetCipherSettings().key, "another key");
    const Buffer sealed = Encipher(plain, nullptr).bytes();
    EXPECT_EQ(sealed, Encipher(plain, "another key").bytes());
    EXPECT_NE(sealed, Encipher(plain, net::CipherSettings::kDefaultKey).bytes());
    EXPECT_EQ(Decipher(sealed, nullptr).bytes(), plain);
}

TEST_F(NetCipherTest, TheKeyComesFromTheEnvironmentWhenSet) {
    ::setenv(net::CipherSettings::kKeyVariable, "from the environment", 1);
    // FromEnvironment reads the variable on each call, and an empty value counts as not set. It
    // returns settings without installing them.
    EXPECT_EQ(net::CipherSettings::FromEnvironment().key, "from the environment");
    ::setenv(net::CipherSettings::kKeyVariable, "", 1);
    EXPECT_EQ(net::CipherSettings::FromEnvironment().key, net::CipherSettings::kDefaultKey);
    ::unsetenv(net::CipherSettings::kKeyVariable);
    EXPECT_EQ(net::CipherSettings::FromEnvironment().key, net::CipherSettings::kDefaultKey);
}

}  // namespace
