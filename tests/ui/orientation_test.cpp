// Orientation adaptation: the manager's set-up and its per-frame poll on a task host standing in
// for the main-loop component, its watchers (told once per change, from a copy of the list),
// the switch of the poll, and the adapting component with its saved rectangle layouts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/common_proxy.h"
#include "engine/assets/game_object_template.h"
#include "engine/canvas_components.h"
#include "engine/application.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"
#include "ui/hud_components.h"
#include "ui/orientation_adapt_behaviour.h"
#include "ui/orientation_manager.h"

namespace {

// It adds nothing to Component; the tests need just some live component whose StartCoroutine and
// StopCoroutine can carry the manager's poll.
class Host : public engine::Component {};

// The value is stored before onTold runs, so a callback that edits the watcher list cannot lose
// the record. The manager's list holds plain pointers to these objects, which live on the test's
// stack, so no frame may run once the test body has returned.
struct Recorder : IOrientationWatchable {
    std::vector<bool> told;
    std::function<void()> onTold;
    void OnOrientationChanged(bool isPortrait) override {
        told.push_back(isPortrait);
        if (onTold) onTold();
    }
};

// The search resumes one character after each match, not after its end, so overlapping matches
// count too: "aa" is found twice in "aaa". The log checks rely on exact counts to show that a line
// was written once and not on each frame.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs the manager against a real player, a component that hosts its task and a log file in a
// temporary directory. The screen, the proxy functions, the log and the singletons are all global
// state, so SetUp and TearDown must both leave them in a known condition for the next test.
class Orientation : public testing::Test {
protected:
    void SetUp() override {
        engine::Screen::ResetForTests();
        // This has to come before OpenLog: the log is written below this path, and Log() later
        // reads client.log from the same directory.
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(0);
        player = std::make_unique<engine::Player>();
        host = engine::SceneObject::Create("main loop")->AddComponent<Host>();
        // The two functions capture this reference by value instead of the raw pointer. Once the
        // host is destroyed it tests false, so a late start yields an empty handle and a late stop
        // does nothing.
        engine::Ref<Host> h(host);
        CommonProxy::StartCoroutineFuncFun = [h](engine::Task t) { return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{}; };
        CommonProxy::StopCoroutineFuncFun = [h](const engine::TaskHandle& t) {
            if (h) h->StopCoroutine(t);
        };
    }
    void TearDown() override {
        // Singletons go first, while the host and the proxy functions still exist, so a manager
        // that stops its poll on the way out still has something to call. The functions are
        // cleared after the player is gone, since they hold a reference into its scene.
        SingletonRegistry::DestroyAll();
        player->Shutdown();
        player.reset();
        CommonProxy::StartCoroutineFuncFun = nullptr;
        CommonProxy::StopCoroutineFuncFun = nullptr;
        QLog::QuitGame();
        engine::Screen::ResetForTests();
    }
    // Closing the log before reading makes sure that everything written is in the file. Opening it
    // again starts a fresh one, so each call returns just the lines since the previous call, and a
    // test that needs several counts over the same span must keep the returned string.
    std::string Log() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(dir / "client.log");
        QLog::OpenLog(0);
        return text;
    }
    void Frame() { player->Tick(1.0 / 30.0); }

