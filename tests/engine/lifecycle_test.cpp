// Component callbacks over stepped frames: order, failure isolation, application events.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::Journal;
using engine_test::LogCapture;
using engine_test::Probe;

namespace {

constexpr double kFrame = 0.02;  // one fixed step per frame at the default fixed step

// Adds an object "b" with a probe on frame 2 and destroys it on frame 3.
class Spawner : public Probe {
public:
    using Probe::Probe;
    Ref<SceneObject> spawned;

protected:
    // Calls the base first, so that A's own Update line is in the journal before B's Awake and
    // OnEnable.
    void Update() override {
        Probe::Update();
        if (Time::frameCount() == 2) {
            SceneObject* b = SceneObject::Create("b");
            b->AddComponent<Probe>(journal_, "B");
            spawned = b;
        }
        // Destroy only marks the object; B still gets its Update and LateUpdate in this frame and
        // is torn down after them.
        if (Time::frameCount() == 3) Destroy(spawned);
    }
};

TEST(Lifecycle, CallbackOrderOverThreeFrames) {
    LogCapture log;
    Journal j;
    Player player;
    auto* a = SceneObject::Create("a");
    auto* spawner = a->AddComponent<Spawner>(&j, "A");
    for (int i = 0; i < 3; ++i) player.Tick(kFrame);

    // Awake and OnEnable run inside AddComponent, hence @0 before any frame. B is added during the
    // Update of frame 2, so it wakes at once, but it gets no LateUpdate there: frame callbacks
    // begin only after its Start, at the beginning of frame 3.
    const std::vector<std::string> expected = {
        "A:Awake@0",       "A:OnEnable@0",                                           // on add
        "A:Start@1",       "A:FixedUpdate@1", "A:Update@1",      "A:LateUpdate@1",   // frame 1
        "A:FixedUpdate@2", "A:Update@2",      "B:Awake@2",       "B:OnEnable@2",     // frame 2
        "A:LateUpdate@2",                                                            //
        "B:Start@3",       "A:FixedUpdate@3", "B:FixedUpdate@3", "A:Update@3",       // frame 3
        "B:Update@3",      "A:LateUpdate@3",  "B:LateUpdate@3",  "B:OnDisable@3",    //
        "B:OnDestroy@3",                                                             // end of frame
    };
    EXPECT_EQ(j.lines, expected);
    // The Ref turns false once its object is destroyed, although nothing ever cleared it.
    EXPECT_FALSE(spawner->spawned);
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Exception), 0);
}

class Thrower : public Component {
protected:
    void Awake() override { throw std::runtime_error("boom in Awake"); }
    void Start() override { throw std::runtime_error("boom in Start"); }
    void FixedUpdate() override { throw std::runtime_error("boom in FixedUpdate"); }
    void Update() override { throw std::runtime_error("boom in Update"); }
    // An int is no std::exception and has no message, so this one must be caught separately and
    // logged as "unknown exception".
    void LateUpdate() override { throw 42; }
    void OnDestroy() override { throw std::runtime_error("boom in OnDestroy"); }
};

