/*
 * Reads little-endian fields one after another from a byte span it does not own, so the bytes must
 * outlive the stream. Each read checks the space left through Need before touching the data and
 * throws when there is too little. Otherwise it moves m_position on and returns the number of
 * bytes taken.
 */
#include "world/x_read_stream.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "foundation/format.h"
#include "world/byte_grid.h"

namespace {

// Built from shifts, so the result doesn't depend on the host's byte order: bytes 01 02 00 00 give
// 513.
std::uint32_t LoadLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

XReadStream::XReadStream(std::span<const std::uint8_t> body) : m_buffer(body) {
    // Size and position are kept in 32 bits, so a longer body could not be addressed.
    if (body.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("XReadStream: body too large");
    m_buffer_size = static_cast<std::uint32_t>(body.size());
}

void XReadStream::Need(std::uint64_t n, const char* what) const {
    if (n > GetSpace())
        throw std::runtime_error(Format("{0} of {1} bytes at offset {2} runs past the end of the body ({3} bytes left)",
                                        {what, ToText(n), ToText(m_position), ToText(GetSpace())}));
}

int XReadStream::ReadUInt32(std::uint32_t& v) {
    Need(4, "u32");
    v = LoadLE32(m_buffer.data() + m_position);
    m_position += 4;
    return 4;
}

int XReadStream::ReadInt32(std::int32_t& v) {
    Need(4, "i32");
    v = static_cast<std::int32_t>(LoadLE32(m_buffer.data() + m_position));
    m_position += 4;
    return 4;
}

int XReadStream::ReadFloat(float& v) {
    Need(4, "f32");
    const std::uint32_t bits = LoadLE32(m_buffer.data() + m_position);
    std::memcpy(&v, &bits, sizeof v);
    m_position += 4;
    return 4;
}

int XReadStream::ReadUInt16(std::uint16_t& v) {
    Need(2, "u16");
    const std::uint8_t* p = m_buffer.data() + m_position;
    v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    m_position += 2;
    return 2;
}

int XReadStream::ReadByte(std::uint8_t& v) {
    Need(1, "byte");
    v = m_buffer[m_position];
    m_position += 1;
    return 1;
}

// When the text is cut short, the throw comes after the count was read, so the position stays 4
// bytes further on.
int XReadStream::ReadString(std::string& v) {
    std::int32_t n = 0;
    ReadInt32(n);
    if (n < 0) throw std::runtime_error(Format("negative string length {0}", {ToText(n)}));
    Need(static_cast<std::uint64_t>(n), "string");
    v.assign(reinterpret_cast<const char*>(m_buffer.data() + m_position), static_cast<std::size_t>(n));
    m_position += static_cast<std::uint32_t>(n);
    return 4 + n;
}

int XReadStream::ReadUInt16Array4(std::array<std::uint16_t, 4>& v) {
    // Checking all 8 bytes first makes a short body throw before any element is written.
    Need(8, "u16 x 4");
    for (std::uint16_t& e : v) ReadUInt16(e);
    return 8;
}

int XReadStream::ReadGrid(std::vector<std::uint8_t>& rows, int width, int height) {
    if (width < 0 || height < 0) throw std::runtime_error("negative grid size");
    // Widened before multiplying: 70000 by 70000 is 4,900,000,000, which would overflow 32 bits
    // and get past the check.
    const std::uint64_t n = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    Need(n, "grid");
    rows = walk_grid::ColumnsToRows(m_buffer.subspan(m_position, static_cast<std::size_t>(n)), width, height);
    m_position += static_cast<std::uint32_t>(n);
    return static_cast<int>(n);
}
