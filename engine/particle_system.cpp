#include "engine/particle_system.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/player.h"
#include "engine/time.h"

namespace engine {

namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();
// Births fall on exact multiples of 1 / rate; a clock that reached one by summed frame times may
// stand a rounding error short of it.
constexpr double kEdge = 1e-7;

// Settings are authored data: a negative or non-finite value means nothing happens.
double Safe(float v) { return std::isfinite(v) && v > 0.0f ? static_cast<double>(v) : 0.0; }

// Free slots of the blocks systems are made in, last freed first; blocks are kept for reuse.
struct Slots {
    static constexpr std::size_t kPerBlock = 64;
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    std::vector<void*> free;
};

Slots& TheSlots() {
    static Slots slots;
    return slots;
}

std::vector<ParticleSystem*>& Systems() {
    static std::vector<ParticleSystem*> systems = [] {
        detail::RegisterSystemStep(FramePhase::BeforeLateUpdate, system_order::kParticles, &ParticleSystem::StepAll);
        return std::vector<ParticleSystem*>{};
    }();
    return systems;
}

}  // namespace

void* ParticleSystem::operator new(std::size_t size) {
    // A type derived from this one is bigger than a slot: it goes to the heap.
    if (size != sizeof(ParticleSystem)) return ::operator new(size);
    Slots& slots = TheSlots();
    if (slots.free.empty()) {
        constexpr std::size_t stride = (sizeof(ParticleSystem) + alignof(std::max_align_t) - 1) /
                                       alignof(std::max_align_t) * alignof(std::max_align_t);
        auto block = std::make_unique<unsigned char[]>(stride * Slots::kPerBlock);
        slots.free.reserve(slots.free.size() + Slots::kPerBlock);
        for (std::size_t i = Slots::kPerBlock; i-- > 0;) slots.free.push_back(block.get() + i * stride);
        slots.blocks.push_back(std::move(block));
    }
    void* p = slots.free.back();
    slots.free.pop_back();
    return p;
}

void ParticleSystem::operator delete(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
    if (size != sizeof(ParticleSystem)) {
        ::operator delete(p);
        return;
    }
    TheSlots().free.push_back(p);
}

ParticleSystem::ParticleSystem() {
    auto& all = Systems();
    stepIndex_ = static_cast<int>(all.size());
    all.push_back(this);
}

ParticleSystem::~ParticleSystem() {
    auto& all = Systems();
    if (stepIndex_ >= 0 && stepIndex_ < static_cast<int>(all.size()) && all[stepIndex_] == this) {
        all[stepIndex_] = all.back();
        all[stepIndex_]->stepIndex_ = stepIndex_;
        all.pop_back();
    }
}

void ParticleSystem::StepAll() {
    const double dt = Time::deltaTime();
    // Advancing runs no callbacks, so no system can come or go during the walk.
    for (ParticleSystem* ps : Systems()) {
        if (!ps->shown_ || ps->state_ == State::Paused || (ps->state_ == State::Stopped && !ps->living_)) continue;
        ps->Advance(dt);
    }
}

void ParticleSystem::Advance(double dt) {
    if (state_ == State::Paused || (state_ == State::Stopped && !living_)) return;
    time_ += dt * Safe(simulationSpeed);
    if (state_ == State::Playing) {
        if (!loop && time_ >= Read().emissionEnd && particleCount() == 0) state_ = State::Stopped;
    } else if (particleCount() == 0) {
        living_ = false;
    }
}

namespace {

// How many of the times at + j * cycle, j >= 0, lie in (lo, hi]; once, at `at`, when the bursts
// do not come round (perCycle 0).
double BurstTimes(double at, double perCycle, double lo, double hi) {
    if (perCycle > 0.0) {
        const double jh = std::floor((hi - at) * perCycle + kEdge);
        const double jl = std::floor((lo - at) * perCycle + kEdge);
        return (jh < 0.0 ? 0.0 : jh + 1.0) - (jl < 0.0 ? 0.0 : jl + 1.0);
    }
    return (lo < at - kEdge && at <= hi + kEdge) ? 1.0 : 0.0;
}

}  // namespace

const ParticleSystem::Settings& ParticleSystem::Read() const {
    Settings& k = settings_;
    if (k.writes == detail::particleSettingWrites) return k;
    k.writes = detail::particleSettingWrites;
    k.delay = Safe(startDelay);
    k.rate = Safe(rateOverTime);
    k.cycle = Safe(duration);
    k.perCycle = loop && k.cycle > 0.0 ? 1.0 / k.cycle : 0.0;
    k.life = Safe(startLifetime);
    k.emissionEnd = loop ? kForever : k.delay + k.cycle;
    k.cap = static_cast<double>(std::max(0, static_cast<int>(maxParticles)));
    if (bursts.size() > static_cast<std::size_t>(kKeptBursts)) {
        k.burstsDue = -1;
        return k;
    }
    k.burstsDue = 0;
    for (const ParticleBurst& b : bursts) {
        const double into = Safe(b.time);
        // A burst past the end of the cycle never comes round.
        if (b.count <= 0 || (k.perCycle > 0.0 && into >= k.cycle)) continue;
        k.burstAt[k.burstsDue] = k.delay + into;
        k.burstParticles[k.burstsDue] = static_cast<double>(b.count);
        ++k.burstsDue;
    }
    return k;
}

