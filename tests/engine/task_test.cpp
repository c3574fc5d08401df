// Frame-spanning tasks: when their steps run, what they wait for, and how they end.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::Journal;
using engine_test::LogCapture;
using engine_test::Probe;

namespace {

// Runs coroutine tasks on components under a Player ticked by hand, and checks in which frame each
// step runs, which waits hold it back and what ends it. StartCoroutine runs a task up to its first
// wait before returning, and later steps run inside Player::Tick. Most tests read the result from
// a Journal, whose lines end in the frame count, so "task:step2@2" is a step run in frame 2. Where
// the end of a task matters, a flag set from its coroutine frame shows when that frame is gone.
constexpr double kFrame = 0.1;

// Sets a flag when the coroutine frame holding it is destroyed.
struct Sentinel {
    // Not owned: the flag has to outlive the coroutine frame that holds the Sentinel.
    bool* destroyed;
    explicit Sentinel(bool* d) : destroyed(d) {}
    ~Sentinel() { *destroyed = true; }
};

// Adds nothing to Component and writes nothing to the journal, so tests that use it see only the
// lines of their tasks.
class Host : public Component {};

// Member order matters. The player is built before the object and component are created, and as
// members are destroyed in reverse, the log and the journal outlive the player and the tasks that
// hold a pointer to the journal.
struct Fixture {
    LogCapture log;
    Journal j;
    Player player;
    SceneObject* object = SceneObject::Create("host");
    Host* host = object->AddComponent<Host>();
};

// Two waits make three steps. The coroutine frame keeps only the pointer, so the journal must live
// until the task has ended.
Task TwoYields(Journal* j) {
    j->Note("task", "step1");
    co_await NextFrame{};
    j->Note("task", "step2");
    co_await NextFrame{};
    j->Note("task", "done");
}

// Starts the task inside Start, the way the main-loop component does.
class Starter : public Probe {
public:
    using Probe::Probe;
    TaskHandle handle;

protected:
    void Start() override {
        Probe::Start();
        // The first step runs inside this call, so "task:step1" is noted before "A:started", and
        // handle is set only once that step has reached its wait.
        handle = StartCoroutine(TwoYields(journal_));
        journal_->Note("A", "started");
    }
};

TEST(Tasks, ATaskThatYieldsTwiceFinishesInTheRightFrame) {
    Journal j;
    Player player;
    auto* starter = SceneObject::Create("o")->AddComponent<Starter>(&j, "A");
    for (int i = 0; i < 4; ++i) player.Tick(kFrame);
    // The task finished in frame 3, yet its handle still tests true: a true handle says that a
    // task was started, not that it is still running.
    EXPECT_TRUE(starter->handle);
    const std::vector<std::string> expected = {
        "A:Awake@0",      "A:OnEnable@0",                                                   //
        "A:Start@1",      "task:step1@1",  "A:started@1",  "A:Update@1", "A:LateUpdate@1",  // first step inside Start
        "A:Update@2",     "task:step2@2",  "A:LateUpdate@2",                                // after Update
        "A:Update@3",     "task:done@3",   "A:LateUpdate@3",                                //
        "A:Update@4",     "A:LateUpdate@4",                                                 //
    };
    // Fixed steps do not fit into 0.1 s frames evenly; leave them out of the picture.
    std::vector<std::string> lines;
    for (auto& l : j.lines)
        if (l.find("FixedUpdate") == std::string::npos) lines.push_back(l);
    EXPECT_EQ(lines, expected);
}

TEST(Tasks, StartedBetweenFramesItContinuesInTheNextFrame) {
    Fixture f;
    f.player.Tick(kFrame);
    // Frame 1 is over but the count still stands at 1, so step1 is noted as @1 and the two waits
    // end in frames 2 and 3.
    f.host->StartCoroutine(TwoYields(&f.j));
    f.player.Tick(kFrame);
    f.player.Tick(kFrame);
    EXPECT_EQ(f.j.lines, (std::vector<std::string>{"task:step1@1", "task:step2@2", "task:done@3"}));
}

Task WaitSeconds(Journal* j, double s) {
    co_await WaitForSeconds{s};
    j->Note("wait", "done");
}

TEST(Tasks, WaitForSecondsUsesScaledTime) {
    Fixture f;
    f.host->StartCoroutine(WaitSeconds(&f.j, 1.0));  // game time 0 -> 1.0: frame 10
    f.player.Tick(kFrame);
    Time::SetTimeScale(0.5);
    f.host->StartCoroutine(WaitSeconds(&f.j, 0.2));  // 0.05 a frame from now: frame 5
    for (int i = 0; i < 3; ++i) f.player.Tick(kFrame);
    Time::SetTimeScale(0.0);  // holds every timed wait
    for (int i = 0; i < 50; ++i) f.player.Tick(kFrame);
    // Game time stands at 0.1 + 3 * 0.05 = 0.25 after frame 4 and stays there through frame 54.
    // The short wait, begun at 0.1, is due at 0.3, so neither wait has ended.
    EXPECT_EQ(f.j.lines, (std::vector<std::string>{}));
    Time::SetTimeScale(1.0);
    f.player.Tick(kFrame);  // frame 55: t = 0.1 + 0.15 + 0.1
    EXPECT_EQ(f.j.lines, (std::vector<std::string>{"wait:done@55"}));
    // Game time is 0.35 after frame 55. Six more frames bring it to 0.95 and the seventh to 1.05,
    // which puts the end of the long wait in frame 62.
    for (int i = 0; i < 7; ++i) f.player.Tick(kFrame);  // t passes 1.0 at frame 62
    EXPECT_EQ(f.j.lines, (std::vector<std::string>{"wait:done@55", "wait:done@62"}));

    // A zero wait still lasts until the next frame.
    f.j.Clear();
    f.host->StartCoroutine(WaitSeconds(&f.j, 0.0));
    EXPECT_TRUE(f.j.lines.empty());
    f.player.Tick(kFrame);
    EXPECT_EQ(f.j.lines.size(), 1u);
}

Task WaitRealSeconds(Journal* j, double s) {
    co_await WaitForSecondsRealtime{s};
    j->Note("real", "done");
}

TEST(Tasks, WaitForSecondsRealtimeFollowsTheClockNotTheTimeScale) {
    Fixture f;
    Time::SetTimeScale(0.0);  // game time stands still
    f.host->StartCoroutine(WaitRealSeconds(&f.j, 0.25));
    f.player.Tick(kFrame);
    f.player.Tick(kFrame);
    EXPECT_TRUE(f.j.lines.empty());
    f.player.Tick(kFrame);  // 0.3 s of clock
    EXPECT_EQ(f.j.lines, (std::vector<std::string>{"real:done@3"}));

    // A stall the game time is capped for still counts in full.
    f.j.Clear();
    Time::SetTimeScale(1.0);
    f.host->StartCoroutine(WaitRealSeconds(&f.j, 2.0));
    // Frame 4 brings 1.5 s of the 2.0 s; frame 5 adds 0.6 s, and 2.1 s is enough.
    f.player.Tick(1.5);
    EXPECT_TRUE(f.j.lines.empty());
    f.player.Tick(0.6);
    EXPECT_EQ(f.j.lines, (std::vector<std::string>{"real:done@5"}));
}

class EndOfFrameUser : public Probe {
public:
    using Probe::Probe;

protected:
    void Update() override {
        Probe::Update();
        // Update runs each frame, so the check on the count keeps it to a single task. The wait
        // begins during Update of frame 1 and still ends in that frame, after the late updates of
        // both probes.
        if (Time::frameCount() == 1) StartCoroutine(Run(journal_));
    }
    static Task Run(Journal* j) {
        co_await EndOfFrame{};
        j->Note("task", "end1");
        co_await EndOfFrame{};  // awaited inside the end step: the next frame's
        j->Note("task", "end2");
    }
};

TEST(Tasks, EndOfFrameComesAfterEveryLateStep) {
    Journal j;
    Player player;
    SceneObject::Create("o")->AddComponent<EndOfFrameUser>(&j, "A");
    SceneObject::Create("p")->AddComponent<Probe>(&j, "B");
    player.Tick(kFrame);
    player.Tick(kFrame);
    std::vector<std::string> lines;
    for (auto& l : j.lines)
        if ((l.find("Update") != std::string::npos && l.find("Fixed") == std::string::npos) ||
            l.find("task") != std::string::npos)
            lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"A:Update@1", "B:Update@1", "A:LateUpdate@1", "B:LateUpdate@1",
                                               "task:end1@1", "A:Update@2", "B:Update@2", "A:LateUpdate@2",
                                               "B:LateUpdate@2", "task:end2@2"}));
}