// The thrower sits between two probes, so Q's lines prove that the loop went on after each throw.
// It also keeps getting callbacks itself: "boom in Start" is expected although its Awake has
// already failed.
TEST(Lifecycle, AnErrorInOneCallbackDoesNotStopTheOthers) {
    LogCapture log;
    Journal j;
    {
        Player player;
        auto* o = SceneObject::Create("o");
        o->AddComponent<Probe>(&j, "P");
        o->AddComponent<Thrower>();
        o->AddComponent<Probe>(&j, "Q");
        player.Tick(kFrame);
        // Runs the teardown at once, still stamped with frame 1. OnDisable reaches both probes
        // before the first OnDestroy, and the Tick that follows must add no lines.
        DestroyImmediate(o);
        player.Tick(kFrame);
    }
    const std::vector<std::string> expected = {
        "P:Awake@0",       "P:OnEnable@0",    "Q:Awake@0",  "Q:OnEnable@0",                      //
        "P:Start@1",       "Q:Start@1",       "P:FixedUpdate@1", "Q:FixedUpdate@1",              //
        "P:Update@1",      "Q:Update@1",      "P:LateUpdate@1",  "Q:LateUpdate@1",               //
        "P:OnDisable@1",   "Q:OnDisable@1",   "P:OnDestroy@1",   "Q:OnDestroy@1",                //
    };
    EXPECT_EQ(j.lines, expected);
    for (const char* text : {"boom in Awake", "boom in Start", "boom in FixedUpdate", "boom in Update",
                             "boom in OnDestroy", "unknown exception"})
        EXPECT_TRUE(log.Has(LogType::Exception, text)) << text;
}

// Changes the scene from inside Update: removes a later component, adds one, destroys itself.
class Meddler : public Component {
public:
    Ref<Component> victim;
    int updates = 0;
    bool addedCounter = false;

protected:
    void Update() override {
        ++updates;
        if (Time::frameCount() == 1) {
            // The victim comes later in the component list than the meddler, so its Update of this
            // frame has not run yet and must now be skipped.
            DestroyImmediate(victim);
            sceneObject()->AddComponent<Probe>(journal, "Late");
        }
        if (Time::frameCount() == 2) {
            // Destroys the object whose component is running this very Update, together with
            // "Late", which has not had its Update in this frame.
            DestroyImmediate(sceneObject());
            // Still safe to touch: memory goes at the end of the frame.
            ++updates;
        }
    }

public:
    Journal* journal = nullptr;
};

TEST(Lifecycle, CallbacksThatChangeTheSceneMidFrameAreSafe) {
    LogCapture log;
    Journal j;
    Player player;
    auto* o = SceneObject::Create("o");
    auto* meddler = o->AddComponent<Meddler>();
    // The journal is handed over after AddComponent, so it must be set before the first Tick,
    // where Update passes it on to the new probe.
    meddler->journal = &j;
    meddler->victim = o->AddComponent<Probe>(&j, "Victim");
    Ref<Meddler> ref = meddler;
    Ref<SceneObject> obj = o;

    player.Tick(kFrame);
    EXPECT_EQ(o->componentCount(), 2);  // the meddler and "Late"
    // The destroyed victim no longer occupies a slot: the only probe left to find is "Late", at
    // index 1 behind the meddler.
    EXPECT_EQ(o->GetComponent<Probe>()->GetInstanceID(), o->GetComponentAt(1)->GetInstanceID());
    player.Tick(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(obj);
    // One more frame, after the memory has been released, to show that nothing still walks the
    // removed object.
    player.Tick(kFrame);

    // Neither probe ever reaches Update: the victim is removed by the meddler in frame 1, and
    // "Late", added in frame 1 and started in frame 2, goes down with the object before its turn.
    const std::vector<std::string> expected = {
        "Victim:Awake@0",   "Victim:OnEnable@0",                                   //
        "Victim:Start@1",   "Victim:FixedUpdate@1",                                // frame 1
        "Victim:OnDisable@1", "Victim:OnDestroy@1",                                // removed by the meddler
        "Late:Awake@1",     "Late:OnEnable@1",                                     // added by the meddler
        "Late:Start@2",     "Late:FixedUpdate@2",                                  // frame 2
        "Late:OnDisable@2", "Late:OnDestroy@2",                                    // object destroyed
    };
    EXPECT_EQ(j.lines, expected);
    EXPECT_EQ(player.rootCount(), 0);
}

TEST(Lifecycle, DisabledComponentsAndInactiveObjects) {
    Journal j;
    Player player;
    auto* parent = SceneObject::Create("parent");
    auto* child = SceneObject::Create("child", parent);
    // Only the parent is switched off. The child keeps its own flag but counts as inactive in the
    // hierarchy, and that is what holds back Awake.
    parent->SetActive(false);
    auto* p = child->AddComponent<Probe>(&j, "C");
    EXPECT_TRUE(j.lines.empty()) << "no Awake on an inactive object";
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());

    player.Tick(kFrame);
    EXPECT_TRUE(j.lines.empty());

    // Awake and OnEnable run inside this call, not in the next Tick, so they carry the number of
    // the frame already finished.
    parent->SetActive(true);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"C:Awake@1", "C:OnEnable@1"}));
    j.Clear();

    // OnDisable follows at once even though Start has not run. Start is then put off past frame 2
    // and comes in frame 3, the first one that finds the component enabled.
    p->SetEnabled(false);
    player.Tick(kFrame);  // no Start while disabled
    p->SetEnabled(true);
    player.Tick(kFrame);
    parent->SetActive(false);
    player.Tick(kFrame);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"C:OnDisable@1", "C:OnEnable@2", "C:Start@3",
                                                 "C:FixedUpdate@3", "C:Update@3", "C:LateUpdate@3",
                                                 "C:OnDisable@3"}));
    EXPECT_FALSE(p->isActiveAndEnabled());
}

