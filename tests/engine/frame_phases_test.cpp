// Frame phases: where system steps run among the component callbacks, how the steps of one phase
// are ordered, when resets run, and which components each callback list still holds.
//
// System registrations last for the process, so each group of test steps writes to its own
// journal pointer, set only while its test runs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::Journal;
using engine_test::LogCapture;
using engine_test::Probe;

namespace {

constexpr double kFrame = 0.02;  // one fixed step per frame at the default fixed step

// Points `slot` at `j` for the life of the scope.
struct Bind {
    Journal*& slot;
    Bind(Journal*& s, Journal* j) : slot(s) { slot = j; }
    ~Bind() { slot = nullptr; }
};

// ---- systems among the component callbacks ----

Journal* gFrame = nullptr;

void NoteFrame(const char* what) {
    if (gFrame) gFrame->Note("sys", what);
}
void OnBeginFrame() { NoteFrame("BeginFrame"); }
void OnAfterFixedStep() { NoteFrame("AfterFixedStep"); }
void OnBeforeLateUpdate() { NoteFrame("BeforeLateUpdate"); }
void OnEndOfFrame() { NoteFrame("EndOfFrame"); }

class Host : public Component {};

Task WaitTwice(Journal* j) {
    co_await NextFrame{};
    j->Note("task", "NextFrame");
    co_await EndOfFrame{};
    j->Note("task", "EndOfFrame");
}

TEST(FramePhases, SystemStepsRunInTheirPhasesAmongTheComponentCallbacks) {
    detail::RegisterSystemStep(FramePhase::EndOfFrame, 0, &OnEndOfFrame);
    detail::RegisterSystemStep(FramePhase::BeforeLateUpdate, 0, &OnBeforeLateUpdate);
    detail::RegisterSystemStep(FramePhase::AfterFixedStep, 0, &OnAfterFixedStep);
    detail::RegisterSystemStep(FramePhase::BeginFrame, 0, &OnBeginFrame);
    Journal j;
    Bind bind(gFrame, &j);
    Player player;
    auto* o = SceneObject::Create("o");
    o->AddComponent<Probe>(&j, "A");
    Host* host = o->AddComponent<Host>();
    player.Post([&] { j.Note("posted", "run"); });
    player.Tick(2 * kFrame);  // two fixed steps
    host->StartCoroutine(WaitTwice(&j));
    player.Tick(kFrame);

    const std::vector<std::string> expected = {
        "A:Awake@0",           "A:OnEnable@0",                                          //
        "sys:BeginFrame@1",    "posted:run@1",          "A:Start@1",                    // frame 1
        "A:FixedUpdate@1",     "sys:AfterFixedStep@1",                                  //
        "A:FixedUpdate@1",     "sys:AfterFixedStep@1",                                  //
        "A:Update@1",          "sys:BeforeLateUpdate@1", "A:LateUpdate@1",              //
        "sys:EndOfFrame@1",                                                             //
        "sys:BeginFrame@2",    "A:FixedUpdate@2",       "sys:AfterFixedStep@2",         // frame 2
        "A:Update@2",          "task:NextFrame@2",      "sys:BeforeLateUpdate@2",       //
        "A:LateUpdate@2",      "sys:EndOfFrame@2",      "task:EndOfFrame@2",            //
    };
    EXPECT_EQ(j.lines, expected);
}

// ---- the last late step ----

class LastLate : public Component {
public:
    LastLate(Journal* j, std::string tag) : j_(j), tag_(std::move(tag)) {}

protected:
    void LateUpdate() override { j_->Note(tag_, "LateUpdate"); }
    void LastLateUpdate() override { j_->Note(tag_, "LastLateUpdate"); }

private:
    Journal* j_;
    std::string tag_;
};

class PlainLate : public Component {
public:
    PlainLate(Journal* j, std::string tag) : j_(j), tag_(std::move(tag)) {}

protected:
    void LateUpdate() override { j_->Note(tag_, "LateUpdate"); }

private:
    Journal* j_;
    std::string tag_;
};

TEST(FramePhases, TheLastLateStepFollowsEveryLateStepOfItsFrame) {
    Journal j;
    Player player;
    // The last-late component is made first, so list order alone would put it first.
    SceneObject::Create("first")->AddComponent<LastLate>(&j, "L");
    SceneObject::Create("second")->AddComponent<PlainLate>(&j, "P1");
    player.Tick(kFrame);
    SceneObject::Create("third")->AddComponent<PlainLate>(&j, "P2");
    j.lines.clear();
    player.Tick(kFrame);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"L:LateUpdate@2", "P1:LateUpdate@2", "P2:LateUpdate@2",
                                                 "L:LastLateUpdate@2"}));
    // Only components that have the step stay on its list.
    EXPECT_EQ(player.phaseComponentCount(ComponentPhase::LastLateUpdate), 1);
}

// ---- order inside a phase ----

Journal* gOrder = nullptr;

