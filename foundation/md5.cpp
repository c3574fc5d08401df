/*
 * Computes MD5 digests through OpenSSL's EVP interface and gives them as hexadecimal text. The
 * one-shot functions each run their data through a local Stream, so no state is shared between
 * calls, and Same compares two such texts.
 */
#include "foundation/md5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <vector>

namespace Md5 {

namespace {

std::string Hex(const unsigned char* d, unsigned n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (unsigned i = 0; i < n; ++i) {
        // High half first: byte 0xAF gives "a" from 10 and "f" from 15.
        out[2 * i] = kDigits[d[i] >> 4];
        out[2 * i + 1] = kDigits[d[i] & 15];
    }
    return out;
}

}  // namespace

struct Stream::Impl {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Impl() { EVP_DigestInit_ex(ctx, EVP_md5(), nullptr); }
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

Stream::Stream() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can delete Impl only where the type is complete.
Stream::~Stream() = default;

void Stream::Update(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(impl_->ctx, bytes.data(), bytes.size());
}

void Stream::Update(std::string_view bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(impl_->ctx, bytes.data(), bytes.size());
}

std::string Stream::Finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_DigestFinal_ex(impl_->ctx, digest, &n);
    // A finalised context takes no more data until it is set up again, so a later Update depends
    // on this call.
    EVP_DigestInit_ex(impl_->ctx, EVP_md5(), nullptr);
    return Hex(digest, n);
}

std::string OfBuffer(std::span<const std::uint8_t> bytes) {
    Stream s;
    s.Update(bytes);
    return s.Finish();
}

std::string OfText(std::string_view text) {
    Stream s;
    s.Update(text);
    return s.Finish();
}

std::optional<std::string> OfFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::nullopt;
    Stream s;
    std::vector<std::uint8_t> buf(1 << 16);
    bool ok = true;
    for (;;) {
        size_t n = std::fread(buf.data(), 1, buf.size(), f);
        if (n > 0) s.Update(std::span<const std::uint8_t>(buf.data(), n));
        // A short read means the end or an error, and ferror tells which. A file of exactly 65536
        // bytes takes a second read, which returns 0.
        if (n < buf.size()) {
            ok = std::ferror(f) == 0;
            break;
        }
    }
    std::fclose(f);
    if (!ok) return std::nullopt;
    return s.Finish();
}

bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Both sides usually come from the same writer in the same case.
    if (a == b) return true;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folds only ASCII letters, so the locale plays no part.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace Md5
