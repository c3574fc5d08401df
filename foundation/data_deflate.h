#pragma once
#include <cstdint>
#include <span>

// One-shot zlib-format compression of a whole buffer, at level 1 (speed over size: it runs on
// cookie saves and data files read at start-up). Neither operation throws on bad data.
class DataDeflate {
public:
    // Compresses the first uncomprLen bytes of uncompr into compr, which has room for comprLen
    // bytes. Returns the compressed length, or -1 (a length outside its buffer, or no room).
    static int Deflate(std::span<std::uint8_t> compr, int comprLen, std::span<const std::uint8_t> uncompr,
                       int uncomprLen);
    static int Deflate(std::span<std::uint8_t> compr, std::span<const std::uint8_t> uncompr);

    // Decompresses the first comprLen bytes of compr into uncompr (room for uncomprLen bytes).
    // Returns the number of bytes produced, or -1 for a bad, truncated or oversized stream. A
    // caller that stored the raw size treats any other count as corrupt data.
    static int Inflate(std::span<const std::uint8_t> compr, int comprLen, std::span<std::uint8_t> uncompr,
                       int uncomprLen);
    static int Inflate(std::span<const std::uint8_t> compr, std::span<std::uint8_t> uncompr);
};