TEST(Lifecycle, PauseAndResumeReachEveryComponent) {
    Journal j;
    Player player;
    auto* root = SceneObject::Create("root");
    root->AddComponent<Probe>(&j, "Root");
    auto* child = SceneObject::Create("child", root);
    child->AddComponent<Probe>(&j, "Child");
    // Disabled only after it has been awoken, so it still receives pause and focus changes.
    child->AddComponent<Probe>(&j, "Disabled")->SetEnabled(false);
    SceneObject::Create("other")->AddComponent<Probe>(&j, "Other");
    auto* hidden = SceneObject::Create("hidden");
    // Switched off before the probe is added; the other order would run Awake and make it a
    // receiver.
    hidden->SetActive(false);
    hidden->AddComponent<Probe>(&j, "Hidden");  // never awoken: gets nothing
    player.Tick(kFrame);
    j.Clear();

    // These events are delivered inside the call, without a Tick, so all lines carry frame 1. They
    // go through each root and its children before the next root.
    player.SetPaused(true);
    player.SetPaused(true);  // once per change
    player.SetFocus(false);
    player.SetPaused(false);
    player.SetFocus(true);
    const std::vector<std::string> expected = {
        "Root:Pause(true)@1",  "Child:Pause(true)@1",  "Disabled:Pause(true)@1",  "Other:Pause(true)@1",
        "Root:Focus(false)@1", "Child:Focus(false)@1", "Disabled:Focus(false)@1", "Other:Focus(false)@1",
        "Root:Pause(false)@1", "Child:Pause(false)@1", "Disabled:Pause(false)@1", "Other:Pause(false)@1",
        "Root:Focus(true)@1",  "Child:Focus(true)@1",  "Disabled:Focus(true)@1",  "Other:Focus(true)@1",
    };
    EXPECT_EQ(j.lines, expected);
    EXPECT_FALSE(player.isPaused());
}

TEST(Lifecycle, QuitRunsBeforeTeardownAndEndsTheLoop) {
    class Quitter : public Component {
    protected:
        void Update() override {
            if (Time::frameCount() == 3) Application::Quit();
        }
    };
    Journal j;
    Player player;
    Application::SetTargetFrameRate(50);
    auto* o = SceneObject::Create("o");
    o->AddComponent<Quitter>();
    o->AddComponent<Probe>(&j, "P");
    // Run returns the number of frames it ran: the quit in frame 3 ends it long before the limit
    // of 100.
    EXPECT_EQ(player.Run(100), 3);
    j.Clear();
    player.Shutdown();
    // A second shutdown must do nothing; the expected list would otherwise hold the teardown lines
    // twice.
    player.Shutdown();
    // Quit is announced while the component is still enabled; OnDisable and OnDestroy come after
    // it.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"P:Quit@3", "P:OnDisable@3", "P:OnDestroy@3"}));
    player.Tick(kFrame);
    EXPECT_EQ(Time::frameCount(), 3) << "no frames after shutdown";
    // The frame rate is static and outlives the player, so the test sets it back to -1.
    Application::SetTargetFrameRate(-1);
}