    // A rectangle under an adapting component, with its two layouts.
    engine::RectTransform* Adapted(OrientationAdaptBehaviour*& behaviour, bool enabled = true) {
        engine::SceneObject* o = engine::SceneObject::Create("adapted");
        // The object stays inactive while it is put together. Were it active, the component would
        // be enabled as soon as it was added, with an empty adapter list, and the first layout
        // would never reach the rectangle.
        o->SetActive(false);
        auto* rt = engine::SceneObject::Create("panel", o)->AddComponent<engine::RectTransform>();
        behaviour = o->AddComponent<OrientationAdaptBehaviour>();
        // The landscape layout sets just size and position and leaves the rest at its defaults,
        // while the portrait one changes every field. The two sizes also differ from a new
        // rectangle's 100 x 100, so a test can tell "landscape", "portrait" and "never applied"
        // apart by size alone.
        OrientationRectTransformAdapter a;
        a.target = rt;
        a.landscapeConfig.sizeDelta = {400, 100};
        a.landscapeConfig.anchoredPosition = {10, 20, 0};
        a.portraitConfig.sizeDelta = {100, 400};
        a.portraitConfig.anchoredPosition = {-5, 60, 0};
        a.portraitConfig.localScale = {0.5f, 0.5f, 1};
        a.portraitConfig.localRotation = engine::Quaternion::Euler(0, 0, 90);
        a.portraitConfig.pivot = {0, 1};
        a.portraitConfig.anchorMin = {0, 1};
        a.portraitConfig.anchorMax = {0, 1};
        behaviour->rectTransformAdapters.push_back(a);
        // Set before activation, so that with enabled == false the component is not enabled even
        // for a moment and applies nothing.
        behaviour->SetEnabled(enabled);
        o->SetActive(true);
        return rt;
    }

    // Declared first and therefore destroyed last, after the player and the log capture; TearDown
    // has closed the log file in it by then.
    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
    Host* host = nullptr;
};

TEST_F(Orientation, SetUpLocksToLandscapeAndTheFirstCheckLogsFalseOnce) {
    // The first Instance() call does the whole set-up. No frame has run when the screen flags and
    // the poll's handle are checked below.
    OrientationManager* m = OrientationManager::Instance();
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::AutoRotation);
    EXPECT_TRUE(engine::Screen::autorotateToLandscapeLeft());
    EXPECT_TRUE(engine::Screen::autorotateToLandscapeRight());
    EXPECT_FALSE(engine::Screen::autorotateToPortrait());
    EXPECT_FALSE(engine::Screen::autorotateToPortraitUpsideDown());
    EXPECT_TRUE(m->isInit);
    EXPECT_FALSE(m->isPortrait);
    EXPECT_TRUE(m->portraitCheckCoroutine);
    // Several frames on an unchanged display: the first check reports its result even though it
    // equals the initial value False, and the later ones must stay silent, hence the count of one.
    for (int i = 0; i < 3; ++i) Frame();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "OrientationManager InitOrientation deviceOrientation: LandscapeLeft, screenOrientation: AutoRotation, isPortrait: False"), 1) << log;
    EXPECT_EQ(Count(log, "OrientationManager portrait changed"), 1) << log;
    EXPECT_EQ(Count(log, "portrait changed deviceOrientation: LandscapeLeft, screenOrientation: AutoRotation, isPortrait: False"), 1);
    EXPECT_EQ(Count(log, "OrientationManager EnablePortraitChangeCheck StartCoroutine"), 1);
    // The set-up line comes before the first check's.
    EXPECT_LT(log.find("InitOrientation"), log.find("portrait changed"));
}

