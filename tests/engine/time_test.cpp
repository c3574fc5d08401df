// Frame time, fixed steps, clock jumps and the frame-start queue.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

// A copy of the clocks as one Update saw them. It is filled by position, so the order of the
// fields must match the initializer in Clocks::Update.
struct Reading {
    double delta, unscaledDelta, time, unscaled, realtime;
    int frame;
};

// Reads the clocks inside Update and counts fixed steps per frame.
class Clocks : public Component {
public:
    Reading last{};
    int fixedThisFrame = 0;
    // One entry per fixed step for the whole life of the component. Nothing clears these, so a
    // test that wants the steps of one frame compares sizes before and after it.
    std::vector<double> fixedDeltas, fixedTimes;

protected:
    void FixedUpdate() override {
        ++fixedThisFrame;
        fixedDeltas.push_back(Time::deltaTime());
        fixedTimes.push_back(Time::time());
    }
    void Update() override {
        last = {Time::deltaTime(), Time::unscaledDeltaTime(), Time::time(), Time::unscaledTime(),
                Time::realtimeSinceStartup(), Time::frameCount()};
    }
    void LateUpdate() override { fixedThisFrame = 0; }
};

// Members are built in declaration order: the log capture is listening before the player starts,
// and the player exists before the clocks object is created in the scene.
struct Fixture {
    LogCapture log;
    Player player;
    Clocks* clocks = SceneObject::Create("clocks")->AddComponent<Clocks>();
};

TEST(Time, FrameTimesFollowTheManualClock) {
    Fixture f;
    f.player.Tick(0.016);
    f.player.Tick(0.016);
    // A copy, because the next Tick overwrites last.
    Reading r = f.clocks->last;
    EXPECT_DOUBLE_EQ(r.delta, 0.016);
    EXPECT_DOUBLE_EQ(r.time, 0.032);
    EXPECT_DOUBLE_EQ(r.unscaled, 0.032);
    EXPECT_DOUBLE_EQ(r.realtime, 0.032);
    EXPECT_EQ(r.frame, 2);

    // Only scaled time doubles: time goes from 0.032 to 0.032 + 2 * 0.016 = 0.064, while unscaled
    // time goes to 0.032 + 0.016 = 0.048.
    Time::SetTimeScale(2.0);
    f.player.Tick(0.016);
    r = f.clocks->last;
    EXPECT_DOUBLE_EQ(r.delta, 0.032);
    EXPECT_DOUBLE_EQ(r.unscaledDelta, 0.016);
    EXPECT_DOUBLE_EQ(r.time, 0.064);
    EXPECT_DOUBLE_EQ(r.unscaled, 0.048);

    f.player.Tick(-5.0);  // the clock never runs backwards
    EXPECT_DOUBLE_EQ(f.clocks->last.unscaledDelta, 0.0);
    // A frame in which no time passes still counts as a frame.
    EXPECT_EQ(f.clocks->last.frame, 4);
}

TEST(Time, FixedStepsAccumulateScaledTime) {
    Fixture f;
    std::vector<int> perFrame;
    // Runs one frame and records how many fixed steps it took, as the growth of fixedDeltas.
    auto frame = [&](double dt) {
        int before = static_cast<int>(f.clocks->fixedDeltas.size());
        f.player.Tick(dt);
        perFrame.push_back(static_cast<int>(f.clocks->fixedDeltas.size()) - before);
    };
    frame(0.05);  // 0.05 -> 2 steps, 0.01 left
    frame(0.05);  // 0.06 -> 3 steps
    frame(0.01);  // 0.01 -> none
    EXPECT_EQ(perFrame, (std::vector<int>{2, 3, 0}));
    for (double d : f.clocks->fixedDeltas) EXPECT_DOUBLE_EQ(d, 0.02);
    ASSERT_EQ(f.clocks->fixedTimes.size(), 5u);
    // The fifth step ends at 5 * 0.02 = 0.10, although 0.11 seconds have been played by then.
    EXPECT_NEAR(f.clocks->fixedTimes[4], 0.10, 1e-9) << "Time::time() is the fixed time inside a fixed step";

    // The 0.01 left over carries on under the new step: 0.11 gives none, 0.21 gives one and leaves
    // 0.01 again, and so on.
    Time::SetFixedDeltaTime(0.2);
    EXPECT_DOUBLE_EQ(Time::fixedDeltaTime(), 0.2);
    perFrame.clear();
    for (int i = 0; i < 4; ++i) frame(0.1);
    EXPECT_EQ(perFrame, (std::vector<int>{0, 1, 0, 1}));

    // Steps are paid for with scaled time, so at scale zero a 0.3 second frame adds nothing.
    Time::SetTimeScale(0.0);
    perFrame.clear();
    frame(0.3);
    EXPECT_EQ(perFrame, std::vector<int>{0});
}

