#include "engine/random.h"

#include <chrono>

namespace engine {

namespace {

// splitmix64 turns any seed (0 included) into a well-mixed state for xorshift64*.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x != 0 ? x : 0x9E3779B97F4A7C15ull;
}

std::uint64_t& State() {
    static std::uint64_t state =
        Mix(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return state;
}

constexpr std::uint64_t kUnit = 1ull << 24;  // a float holds every step of 1/2^24 in [0, 1] exactly

}  // namespace

void Random::InitState(std::uint32_t seed) { State() = Mix(seed); }

std::uint64_t Random::Next() {
    std::uint64_t& x = State();
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x * 0x2545F4914F6CDD1Dull;
}

float Random::value() {
    // kUnit + 1 outcomes, so both 0 and 1 can be drawn.
    return static_cast<float>((Next() >> 16) % (kUnit + 1)) / static_cast<float>(kUnit);
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(Next() % span));
}

}  // namespace engine