TEST_F(Orientation, ATallerDisplayIsToldToEveryWatcherOnceOnTheNextFrame) {
    OrientationManager* m = OrientationManager::Instance();
    Recorder a, b;
    // The second argument asks for the present orientation at once. So a has heard nothing until
    // the display changes, while b already holds one false for landscape.
    m->AddWatcher(&a, false);
    m->AddWatcher(&b, true);
    m->AddWatcher(&b, true);  // already there: neither added nor told again
    EXPECT_EQ(m->watchers.size(), 2u);
    EXPECT_EQ(b.told, std::vector<bool>{false});
    // The component registers itself as a watcher when it is enabled, so the change below reaches
    // it in the same round as the two recorders.
    OrientationAdaptBehaviour* behaviour = nullptr;
    engine::RectTransform* rt = Adapted(behaviour);
    // Enabled on a wide display: the landscape layout at once.
    EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{400, 100}));
    EXPECT_EQ(rt->anchoredPosition(), (engine::Vector2{10, 20}));

    engine::Screen::SetSize(720, 1280);
    EXPECT_TRUE(a.told.empty());  // noticed by the poll, not by the resize
    Frame();
    EXPECT_EQ(a.told, std::vector<bool>{true});
    EXPECT_EQ(b.told, (std::vector<bool>{false, true}));
    EXPECT_TRUE(m->isPortrait);
    EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{100, 400}));
    EXPECT_EQ(rt->anchoredPosition(), (engine::Vector2{-5, 60}));
    EXPECT_EQ(rt->pivot(), (engine::Vector2{0, 1}));
    EXPECT_EQ(rt->anchorMin(), (engine::Vector2{0, 1}));
    EXPECT_EQ(rt->sceneObject()->localScale(), (engine::Vector3{0.5f, 0.5f, 1}));
    EXPECT_NEAR(rt->sceneObject()->localEulerAngles().z, 90.0f, 1e-3f);
    EXPECT_TRUE(capture.Has(engine::LogType::Log, "OrientationAdaptBehaviour::OnOrientationChanged isPortrait: True"));
    // The display keeps its size, so the poll finds the same answer on these frames and nobody is
    // told again.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(a.told.size(), 1u);

    // A square counts as landscape.
    engine::Screen::SetSize(1000, 1000);
    // The comparison is strict: a height of 1000 is not greater than a width of 1000, so this
    // frame is a change from portrait back to landscape.
    Frame();
    EXPECT_EQ(a.told, (std::vector<bool>{true, false}));
    EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{400, 100}));
    // The component's own line also contains "isPortrait: True", but it goes to the engine's log,
    // which the capture checks above. The client log holds just the manager's line for the one
    // turn to portrait.
    EXPECT_EQ(Count(Log(), "isPortrait: True"), 1);
}

TEST_F(Orientation, WatchersThatChangeTheListWhileBeingToldDoNoHarm) {
    OrientationManager* m = OrientationManager::Instance();
    Recorder first, second, third, late;
    // The first removes itself and the third and adds a late one; the second adds itself again.
    first.onTold = [&] {
        m->RemoveWatcher(&first);
        m->RemoveWatcher(&third);
        m->AddWatcher(&late, false);
    };
    // The second is still on the list when this runs, so the call must change nothing; a duplicate
    // entry would show in the list compared below and as an extra notice in the next round.
    second.onTold = [&] { m->AddWatcher(&second, false); };
    m->AddWatcher(&first, false);
    m->AddWatcher(&second, false);
    m->AddWatcher(&third, false);
    engine::Screen::SetSize(720, 1280);
    // The round walks a copy, {first, second, third}, but checks each entry against the live list
    // before telling it. After the first's callback the live list is {second, late}: the second is
    // not skipped by the shift, the third is no longer listed, and the late one is not in the
    // copy.
    Frame();
    EXPECT_EQ(first.told, std::vector<bool>{true});
    EXPECT_EQ(second.told, std::vector<bool>{true});
    EXPECT_TRUE(third.told.empty());  // removed before its turn: not told
    EXPECT_TRUE(late.told.empty());   // joined during the round: from the next change on
    EXPECT_EQ(m->watchers, (std::vector<IOrientationWatchable*>{&second, &late}));
    engine::Screen::SetSize(1280, 720);
    Frame();
    EXPECT_EQ(second.told, (std::vector<bool>{true, false}));
    EXPECT_EQ(late.told, std::vector<bool>{false});
}

TEST_F(Orientation, SwitchingThePollOffStopsItWithOneLine) {
    OrientationManager* m = OrientationManager::Instance();
    Recorder r;
    m->AddWatcher(&r, false);
    // The poll has been running since set-up, so the first call really stops it. The second finds
    // nothing to stop and must not write another line.
    m->SetEnablePortraitChangeCheck(false);
    m->SetEnablePortraitChangeCheck(false);
    EXPECT_FALSE(m->portraitCheckCoroutine);
    engine::Screen::SetSize(720, 1280);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(r.told.empty());
    std::string log = Log();
    EXPECT_EQ(Count(log, "OrientationManager EnablePortraitChangeCheck StopCoroutine"), 1);

    // Back on: the poll's first step notices the change at once. (Log() starts a new file.)
    m->SetEnablePortraitChangeCheck(true);
    EXPECT_EQ(r.told, std::vector<bool>{true});
    // Switching on twice must not start a second task beside the first; the single StartCoroutine
    // line in the new file shows it.
    m->SetEnablePortraitChangeCheck(true);
    log = Log();
    EXPECT_EQ(Count(log, "EnablePortraitChangeCheck StartCoroutine"), 1);
    EXPECT_EQ(Count(log, "StopCoroutine"), 0);
}

