#pragma once
// The frame loop. One Player is current at a time; it owns the scene and the running tasks.
//
// Each frame, in order:
//   1. BeginFrame systems
//   2. actions posted for this frame, a pending scene change, Start of newly enabled components
//   3. each fixed step: FixedUpdate, then AfterFixedStep systems
//   4. Start of components enabled meanwhile, Update, task steps
//   5. BeforeLateUpdate systems, LateUpdate, LastLateUpdate
//   6. EndOfFrame systems (audio, then the canvas update, then frame captures), end-of-frame
//      task steps, deferred destruction
// An exception from any callback or system step is logged (LogType::Exception) and the others
// still run.
//
// The engine's systems (input, web requests, physics, ...) are not known to the player: each one
// registers the steps it runs in a phase, and a reset, with RegisterSystemStep and
// RegisterSystemReset below. A system does so when its state is first made, that is on its first
// use, so a system that is used is always stepped, and one that is not costs nothing.
//
// Components are called only in the phases their type implements (see the frame callbacks of
// Component in engine/object.h).
//
// Tests use the manual clock: player.Tick(0.016) moves the clock and steps one frame.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/debug.h"
#include "engine/object.h"
#include "engine/task.h"

namespace engine {

enum class ClockKind { Manual, Real };

// Where in a frame a system step runs (see the frame order above).
enum class FramePhase : std::uint8_t {
    BeginFrame,        // before anything else: what every callback of the frame must see
    AfterFixedStep,    // after the FixedUpdate calls of each fixed step
    BeforeLateUpdate,  // after Update and the task steps, before LateUpdate
    EndOfFrame,        // after LateUpdate, before the end-of-frame task steps
};
inline constexpr int kFramePhaseCount = 4;

// Where each engine system runs among the others of its phase, lower first. Kept in one list so
// the order of a whole frame reads in one place.
namespace system_order {
// BeginFrame: the render record starts the frame empty.
inline constexpr int kRenderRecord = 0;
// BeginFrame: scripted device input is reported before the frame reads its input.
inline constexpr int kInputScript = 50;
// BeginFrame: the frame's touches and keys first, so everything in the frame sees the same ones.
inline constexpr int kInput = 100;
// BeginFrame: root canvases take their places for this frame's screen and cameras.
inline constexpr int kCanvases = 130;
// BeginFrame: the frame's touches become pointer events on the UI, before any Update, so every
// callback of the frame sees the same pointer state.
inline constexpr int kEventSystem = 150;
// BeginFrame: a press picks the collider under the pointer; while held it is told of the drag.
inline constexpr int kPointerDrag = 160;
// BeginFrame: answers that have arrived, before posted actions and Update; completion handlers
// already see this frame's input.
inline constexpr int kWebRequests = 200;
// AfterFixedStep: trigger contacts of the positions the FixedUpdate calls left.
inline constexpr int kPhysics = 100;
// BeforeLateUpdate: animators and clip animations move on by the frame's time, after every Play
// of the frame's Update, so LateUpdate reads this frame's animation times.
inline constexpr int kAnimation = 100;
// BeforeLateUpdate: particle systems and trails move on by the frame's time, after the animations,
// so LateUpdate reads this frame's particle counts.
inline constexpr int kParticles = 110;
// BeforeLateUpdate: obstacles made, moved or removed in the frame's Update carve the navigation
// mesh, so LateUpdate already walks the carved mesh.
inline constexpr int kNavMesh = 120;
// EndOfFrame: sources, mixer transitions and the microphone move on to the clock's reading,
// after every Play, Stop and read of the frame.
inline constexpr int kAudio = 100;
// EndOfFrame: video players move on to the clock's reading and draw their frames, after the
// audio and before the canvases are rebuilt and drawn.
inline constexpr int kVideo = 150;
// EndOfFrame: canvas graphics rebuild what the frame changed (meshes, materials, clips), after
// every Update and LateUpdate and before anything of the frame is drawn.
inline constexpr int kCanvasUpdate = 200;
// EndOfFrame: enabled cameras render by depth, once the canvases are rebuilt.
inline constexpr int kCameraRender = 250;
// EndOfFrame: the immediate-mode GUI pass draws over what the cameras rendered.
inline constexpr int kGui = 260;
// EndOfFrame: pictures of the frame are taken (the UI snapshot), once its canvases are rebuilt.
inline constexpr int kFrameCapture = 300;
// EndOfFrame: the render record counts the temporaries still out; unused pooled ones are dropped.
inline constexpr int kRenderFrameEnd = 400;
}  // namespace system_order

namespace detail {
using SystemHook = void (*)();
// Runs `step` in `phase` of every frame from the next walk of that phase on (later in the walk
// going on, when it lands after the step running now). Steps of one phase run by ascending
// order, equal orders in the order they were registered. Registering a step again does nothing.
// Main thread only; the registration lasts for the process, across players.
void RegisterSystemStep(FramePhase phase, int order, SystemHook step);
// Runs `reset` when a player is created and when it shuts down, so that each run starts without
// what the last one left (pressed keys, contacts). Registering a reset again does nothing.
void RegisterSystemReset(SystemHook reset);
}  // namespace detail

class Player {
public:
    // Throws std::logic_error when another Player is current. Loads the stored settings.
    explicit Player(ClockKind clock = ClockKind::Manual);
    // Shuts down when not done yet.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static Player* Current();

