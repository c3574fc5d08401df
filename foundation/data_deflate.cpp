/*
 * Compresses and expands whole buffers in one call through zlib's stream interface, returning the
 * bytes written or -1. The overloads without lengths check that both sizes fit an int and forward
 * to the ones with lengths. Those check the lengths against the spans, set up a z_stream, run it
 * to Z_STREAM_END and release it on success and failure alike.
 */
#include "foundation/data_deflate.h"

#include <limits>

#include <zlib.h>

#include "foundation/qlog.h"

namespace {

constexpr int kLevel = 1;

// A length may cover just part of its buffer: for 16 bytes, 10 passes while 17 and -1 are refused.
bool LengthFits(int len, std::size_t real) { return len >= 0 && static_cast<std::size_t>(len) <= real; }

bool SizeFits(std::size_t size) { return size <= static_cast<std::size_t>(std::numeric_limits<int>::max()); }

// zlib leaves msg null for some errors; zError then gives the general text for the code.
const char* ZMsg(const z_stream& s, int rc) { return s.msg != nullptr ? s.msg : zError(rc); }

}  // namespace

int DataDeflate::Deflate(std::span<std::uint8_t> compr, int comprLen, std::span<const std::uint8_t> uncompr,
                         int uncomprLen) {
    if (!LengthFits(comprLen, compr.size()) || !LengthFits(uncomprLen, uncompr.size())) {
        QLog::LogError("DataDeflate Deflate bad length: comprLen {0} of {1}, uncomprLen {2} of {3}", comprLen,
                       compr.size(), uncomprLen, uncompr.size());
        return -1;
    }
    // Zeroing also nulls the allocator fields, which deflateInit reads to pick zlib's default
    // allocation.
    z_stream s{};
    int rc = deflateInit(&s, kLevel);
    if (rc != Z_OK) {
        QLog::LogError("DataDeflate Deflate init failed: {0}", ZMsg(s, rc));
        return -1;
    }
    // zlib refuses a null output pointer even with no room; an empty buffer still needs one.
    std::uint8_t dummy = 0;
    s.next_in = const_cast<Bytef*>(uncompr.data());
    s.avail_in = static_cast<uInt>(uncomprLen);
    s.next_out = compr.empty() ? &dummy : compr.data();
    s.avail_out = static_cast<uInt>(comprLen);

    rc = deflate(&s, Z_NO_FLUSH);
    // Z_NO_FLUSH may hold data back inside the stream, so Z_FINISH is needed to write the rest and
    // the trailer. If input is left over, the output ran full; rc stays Z_OK and the check below
    // turns that into a failure.
    if (rc == Z_OK && s.avail_in == 0) rc = deflate(&s, Z_FINISH);
    if (rc != Z_STREAM_END) {
        QLog::LogError("DataDeflate Deflate failed: {0}, in {1} out {2}",
                       rc == Z_OK || rc == Z_BUF_ERROR ? "output buffer too small" : ZMsg(s, rc), uncomprLen,
                       comprLen);
        deflateEnd(&s);
        return -1;
    }
    // total_out cannot exceed comprLen, so the cast to int keeps its value.
    const auto written = static_cast<int>(s.total_out);
    rc = deflateEnd(&s);
    if (rc != Z_OK) return -1;
    return written;
}

int DataDeflate::Deflate(std::span<std::uint8_t> compr, std::span<const std::uint8_t> uncompr) {
    // Checked before the casts below, which could otherwise turn a size above the int maximum into
    // a negative or too small length.
    if (!SizeFits(compr.size()) || !SizeFits(uncompr.size())) {
        QLog::LogError("DataDeflate Deflate buffer too large: {0} / {1}", compr.size(), uncompr.size());
        return -1;
    }
    return Deflate(compr, static_cast<int>(compr.size()), uncompr, static_cast<int>(uncompr.size()));
}

int DataDeflate::Inflate(std::span<const std::uint8_t> compr, int comprLen, std::span<std::uint8_t> uncompr,
                         int uncomprLen) {
    if (!LengthFits(comprLen, compr.size()) || !LengthFits(uncomprLen, uncompr.size())) {
        QLog::LogError("DataDeflate Inflate bad length: comprLen {0} of {1}, uncomprLen {2} of {3}", comprLen,
                       compr.size(), uncomprLen, uncompr.size());
        return -1;
    }
    z_stream s{};
    // Gives an empty input a non-null pointer; it is never read, because comprLen can only be 0
    // then.
    std::uint8_t dummy_in = 0;
    s.next_in = compr.empty() ? &dummy_in : const_cast<Bytef*>(compr.data());
    s.avail_in = static_cast<uInt>(comprLen);
    int rc = inflateInit(&s);
    if (rc != Z_OK) {
        QLog::LogError("DataDeflate Inflate init failed: {0}", ZMsg(s, rc));
        return -1;
    }
    std::uint8_t dummy_out = 0;
    s.next_out = uncompr.empty() ? &dummy_out : uncompr.data();
    s.avail_out = static_cast<uInt>(uncomprLen);

    // Step until the end of the stream; a call that makes no progress means the input ran out or
    // the output is full before the end.
    for (;;) {
        rc = inflate(&s, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        // Z_OK means this call consumed input or produced output, so with finite buffers the loop
        // must end.
        if (rc == Z_OK) continue;
        const char* why = rc == Z_BUF_ERROR ? (s.avail_in == 0 ? "truncated stream" : "output buffer too small")
                                            : ZMsg(s, rc);
        QLog::LogError("DataDeflate Inflate failed: {0}, in {1} out {2}", why, comprLen, uncomprLen);
        // The output may already hold part of the data here, so its content is not usable after
        // -1.
        inflateEnd(&s);
        return -1;
    }
    const auto produced = static_cast<int>(s.total_out);
    rc = inflateEnd(&s);
    if (rc != Z_OK) return -1;
    return produced;
}

int DataDeflate::Inflate(std::span<const std::uint8_t> compr, std::span<std::uint8_t> uncompr) {
    if (!SizeFits(compr.size()) || !SizeFits(uncompr.size())) {
        QLog::LogError("DataDeflate Inflate buffer too large: {0} / {1}", compr.size(), uncompr.size());
        return -1;
    }
    return Inflate(compr, static_cast<int>(compr.size()), uncompr, static_cast<int>(uncompr.size()));
}
