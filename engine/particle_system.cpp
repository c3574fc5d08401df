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

std::vector<ParticleSystem::Record>& ParticleSystem::Records() {
    static std::vector<Record> records = [] {
        detail::RegisterSystemStep(FramePhase::BeforeLateUpdate, system_order::kParticles, &ParticleSystem::StepAll);
        return std::vector<Record>{};
    }();
    return records;
}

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
    auto& all = Records();
    stepIndex_ = static_cast<int>(all.size());
    all.emplace_back().owner = this;
}

ParticleSystem::~ParticleSystem() {
    auto& all = Records();
    const auto i = static_cast<std::size_t>(stepIndex_);
    if (stepIndex_ >= 0 && i < all.size() && all[i].owner == this) {
        all[i] = all.back();
        all[i].owner->stepIndex_ = stepIndex_;
        all.pop_back();
    }
}

bool ParticleSystem::isPlaying() const { return rec().state == State::Playing; }
bool ParticleSystem::isPaused() const { return rec().state == State::Paused; }
bool ParticleSystem::isStopped() const { return rec().state == State::Stopped && !rec().living; }
double ParticleSystem::time() const { return rec().time; }

void ParticleSystem::StepAll() {
    const double dt = Time::deltaTime();
    // Advancing runs no callbacks, so no system can come or go during the walk.
    for (Record& r : Records()) {
        if (!r.shown || r.state == State::Paused || (r.state == State::Stopped && !r.living)) continue;
        AdvanceRecord(r, dt);
    }
}

void ParticleSystem::Advance(double dt) { AdvanceRecord(rec(), dt); }

void ParticleSystem::AdvanceRecord(Record& r, double dt) {
    if (r.state == State::Paused || (r.state == State::Stopped && !r.living)) return;
    const Settings& k = Read(r);
    r.time += dt * k.speed;
    if (r.state == State::Playing) {
        if (r.time >= k.emissionEnd && Count(r) == 0) r.state = State::Stopped;
    } else if (Count(r) == 0) {
        r.living = false;
    }
}

const ParticleSystem::Settings& ParticleSystem::Read(Record& r) {
    Settings& k = r.settings;
    if (k.writes != detail::particleSettingWrites) r.owner->Derive(k);
    return k;
}

void ParticleSystem::Derive(Settings& k) const {
    k.writes = detail::particleSettingWrites;
    k.delay = Safe(startDelay);
    k.rate = Safe(rateOverTime);
    k.cycle = Safe(duration);
    k.perCycle = loop && k.cycle > 0.0 ? 1.0 / k.cycle : 0.0;
    k.life = Safe(startLifetime);
    k.emissionEnd = loop ? kForever : k.delay + k.cycle;
    k.speed = Safe(simulationSpeed);
    k.cap = static_cast<double>(std::max(0, static_cast<int>(maxParticles)));
    if (bursts.size() > static_cast<std::size_t>(kKeptBursts)) {
        k.burstsDue = -1;
        return;
    }
    k.burstsDue = 0;
    for (const ParticleBurst& b : bursts) {
        const double into = Safe(b.time);
        // A burst past the end of the cycle never comes round.
        if (b.count <= 0 || (k.perCycle > 0.0 && into >= k.cycle)) continue;
        k.burstAt[k.burstsDue] = k.delay + into;
        k.burstParticles[k.burstsDue] = static_cast<float>(b.count);
        ++k.burstsDue;
    }
}

double ParticleSystem::BirthsBetween(const Record& r, double lo, double hi) {
    const Settings& k = r.settings;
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
    for (const ParticleBurst& b : r.owner->bursts) {
        const double into = Safe(b.time);
        if (b.count <= 0 || (k.perCycle > 0.0 && into >= k.cycle)) continue;
        n += BurstTimes(k.delay + into, k.perCycle, lo, hi) * b.count;
    }
    return n;
}

int ParticleSystem::particleCount() const { return Count(Records()[static_cast<std::size_t>(stepIndex_)]); }

int ParticleSystem::Count(Record& r) {
    // What a start gives (a burst at time 0) is born in the first step, as the engine emits it.
    if ((r.state == State::Stopped && !r.living) || r.time <= 0.0) return 0;
    const Settings& k = Read(r);
    if (k.life <= 0.0) return 0;
    // Alive now: born in (now - lifetime, now], after the last Clear, while emission was on.
    const double lo = std::max(r.time - k.life, r.clearedAt);
    const double hi = std::min(r.time, k.emissionEnd);
    double n = 0.0;
    auto add = [&](const Window& w) {
        const double a = std::max(lo, w.from);
        const double b = std::min(hi, w.to);
        if (b > a) n += BirthsBetween(r, a, b);
    };
    if (r.hasEarlier)
        for (const Window& w : r.owner->earlier_) add(w);
    if (r.hasLast) add(r.last);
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
    Record& r = rec();
    if (r.state == State::Stopped) return;
    if (!enabled) {
        CloseWindow();
        return;
    }
    const bool had = r.hasLast;
    r.hasLast = true;
    if (r.time <= 0.0) {
        // Switched on before the first step: as if it had never been off.
        earlier_.clear();
        r.hasEarlier = false;
        r.last = {-1.0, kForever};
        return;
    }
    // Windows every live particle is younger than can go.
    const double oldest = std::max(r.time - Safe(startLifetime), r.clearedAt);
    std::erase_if(earlier_, [oldest](const Window& w) { return w.to <= oldest; });
    if (had && r.last.to > oldest) earlier_.push_back(r.last);
    r.hasEarlier = !earlier_.empty();
    r.last = {r.time, kForever};
}

void ParticleSystem::CloseWindow() {
    Record& r = rec();
    if (r.hasLast && r.last.to == kForever) r.last.to = r.time;
}

// Before the first step nothing is born yet, so nothing is cleared.
void ParticleSystem::ClearSelf() {
    Record& r = rec();
    r.clearedAt = r.time > 0.0 ? r.time : -1.0;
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
    Record& r = rec();
    if (r.state == State::Playing) return;
    if (r.state == State::Paused) {
        r.state = State::Playing;
        return;
    }
    r.state = State::Playing;
    r.living = false;
    r.time = 0.0;
    // A burst at time 0 is born at the start: the first window reaches back past it.
    r.clearedAt = -1.0;
    earlier_.clear();
    r.hasEarlier = false;
    r.last = {-1.0, kForever};
    r.hasLast = emitting_;
}

void ParticleSystem::StopSelf() {
    Record& r = rec();
    if (r.state == State::Stopped) return;
    CloseWindow();
    r.state = State::Stopped;
    // The count reads a stopped system's particles only while it still runs for them.
    r.living = true;
    r.living = Count(r) > 0;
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
        Record& r = ps.rec();
        if (r.state == State::Stopped) r.living = false;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& ps) {
        Record& r = ps.rec();
        if (r.state == State::Playing) r.state = State::Paused;
    });
}

void ParticleSystem::OnEnable() {
    rec().shown = true;
    if (playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() {
    rec().shown = false;
    StopSelf();
    ClearSelf();
    rec().living = false;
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