TEST_F(Orientation, ADisabledComponentMissesChangesAndCatchesUpWhenEnabled) {
    // Called for its side effect: it sets up the manager and starts the poll, so the change of
    // display below is noticed while the component is not listening.
    OrientationManager::Instance();
    OrientationAdaptBehaviour* behaviour = nullptr;
    engine::RectTransform* rt = Adapted(behaviour, false);
    // 100 x 100 is the size a new rectangle has, and neither layout uses it.
    EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{100, 100}));  // never applied
    engine::Screen::SetSize(720, 1280);
    Frame();
    EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{100, 100}));
    // Nothing changes on the screen here and no frame runs. The portrait size can come just from
    // the component applying the current orientation as it is enabled.
    behaviour->SetEnabled(true);
    EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{100, 400}));
    behaviour->SetEnabled(false);
    // Disabling takes the component off the list, and it was the one watcher there. Its pointer
    // must not stay behind for later rounds.
    EXPECT_TRUE(OrientationManager::Instance()->watchers.empty());
    EXPECT_TRUE(capture.Has(engine::LogType::Log, "Awake"));
    EXPECT_TRUE(capture.Has(engine::LogType::Log, "OnEnable"));
    EXPECT_TRUE(capture.Has(engine::LogType::Log, "OnDisable"));
}

TEST_F(Orientation, SavedLayoutsCompareWithinTheirTolerances) {
    engine::SceneObject* o = engine::SceneObject::Create("saved");
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->SetAnchoredPosition3D({3, 4, 7});
    rt->SetSizeDelta({50, 60});
    OrientationRectTransformAdapter a;
    // The flag picks the layout to fill: false stores the rectangle's present values as landscape,
    // true as portrait.
    a.SaveConfig(rt, false);
    EXPECT_EQ(a.landscapeConfig.anchoredPosition, (engine::Vector3{3, 4, 0}));  // z is not kept
    EXPECT_EQ(a.landscapeConfig.sizeDelta, (engine::Vector2{50, 60}));
    // Afterwards both layouts compare equal, which makes this adapter the common starting point of
    // the cases below.
    a.ResetConfig();
    EXPECT_TRUE(a.IsSameConfig());

    struct Case {
        const char* what;
        std::function<void(OrientationAdapterConfigRectTransform&)> change;
        bool same;
    };
    // Each case changes one field of the portrait layout. Sizes tolerate 5e-6 but not 1e-3.
    // Rotations are compared more loosely than component by component at 1e-5: a turn of 0.01
    // degrees gives a quaternion z of about 8.7e-5 and still counts as the same, while 1 degree
    // gives about 8.7e-3 and does not.
    const Case cases[] = {
        {"a size within 1e-5", [](auto& c) { c.sizeDelta.x += 5e-6f; }, true},
        {"a size 1e-3 off", [](auto& c) { c.sizeDelta.x += 1e-3f; }, false},
        {"a pivot moved", [](auto& c) { c.pivot.y = 0; }, false},
        {"a rotation of 0.01 degrees", [](auto& c) { c.localRotation = engine::Quaternion::Euler(0, 0, 0.01f); }, true},
        {"a rotation of 1 degree", [](auto& c) { c.localRotation = engine::Quaternion::Euler(0, 0, 1); }, false},
        {"a scale changed", [](auto& c) { c.localScale.z = 2; }, false},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that one change does not carry over into the next comparison.
        OrientationRectTransformAdapter b = a;
        c.change(b.portraitConfig);
        EXPECT_EQ(b.IsSameConfig(), c.same) << c.what;
    }

    auto* behaviour = o->AddComponent<OrientationAdaptBehaviour>();
    OrientationRectTransformAdapter differs = a;
    differs.portraitConfig.sizeDelta = {1, 1};
    // The equal adapters stand on both sides of the differing one, so removal has to work at the
    // front and at the end of the list. The size {1, 1} then identifies the survivor.
    behaviour->rectTransformAdapters = {a, differs, a};
    behaviour->RemoveSameConfigAdapters();
    ASSERT_EQ(behaviour->rectTransformAdapters.size(), 1u);
    EXPECT_EQ(behaviour->rectTransformAdapters[0].portraitConfig.sizeDelta, (engine::Vector2{1, 1}));
}

