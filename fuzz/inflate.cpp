// deps: foundation
// Input: a 4-byte little-endian output capacity (kept small), then the bytes handed to Inflate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "foundation/data_deflate.h"
#include "foundation/qlog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Bad streams are the point here; keep the error lines off the disk.
    QLog::m_out_to_file = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint32_t cap = 0;
    std::memcpy(&cap, data, 4);
    cap %= (1u << 20) + 1;
    std::span<const std::uint8_t> stream(data + 4, size - 4);

    // Exactly the capacity, so a write past it is caught by the address checker.
    std::vector<std::uint8_t> out(cap);
    const int n = DataDeflate::Inflate(stream, out);
    if (n < -1 || n > static_cast<int>(cap)) std::abort();
    if (n < 0) return 0;

    // Whatever decoded must survive our own round trip.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(n) + static_cast<std::size_t>(n) / 8 + 64);
    const int m = DataDeflate::Deflate(packed, std::span<const std::uint8_t>(out.data(), static_cast<std::size_t>(n)));
    if (m < 0) std::abort();
    std::vector<std::uint8_t> again(static_cast<std::size_t>(n));
    if (DataDeflate::Inflate(std::span<const std::uint8_t>(packed.data(), static_cast<std::size_t>(m)), again) != n)
        std::abort();
    if (n > 0 && std::memcmp(again.data(), out.data(), static_cast<std::size_t>(n)) != 0) std::abort();

    // A length that claims more than the buffer holds is refused, never read.
    if (DataDeflate::Inflate(stream, static_cast<int>(stream.size()) + 1, out, static_cast<int>(cap)) != -1) std::abort();
    return 0;
}
