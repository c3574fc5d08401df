#include "engine/particle_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// How many of the times start + k * step, k >= 0, lie at or before x.
double StepsUpTo(double x, double start, double step) {
    const double k = std::floor((x - start) / step + kEdge);
    return k < 0.0 ? 0.0 : k + 1.0;
}

std::vector<ParticleSystem*>& Systems() {
    static std::vector<ParticleSystem*> systems = [] {
        detail::RegisterSystemStep(FramePhase::BeforeLateUpdate, system_order::kParticles, &ParticleSystem::StepAll);
        return std::vector<ParticleSystem*>{};
    }();
    return systems;
}

}  // namespace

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
        if (ps->state_ == State::Paused || (ps->state_ == State::Stopped && !ps->living_)) continue;
        const SceneObject* o = ps->sceneObject();
        if (o == nullptr || !o->activeInHierarchy()) continue;
        ps->Advance(dt);
    }
}

void ParticleSystem::Advance(double dt) {
    if (state_ == State::Paused || (state_ == State::Stopped && !living_)) return;
    time_ += dt * Safe(simulationSpeed);
    if (state_ == State::Playing) {
        if (!loop && time_ >= EmissionEnd() && particleCount() == 0) state_ = State::Stopped;
    } else if (particleCount() == 0) {
        living_ = false;
    }
}

double ParticleSystem::EmissionEnd() const { return loop ? kForever : Safe(startDelay) + Safe(duration); }

double ParticleSystem::BirthsBetween(double lo, double hi) const {
    const double delay = Safe(startDelay);
    double n = 0.0;
    if (const double rate = Safe(rateOverTime); rate > 0.0) {
        // The n-th birth at delay + n / rate, n from 1: the first of the steps from delay is not one.
        const double step = 1.0 / rate;
        n += std::max(0.0, StepsUpTo(hi, delay, step) - 1.0) - std::max(0.0, StepsUpTo(lo, delay, step) - 1.0);
    }
    const double cycle = Safe(duration);
    for (const ParticleBurst& b : bursts) {
        if (b.count <= 0) continue;
        const double at = delay + Safe(b.time);
        double times;
        if (loop && cycle > 0.0) {
            // A burst past the end of the cycle never comes round.
            if (Safe(b.time) >= cycle) continue;
            times = StepsUpTo(hi, at, cycle) - StepsUpTo(lo, at, cycle);
        } else {
            times = (lo < at - kEdge && at <= hi + kEdge) ? 1.0 : 0.0;
        }
        n += times * b.count;
    }
    return n;
}

int ParticleSystem::particleCount() const {
    if (state_ == State::Stopped && !living_) return 0;
    const double life = Safe(startLifetime);
    if (life <= 0.0) return 0;
    // Alive now: born in (now - lifetime, now], after the last Clear, while emission was on.
    const double lo = std::max(time_ - life, clearedAt_);
    const double hi = std::min(time_, EmissionEnd());
    double n = 0.0;
    for (const Window& w : windows_) {
        const double a = std::max(lo, w.from);
        const double b = std::min(hi, w.to);
        if (b > a) n += BirthsBetween(a, b);
    }
    const double cap = static_cast<double>(std::max(0, maxParticles));
    return static_cast<int>(std::min(n, cap));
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
    // Windows every live particle is younger than can go.
    const double oldest = std::max(time_ - Safe(startLifetime), clearedAt_);
    std::erase_if(windows_, [oldest](const Window& w) { return w.to <= oldest; });
    windows_.push_back({time_, kForever});
}

void ParticleSystem::CloseWindow() {
    if (!windows_.empty() && windows_.back().to == kForever) windows_.back().to = time_;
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
    windows_.clear();
    if (emitting_) windows_.push_back({-1.0, kForever});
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
    if (playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() {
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
