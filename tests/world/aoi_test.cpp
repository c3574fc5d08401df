// The area-of-interest pass: enter and leave events at the kinds' radii, the step that keeps
// small moves from being examined, the hot ring, several watchers, ids, bad input, and what enter
// and leave callbacks may do to the entities while the pass runs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "tests/support/temp_dir.h"
#include "world/aoi.h"

namespace {

constexpr AoiType kWatcher = AoiType::MainRole;
constexpr AoiType kNpc = AoiType::NPC;

class AoiTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(0);
        Aoi::DestroyInstance();
        aoi = Aoi::GetInstance();
        aoi->SetEnable(true);
        Record(kNpc);
    }
    void TearDown() override {
        Aoi::DestroyInstance();
        QLog::QuitGame();
        PathRoots::m_persistent_data_path.clear();
    }

    // Events of a kind go to `events` as "enter 2 7" and "leave 2 7", then to the hook.
    void Record(AoiType type) {
        aoi->RegisterEnterCallBackDelegate(type, [this](AoiType t, int id) { Event("enter", t, id); });
        aoi->RegisterLeaveCallBackDelegate(type, [this](AoiType t, int id) { Event("leave", t, id); });
    }
    void Event(const char* what, AoiType t, int id) {
        events.push_back(std::string(what) + " " + std::to_string(static_cast<int>(t)) + " " + std::to_string(id));
        if (hook) hook(what, id);
    }
    // The events of one pass.
    std::vector<std::string> Pass() {
        events.clear();
        aoi->OnUpdate();
        return events;
    }
    int Mode(std::int64_t id) const {
        const std::optional<Aoi::Entity> e = aoi->Find(id);
        return e ? e->mode : -1;
    }
    std::string ClientLog() const { return testing_support::ReadFile(dir / "client.log"); }

    using Events = std::vector<std::string>;
    testing_support::TempDir dir;
    Aoi* aoi = nullptr;
    Events events;
    std::function<void(const std::string&, int)> hook;
};

TEST_F(AoiTest, AMarkerEntersInsideAndLeavesOnlyAfterItsWatcherTakesAStep) {
    const std::int64_t me = aoi->AddEntity(true, kWatcher, 1, 0, 0);
    const std::int64_t npc = aoi->AddEntity(false, kNpc, 7, 30, 0);
    EXPECT_EQ(Pass(), (Events{"enter 2 7"}));
    EXPECT_EQ(aoi->InterestOf(me), (std::vector<std::int64_t>{npc}));
    EXPECT_EQ(Mode(npc), Aoi::Interest);

    // Out past the leave radius, but the watcher stands: nothing is examined.
    aoi->EntityUpdate(npc, 50, 0);
    EXPECT_EQ(Pass(), Events{});
    // 19.5 is no step, even in two moves that end 19.5 from where the last step was counted.
    aoi->EntityUpdate(me, -10, 0);
    aoi->EntityUpdate(me, -19.5f, 0);
    EXPECT_EQ(Mode(me), 0);
    EXPECT_EQ(aoi->Find(me)->curPos.x, -19.5f);
    EXPECT_EQ(Pass(), Events{});
    aoi->EntityUpdate(me, -19.6f, 0);
    EXPECT_EQ(Mode(me), Aoi::Move);
    EXPECT_EQ(aoi->Find(me)->lastPos.x, -19.6f);
    EXPECT_EQ(Pass(), (Events{"leave 2 7"}));
    EXPECT_TRUE(aoi->InterestOf(me).empty());
    EXPECT_EQ(Pass(), Events{});
}

TEST_F(AoiTest, AMarkerInTheHotRingEntersThroughTheFlushWithoutAStep) {
    aoi->AddEntity(true, kWatcher, 1, 0, 0);
    const std::int64_t npc = aoi->AddEntity(false, kNpc, 7, 50, 0);
    EXPECT_EQ(Pass(), Events{});
    EXPECT_EQ(Mode(npc), Aoi::Hot);
    EXPECT_EQ(aoi->hotPairCount(), 1u);
    // Drifting in by steps of 19.5 or less: watched every frame all the same.
    aoi->EntityUpdate(npc, 42, 0);
    EXPECT_EQ(Pass(), Events{});
    aoi->EntityUpdate(npc, 35, 0);
    EXPECT_EQ(Mode(npc), Aoi::Hot);
    EXPECT_EQ(Pass(), (Events{"enter 2 7"}));
    EXPECT_EQ(Mode(npc), Aoi::Interest);
    EXPECT_EQ(aoi->hotPairCount(), 0u);

    // Past the ring (61.66) a hot marker is let go, and examined again once it steps.
    const std::int64_t far = aoi->AddEntity(false, kNpc, 8, 0, 55);
    EXPECT_EQ(Pass(), Events{});
    EXPECT_EQ(Mode(far), Aoi::Hot);
    aoi->EntityUpdate(far, 0, 62);
    EXPECT_EQ(Pass(), Events{});
    EXPECT_EQ(Mode(far), 0);
    EXPECT_EQ(aoi->hotPairCount(), 0u);
}