void NoteOrder(const char* what) {
    if (gOrder) gOrder->Note("sys", what);
}
void Early5() { NoteOrder("5"); }
void Late40() { NoteOrder("40"); }
void Late30() { NoteOrder("30"); }
void Second10() { NoteOrder("10b"); }
void Throws20() {
    if (!gOrder) return;
    NoteOrder("20");
    throw std::runtime_error("system step failed");
}
// Brings in one step ahead of itself and one behind.
void First10() {
    if (!gOrder) return;
    NoteOrder("10a");
    detail::RegisterSystemStep(FramePhase::EndOfFrame, 5, &Early5);
    detail::RegisterSystemStep(FramePhase::EndOfFrame, 40, &Late40);
}

TEST(FramePhases, StepsOfAPhaseRunByOrderAndMayJoinWhileItRuns) {
    static bool ran = false;
    if (std::exchange(ran, true)) GTEST_SKIP() << "registrations last for the process; this needs a first run";
    LogCapture log;
    detail::RegisterSystemStep(FramePhase::EndOfFrame, 30, &Late30);
    detail::RegisterSystemStep(FramePhase::EndOfFrame, 10, &First10);
    detail::RegisterSystemStep(FramePhase::EndOfFrame, 20, &Throws20);
    detail::RegisterSystemStep(FramePhase::EndOfFrame, 10, &Second10);
    detail::RegisterSystemStep(FramePhase::EndOfFrame, 10, &First10);  // again: still once
    Journal j;
    Bind bind(gOrder, &j);
    Player player;
    player.Tick(kFrame);
    player.Tick(kFrame);

    // The step ahead of the running one waits for the next walk; the one behind runs in this one.
    const std::vector<std::string> expected = {
        "sys:10a@1", "sys:10b@1", "sys:20@1", "sys:30@1", "sys:40@1",              //
        "sys:5@2",   "sys:10a@2", "sys:10b@2", "sys:20@2", "sys:30@2", "sys:40@2",  //
    };
    EXPECT_EQ(j.lines, expected);
    EXPECT_EQ(log.Count(LogType::Exception), 2);
    EXPECT_TRUE(log.Has(LogType::Exception, "system step failed"));
}

// ---- resets ----

int gResets = 0;
void CountReset() { ++gResets; }

TEST(FramePhases, ResetsRunWhenAPlayerStartsAndWhenItShutsDown) {
    detail::RegisterSystemReset(&CountReset);
    detail::RegisterSystemReset(&CountReset);
    const int before = gResets;
    {
        Player player;
        EXPECT_EQ(gResets - before, 1);
        player.Tick(kFrame);
        EXPECT_EQ(gResets - before, 1);
        player.Shutdown();
        EXPECT_EQ(gResets - before, 2);
        player.Shutdown();
    }
    EXPECT_EQ(gResets - before, 2) << "destroying a shut-down player resets nothing again";
    { Player second; }
    EXPECT_EQ(gResets - before, 4);
}

// ---- which components each callback list holds ----

struct Calls {
    int fixed = 0;
    int update = 0;
    int late = 0;
};

class Counted : public Component {
public:
    explicit Counted(Calls* calls) : calls_(calls) {}

protected:
    Calls* calls_;
};

class Passive : public Counted {
public:
    using Counted::Counted;
};

class FixedOnly : public Counted {
public:
    using Counted::Counted;

protected:
    void FixedUpdate() override { ++calls_->fixed; }
};

class UpdateOnly : public Counted {
public:
    using Counted::Counted;

protected:
    void Update() override { ++calls_->update; }
};

class LateOnly : public Counted {
public:
    using Counted::Counted;

protected:
    void LateUpdate() override { ++calls_->late; }
};

// Update comes from its base class.
class UpdateAndLate : public UpdateOnly {
public:
    using UpdateOnly::UpdateOnly;

protected:
    void LateUpdate() override { ++calls_->late; }
};