// Lets a test set progress and completion by hand, with no real loading behind it.
class Load : public AsyncOperation {
public:
    void Finish() { SetDone(); }
    void Advance(float p) { SetProgress(p); }
};

TEST(Tasks, WaitUntilAndAsynchronousOperations) {
    Fixture f;
    bool ready = false;
    auto load = std::make_shared<Load>();
    // Watches the operation without keeping it alive. The shared pointer itself is moved into the
    // task below, so the operation lives just as long as something in the task holds it.
    std::weak_ptr<Load> watch = load;

    // The lambda captures nothing on purpose: the closure is a temporary that dies with this
    // statement, while the task runs on for frames. Parameters are copied into the coroutine frame
    // and captures are not, so everything the task needs comes in as an argument.
    f.host->StartCoroutine([](Journal* j, bool* flag) -> Task {
        co_await WaitUntil{[flag] { return *flag; }};
        j->Note("until", "done");
        co_await WaitUntil{[] { return true; }};  // already true: no frame lost
        j->Note("until", "again");
    }(&f.j, &ready));
    f.host->StartCoroutine([](Journal* j, std::shared_ptr<Load> op) -> Task {
        co_await op;
        j->Note("load", "done");
        co_await op;  // done already
        j->Note("load", "again");
    }(&f.j, std::move(load)));

    f.player.Tick(kFrame);
    f.player.Tick(kFrame);
    ready = true;
    // The locked pointer is confined to this block; kept longer, it would hold the operation alive
    // and the expiry check at the end would fail.
    if (auto op = watch.lock()) {
        op->Advance(0.5f);
        EXPECT_FLOAT_EQ(op->progress(), 0.5f);
        EXPECT_FALSE(op->isDone());
    }
    f.player.Tick(kFrame);  // frame 3: the condition holds
    watch.lock()->Finish();
    // Finishing moves progress to 1 by itself, from the 0.5 set earlier.
    EXPECT_FLOAT_EQ(watch.lock()->progress(), 1.0f);
    f.player.Tick(kFrame);  // frame 4: the operation is done
    EXPECT_EQ(f.j.lines,
              (std::vector<std::string>{"until:done@3", "until:again@3", "load:done@4", "load:again@4"}));
    EXPECT_TRUE(watch.expired()) << "the finished task released the operation";
}