TEST_F(AoiTest, OnlyTheFirstWatcherToReachAMarkerGetsIt) {
    const std::int64_t a = aoi->AddEntity(true, kWatcher, 1, 0, 0);
    const std::int64_t b = aoi->AddEntity(true, kWatcher, 2, 5, 0);
    const std::int64_t npc = aoi->AddEntity(false, kNpc, 7, 10, 0);
    EXPECT_EQ(Pass(), (Events{"enter 2 7"}));
    EXPECT_EQ(aoi->InterestOf(a), (std::vector<std::int64_t>{npc}));
    EXPECT_TRUE(aoi->InterestOf(b).empty());
}

TEST_F(AoiTest, HotPairsGoWithATurnedOrDeletedEntity) {
    // Two moving watchers put one marker in both their rings.
    aoi->AddEntity(true, kWatcher, 1, 0, 0);
    aoi->AddEntity(true, kWatcher, 2, 0, 10);
    aoi->AddEntity(false, kNpc, 7, 50, 0);
    const std::int64_t other = aoi->AddEntity(false, kNpc, 8, -50, 0);
    Pass();
    EXPECT_EQ(aoi->hotPairCount(), 4u);

    // Deleting the marker takes both of its pairs.
    aoi->DelEntity(kNpc, 7);
    EXPECT_EQ(aoi->hotPairCount(), 2u);
    // Turning the other one into a watcher drops its pairs in the next pass.
    aoi->ChangeType(other, true);
    EXPECT_EQ(aoi->Find(other)->version, 1);
    EXPECT_EQ(aoi->hotPairCount(), 2u);
    EXPECT_EQ(Pass(), Events{});
    EXPECT_EQ(aoi->hotPairCount(), 0u);
    EXPECT_EQ(Mode(other) & Aoi::Hot, 0);

    // A deleted watcher's pairs go too; a marker no other ring holds is examined again.
    const std::int64_t m = aoi->AddEntity(false, kNpc, 9, 0, 65);
    Pass();
    EXPECT_EQ(aoi->hotPairCount(), 1u);  // only watcher 2, 55 away, holds it in its ring (61.66)
    aoi->DelEntity(kWatcher, 2);
    EXPECT_EQ(aoi->hotPairCount(), 0u);
    EXPECT_EQ(Mode(m), Aoi::Move);
}

TEST_F(AoiTest, KindsOutsideTheTablesUseTheDefaultsAndKindZeroNeverEnters) {
    Record(AoiType{0});
    Record(AoiType{24});
    Record(AoiType{-1});
    aoi->SetRadis(-1, 100, 100);
    aoi->SetRadis(24, 100, 100);
    aoi->SetRadis(int(kNpc), -1, 100);
    aoi->SetRadis(int(kNpc), 10, std::nanf(""));
    for (int kind : {-1, 24, 2}) {
        EXPECT_EQ(aoi->GetEnterRadis2(AoiType{kind}), 39.0f * 39.0f) << kind;
        EXPECT_EQ(aoi->GetLeaveRadis2(AoiType{kind}), 45.0f * 45.0f) << kind;
        EXPECT_EQ(aoi->GetHotRadis2(AoiType{kind}), 39.0f * 39.0f * 2.5f) << kind;
    }
    EXPECT_EQ(aoi->GetEnterRadis2(AoiType{0}), 0.0f);
    EXPECT_EQ(aoi->moveRadis2(), 380.25f);

    aoi->AddEntity(true, kWatcher, 1, 0, 0);
    aoi->AddEntity(false, AoiType{0}, 1, 1, 0);
    aoi->AddEntity(false, AoiType{24}, 2, 30, 0);
    aoi->AddEntity(false, AoiType{-1}, 3, 0, 30);
    aoi->AddEntity(false, AoiType{24}, 4, 60, 0);  // would be inside 100
    EXPECT_EQ(Pass(), (Events{"enter 24 2", "enter -1 3"}));
    EXPECT_EQ(aoi->hotPairCount(), 1u);  // kind 24 at 60: in the default ring

    // A smaller radius of a kind of the table shrinks the step for good.
    aoi->SetRadis(int(AoiType::Door), 10, 12);
    EXPECT_EQ(aoi->GetEnterRadis2(AoiType::Door), 100.0f);
    EXPECT_EQ(aoi->moveRadis2(), 25.0f);
    aoi->SetRadis(int(AoiType::Door), 80, 90);
    EXPECT_EQ(aoi->moveRadis2(), 25.0f);
}

