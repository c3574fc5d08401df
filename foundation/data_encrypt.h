#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// Byte-level scrambling of the client's own data files and the hash of resource paths: a block
// cipher over little-endian 32-bit words keyed by a 32-bit seed, the matching string hash, and a
// plain word-wise XOR. The caller supplies every seed; nothing here holds a key.
class DataEncrypt {
public:
    static constexpr std::size_t kCryptTableSize = 0x500;  // five rows of 256 words

    DataEncrypt() = default;

    // Builds the crypt table once; every operation that reads it calls this first, so it is safe
    // to reach from any thread.
    static void InitCryptTable();
    static const std::array<std::uint32_t, kCryptTableSize>& CryptTable();

    // Block cipher in place over the whole words of pData; a tail of 1 to 3 bytes is kept as is.
    // dataLen is kept for the callers' signature: the whole buffer is always transformed.
    static void EncryptDataAsWow(std::span<std::uint8_t> pData, std::uint32_t dataLen, std::uint32_t seed);
    static void DecryptDataAsWow(std::span<std::uint8_t> pData, std::uint32_t dataLen, std::uint32_t seed);
    void EncryptHashTableData(std::span<std::uint8_t> pData, std::uint32_t seed) const;
    void DecryptHashTableData(std::span<std::uint8_t> pData, std::uint32_t seed) const;

    // Hash of str_in2 (UTF-8, decoded by engine/utf.h) in row `type`, over its UTF-16 code units,
    // without case folding or slash conversion. Throws std::out_of_range when a unit would index
    // past the table.
    static std::uint32_t HashString(std::uint32_t type, std::string_view str_in2);
    static std::uint32_t HashString(std::uint32_t type, std::u16string_view units);

    // XOR of the whole words within the first min(size, dataLen) bytes with the seed's bytes;
    // its own inverse.
    static void EncryptDataSimplified(std::span<std::uint8_t> pData, std::uint32_t dataLen, std::uint32_t seed);
    static void DecryptDataSimplified(std::span<std::uint8_t> pData, std::uint32_t dataLen, std::uint32_t seed);
    static void TransformDataSimplified(std::span<std::uint8_t> pData, std::uint32_t dataLen, std::uint32_t seed);

    // Little-endian word at startIndex; 0 with a warning when fewer than four bytes are there.
    static std::uint32_t ToUInt32(std::span<const std::uint8_t> value, int startIndex);
};