// Counts one step when started and one more for each frame it is resumed in. It never returns, so
// its Sentinel goes off only when the task is ended from outside.
Task Forever(bool* destroyed, int* steps) {
    Sentinel s(destroyed);
    for (;;) {
        ++*steps;
        co_await NextFrame{};
    }
}

TEST(Tasks, StopByHandle) {
    Fixture f;
    // The tasks keep pointers to these locals, which die before the fixture does, so both tasks
    // must be ended before the test returns.
    bool destroyedA = false, destroyedB = false;
    int stepsA = 0, stepsB = 0;
    TaskHandle a = f.host->StartCoroutine(Forever(&destroyedA, &stepsA));
    TaskHandle b = f.host->StartCoroutine(Forever(&destroyedB, &stepsB));
    EXPECT_TRUE(a && b && !(a == b));
    // A second component on the same object: a handle works only through the component that
    // started the task, and sharing the object is not enough. Task a goes on to its second step in
    // the next frame.
    auto* stranger = f.object->AddComponent<Host>();
    stranger->StopCoroutine(a);  // not its task
    f.player.Tick(kFrame);
    f.host->StopCoroutine(a);
    EXPECT_TRUE(destroyedA);
    f.player.Tick(kFrame);
    f.host->StopCoroutine(a);  // already stopped
    f.host->StopCoroutine(TaskHandle{});
    // One step at the start and one in the first frame. Task b also ran in the second frame, which
    // makes 3.
    EXPECT_EQ(stepsA, 2);
    EXPECT_EQ(stepsB, 3);
    EXPECT_FALSE(destroyedB);
    f.host->StopAllCoroutines();
    EXPECT_TRUE(destroyedB);
}

TEST(Tasks, ATaskCanStopItself) {
    Fixture f;
    bool destroyed = false;
    struct Ctx {
        Host* host;
        TaskHandle self;
        int steps = 0;
    } ctx{f.host, {}, 0};
    // The handle is assigned only after the first step has run, so the task reads c->self after
    // its first wait and not before.
    ctx.self = f.host->StartCoroutine([](Ctx* c, bool* d) -> Task {
        Sentinel s(d);
        for (;;) {
            ++c->steps;
            co_await NextFrame{};
            c->host->StopCoroutine(c->self);
        }
    }(&ctx, &destroyed));
    f.player.Tick(kFrame);
    // The stop takes effect at the task's next wait.
    EXPECT_TRUE(destroyed);
    // The second count comes after StopCoroutine: the running step is not cut short, and the task
    // goes away when it reaches NextFrame again.
    EXPECT_EQ(ctx.steps, 2);
}

