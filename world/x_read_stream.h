#pragma once
// Little-endian field reader over the inflated body of a walk-map file. Every read checks its
// length against the bytes left before it moves or allocates anything; a read that does not fit
// throws std::runtime_error, which the map loader turns into its one logged failure. Each reader
// answers the number of bytes it consumed.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class XReadStream {
public:
    // Reads the bytes in place: they must outlive the stream.
    explicit XReadStream(std::span<const std::uint8_t> body);

    int ReadInt32(std::int32_t& v);
    int ReadUInt32(std::uint32_t& v);
    int ReadFloat(float& v);
    int ReadUInt16(std::uint16_t& v);
    int ReadByte(std::uint8_t& v);
    // An i32 byte count N, then N bytes of text; N = 0 is no string (4 bytes consumed).
    int ReadString(std::string& v);
    int ReadUInt16Array4(std::array<std::uint16_t, 4>& v);
    // width runs of height bytes, as the file holds them, into rows (see world/byte_grid.h).
    // Fails when fewer than width * height bytes are left.
    int ReadGrid(std::vector<std::uint8_t>& rows, int width, int height);

    // Bytes left: body length minus position.
    std::uint32_t GetSpace() const { return m_buffer_size - m_position; }

private:
    // Throws unless n bytes are left.
    void Need(std::uint64_t n, const char* what) const;

    std::span<const std::uint8_t> m_buffer;
    std::uint32_t m_buffer_size = 0;
    std::uint32_t m_position = 0;
};
