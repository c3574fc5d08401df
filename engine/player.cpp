#include "engine/player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "engine/application.h"
#include "engine/player_prefs.h"
#include "engine/rect_transform.h"

namespace engine {

namespace detail {
void SavePrefsIfChanged();  // player_prefs.cpp
}

namespace {

std::atomic<Player*> gCurrent{nullptr};

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Float sums of frame times should not miss a step or a deadline by a rounding error.
constexpr double kTimeEpsilon = 1e-9;

// Clears c's slot in `list` (when the slot is c's) and forgets the index. The slot stays, as
// null, until the end of the frame, so that a walk of the list going on is not disturbed.
bool ClearSlot(std::vector<Component*>& list, int& index, const Component* c) {
    const bool held = index >= 0 && static_cast<std::size_t>(index) < list.size() &&
                      list[static_cast<std::size_t>(index)] == c;
    if (held) list[static_cast<std::size_t>(index)] = nullptr;
    index = -1;
    return held;
}

// Steps of one phase (or the resets), in running order. A system first used by a step of the
// list being walked may register into it: `next` is kept on the entry that was due, so no step
// runs twice or is skipped.
struct SystemList {
    struct Entry {
        int order;
        detail::SystemHook hook;
    };
    std::vector<Entry> entries;
    std::size_t next = 0;  // while walked: the entry to run next

    void Add(int order, detail::SystemHook hook) {
        if (!hook) return;
        for (const Entry& e : entries)
            if (e.hook == hook) return;
        auto at = std::upper_bound(entries.begin(), entries.end(), order,
                                   [](int o, const Entry& e) { return o < e.order; });
        const auto pos = static_cast<std::size_t>(at - entries.begin());
        entries.insert(at, Entry{order, hook});
        if (pos < next) ++next;
    }

    template <class G>
    void Walk(G&& guard) {
        for (next = 0; next < entries.size();) {
            detail::SystemHook hook = entries[next++].hook;
            guard(hook);
        }
        next = 0;
    }
};

struct Systems {
    SystemList phases[kFramePhaseCount];
    SystemList resets;
};

// Never destroyed: a player that outlives static destruction still finds it.
Systems& TheSystems() {
    static Systems* s = new Systems;
    return *s;
}

}  // namespace

void detail::RegisterSystemStep(FramePhase phase, int order, SystemHook step) {
    TheSystems().phases[static_cast<std::size_t>(phase)].Add(order, step);
}

void detail::RegisterSystemReset(SystemHook reset) {
    // One order for all: resets are independent of one another and run as registered.
    TheSystems().resets.Add(0, reset);
}

struct Player::TaskRecord {
    std::uint64_t id = 0;
    Component* host = nullptr;
    std::coroutine_handle<Task::promise_type> root;
    std::coroutine_handle<> resume;  // the innermost coroutine of a nested chain
    detail::WaitKind kind = detail::WaitKind::Running;
    int eligibleSerial = 0;
    double until = 0.0;
    bool (*poll)(const void*) = nullptr;
    const void* target = nullptr;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
};

void detail::Suspend(std::coroutine_handle<> h, const WaitRequest& wait) {
    Player* p = Player::Current();
    if (!p) throw std::logic_error("engine: a task waited with no current Player");
    p->SuspendCurrent(h, wait);
}

// ---- construction ----

Player::Player(ClockKind clock) : clockKind_(clock) {
    Player* expected = nullptr;
    if (!gCurrent.compare_exchange_strong(expected, this))
        throw std::logic_error("engine::Player: another player is current");
    if (clockKind_ == ClockKind::Real) clockStart_ = SteadySeconds();
    registry_.reserve(256);
    for (auto& list : phaseLists_) list.reserve(256);
    pendingStart_.reserve(64);
    pendingDestroy_.reserve(64);
    posted_.reserve(16);
    runningPosted_.reserve(16);
    Application::ClearQuitRequest();
    // A run starts with nothing left by the last one in any system.
    TheSystems().resets.Walk([this](detail::SystemHook h) { Guard(h); });
    // Changes made before the player existed are written where they came from, not lost.
    detail::SavePrefsIfChanged();
    PlayerPrefs::Load();
}

Player::~Player() {
    Shutdown();
    roots_.clear();
    gCurrent.store(nullptr);
}

Player* Player::Current() { return gCurrent.load(std::memory_order_acquire); }

SceneObject* Player::GetRoot(int index) const {
    if (index < 0 || index >= rootCount()) return nullptr;
    return roots_[static_cast<std::size_t>(index)].get();
}

int Player::phaseComponentCount(ComponentPhase phase) const {
    const auto& list = phaseLists_[static_cast<std::size_t>(phase)];
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](const Component* c) { return c; }));
}