class Listener : public Component {
public:
    std::vector<std::string> got;
    bool handles = true;

protected:
    bool OnMessage(std::string_view method, std::string_view arg) override {
        // Throws before recording, so "Fail" appears in neither list below.
        if (method == "Fail") throw std::runtime_error("listener failed");
        got.push_back(std::string(method) + "(" + std::string(arg) + ")");
        return handles;
    }
};

TEST(Lifecycle, SendMessageReachesEveryComponentOfAnActiveObject) {
    LogCapture log;
    Player player;
    auto* o = SceneObject::Create("GameMain");
    auto* first = o->AddComponent<Listener>();
    auto* second = o->AddComponent<Listener>();
    second->handles = false;
    second->SetEnabled(false);  // disabled components still get messages

    // One component that handles the message is enough for true, and the first one's answer does
    // not keep the second from getting it.
    EXPECT_TRUE(o->SendMessage("OnLogin", "ok"));
    // An exception is logged and counts as not handled instead of reaching the caller.
    EXPECT_FALSE(o->SendMessage("Fail"));
    EXPECT_TRUE(log.Has(LogType::Exception, "listener failed"));
    first->handles = false;
    // Both components receive "Nobody", yet neither reports it handled: false does not mean
    // undelivered. For the inactive object below, nothing is delivered at all.
    EXPECT_FALSE(o->SendMessage("Nobody"));
    o->SetActive(false);
    EXPECT_FALSE(o->SendMessage("Hidden"));

    EXPECT_EQ(first->got, (std::vector<std::string>{"OnLogin(ok)", "Nobody()"}));
    EXPECT_EQ(second->got, (std::vector<std::string>{"OnLogin(ok)", "Nobody()"}));
}

TEST(Lifecycle, DestroyingOneComponentLeavesTheOthersRunning) {
    Journal j;
    Player player;
    auto* o = SceneObject::Create("o");
    auto* keep = o->AddComponent<Probe>(&j, "Keep");
    auto* drop = o->AddComponent<Probe>(&j, "Drop");
    player.Tick(kFrame);
    j.Clear();
    // Called between two frames, the destruction still waits for the end of the next one, so
    // "Drop" runs through all of frame 2 before its OnDisable and OnDestroy.
    Destroy(drop);
    EXPECT_EQ(o->componentCount(), 2) << "destruction waits for the end of the frame";
    player.Tick(kFrame);
    EXPECT_EQ(o->componentCount(), 1);
    EXPECT_EQ(o->GetComponent<Probe>(), keep);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"Keep:FixedUpdate@2", "Drop:FixedUpdate@2", "Keep:Update@2",
                                                 "Drop:Update@2", "Keep:LateUpdate@2", "Drop:LateUpdate@2",
                                                 "Drop:OnDisable@2", "Drop:OnDestroy@2"}));
}

TEST(Lifecycle, OnlyOnePlayerAtATime) {
    {
        Player first;
        EXPECT_EQ(Player::Current(), &first);
        // The constructor itself refuses while another player exists.
        EXPECT_THROW(Player second, std::logic_error);
    }
    EXPECT_EQ(Player::Current(), nullptr);
    // Objects can only be created while a player exists; with none, Create throws instead of
    // returning null.
    EXPECT_THROW(SceneObject::Create("orphan"), std::logic_error);
    // Neither the refused second player nor the destroyed first one blocks a new one.
    Player again;
    EXPECT_EQ(Player::Current(), &again);
}

}  // namespace
