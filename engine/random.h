#pragma once

#include <cstdint>

namespace engine {

// The engine's one shared random stream, as game code expects of it: jitter for effects, weather
// and decorations draws from here. Seeded from the clock at start; InitState makes a run
// repeatable (tests and replays seed it). Main thread only.
class Random {
public:
    static void InitState(std::uint32_t seed);

    // Uniform in [0, 1], both ends included.
    static float value();

    // Uniform in [min, max], both ends included; the ends may come in either order.
    static float Range(float min, float max);

    // Uniform in [min, max): the upper end is never drawn. An empty range answers min.
    static int Range(int min, int max);

private:
    static std::uint64_t Next();
};

}  // namespace engine