// ---- clock ----

double Player::ClockNow() const {
    double raw = clockKind_ == ClockKind::Manual ? manualClock_ : SteadySeconds() - clockStart_;
    return raw + clockOffset_;
}

void Player::Tick(double seconds) {
    if (clockKind_ != ClockKind::Manual) throw std::logic_error("engine::Player::Tick needs the manual clock");
    AdvanceClock(seconds);
    Step();
}

void Player::AdvanceClock(double seconds) {
    if (!(seconds > 0.0)) return;  // the clock never runs backwards (NaN included)
    if (clockKind_ == ClockKind::Manual)
        manualClock_ += seconds;
    else
        clockOffset_ += seconds;
}

void Player::SetRealtimeSinceStartup(double seconds) {
    // Relabels the clock: the next frame's delta is unaffected.
    double delta = seconds - ClockNow();
    clockOffset_ += delta;
    lastFrameRealtime_ += delta;
}

void Player::SetTime(double seconds) {
    time_.time = seconds;
    time_.fixedTime = seconds;
    time_.fixedAccumulator = 0.0;
}

void Player::SetUnscaledTime(double seconds) { time_.unscaledTime = seconds; }

void Player::SetFrameCount(int frames) { time_.frameCount = frames; }

// ---- the frame ----

void Player::Step() {
    if (shutDown_) return;
    if (stepping_) {
        Debug::LogError("Player::Step: called from inside a frame; ignored");
        return;
    }
    stepping_ = true;
    TimeState& t = time_;

    double now = ClockNow();
    double raw = std::max(0.0, now - lastFrameRealtime_);
    lastFrameRealtime_ = now;
    ++frameSerial_;
    ++t.frameCount;
    t.unscaledDeltaTime = raw;
    t.unscaledTime += raw;
    // A long stall (a suspended process, a clock jump) must not turn into a burst of game time.
    t.deltaTime = std::min(raw, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
    t.fixedAccumulator += t.deltaTime;

    RunSystems(FramePhase::BeginFrame);
    RunPosted();
    if (scenePending_) {
        scenePending_ = false;
        sceneName_ = std::move(pendingScene_);
        pendingScene_.clear();
        DestroyAllRoots(true);
        if (std::function<void()> loaded = std::move(pendingSceneLoaded_)) {
            pendingSceneLoaded_ = nullptr;
            Guard(loaded);
        }
    }
    RunStarts();

    while (t.fixedAccumulator + kTimeEpsilon >= t.fixedDeltaTime) {
        t.fixedAccumulator -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        RunComponents<ComponentPhase::FixedUpdate>();
        RunSystems(FramePhase::AfterFixedStep);
        t.inFixedStep = false;
    }
    if (t.fixedAccumulator < 0.0) t.fixedAccumulator = 0.0;

    RunStarts();
    RunComponents<ComponentPhase::Update>();
    RunTaskPhase(false);
    RunSystems(FramePhase::BeforeLateUpdate);
    RunComponents<ComponentPhase::LateUpdate>();
    RunComponents<ComponentPhase::LastLateUpdate>();
    RunSystems(FramePhase::EndOfFrame);
    endPhaseSerial_ = frameSerial_;
    RunTaskPhase(true);
    RunDeferredDestruction();
    Compact();
    stepping_ = false;
}

int Player::Run(int maxFrames) {
    using Clock = std::chrono::steady_clock;
    int frames = 0;
    auto next = Clock::now();
    while ((maxFrames < 0 || frames < maxFrames) && !Application::isQuitRequested() && !shutDown_) {
        int fps = Application::targetFrameRate();
        if (fps <= 0) fps = 30;
        const double interval = 1.0 / fps;
        if (clockKind_ == ClockKind::Manual) {
            Tick(interval);
        } else {
            Step();
            const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
            next += step;
            const auto nowTp = Clock::now();
            if (next + step < nowTp)
                next = nowTp;  // far behind: do not try to catch up with a burst of frames
            else if (next > nowTp)
                std::this_thread::sleep_until(next);
        }
        ++frames;
        if (Application::isQuitRequested() && !Application::ConfirmQuit()) Application::ClearQuitRequest();
    }
    return frames;
}

void Player::RunSystems(FramePhase phase) {
    TheSystems().phases[static_cast<std::size_t>(phase)].Walk([this](detail::SystemHook h) { Guard(h); });
}

// Components added meanwhile wait for the next walk (they have not started yet); components
// destroyed meanwhile, or whose call reached a default callback, have left the list.
template <ComponentPhase Phase>
void Player::RunComponents() {
    std::vector<Component*>& list = phaseLists_[static_cast<std::size_t>(Phase)];
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_ || !c->enableDelivered_) continue;
        Guard([c] {
            if constexpr (Phase == ComponentPhase::FixedUpdate)
                c->FixedUpdate();
            else if constexpr (Phase == ComponentPhase::Update)
                c->Update();
            else if constexpr (Phase == ComponentPhase::LateUpdate)
                c->LateUpdate();
            else
                c->LastLateUpdate();
        });
    }
}

