#pragma once
// SHA-256 digests as 64 lower-case hexadecimal characters (OpenSSL EVP). Safe from any thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Sha256 {

std::string OfBuffer(std::span<const std::uint8_t> bytes);
std::string OfText(std::string_view text);

// True when `digest` is 64 hexadecimal characters, in either case.
bool IsDigest(std::string_view digest);
// Digests compared without regard to case; false unless both are digests.
bool Same(std::string_view a, std::string_view b);

}  // namespace Sha256
