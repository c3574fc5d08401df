#pragma once
// Particle systems, headless: nothing is simulated per particle. A system keeps its own clock
// (game time x simulationSpeed since Play) and answers how many particles live from its settings
// alone, so a thousand systems cost a thousand clock steps a frame and nothing is stored per
// particle.
//
// Births: the n-th particle of the rate is born at startDelay + n / rateOverTime (n >= 1), each
// burst's particles at startDelay + its time (in every cycle of `duration` when looping); each
// lives startLifetime seconds. A looping system emits until Stop; one that does not loop stops
// emitting at startDelay + duration and goes on playing until its last particle has died. Births
// while emission is switched off never happen; Clear kills every live particle; no more than
// maxParticles live at once.
//
// Play on a stopped system starts its cycle again from time 0 (the particles left from before
// are gone); Play on a paused one goes on from where it stood. Stop ends the emission: the
// system no longer plays, its particles live out their lifetime. A system whose object is
// switched off stops and loses its particles; with playOnAwake it plays whenever its object is
// switched on.
//
// Every system moves on in one engine step (the BeforeLateUpdate phase, beside the animations),
// so a Play in Update is seen by the same frame's LateUpdate.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/object.h"

namespace engine {

struct ParticleBurst {
    float time = 0.0f;  // seconds into the cycle
    int count = 0;
};

namespace detail {
// Counts the writes of every setting a live count reads, in every system: a system keeps what
// it worked out from its settings until the next write anywhere.
inline std::uint64_t particleSettingWrites = 0;
}  // namespace detail

// A particle system setting that the live count reads; used like a plain T.
template <class T>
class ParticleSetting {
public:
    constexpr ParticleSetting(T value) : value_(value) {}  // NOLINT: stands in for a plain T
    ParticleSetting(const ParticleSetting&) = default;
    ParticleSetting& operator=(const ParticleSetting& o) { return *this = o.value_; }
    ParticleSetting& operator=(T value) {
        value_ = value;
        ++detail::particleSettingWrites;
        return *this;
    }
    operator T() const { return value_; }  // NOLINT: reads like the plain T

private:
    T value_;
};

// The bursts of a particle system, a list the live count reads; every change goes through here,
// a burst handed out for writing included.
class ParticleBursts {
public:
    ParticleBursts() = default;
    ParticleBursts(const ParticleBursts&) = default;
    ParticleBursts& operator=(const ParticleBursts& o) { return *this = o.list_; }
    ParticleBursts& operator=(std::vector<ParticleBurst> list) {
        list_ = std::move(list);
        Written();
        return *this;
    }
    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    const ParticleBurst& operator[](std::size_t i) const { return list_[i]; }
    ParticleBurst& operator[](std::size_t i) {
        Written();
        return list_[i];
    }
    void clear() {
        list_.clear();
        Written();
    }
    void push_back(const ParticleBurst& burst) {
        list_.push_back(burst);
        Written();
    }
    std::vector<ParticleBurst>::const_iterator begin() const { return list_.begin(); }
    std::vector<ParticleBurst>::const_iterator end() const { return list_.end(); }
    const std::vector<ParticleBurst>& list() const { return list_; }

private:
    static void Written() { ++detail::particleSettingWrites; }
    std::vector<ParticleBurst> list_;
};

class ParticleSystem : public Component {
public:
    ParticleSystem();
    ~ParticleSystem() override;
    // Systems are stepped and counted together every frame: they live side by side in blocks of
    // their own rather than wherever the heap puts them.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // ---- main module ----
    ParticleSetting<bool> loop = true;
    ParticleSetting<float> duration = 5.0f;  // seconds of one cycle
    ParticleSetting<float> startDelay = 0.0f;
    ParticleSetting<float> startLifetime = 5.0f;
    float startSize = 1.0f;
    ParticleSetting<float> simulationSpeed = 1.0f;
    bool playOnAwake = true;
    ParticleSetting<int> maxParticles = 1000;

    // ---- emission ----
    bool emissionEnabled() const { return emitting_; }
    void SetEmissionEnabled(bool enabled);
    ParticleSetting<float> rateOverTime = 10.0f;  // particles per second
    ParticleBursts bursts;
    int burstCount() const { return static_cast<int>(bursts.size()); }
    // Copies up to out.size() bursts; returns how many were copied.
    int GetBursts(std::vector<ParticleBurst>& out) const;

    // ---- playing; withChildren reaches the systems under the object too (active ones, by the
    // own flags below this object) ----
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    void Clear(bool withChildren = true);
    void Pause(bool withChildren = true);

    bool isPlaying() const;
    bool isPaused() const;
    // Stopped and without live particles.
    bool isStopped() const;
    // Seconds of the system's own clock since it last started.
    double time() const;
    int particleCount() const;

    // The step every system runs in, for the frame's game time; what the player's phase calls.
    static void StepAll();
    // One step of this system by `dt` seconds of game time.
    void Advance(double dt);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    enum class State : std::uint8_t { Stopped, Playing, Paused };
    // A span of the system's clock during which births happen: (from, to].
    struct Window {
        double from;
        double to;
    };
    // What the count reads of the settings, made safe and worked out once and kept until a
    // setting is written: every system is counted every frame, its settings seldom change.
    static constexpr int kKeptBursts = 4;
    struct Settings {
        std::uint64_t writes = ~std::uint64_t{0};  // detail::particleSettingWrites when worked out
        double delay = 0;
        double rate = 0;
        double cycle = 0;
        double perCycle = 0;  // 1 / cycle when bursts come round, else 0
        double life = 0;
        double emissionEnd = 0;  // the clock reading after which no births happen
        double speed = 0;
        double cap = 0;
        // The bursts that can happen: their first time on the clock and their count; -1 when there
        // are more than are kept, which are then read from `bursts` each time.
        int burstsDue = 0;
        float burstParticles[kKeptBursts] = {};
        double burstAt[kKeptBursts] = {};
    };
    // Everything the step and the count read, in one array the step owns (one record a system,
    // side by side), so a frame of a thousand systems walks one block of memory.
    struct Record {
        ParticleSystem* owner = nullptr;
        double time = 0.0;
        double clearedAt = -1.0;
        // The latest window inline (a system seldom has another); the earlier ones that still
        // hold live particles after it are the owner's `earlier_`.
        Window last{0.0, 0.0};
        State state = State::Stopped;
        bool living = false;  // the clock runs for particles left after a Stop
        bool shown = false;   // enabled on an active object, so the step moves it on
        bool hasLast = false;
        bool hasEarlier = false;
        Settings settings;
    };
    static std::vector<Record>& Records();
    Record& rec() { return Records()[static_cast<std::size_t>(stepIndex_)]; }
    const Record& rec() const { return Records()[static_cast<std::size_t>(stepIndex_)]; }

    template <class F>
    void ForSystems(bool withChildren, F&& f);
    void PlaySelf();
    void StopSelf();
    void ClearSelf();
    static const Settings& Read(Record& r);
    void Derive(Settings& k) const;
    static void AdvanceRecord(Record& r, double dt);
    static int Count(Record& r);
    // Particles born in (lo, hi] by the rate and the bursts, emission windows ignored.
    static double BirthsBetween(const Record& r, double lo, double hi);
    void CloseWindow();

    bool emitting_ = true;
    std::vector<Window> earlier_;
    int stepIndex_ = -1;
};

}  // namespace engine