void Player::LeavePhase(Component* c, ComponentPhase phase) {
    const auto p = static_cast<std::size_t>(phase);
    if (ClearSlot(phaseLists_[p], c->phaseIndex_[p], c)) registryDirty_ = true;
}

void Player::RunPosted() {
    if (!hasPosted_.load(std::memory_order_acquire)) return;
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        std::swap(posted_, runningPosted_);
        hasPosted_.store(false, std::memory_order_release);
    }
    for (auto& fn : runningPosted_) Guard(fn);
    runningPosted_.clear();
}

void Player::Post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(std::move(fn));
    hasPosted_.store(true, std::memory_order_release);
}

void Player::RunStarts() {
    const std::size_t n = pendingStart_.size();
    if (n == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = pendingStart_[i].Get();
        if (c && !c->started_ && c->enableDelivered_) {
            c->started_ = true;
            Guard([c] { c->Start(); });
        }
    }
    pendingStart_.erase(pendingStart_.begin(), pendingStart_.begin() + static_cast<std::ptrdiff_t>(n));
}

void Player::Compact() {
    if (registryDirty_) {
        registry_.erase(std::remove(registry_.begin(), registry_.end(), nullptr), registry_.end());
        for (std::size_t i = 0; i < registry_.size(); ++i) registry_[i]->registryIndex_ = static_cast<int>(i);
        for (std::size_t p = 0; p < kComponentPhaseCount; ++p) {
            auto& list = phaseLists_[p];
            list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
            for (std::size_t i = 0; i < list.size(); ++i) list[i]->phaseIndex_[p] = static_cast<int>(i);
        }
        registryDirty_ = false;
    }
    if (tasksDirty_) {
        tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& r) { return r->finished; }),
                     tasks_.end());
        tasksDirty_ = false;
    }
    // Destructors may destroy further objects; keep going until nothing is left.
    for (int round = 0; round < 8 && !graveyard_.empty(); ++round) {
        std::vector<std::unique_ptr<Object>> dead;
        dead.swap(graveyard_);
        dead.clear();
    }
}

// ---- application events ----

void Player::SetPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    BroadcastPause(paused);
    if (paused) detail::SavePrefsIfChanged();
}

void Player::SetFocus(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    BroadcastFocus(focused);
}

// Application events reach every awoken component of an active object, enabled or not.
template <class F>
void Player::ForEachAppEventTarget(F&& f) {
    const std::size_t n = registry_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = registry_[i];
        if (c && c->awoken_ && !c->destroying_ && c->owner_->activeInHierarchy_) Guard([&] { f(c); });
    }
}

void Player::BroadcastPause(bool paused) {
    ForEachAppEventTarget([paused](Component* c) { c->OnApplicationPause(paused); });
}

