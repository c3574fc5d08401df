// deps: platform
// Input: a received TCP byte stream, cut into reads at the lengths the leading bytes give. The
// decoder must hand out exactly the whole frames the stream holds, however it is cut, never a
// body over the limit, and stop for good at a header that announces one. Every body is then
// deciphered as a message of the cipher.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/net/vyr_framing.h"
#include "platform/net/vyr_net.h"

namespace {

// What a decoder that sees the stream in one piece hands out.
std::vector<std::vector<uint8_t>> WholeFrames(const uint8_t* data, size_t size, uint32_t limit, bool* broken) {
    std::vector<std::vector<uint8_t>> out;
    size_t at = 0;
    *broken = false;
    while (size - at >= platform::net::kFrameHeaderSize) {
        uint32_t len = 0;
        for (int i = 0; i < 4; ++i) len |= static_cast<uint32_t>(data[at + i]) << (8 * i);
        if (len > limit) {
            *broken = true;
            break;
        }
        if (size - at - 4 < len) break;
        out.emplace_back(data + at + 4, data + at + 4 + len);
        at += 4 + len;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // A small limit, so that oversized headers are reached; cuts from the second byte on.
    const uint32_t limit = 1u + data[0] * 64u;
    const uint8_t cutSeed = data[1];
    data += 2;
    size -= 2;

    bool broken = false;
    const auto expected = WholeFrames(data, size, limit, &broken);

    platform::net::FrameDecoder decoder(limit);
    std::vector<std::vector<uint8_t>> got;
    std::vector<uint8_t> body;
    size_t at = 0;
    unsigned step = cutSeed;
    while (at < size) {
        step = step * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(size - at, 1 + (step >> 16) % 97);
        decoder.Feed(data + at, n);
        at += n;
        while (decoder.Next(body)) {
            if (body.size() > limit) std::abort();
            got.push_back(body);
        }
        if (decoder.failed() && decoder.buffered() != 0) std::abort();
    }
    if (got != expected || decoder.failed() != broken) std::abort();

    using namespace platform::net;
    for (const auto& b : got) {
        if (b.empty()) continue;
        // Any body enciphered deciphers back to itself.
        int32_t sealedLen = -1;
        uint8_t* sealed = xxtea_encrypt2(b.data(), static_cast<int32_t>(b.size()), &sealedLen);
        if (!sealed || static_cast<size_t>(sealedLen) != b.size() + 4) std::abort();
        int32_t openLen = -1;
        uint8_t* opened = xxtea_decrypt2(sealed, sealedLen, &openLen);
        if (!opened || openLen != static_cast<int32_t>(b.size()) || std::memcmp(opened, b.data(), b.size()) != 0)
            std::abort();
        xxtea_free(opened);
        xxtea_free(sealed);

        // And the body as received, as a message: refused, or the plain bytes of one.
        int32_t outLen = -1;
        uint8_t* plain = xxtea_decrypt2(b.data(), static_cast<int32_t>(b.size()), &outLen);
        if (plain) {
            if (outLen < 0 || static_cast<size_t>(outLen) + 4 != b.size()) std::abort();
            // Enciphering the plain bytes again gives a message that deciphers to them.
            int32_t againLen = -1;
            uint8_t* again = xxtea_encrypt2(plain, outLen, &againLen);
            if (!again) std::abort();
            int32_t backLen = -1;
            uint8_t* back = xxtea_decrypt2(again, againLen, &backLen);
            if (!back || backLen != outLen || (outLen > 0 && std::memcmp(back, plain, static_cast<size_t>(outLen)) != 0))
                std::abort();
            xxtea_free(back);
            xxtea_free(again);
            xxtea_free(plain);
        }
    }
    return 0;
}