TEST(Time, TheClockCanJumpAnHour) {
    Fixture f;
    bool shortWait = false, longWait = false;
    // The flag comes in as a parameter because parameters are copied into the coroutine's frame,
    // while captures would stay behind in the lambda object.
    auto wait = [](double s, bool* done) -> Task {
        co_await WaitForSeconds{s};
        *done = true;
    };
    f.clocks->StartCoroutine(wait(0.3, &shortWait));
    f.clocks->StartCoroutine(wait(600.0, &longWait));
    f.player.Tick(0.016);

    // Moves the clock without running a frame, which is why the frame count below is 2. The hour
    // shows up in the next Tick, on top of that Tick's own 0.016.
    f.player.AdvanceClock(3600.0);
    f.player.Tick(0.016);
    const Reading r = f.clocks->last;
    EXPECT_NEAR(r.realtime, 3600.032, 1e-6);
    EXPECT_NEAR(r.unscaledDelta, 3600.016, 1e-6);
    EXPECT_NEAR(r.unscaled, 3600.032, 1e-6) << "ages in unscaled time see the whole hour";
    EXPECT_NEAR(r.delta, 1.0 / 3.0, 1e-9) << "game time moves by at most maximumDeltaTime";
    EXPECT_NEAR(r.time, 0.016 + 1.0 / 3.0, 1e-9);
    // Game time is 0.016 + 0.3333 = 0.3493, which holds 17 whole steps of 0.02.
    EXPECT_EQ(f.clocks->fixedDeltas.size(), 17u) << "no burst of fixed steps";
    // Waits count capped game time: 0.3493 seconds is enough for 0.3 but not for 600, even though
    // an hour has passed on the real clock.
    EXPECT_TRUE(shortWait);
    EXPECT_FALSE(longWait);
    EXPECT_EQ(r.frame, 2);
}

TEST(Time, EachValueIsSettable) {
    Fixture f;
    f.player.Tick(0.016);
    f.player.SetTime(100.0);
    f.player.SetUnscaledTime(50.0);
    f.player.SetRealtimeSinceStartup(1000.0);
    // The next Tick counts up from here, so its Update reads 42.
    f.player.SetFrameCount(41);
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 1000.0);
    f.player.Tick(0.016);
    const Reading r = f.clocks->last;
    EXPECT_NEAR(r.time, 100.016, 1e-9);
    EXPECT_NEAR(r.unscaled, 50.016, 1e-9);
    EXPECT_NEAR(r.realtime, 1000.016, 1e-9);
    EXPECT_NEAR(r.unscaledDelta, 0.016, 1e-9) << "relabelling the clock is not a jump";
    EXPECT_EQ(r.frame, 42);

    // Pairs a setter and a value it must refuse with the getter that shows the old value was kept.
    struct Bad {
        void (*set)(double);
        double value;
        double (*get)();
    };
    const Bad bad[] = {
        {Time::SetTimeScale, -1.0, Time::timeScale},
        {Time::SetTimeScale, NAN, Time::timeScale},
        {Time::SetFixedDeltaTime, 0.0, Time::fixedDeltaTime},
        {Time::SetFixedDeltaTime, -0.02, Time::fixedDeltaTime},
        {Time::SetMaximumDeltaTime, 0.0, Time::maximumDeltaTime},
        {Time::SetMaximumDeltaTime, INFINITY, Time::maximumDeltaTime},
    };
    for (const Bad& b : bad) {
        const double before = b.get();
        b.set(b.value);
        EXPECT_DOUBLE_EQ(b.get(), before) << b.value;
    }
    // One error per refused value.
    EXPECT_EQ(f.log.Count(LogType::Error), 6);
}

TEST(Time, PostedActionsRunAtTheStartOfTheNextFrame) {
    LogCapture log;
    Player player;
    std::vector<std::string> order;
    class Updater : public Component {
    public:
        std::vector<std::string>* order = nullptr;

    protected:
        void Update() override {
            order->push_back("update " + std::to_string(Time::frameCount()));
            // The queue for frame 1 has already run when Update is called, so this action waits
            // for frame 2.
            if (Time::frameCount() == 1)
                Player::Current()->Post([o = order] { o->push_back("posted in frame 1, run " + std::to_string(Time::frameCount())); });
        }
    };
    SceneObject::Create("u")->AddComponent<Updater>()->order = &order;
    player.Post([&] {
        order.push_back("first " + std::to_string(Time::frameCount()));
        // Posted while the queue is being run, so it is held until the next frame rather than
        // joining the current round.
        player.Post([&] { order.push_back("nested " + std::to_string(Time::frameCount())); });
        // The exception is logged and the actions queued behind this one still run in the same
        // frame.
        throw std::runtime_error("posted action failed");
    });
    std::thread worker([&] { player.Post([&] { order.push_back("from thread " + std::to_string(Time::frameCount())); }); });
    // Joining before the first Tick fixes the queue order: the thread's action always comes
    // second.
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs inside Post";
    player.Tick(0.016);
    player.Tick(0.016);
    EXPECT_EQ(order, (std::vector<std::string>{"first 1", "from thread 1", "update 1", "nested 2",
                                               "posted in frame 1, run 2", "update 2"}));
    EXPECT_TRUE(log.Has(LogType::Exception, "posted action failed"));
}

TEST(Time, TheRealClockRunsFramesAtTheTargetRate) {
    LogCapture log;
    Player player(ClockKind::Real);
    // On the real clock the caller may not supply the frame time. The refused call counts no
    // frame, as the count of 3 after Run shows.
    EXPECT_THROW(player.Tick(0.016), std::logic_error);
    Application::SetTargetFrameRate(1000);
    EXPECT_EQ(player.Run(3), 3);
    EXPECT_EQ(Time::frameCount(), 3);
    EXPECT_GT(Time::realtimeSinceStartup(), 0.0);
    // The rate is set on Application and not on this player, so it is put back to -1 instead of
    // being left for later tests.
    Application::SetTargetFrameRate(-1);
}

}  // namespace