    // Manual clock: moves the clock by `seconds` (negative counts as 0) and steps one frame.
    void Tick(double seconds);
    // Moves the clock without stepping a frame (both clocks).
    void AdvanceClock(double seconds);
    // One frame at the clock's current reading.
    void Step();
    // Steps frames at Application::targetFrameRate() until maxFrames (negative: no limit) or
    // Application::Quit(). The real clock sleeps between frames; the manual clock is moved by
    // one frame interval per frame instead. Returns the frames stepped.
    int Run(int maxFrames);
    // OnApplicationQuit to every component, then everything is destroyed and the stored settings
    // are saved. Idempotent; the player steps no frames afterwards.
    void Shutdown();
    bool isShutDown() const { return shutDown_; }

    // OnApplicationPause(paused) / OnApplicationFocus(focused) to every component, once per change.
    // Pausing also saves the stored settings, since a paused app may be killed without a quit.
    void SetPaused(bool paused);
    bool isPaused() const { return paused_; }
    void SetFocus(bool focused);
    bool hasFocus() const { return focused_; }

    // At the start of the next frame every root object not kept across scenes is destroyed, then
    // `loaded` (when given) builds the new scene's objects. A later call before that frame
    // replaces this one, and its `loaded` is the one run.
    void LoadScene(std::string name, std::function<void()> loaded = {});
    const std::string& activeSceneName() const { return sceneName_; }

    // Runs fn at the start of the next frame on the main thread. Safe from any thread.
    void Post(std::function<void()> fn);

    // Clock and time setters for tests.
    void SetRealtimeSinceStartup(double seconds);
    void SetTime(double seconds);
    void SetUnscaledTime(double seconds);
    void SetFrameCount(int frames);

    int rootCount() const { return static_cast<int>(roots_.size()); }
    SceneObject* GetRoot(int index) const;

    // Components the player still calls in `phase`: those not yet known to lack it.
    int phaseComponentCount(ComponentPhase phase) const;

private:
    friend class Object;
    friend class SceneObject;
    friend class Component;
    friend class Time;
    friend void Destroy(Object*);
    friend void DestroyImmediate(Object*);
    friend void detail::Suspend(std::coroutine_handle<>, const detail::WaitRequest&);

    struct TaskRecord;

    double ClockNow() const;

    // Scene graph.
    SceneObject* CreateObject(std::string name, SceneObject* parent);
    std::unique_ptr<SceneObject> DetachObject(SceneObject* o);
    void Register(Component* c);
    void Unregister(Component* c);
    void Sync(Component* c);
    void SyncObject(SceneObject* o);

    // Destruction.
    void QueueDestroy(Object* obj);
    void DestroyNow(Object* obj);
    void DestroyComponentNow(Component* c);
    void DestroyObjectNow(SceneObject* o);
    void RunDeferredDestruction();
    void DestroyAllRoots(bool keepMarked);

    // Callbacks.
    template <class F>
    void Guard(F&& f);
    void RunStarts();
    void RunSystems(FramePhase phase);
    template <ComponentPhase Phase>
    void RunComponents();
    void LeavePhase(Component* c, ComponentPhase phase);
    void RunPosted();
    template <class F>
    void ForEachAppEventTarget(F&& f);
    void BroadcastPause(bool paused);
    void BroadcastFocus(bool focused);
    void BroadcastQuit();

    // Tasks.
    TaskHandle StartTask(Component* host, Task task);
    void StopTask(Component* host, const TaskHandle& h);
    void StopTasksOf(Component* host);
    void ResumeTask(TaskRecord* r);
    void FinishTask(TaskRecord* r);
    void RunTaskPhase(bool endOfFrame);
    void SuspendCurrent(std::coroutine_handle<> h, const detail::WaitRequest& w);

    void Compact();

    struct TimeState {
        double deltaTime = 0.0;
        double unscaledDeltaTime = 0.0;
        double time = 0.0;
        double unscaledTime = 0.0;
        double timeScale = 1.0;
        double fixedDeltaTime = 0.02;
        double fixedTime = 0.0;
        double maximumDeltaTime = 1.0 / 3.0;
        double fixedAccumulator = 0.0;
        int frameCount = 0;
        bool inFixedStep = false;
    };

    ClockKind clockKind_;
    double manualClock_ = 0.0;
    double clockStart_ = 0.0;
    double clockOffset_ = 0.0;
    double lastFrameRealtime_ = 0.0;
    TimeState time_;

    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<Component*> registry_;  // every component, in registration order
    // Per ComponentPhase, in registration order: the components not known to lack it.
    std::vector<Component*> phaseLists_[kComponentPhaseCount];
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Object>> pendingDestroy_;
    std::vector<std::unique_ptr<Object>> graveyard_;
    bool registryDirty_ = false;  // registry_ or a phase list holds nulls

    std::vector<std::unique_ptr<TaskRecord>> tasks_;
    TaskRecord* currentTask_ = nullptr;
    std::uint64_t nextTaskId_ = 0;
    int frameSerial_ = 0;     // frames stepped; unlike frameCount not settable
    int endPhaseSerial_ = 0;  // last frame whose end-of-frame step has begun
    bool tasksDirty_ = false;

    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> runningPosted_;
    std::atomic<bool> hasPosted_{false};

    std::string sceneName_;
    std::string pendingScene_;
    std::function<void()> pendingSceneLoaded_;
    bool scenePending_ = false;

    bool stepping_ = false;
    bool shutDown_ = false;
    bool paused_ = false;
    bool focused_ = true;
};

template <class F>
void Player::Guard(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::Write(LogType::Exception, "unknown exception");
    }
}

}  // namespace engine
