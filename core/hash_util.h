#pragma once
// Running 32-bit hashes (start at 5381, multiply by 33 and add) for the cache keys of models and
// templates. The keys live only for one run, so a text may be fed through its own hash code.
#include <cstdint>
#include <string_view>

#include "foundation/singleton.h"

namespace engine {
class Object;
}

class HashUtil : public Singleton<HashUtil> {
public:
    static constexpr int cHash = 5381;

    static int InitHashValue() { return cHash; }
    static void HashCode(int& hash, std::uint8_t value) {
        hash = static_cast<int>(static_cast<std::uint32_t>(hash) * 33u + value);
    }
    // The four bytes of value, least significant first.
    static void HashCode(int& hash, int value) {
        const auto u = static_cast<std::uint32_t>(value);
        HashCode(hash, static_cast<std::uint8_t>(u & 0xFF));
        HashCode(hash, static_cast<std::uint8_t>((u >> 8) & 0xFF));
        HashCode(hash, static_cast<std::uint8_t>((u >> 16) & 0xFF));
        HashCode(hash, static_cast<std::uint8_t>(u >> 24));
    }
    // A text through its own hash code.
    static void HashCode(int& hash, std::string_view text);
    // Nothing for an absent or destroyed object; otherwise its instance id.
    static void HashCode(int& hash, const engine::Object* object);
};
