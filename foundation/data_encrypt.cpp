#include "foundation/data_encrypt.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/utf.h"
#include "foundation/qlog.h"

namespace {

std::array<std::uint32_t, DataEncrypt::kCryptTableSize> g_crypt_table{};
std::once_flag g_crypt_once;

constexpr std::uint32_t kHashSeed = 0x7FED7FED;
constexpr std::uint32_t kKey2Seed = 0xEEEEEEEE;

inline std::uint32_t SwapIfBig(std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) {
        return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
    } else {
        return v;
    }
}

inline std::uint32_t LoadWord(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return SwapIfBig(v);
}

inline void StoreWord(std::uint8_t* p, std::uint32_t v) {
    v = SwapIfBig(v);
    std::memcpy(p, &v, 4);
}

void BuildTable() {
    std::uint32_t seed = 0x00100001;
    for (std::uint32_t c = 0; c < 256; ++c) {
        for (std::uint32_t r = 0; r < 5; ++r) {
            seed = (seed * 125 + 3) % 0x2AAAAB;
            const std::uint32_t high = seed & 0xFFFF;
            seed = (seed * 125 + 3) % 0x2AAAAB;
            const std::uint32_t low = seed & 0xFFFF;
            g_crypt_table[r * 256 + c] = (high << 16) | low;
        }
    }
}

template <bool kDecrypt>
void BlockTransform(std::span<std::uint8_t> data, std::uint32_t seed) {
    const auto& table = DataEncrypt::CryptTable();
    std::uint32_t k = seed;
    std::uint32_t k2 = kKey2Seed;
    const std::size_t words = data.size() / 4;
    std::uint8_t* p = data.data();
    for (std::size_t i = 0; i < words; ++i, p += 4) {
        const std::uint32_t in = LoadWord(p);
        k2 += table[0x400 + (k & 0xFF)];
        const std::uint32_t out = in ^ (k + k2);
        k = ((~k << 21) + 0x11111111u) | (k >> 11);
        // The key chain always follows the plain word.
        const std::uint32_t plain = kDecrypt ? out : in;
        k2 = plain + k2 * 33 + 3;
        StoreWord(p, out);
    }
}

}  // namespace

void DataEncrypt::InitCryptTable() { std::call_once(g_crypt_once, BuildTable); }

const std::array<std::uint32_t, DataEncrypt::kCryptTableSize>& DataEncrypt::CryptTable() {
    InitCryptTable();
    return g_crypt_table;
}

void DataEncrypt::EncryptDataAsWow(std::span<std::uint8_t> pData, std::uint32_t /*dataLen*/, std::uint32_t seed) {
    BlockTransform<false>(pData, seed);
}

void DataEncrypt::DecryptDataAsWow(std::span<std::uint8_t> pData, std::uint32_t /*dataLen*/, std::uint32_t seed) {
    BlockTransform<true>(pData, seed);
}

void DataEncrypt::EncryptHashTableData(std::span<std::uint8_t> pData, std::uint32_t seed) const {
    BlockTransform<false>(pData, seed);
}

void DataEncrypt::DecryptHashTableData(std::span<std::uint8_t> pData, std::uint32_t seed) const {
    BlockTransform<true>(pData, seed);
}

std::uint32_t DataEncrypt::HashString(std::uint32_t type, std::string_view str_in2) {
    return HashString(type, engine::utf::Utf8ToUtf16(str_in2));
}

std::uint32_t DataEncrypt::HashString(std::uint32_t type, std::u16string_view units) {
    const auto& table = CryptTable();
    std::uint32_t h = kHashSeed;
    std::uint32_t k2 = kKey2Seed;
    const std::uint64_t row = static_cast<std::uint64_t>(type) * 256;
    for (char16_t ch : units) {
        const std::uint32_t u = ch;
        const std::uint64_t index = row + u;
        if (index >= kCryptTableSize) {
            throw std::out_of_range("HashString: code unit " + std::to_string(u) + " in row " +
                                    std::to_string(type) + " is past the crypt table");
        }
        h = table[index] ^ (h + k2);
        k2 = u + h + k2 * 33 + 3;
    }
    return h;
}

void DataEncrypt::EncryptDataSimplified(std::span<std::uint8_t> pData, std::uint32_t dataLen, std::uint32_t seed) {
    TransformDataSimplified(pData, dataLen, seed);
}

void DataEncrypt::DecryptDataSimplified(std::span<std::uint8_t> pData, std::uint32_t dataLen, std::uint32_t seed) {
    TransformDataSimplified(pData, dataLen, seed);
}

void DataEncrypt::TransformDataSimplified(std::span<std::uint8_t> pData, std::uint32_t dataLen, std::uint32_t seed) {
    const std::size_t n = std::min<std::size_t>(pData.size(), dataLen);
    const std::uint8_t key[4] = {static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(seed >> 8),
                                 static_cast<std::uint8_t>(seed >> 16), static_cast<std::uint8_t>(seed >> 24)};
    for (std::size_t off = 0; off + 4 <= n; off += 4) {
        for (std::size_t b = 0; b < 4; ++b) pData[off + b] ^= key[b];
    }
}

std::uint32_t DataEncrypt::ToUInt32(std::span<const std::uint8_t> value, int startIndex) {
    if (value.data() == nullptr) {
        QLog::LogWarning("ToUInt32 value is null");
        return 0;
    }
    if (startIndex < 0 || static_cast<std::size_t>(startIndex) >= value.size()) {
        QLog::LogWarning("ToUInt32 startIndex is bigger than value length");
        return 0;
    }
    if (value.size() - static_cast<std::size_t>(startIndex) < 4) {
        QLog::LogWarning("ToUInt32 tartIndex is bigger than 4");
        return 0;
    }
    return LoadWord(value.data() + startIndex);
}