TEST(Tasks, ADestroyedHostEndsItsTasks) {
    Fixture f;
    bool onObject = false, onComponent = false, onInactive = false, onTeardown = false;
    int steps = 0;
    f.host->StartCoroutine(Forever(&onObject, &steps));
    auto* second = SceneObject::Create("second");
    auto* secondHost = second->AddComponent<Host>();
    secondHost->StartCoroutine(Forever(&onComponent, &steps));
    auto* third = SceneObject::Create("third");
    third->AddComponent<Host>()->StartCoroutine(Forever(&onInactive, &steps));
    SceneObject::Create("fourth")->AddComponent<Host>()->StartCoroutine(Forever(&onTeardown, &steps));

    // Destroy waits for the end of the frame, hence the tick before the check. DestroyImmediate
    // and SetActive(false) below end the tasks before they return, so they need none.
    Destroy(f.object);
    f.player.Tick(kFrame);
    EXPECT_TRUE(onObject) << "ends with its object at the end of the frame";

    DestroyImmediate(secondHost);
    EXPECT_TRUE(onComponent);

    third->SetActive(false);  // an inactive object runs no tasks
    EXPECT_TRUE(onInactive);
    // The refused start gives back an empty handle and logs an error; it does not throw.
    EXPECT_FALSE(third->GetComponent<Host>()->StartCoroutine(Forever(&onInactive, &steps)));
    EXPECT_TRUE(f.log.Has(LogType::Error, "inactive"));

    f.player.Shutdown();
    EXPECT_TRUE(onTeardown);
}

class SelfDestroyer : public Component {
public:
    SelfDestroyer(bool* destroyed, int* after) : destroyed_(destroyed), after_(after) {}

protected:
    void Start() override {
        // The flag and the counter are passed beside self so that the code after DestroyImmediate
        // need not reach through a component that has just been destroyed.
        StartCoroutine([](SelfDestroyer* self, bool* d, int* after) -> Task {
            Sentinel s(d);
            co_await NextFrame{};
            DestroyImmediate(self->sceneObject());
            ++*after;  // the step runs on to its next wait, then the task ends
            co_await NextFrame{};
            ++*after;
        }(this, destroyed_, after_));
    }

private:
    bool* destroyed_;
    int* after_;
};

TEST(Tasks, ATaskThatDestroysItsHostEndsAtItsNextWait) {
    LogCapture log;
    Player player;
    bool destroyed = false;
    int after = 0;
    SceneObject::Create("o")->AddComponent<SelfDestroyer>(&destroyed, &after);
    player.Tick(kFrame);
    EXPECT_FALSE(destroyed);
    player.Tick(kFrame);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(player.rootCount(), 0);
    // One more frame shows that nothing resumes the ended task: the counter stays at 1.
    player.Tick(kFrame);
    EXPECT_EQ(after, 1);
}

Task Inner(Journal* j, bool fail) {
    j->Note("inner", "begin");
    co_await NextFrame{};
    if (fail) throw std::runtime_error("inner failed");
    j->Note("inner", "end");
}

TEST(Tasks, NestedTasksAndFailures) {
    Fixture f;
    // Awaiting a task runs its first step at once and continues the outer task in the frame the
    // inner one ends. So "inner:begin" is noted in frame 0, before any tick, and in frame 1 the
    // first Inner ends, the outer task goes on and the second Inner begins.
    f.host->StartCoroutine([](Journal* j) -> Task {
        co_await Inner(j, false);
        j->Note("outer", "after inner");
        try {
            // The exception thrown inside Inner in frame 2 comes out of this co_await, where the
            // outer task can catch it like one from a plain call.
            co_await Inner(j, true);
        } catch (const std::exception& e) {
            j->Note("outer", std::string("caught ") + e.what());
        }
        co_await NextFrame{};
        // Nothing awaits the outer task, so this exception, thrown in frame 3, ends in the log and
        // the remaining ticks go on.
        throw std::runtime_error("outer failed");
    }(&f.j));
    for (int i = 0; i < 5; ++i) f.player.Tick(kFrame);
    EXPECT_EQ(f.j.lines, (std::vector<std::string>{"inner:begin@0", "inner:end@1", "outer:after inner@1",
                                                   "inner:begin@1", "outer:caught inner failed@2"}));
    EXPECT_TRUE(f.log.Has(LogType::Exception, "outer failed"));
}

TEST(Tasks, AFailingFirstStepIsLoggedAndTheCallerGoesOn) {
    Fixture f;
    TaskHandle h = f.host->StartCoroutine([]() -> Task {
        throw std::runtime_error("first step failed");
        // Never reached, but it makes the lambda a coroutine. Without it the throw would leave the
        // plain call while the argument is evaluated, before StartCoroutine is entered.
        co_return;
    }());
    EXPECT_TRUE(h);
    EXPECT_TRUE(f.log.Has(LogType::Exception, "first step failed"));
    // Stopping a task that has already failed does nothing, and neither does the following frame
    // bring it back.
    f.host->StopCoroutine(h);
    f.player.Tick(kFrame);
}

TEST(Tasks, WaitingOutsideARunningTaskIsRefused) {
    LogCapture log;
    NextFrame wait;
    // Calls the awaiter directly with a handle that belongs to no task. No task is running at this
    // point, so there is nothing to attach the wait to and it throws.
    EXPECT_THROW(wait.await_suspend(std::noop_coroutine()), std::logic_error);
}

}  // namespace