TEST_F(AoiTest, IdsAreSixtyFourBitAndAClashIsLoggedNotAliased) {
    EXPECT_EQ(Aoi::CreateId(AoiType{300}, 7), 3000000007LL);
    EXPECT_EQ(aoi->AddEntity(false, kNpc, 5, 1, 1), 20000005);
    EXPECT_EQ(aoi->AddEntity(false, kNpc, 10000005, 9, 9), 20000005);
    EXPECT_NE(ClientLog().find("Aoi.AddEntity: id 20000005 of kind 2 and id 10000005 is already taken by kind 2 and id 5"),
              std::string::npos);
    EXPECT_EQ(aoi->entityCount(), 1u);
    EXPECT_EQ(aoi->Find(20000005)->typeId, 5);
    EXPECT_EQ(aoi->Find(20000005)->curPos.x, 1.0f);
    // The other thing's delete leaves the registered one alone; a plain repeat logs nothing.
    aoi->DelEntity(kNpc, 10000005);
    EXPECT_EQ(aoi->entityCount(), 1u);
    EXPECT_EQ(aoi->AddEntity(false, kNpc, 5, 3, 3), 20000005);
    EXPECT_EQ(aoi->Find(20000005)->curPos.x, 1.0f);
    EXPECT_EQ(aoi->AddEntity(true, AoiType{300}, 7, 0, 0), 3000000007LL);
    EXPECT_TRUE(aoi->Find(3000000007LL).has_value());
}

TEST_F(AoiTest, BadInputIsIgnoredAndNanPositionsNeverEnter) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::int64_t me = aoi->AddEntity(true, kWatcher, 1, 0, 0);
    const std::int64_t npc = aoi->AddEntity(false, kNpc, 7, nan, 0);
    aoi->EntityUpdate(12345, 1, 1);
    aoi->ChangeType(12345, true);
    aoi->DelEntity(kNpc, 99);
    EXPECT_EQ(Pass(), Events{});
    EXPECT_EQ(Mode(npc), 0);
    // Back to a real position: a step, so it is examined and enters.
    aoi->EntityUpdate(npc, 10, 0);
    EXPECT_EQ(Pass(), (Events{"enter 2 7"}));
    // Gone to NaN while inside: it leaves at the watcher's next step instead of staying for ever.
    aoi->EntityUpdate(npc, nan, nan);
    aoi->EntityUpdate(me, 20, 0);
    EXPECT_EQ(Pass(), (Events{"leave 2 7"}));
    // A disabled pass does nothing.
    aoi->SetEnable(false);
    aoi->EntityUpdate(npc, 20, 0);
    EXPECT_EQ(Pass(), Events{});
}

TEST_F(AoiTest, ADeletedWatchersMarkersEnterForAnotherWatcher) {
    aoi->AddEntity(true, kWatcher, 1, 0, 0);
    const std::int64_t npc = aoi->AddEntity(false, kNpc, 7, 10, 0);
    EXPECT_EQ(Pass(), (Events{"enter 2 7"}));
    const std::int64_t b = aoi->AddEntity(true, kWatcher, 2, 0, 5);
    EXPECT_EQ(Pass(), Events{});
    aoi->DelEntity(kWatcher, 1);  // silently: no leave event
    EXPECT_EQ(Mode(npc), Aoi::Move);
    EXPECT_EQ(Pass(), (Events{"enter 2 7"}));
    EXPECT_EQ(aoi->InterestOf(b), (std::vector<std::int64_t>{npc}));
    // A deleted marker leaves its watcher's list.
    aoi->DelEntity(kNpc, 7);
    EXPECT_TRUE(aoi->InterestOf(b).empty());
    aoi->ClearAll();
    EXPECT_EQ(aoi->entityCount(), 0u);
    EXPECT_TRUE(aoi->IsEnabled());
}

