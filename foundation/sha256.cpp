/*
 * Hashes bytes or text with SHA-256 through OpenSSL and compares digests held as hexadecimal text.
 * Both hashing entry points share Digest, which returns an empty string when an OpenSSL step
 * fails, so a caller can tell failure from a digest.
 */
#include "foundation/sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace Sha256 {

namespace {

std::string Digest(const void* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        (size > 0 && EVP_DigestUpdate(ctx.get(), data, size) != 1) || EVP_DigestFinal_ex(ctx.get(), digest, &n) != 1)
        return {};
    static const char kDigits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (unsigned i = 0; i < n; ++i) {
        // High four bits first: byte 0x3f gives '3' and then 'f', so n bytes fill exactly 2n
        // characters.
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return out;
}

}  // namespace

std::string OfBuffer(std::span<const std::uint8_t> bytes) { return Digest(bytes.data(), bytes.size()); }
std::string OfText(std::string_view text) { return Digest(text.data(), text.size()); }

bool IsDigest(std::string_view digest) {
    return digest.size() == 64 &&
           std::all_of(digest.begin(), digest.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool Same(std::string_view a, std::string_view b) {
    // Without this test two empty strings, as two failed hashes return, would compare equal.
    if (!IsDigest(a) || !IsDigest(b)) return false;
    return std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace Sha256