void Player::BroadcastFocus(bool focused) {
    ForEachAppEventTarget([focused](Component* c) { c->OnApplicationFocus(focused); });
}

void Player::BroadcastQuit() {
    ForEachAppEventTarget([](Component* c) { c->OnApplicationQuit(); });
}

void Player::Shutdown() {
    if (shutDown_ || stepping_) {
        if (stepping_) Debug::LogError("Player::Shutdown: called from inside a frame; use Application::Quit");
        return;
    }
    stepping_ = true;  // no frame may run from inside the teardown
    BroadcastQuit();
    TheSystems().resets.Walk([this](detail::SystemHook h) { Guard(h); });
    DestroyAllRoots(false);
    pendingDestroy_.clear();
    pendingStart_.clear();
    for (std::size_t i = 0; i < tasks_.size(); ++i) FinishTask(tasks_[i].get());  // frames may start more
    registryDirty_ = true;
    tasksDirty_ = true;
    Compact();
    {
        std::lock_guard<std::mutex> lock(postMutex_);
        posted_.clear();
        hasPosted_.store(false);
    }
    detail::SavePrefsIfChanged();
    PlayerPrefs::Unload();
    stepping_ = false;
    shutDown_ = true;
}

void Player::LoadScene(std::string name, std::function<void()> loaded) {
    pendingScene_ = std::move(name);
    pendingSceneLoaded_ = std::move(loaded);
    scenePending_ = true;
}

// ---- scene graph ----

SceneObject* Player::CreateObject(std::string name, SceneObject* parent) {
    if (parent && (parent->destroying_ || parent->player_ != this)) {
        Debug::LogError("SceneObject::Create: '" + parent->name() + "' cannot take children; '" + name +
                        "' is made a root object");
        parent = nullptr;
    }
    std::unique_ptr<SceneObject> o(new SceneObject(std::move(name), this));
    SceneObject* raw = o.get();
    detail::BumpHierarchy();
    raw->parent_ = parent;
    raw->activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
    if (parent)
        parent->children_.push_back(std::move(o));
    else
        roots_.push_back(std::move(o));
    return raw;
}

std::unique_ptr<SceneObject> Player::DetachObject(SceneObject* o) {
    auto& list = o->parent_ ? o->parent_->children_ : roots_;
    // From both ends at once: what is moved or destroyed is most often what was attached last (a
    // pooled copy taken out and placed at once) or what has been there longest (the oldest of a
    // group released in the order it was made).
    std::size_t front = 0, back = list.size();
    std::size_t at = list.size();
    while (front < back) {
        if (list[front].get() == o) {
            at = front;
            break;
        }
        if (list[--back].get() == o) {
            at = back;
            break;
        }
        ++front;
    }
    if (at == list.size()) return nullptr;
    auto it = list.begin() + static_cast<std::ptrdiff_t>(at);
    std::unique_ptr<SceneObject> self = std::move(*it);
    list.erase(it);
    return self;
}

void Player::Register(Component* c) {
    c->registryIndex_ = static_cast<int>(registry_.size());
    registry_.push_back(c);
    // Until a default callback says otherwise, a component may implement every phase.
    for (std::size_t p = 0; p < kComponentPhaseCount; ++p) {
        c->phaseIndex_[p] = static_cast<int>(phaseLists_[p].size());
        phaseLists_[p].push_back(c);
    }
}

void Player::Unregister(Component* c) {
    bool cleared = ClearSlot(registry_, c->registryIndex_, c);
    for (std::size_t p = 0; p < kComponentPhaseCount; ++p)
        cleared = ClearSlot(phaseLists_[p], c->phaseIndex_[p], c) || cleared;
    if (cleared) registryDirty_ = true;
}

// Brings a component's callbacks in line with its state: Awake once its object is active,
// OnEnable / OnDisable as "enabled and active" changes. Reads the state afresh, so callbacks that
// change it again are handled by their own nested call.
void Player::Sync(Component* c) {
    SceneObject* o = c->owner_;
    if (!o) return;
    auto objectActive = [&] { return o->activeInHierarchy_ && !o->destroying_; };
    if (objectActive() && !c->awoken_ && !c->destroying_) {
        c->awoken_ = true;
        Guard([c] { c->Awake(); });
    }
    bool want = objectActive() && c->enabled_ && c->awoken_ && !c->destroying_;
    if (want && !c->enableDelivered_) {
        c->enableDelivered_ = true;
        if (!c->started_) pendingStart_.push_back(Ref<Component>(c));
        Guard([c] { c->OnEnable(); });
    } else if (!want && c->enableDelivered_) {
        c->enableDelivered_ = false;
        Guard([c] { c->OnDisable(); });
    }
    // Tasks end when their object goes inactive.
    if (!objectActive() && !c->destroying_) StopTasksOf(c);
}