// What an enter callback does to the entities takes effect after its step; nothing later in the
// pass names an entity it deleted, and the next pass starts from the state it left.
TEST_F(AoiTest, AnEnterCallbackMayChangeTheEntitiesItIsCalledAbout) {
    struct Case {
        const char* name;
        std::function<void(Aoi&, int id)> onEnter;  // for the marker 7 only
        Events pass;                                // events of the pass that raised it
        Events next;                                // and of the one after
        std::function<void(Aoi&)> check;
    };
    const Case cases[] = {
        {"deletes the marker and the next one",
         [](Aoi& a, int) {
             a.DelEntity(kNpc, 7);
             a.DelEntity(kNpc, 8);
         },
         {"enter 2 7"},
         {},
         [](Aoi& a) {
             EXPECT_EQ(a.entityCount(), 1u);
             EXPECT_TRUE(a.InterestOf(Aoi::CreateId(kWatcher, 1)).empty());
         }},
        {"adds a marker", [](Aoi& a, int) { a.AddEntity(false, kNpc, 9, 1, 1); }, {"enter 2 7", "enter 2 8"},
         {"enter 2 9"}, [](Aoi& a) { EXPECT_EQ(a.Find(Aoi::CreateId(kNpc, 9))->mode, Aoi::Move); }},
        {"turns the marker into a watcher", [](Aoi& a, int) { a.ChangeType(Aoi::CreateId(kNpc, 7), true); },
         {"enter 2 7", "enter 2 8"}, {},
         [](Aoi& a) {
             EXPECT_TRUE(a.Find(Aoi::CreateId(kNpc, 7))->isWatcher);
             EXPECT_EQ(a.Find(Aoi::CreateId(kNpc, 7))->version, 1);
         }},
        {"clears everything", [](Aoi& a, int) { a.ClearAll(); }, {"enter 2 7"}, {},
         [](Aoi& a) { EXPECT_EQ(a.entityCount(), 0u); }},
        {"clears and adds again",
         [](Aoi& a, int) {
             a.ClearAll();
             a.AddEntity(true, kWatcher, 1, 0, 0);
             a.AddEntity(false, kNpc, 8, 3, 0);
         },
         {"enter 2 7"}, {"enter 2 8"}, [](Aoi& a) { EXPECT_EQ(a.entityCount(), 2u); }},
        {"moves the marker out and the watcher a step", [](Aoi& a, int) {
             a.EntityUpdate(Aoi::CreateId(kNpc, 7), 100, 0);
             a.EntityUpdate(Aoi::CreateId(kWatcher, 1), 0, 20);
         },
         {"enter 2 7", "enter 2 8"}, {"leave 2 7"}, [](Aoi& a) { EXPECT_EQ(a.Find(Aoi::CreateId(kNpc, 7))->curPos.x, 100.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        aoi->ClearAll();
        aoi->AddEntity(true, kWatcher, 1, 0, 0);
        aoi->AddEntity(false, kNpc, 7, 10, 0);
        aoi->AddEntity(false, kNpc, 8, 20, 0);
        hook = [&](const std::string& what, int id) {
            if (what == "enter" && id == 7) c.onEnter(*aoi, id);
        };
        EXPECT_EQ(Pass(), c.pass);
        hook = nullptr;
        c.check(*aoi);
        EXPECT_EQ(Pass(), c.next);
    }
}

TEST_F(AoiTest, ALeaveCallbackThatDeletesTheNextLeaverSilencesIt) {
    const std::int64_t me = aoi->AddEntity(true, kWatcher, 1, 0, 0);
    aoi->AddEntity(false, kNpc, 7, 10, 0);
    aoi->AddEntity(false, kNpc, 8, 20, 0);
    Pass();
    hook = [&](const std::string& what, int id) {
        if (what == "leave" && id == 7) aoi->DelEntity(kNpc, 8);
    };
    aoi->EntityUpdate(me, 100, 0);
    EXPECT_EQ(Pass(), (Events{"leave 2 7"}));
    EXPECT_EQ(aoi->entityCount(), 2u);
    EXPECT_TRUE(aoi->InterestOf(me).empty());
}

}  // namespace
