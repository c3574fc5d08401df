// The whole-buffer cipher: a 4-byte keyed tag of the plain bytes, then the plain bytes XORed with
// a keystream seeded from the key and the tag. The tag lets decipher refuse a wrong key or a
// damaged buffer. Not meant to withstand an attacker; see FRAMING.md.

#include "platform/net/vyr_net.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace platform::net {
namespace {

constexpr size_t kTagSize = 4;
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;
constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

uint64_t Mix64(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t KeySeed(const char* key) {
    uint64_t h = kFnvOffset;
    size_t n = 0;
    for (; key[n] != '\0'; ++n) h = (h ^ static_cast<uint8_t>(key[n])) * kFnvPrime;
    return Mix64(h ^ n);
}

uint32_t Tag(uint64_t seed, const uint8_t* p, size_t n) {
    uint64_t h = kFnvOffset ^ seed;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
    return static_cast<uint32_t>(Mix64(h ^ n));
}

void ApplyKeystream(uint64_t seed, uint32_t tag, uint8_t* p, size_t n) {
    uint64_t state = Mix64(seed ^ (static_cast<uint64_t>(tag) << 32 | tag));
    size_t i = 0;
    while (i < n) {
        state += kGolden;
        uint64_t k = Mix64(state);
        for (int b = 0; b < 8 && i < n; ++b, ++i) {
            p[i] ^= static_cast<uint8_t>(k);
            k >>= 8;
        }
    }
}

uint8_t* Fail(int32_t* out_len) {
    if (out_len) *out_len = 0;
    return nullptr;
}

uint8_t* Encipher(uint64_t seed, const uint8_t* data, int32_t len, int32_t* out_len) {
    if (!out_len || !data || len < 1 ||
        static_cast<uint64_t>(len) > std::numeric_limits<int32_t>::max() - kTagSize)
        return Fail(out_len);
    const size_t n = static_cast<size_t>(len);
    auto* out = static_cast<uint8_t*>(std::malloc(n + kTagSize));
    if (!out) return Fail(out_len);
    const uint32_t tag = Tag(seed, data, n);
    for (size_t b = 0; b < kTagSize; ++b) out[b] = static_cast<uint8_t>(tag >> (8 * b));
    std::memcpy(out + kTagSize, data, n);
    ApplyKeystream(seed, tag, out + kTagSize, n);
    *out_len = static_cast<int32_t>(n + kTagSize);
    return out;
}

uint8_t* Decipher(uint64_t seed, const uint8_t* data, int32_t len, int32_t* out_len) {
    if (!out_len || !data || len <= static_cast<int32_t>(kTagSize)) return Fail(out_len);
    const size_t n = static_cast<size_t>(len) - kTagSize;
    uint32_t tag = 0;
    for (size_t b = 0; b < kTagSize; ++b) tag |= static_cast<uint32_t>(data[b]) << (8 * b);
    auto* out = static_cast<uint8_t*>(std::malloc(n));
    if (!out) return Fail(out_len);
    std::memcpy(out, data + kTagSize, n);
    ApplyKeystream(seed, tag, out, n);
    if (Tag(seed, out, n) != tag) {
        std::free(out);
        return Fail(out_len);
    }
    *out_len = static_cast<int32_t>(n);
    return out;
}

struct KeyState {
    std::mutex mu;
    bool loaded = false;
    CipherSettings settings;
    uint64_t seed = 0;
};

KeyState& Keys() {
    static KeyState state;
    return state;
}

// Called with the lock held.
void LoadOnce(KeyState& k) {
    if (k.loaded) return;
    k.settings = CipherSettings::FromEnvironment();
    k.seed = KeySeed(k.settings.key.c_str());
    k.loaded = true;
}

uint64_t CurrentSeed() {
    KeyState& k = Keys();
    std::lock_guard<std::mutex> lock(k.mu);
    LoadOnce(k);
    return k.seed;
}

}  // namespace

CipherSettings CipherSettings::FromEnvironment() {
    CipherSettings s;
    if (const char* v = std::getenv(kKeyVariable); v != nullptr && v[0] != '\0') s.key = v;
    return s;
}

CipherSettings GetCipherSettings() {
    KeyState& k = Keys();
    std::lock_guard<std::mutex> lock(k.mu);
    LoadOnce(k);
    return k.settings;
}

void SetCipherSettings(const CipherSettings& settings) {
    KeyState& k = Keys();
    std::lock_guard<std::mutex> lock(k.mu);
    k.settings = settings;
    k.seed = KeySeed(k.settings.key.c_str());
    k.loaded = true;
}

uint8_t* xxtea_encrypt2(const uint8_t* data, int32_t len, int32_t* out_len) {
    return Encipher(CurrentSeed(), data, len, out_len);
}

uint8_t* xxtea_decrypt2(const uint8_t* data, int32_t len, int32_t* out_len) {
    return Decipher(CurrentSeed(), data, len, out_len);
}

uint8_t* xxtea_encrypt(const uint8_t* data, int32_t len, const char* key, int32_t* out_len) {
    if (!key) return Fail(out_len);
    return Encipher(KeySeed(key), data, len, out_len);
}

uint8_t* xxtea_decrypt(const uint8_t* data, int32_t len, const char* key, int32_t* out_len) {
    if (!key) return Fail(out_len);
    return Decipher(KeySeed(key), data, len, out_len);
}

void xxtea_free(uint8_t* result) { std::free(result); }

}  // namespace platform::net