void Player::SyncObject(SceneObject* o) {
    // A snapshot: the callbacks may add components.
    InlineList<Component*, 16> comps;
    for (auto& c : o->components_) comps.push_back(c.get());
    for (Component* c : comps)
        if (!c->destroying_) Sync(c);
}

// ---- destruction ----

void Player::QueueDestroy(Object* obj) {
    if (!obj->life_->alive || obj->destroyQueued_) return;
    obj->destroyQueued_ = true;
    pendingDestroy_.push_back(Ref<Object>(obj));
}

void Player::RunDeferredDestruction() {
    // Destroy calls made by OnDestroy land in the same list and are handled in this frame too.
    for (std::size_t i = 0; i < pendingDestroy_.size(); ++i) {
        Object* o = pendingDestroy_[i].Get();
        if (o) DestroyNow(o);
    }
    pendingDestroy_.clear();
}

void Player::DestroyNow(Object* obj) {
    if (!obj->life_->alive) return;
    if (auto* c = dynamic_cast<Component*>(obj)) {
        DestroyComponentNow(c);
    } else if (auto* o = dynamic_cast<SceneObject*>(obj)) {
        DestroyObjectNow(o);
    } else {
        obj->life_->alive = false;
    }
}

void Player::DestroyComponentNow(Component* c) {
    if (c->destroying_ || !c->owner_) return;
    SceneObject* o = c->owner_;
    if (o->destroying_) return;  // goes with its object
    c->destroying_ = true;
    detail::BumpHierarchy();
    if (o->rect_ == c) {
        // The object keeps the place its rectangle gave it.
        o->localPosition_ = o->localPosition();
        o->rect_ = nullptr;
        o->MarkDirty();
    }
    if (c->enableDelivered_) {
        c->enableDelivered_ = false;
        Guard([c] { c->OnDisable(); });
    }
    if (c->awoken_) Guard([c] { c->OnDestroy(); });
    StopTasksOf(c);
    c->life_->alive = false;
    Unregister(c);
    auto& list = o->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) {
        graveyard_.push_back(std::move(*it));
        list.erase(it);
    }
}

void Player::DestroyObjectNow(SceneObject* o) {
    if (o->destroying_) return;
    detail::BumpHierarchy();
    std::vector<SceneObject*> subtree;
    WalkHierarchy(*o, true, [&subtree](SceneObject& s) { subtree.push_back(&s); });
    for (SceneObject* s : subtree) s->destroying_ = true;

    std::vector<Component*> comps;
    for (SceneObject* s : subtree)
        for (auto& c : s->components_) comps.push_back(c.get());
    // Disable everything first, then destroy, parents before children.
    for (Component* c : comps) {
        if (c->enableDelivered_) {
            c->enableDelivered_ = false;
            Guard([c] { c->OnDisable(); });
        }
    }
    for (Component* c : comps) {
        if (c->destroying_) continue;
        c->destroying_ = true;
        if (c->awoken_) Guard([c] { c->OnDestroy(); });
        StopTasksOf(c);
        c->life_->alive = false;
        Unregister(c);
    }
    for (SceneObject* s : subtree) s->life_->alive = false;
    if (auto self = DetachObject(o)) graveyard_.push_back(std::move(self));
}

void Player::DestroyAllRoots(bool keepMarked) {
    for (int round = 0; round < 16; ++round) {
        std::vector<SceneObject*> victims;
        for (auto& r : roots_)
            if (!r->destroying_ && !(keepMarked && r->keep_)) victims.push_back(r.get());
        if (victims.empty()) return;
        for (SceneObject* v : victims) {
            // A callback may have destroyed it or moved it under a kept object meanwhile.
            if (v->destroying_ || v->parent_ || (keepMarked && v->keep_)) continue;
            DestroyObjectNow(v);
        }
    }
    Debug::LogError("Player: objects kept being created while the scene was destroyed");
}