double ParticleSystem::BirthsBetween(const Settings& k, double lo, double hi) const {
    double n = 0.0;
    if (k.rate > 0.0) {
        // The n-th birth at delay + n / rate, n from 1.
        n += std::max(0.0, std::floor((hi - k.delay) * k.rate + kEdge)) -
             std::max(0.0, std::floor((lo - k.delay) * k.rate + kEdge));
    }
    if (k.burstsDue >= 0) {
        for (int i = 0; i < k.burstsDue; ++i) n += BurstTimes(k.burstAt[i], k.perCycle, lo, hi) * k.burstParticles[i];
        return n;
    }
    for (const ParticleBurst& b : bursts) {
        const double into = Safe(b.time);
        if (b.count <= 0 || (k.perCycle > 0.0 && into >= k.cycle)) continue;
        n += BurstTimes(k.delay + into, k.perCycle, lo, hi) * b.count;
    }
    return n;
}

int ParticleSystem::particleCount() const {
    // What a start gives (a burst at time 0) is born in the first step, as the engine emits it.
    if ((state_ == State::Stopped && !living_) || time_ <= 0.0) return 0;
    const Settings& k = Read();
    if (k.life <= 0.0) return 0;
    // Alive now: born in (now - lifetime, now], after the last Clear, while emission was on.
    const double lo = std::max(time_ - k.life, clearedAt_);
    const double hi = std::min(time_, k.emissionEnd);
    double n = 0.0;
    auto add = [&](const Window& w) {
        const double a = std::max(lo, w.from);
        const double b = std::min(hi, w.to);
        if (b > a) n += BirthsBetween(k, a, b);
    };
    for (const Window& w : earlier_) add(w);
    if (hasLast_) add(last_);
    return static_cast<int>(std::min(n, k.cap));
}

int ParticleSystem::GetBursts(std::vector<ParticleBurst>& out) const {
    const std::size_t n = std::min(out.size(), bursts.size());
    std::copy_n(bursts.begin(), n, out.begin());
    return static_cast<int>(n);
}

void ParticleSystem::SetEmissionEnabled(bool enabled) {
    if (enabled == emitting_) return;
    emitting_ = enabled;
    if (state_ == State::Stopped) return;
    if (!enabled) {
        CloseWindow();
        return;
    }
    const bool had = hasLast_;
    hasLast_ = true;
    if (time_ <= 0.0) {
        // Switched on before the first step: as if it had never been off.
        earlier_.clear();
        last_ = {-1.0, kForever};
        return;
    }
    // Windows every live particle is younger than can go.
    const double oldest = std::max(time_ - Safe(startLifetime), clearedAt_);
    std::erase_if(earlier_, [oldest](const Window& w) { return w.to <= oldest; });
    if (had && last_.to > oldest) earlier_.push_back(last_);
    last_ = {time_, kForever};
}

void ParticleSystem::CloseWindow() {
    if (hasLast_ && last_.to == kForever) last_.to = time_;
}

template <class F>
void ParticleSystem::ForSystems(bool withChildren, F&& f) {
    if (!withChildren || sceneObject() == nullptr) {
        f(*this);
        return;
    }
    for (ParticleSystem* ps : ComponentsInHierarchy<ParticleSystem>(*sceneObject(), false)) f(*ps);
}

void ParticleSystem::PlaySelf() {
    if (state_ == State::Playing) return;
    if (state_ == State::Paused) {
        state_ = State::Playing;
        return;
    }
    state_ = State::Playing;
    living_ = false;
    time_ = 0.0;
    // A burst at time 0 is born at the start: the first window reaches back past it.
    clearedAt_ = -1.0;
    earlier_.clear();
    last_ = {-1.0, kForever};
    hasLast_ = emitting_;
}

void ParticleSystem::StopSelf() {
    if (state_ == State::Stopped) return;
    CloseWindow();
    state_ = State::Stopped;
    // The count reads a stopped system's particles only while it still runs for them.
    living_ = true;
    living_ = particleCount() > 0;
}

void ParticleSystem::Play(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& ps) { ps.PlaySelf(); });
}

void ParticleSystem::Stop(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& ps) { ps.StopSelf(); });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& ps) {
        ps.ClearSelf();
        if (ps.state_ == State::Stopped) ps.living_ = false;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& ps) {
        if (ps.state_ == State::Playing) ps.state_ = State::Paused;
    });
}

void ParticleSystem::OnEnable() {
    shown_ = true;
    if (playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() {
    shown_ = false;
    StopSelf();
    ClearSelf();
    living_ = false;
}

void ParticleSystem::CopyFrom(const Component& original, const CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const ParticleSystem&>(original);
    loop = o.loop;
    duration = o.duration;
    startDelay = o.startDelay;
    startLifetime = o.startLifetime;
    startSize = o.startSize;
    simulationSpeed = o.simulationSpeed;
    playOnAwake = o.playOnAwake;
    maxParticles = o.maxParticles;
    rateOverTime = o.rateOverTime;
    bursts = o.bursts;
    emitting_ = o.emitting_;
}

}  // namespace engine