TEST_F(Orientation, TemplatesCarryTheAdaptersWithTheirLayouts) {
    // Templates name their components by string, so both groups of types must be registered before
    // the template is instantiated.
    engine::RegisterCanvasComponents();
    RegisterHudComponents();
    using nlohmann::json;
    // The parent is an index into the node list: -1 marks the root, and 0 below means the first
    // node, Panel.
    auto node = [](int parent, const char* name, std::vector<engine::TemplateComponent> components) {
        engine::TemplateNode n;
        n.parent = parent;
        n.name = name;
        n.components = std::move(components);
        return n;
    };
    // Keys that are left out keep the layout's defaults. The three-number size is reported with a
    // warning and dropped, without rejecting the adapter that contains it.
    const json adapters = json::array({
        {{"target", {{"ref", "Box"}}},
         {"landscapeConfig", {{"sizeDelta", {300, 50}}, {"anchoredPosition", {1, 2, 0}}}},
         {"portraitConfig", {{"sizeDelta", {50, 300}}, {"localRotation", {0, 0, 0, 1}}, {"pivot", {0, 0}}}}},
        {{"target", {{"ref", "Other"}}}, {"portraitConfig", {{"sizeDelta", {1, 2, 3}}}}},  // a bad value: ignored
    });
    auto tmpl = std::make_shared<engine::GameObjectTemplate>(
        "Panel", std::vector<engine::TemplateNode>{
                     node(-1, "Panel", {{"OrientationAdaptBehaviour", {{"rectTransformAdapters", adapters}}}}),
                     node(0, "Box", {{"RectTransform", json::object()}}),
                     node(0, "Other", {{"RectTransform", {{"sizeDelta", {7, 7}}}}}),
                 });
    // Panel's adapters refer to nodes listed after it, so references must be bound before the
    // component is enabled; otherwise the landscape layout could not reach Box here. The test
    // never calls Instance() itself: enabling the component brings up the manager whose poll
    // notices the resize below.
    engine::SceneObject* panel = engine::Instantiate(tmpl);
    ASSERT_NE(panel, nullptr);
    auto* b = panel->GetComponent<OrientationAdaptBehaviour>();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->rectTransformAdapters.size(), 2u);
    engine::RectTransform* box = panel->FindByPath("Box")->rectTransform();
    EXPECT_EQ(b->rectTransformAdapters[0].target.Get(), box);
    EXPECT_EQ(box->sizeDelta(), (engine::Vector2{300, 50}));  // applied when it was enabled
    EXPECT_EQ(box->anchoredPosition(), (engine::Vector2{1, 2}));
    EXPECT_TRUE(capture.Has(engine::LogType::Warning, "\"sizeDelta\" needs 2 numbers"));
    engine::Screen::SetSize(720, 1280);
    Frame();
    EXPECT_EQ(box->sizeDelta(), (engine::Vector2{50, 300}));
    EXPECT_EQ(box->pivot(), (engine::Vector2{0, 0}));
    // The ignored value left the default layout.
    EXPECT_EQ(panel->FindByPath("Other")->rectTransform()->sizeDelta(), (engine::Vector2{100, 100}));
}

}  // namespace