// ---- tasks ----

TaskHandle Player::StartTask(Component* host, Task task) {
    if (!task.valid()) return {};
    if (host->destroying_ || !host->life_->alive || shutDown_) {
        Debug::LogError("StartCoroutine: '" + host->name() + "' is being destroyed; the task is not started");
        return {};
    }
    if (!host->owner_->activeInHierarchy_) {
        Debug::LogError("StartCoroutine: '" + host->name() + "' is inactive; the task is not started");
        return {};
    }
    auto rec = std::make_unique<TaskRecord>();
    TaskRecord* r = rec.get();
    r->id = ++nextTaskId_;
    r->host = host;
    r->root = task.release();
    r->resume = r->root;
    tasks_.push_back(std::move(rec));
    ResumeTask(r);
    return TaskHandle(r->id);
}

void Player::StopTask(Component* host, const TaskHandle& h) {
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        TaskRecord* r = tasks_[i].get();
        if (r->id == h.id() && r->host == host) {
            FinishTask(r);
            return;
        }
    }
}

void Player::StopTasksOf(Component* host) {
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        TaskRecord* r = tasks_[i].get();
        if (r->host == host && !r->finished) FinishTask(r);
    }
}

void Player::FinishTask(TaskRecord* r) {
    if (r->finished) return;
    if (r->running) {
        // Its frame is on the stack; it ends when this step returns.
        r->stopRequested = true;
        return;
    }
    r->finished = true;
    tasksDirty_ = true;
    auto root = std::exchange(r->root, {});
    if (root) root.destroy();
}

void Player::ResumeTask(TaskRecord* r) {
    TaskRecord* saved = currentTask_;
    currentTask_ = r;
    r->running = true;
    r->kind = detail::WaitKind::Running;
    Guard([r] { r->resume.resume(); });
    r->running = false;
    currentTask_ = saved;
    if (r->root.done()) {
        if (auto ex = r->root.promise().exception) {
            Guard([ex] { std::rethrow_exception(ex); });
        }
        FinishTask(r);
    } else if (r->stopRequested) {
        FinishTask(r);
    } else if (r->kind == detail::WaitKind::Running) {
        Debug::LogError("a task waited on something the player does not step; the task is stopped");
        FinishTask(r);
    }
}

void Player::SuspendCurrent(std::coroutine_handle<> h, const detail::WaitRequest& w) {
    TaskRecord* r = currentTask_;
    if (!r) throw std::logic_error("engine: a task waited outside a running task");
    r->resume = h;
    r->kind = w.kind;
    r->poll = w.poll;
    r->target = w.target;
    r->until = (w.kind == detail::WaitKind::RealSeconds ? ClockNow() : time_.time) + w.seconds;
    if (w.kind == detail::WaitKind::EndOfFrame)
        r->eligibleSerial = endPhaseSerial_ == frameSerial_ ? frameSerial_ + 1 : frameSerial_;
    else
        r->eligibleSerial = frameSerial_ + 1;
}

void Player::RunTaskPhase(bool endOfFrame) {
    const std::size_t n = tasks_.size();
    for (std::size_t i = 0; i < n; ++i) {
        TaskRecord* r = tasks_[i].get();
        if (r->finished || r->running) continue;
        if ((r->kind == detail::WaitKind::EndOfFrame) != endOfFrame) continue;
        if (frameSerial_ < r->eligibleSerial) continue;
        bool ready = true;
        if (r->kind == detail::WaitKind::Seconds) {
            ready = time_.time + kTimeEpsilon >= r->until;
        } else if (r->kind == detail::WaitKind::RealSeconds) {
            ready = ClockNow() + kTimeEpsilon >= r->until;
        } else if (r->kind == detail::WaitKind::Condition) {
            bool failed = true;
            Guard([&] {
                ready = r->poll(r->target);
                failed = false;
            });
            if (failed) {
                FinishTask(r);
                continue;
            }
        }
        if (ready) ResumeTask(r);
    }
}

}  // namespace engine