TEST(FramePhases, ComponentsStayOnlyInTheCallbackListsTheirTypeImplements) {
    struct Case {
        const char* type;
        Component* (*add)(SceneObject&, Calls*);
        Calls expectedCalls;  // over two frames
    };
    const Case cases[] = {
        {"Passive", [](SceneObject& o, Calls* c) -> Component* { return o.AddComponent<Passive>(c); }, {0, 0, 0}},
        {"FixedOnly", [](SceneObject& o, Calls* c) -> Component* { return o.AddComponent<FixedOnly>(c); }, {2, 0, 0}},
        {"UpdateOnly", [](SceneObject& o, Calls* c) -> Component* { return o.AddComponent<UpdateOnly>(c); }, {0, 2, 0}},
        {"LateOnly", [](SceneObject& o, Calls* c) -> Component* { return o.AddComponent<LateOnly>(c); }, {0, 0, 2}},
        {"UpdateAndLate", [](SceneObject& o, Calls* c) -> Component* { return o.AddComponent<UpdateAndLate>(c); },
         {0, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Player player;
        Calls calls;
        auto* o = SceneObject::Create("o");
        c.add(*o, &calls);
        Component* disabled = c.add(*o, &calls);
        disabled->SetEnabled(false);
        auto listed = [&](ComponentPhase p) { return player.phaseComponentCount(p); };
        // Nothing is known of a type before its callbacks have run.
        EXPECT_EQ(listed(ComponentPhase::FixedUpdate), 2);
        EXPECT_EQ(listed(ComponentPhase::Update), 2);
        EXPECT_EQ(listed(ComponentPhase::LateUpdate), 2);

        player.Tick(kFrame);
        player.Tick(kFrame);
        EXPECT_EQ(calls.fixed, c.expectedCalls.fixed);
        EXPECT_EQ(calls.update, c.expectedCalls.update);
        EXPECT_EQ(calls.late, c.expectedCalls.late);
        // The disabled one has not been called yet, so it is still on every list.
        EXPECT_EQ(listed(ComponentPhase::FixedUpdate), 1 + (c.expectedCalls.fixed > 0));
        EXPECT_EQ(listed(ComponentPhase::Update), 1 + (c.expectedCalls.update > 0));
        EXPECT_EQ(listed(ComponentPhase::LateUpdate), 1 + (c.expectedCalls.late > 0));

        disabled->SetEnabled(true);
        player.Tick(kFrame);
        EXPECT_EQ(listed(ComponentPhase::FixedUpdate), 2 * (c.expectedCalls.fixed > 0));
        EXPECT_EQ(listed(ComponentPhase::Update), 2 * (c.expectedCalls.update > 0));
        EXPECT_EQ(listed(ComponentPhase::LateUpdate), 2 * (c.expectedCalls.late > 0));
        EXPECT_EQ(calls.update, c.expectedCalls.update * 2) << "both called in the third frame";
    }
}

// Journals its Update only.
class UpdateNoter : public Component {
public:
    UpdateNoter(Journal* j, std::string who) : j_(j), who_(std::move(who)) {}

protected:
    void Update() override { j_->Note(who_, "Update"); }

    Journal* j_;
    std::string who_;
};

// In its first Update: destroys a passive component and a probe after it, adds a probe, and
// destroys a passive component at the end of the frame.
class Meddler : public UpdateNoter {
public:
    using UpdateNoter::UpdateNoter;
    Ref<Component> passiveNow, probeNow, passiveLater;

protected:
    void Update() override {
        UpdateNoter::Update();
        if (Time::frameCount() != 1) return;
        DestroyImmediate(passiveNow);
        DestroyImmediate(probeNow);
        sceneObject()->AddComponent<Probe>(j_, "Added");
        Destroy(passiveLater);
    }
};

TEST(FramePhases, ListsKeepTheCallOrderThroughDropsAdditionsAndDestruction) {
    LogCapture log;
    Journal j;
    Player player;
    auto* o = SceneObject::Create("o");
    o->AddComponent<Probe>(&j, "First");
    Ref<Component> passiveEarly = o->AddComponent<Passive>(nullptr);
    auto* meddler = o->AddComponent<Meddler>(&j, "Meddler");
    meddler->passiveNow = o->AddComponent<Passive>(nullptr);
    meddler->probeNow = o->AddComponent<Probe>(&j, "Victim");
    meddler->passiveLater = o->AddComponent<Passive>(nullptr);
    o->AddComponent<UpdateNoter>(&j, "Last");
    j.Clear();

    player.Tick(kFrame);
    player.Tick(kFrame);
    const std::vector<std::string> expected = {
        "First:Start@1",      "Victim:Start@1",                                                    // frame 1
        "First:FixedUpdate@1", "Victim:FixedUpdate@1",                                             //
        "First:Update@1",     "Meddler:Update@1",                                                  //
        "Victim:OnDisable@1", "Victim:OnDestroy@1",   "Added:Awake@1",      "Added:OnEnable@1",    //
        "Last:Update@1",      "First:LateUpdate@1",                                                //
        "Added:Start@2",      "First:FixedUpdate@2",  "Added:FixedUpdate@2",                       // frame 2
        "First:Update@2",     "Meddler:Update@2",     "Last:Update@2",      "Added:Update@2",      //
        "First:LateUpdate@2", "Added:LateUpdate@2",                                                //
    };
    EXPECT_EQ(j.lines, expected);
    EXPECT_TRUE(passiveEarly);
    EXPECT_FALSE(meddler->passiveNow);
    EXPECT_FALSE(meddler->passiveLater);
    EXPECT_EQ(o->componentCount(), 5);  // First, passiveEarly, Meddler, Last, Added
    EXPECT_EQ(player.phaseComponentCount(ComponentPhase::FixedUpdate), 2);
    EXPECT_EQ(player.phaseComponentCount(ComponentPhase::Update), 4);
    EXPECT_EQ(player.phaseComponentCount(ComponentPhase::LateUpdate), 2);
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Exception), 0);
}

}  // namespace
