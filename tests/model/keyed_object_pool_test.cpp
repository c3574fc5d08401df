// The keyed pool of free scene objects over real objects and the player's real-time clock: first
// in first out, the trim at the limit, the timed shrink of idle keys within the per-frame budget,
// shrink speeds, and that everything dropped goes to the owner's callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common_const.h"
#include "core/hard_ware_quality.h"
#include "engine/player.h"
#include "model/keyed_object_pool.h"
#include "tests/engine/engine_test_util.h"

using engine::SceneObject;

namespace {

class KeyedPool : public ::testing::Test {
protected:
    void TearDown() override {
        HardWareQuality::mLowQuality = HardWareQuality::mMediumQuality = HardWareQuality::mHighQuality =
            HardWareQuality::QualityInfo{};
        player.Shutdown();
    }

    // n new objects under key, oldest first, named key0, key1, ...
    std::vector<SceneObject*> Fill(KeyedObjectPool& pool, const std::string& key, int n) {
        std::vector<SceneObject*> made;
        for (int i = 0; i < n; ++i) {
            made.push_back(SceneObject::Create(key + std::to_string(made.size())));
            EXPECT_TRUE(pool.AddCache(key, made.back()));
        }
        return made;
    }
    int DroppedFrom(const std::string& key) const {
        int n = 0;
        for (const std::string& d : dropped) n += d.rfind(key, 0) == 0;
        return n;
    }

    engine_test::LogCapture log;
    engine::Player player;
    std::vector<std::string> dropped;  // names given to the release callback, in order
    KeyedObjectPool::ReleaseCacheHandle release = [this](SceneObject* o) { dropped.push_back(o ? o->name() : "<gone>"); };
};

TEST_F(KeyedPool, ObjectsComeBackOldestFirstOnceEach) {
    KeyedObjectPool pool(release, 80);
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b");
    EXPECT_TRUE(pool.AddCache("fx", a));
    EXPECT_FALSE(pool.AddCache("fx", a));  // the same object twice
    EXPECT_TRUE(pool.AddCache("fx", b));
    EXPECT_TRUE(pool.AddCache("other", a));  // keys are apart
    EXPECT_EQ(pool.GetCacheCountByKey("fx"), 2);
    EXPECT_EQ(pool.GetAllCacheCount(), 3);

    EXPECT_EQ(pool.TryHitCache("fx", 1), nullptr);  // nothing has played a wanted number of times
    EXPECT_EQ(pool.TryHitCache("fx", 0), a);
    EXPECT_EQ(pool.TryHitCache("fx", 0), b);
    EXPECT_EQ(pool.TryHitCache("fx", 0), nullptr);
    EXPECT_TRUE(pool.IsContainCacheInfo("fx"));  // an emptied key stays until a shrink or a clear

    EXPECT_FALSE(pool.AddCache("", a));
    EXPECT_FALSE(pool.AddCache("fx", nullptr));
    EXPECT_EQ(pool.TryHitCache("", 0), nullptr);
    EXPECT_EQ(pool.TryHitCache("none", 0), nullptr);
    EXPECT_EQ(pool.GetCacheCountByKey("none"), 0);
    EXPECT_EQ(pool.AddCacheInfo(""), nullptr);
    EXPECT_EQ(pool.GetPoolKeyList(), (std::vector<std::string>{"fx", "other"}));

    // An object destroyed while pooled is passed over (and handed on as gone).
    pool.AddCache("fx", a);
    pool.AddCache("fx", b);
    engine::DestroyImmediate(a);
    EXPECT_EQ(pool.TryHitCache("fx", 0), b);
    EXPECT_EQ(dropped, std::vector<std::string>{"<gone>"});
    EXPECT_EQ(pool.GetAllCacheCount(), 1);  // the destroyed one under "other"
}

TEST_F(KeyedPool, AtTheLimitEveryKeyDropsAThirdOfItsOldestFirst) {
    KeyedObjectPool pool(release, 60);
    std::vector<SceneObject*> a = Fill(pool, "a", 30);
    Fill(pool, "b", 30);
    EXPECT_TRUE(dropped.empty());
    EXPECT_TRUE(pool.AddCache("c", SceneObject::Create("c0")));
    EXPECT_EQ(pool.GetAllCacheCount(), 41);
    EXPECT_EQ(pool.GetCacheCountByKey("a"), 20);
    EXPECT_EQ(pool.GetCacheCountByKey("b"), 20);
    ASSERT_EQ(dropped.size(), 20u);
    EXPECT_EQ(dropped.front(), "a0");
    EXPECT_EQ(dropped[9], "a9");
    EXPECT_EQ(dropped[10], "b0");
    EXPECT_EQ(pool.TryHitCache("a", 0), a[10]);
    // The pool destroys nothing itself: what it dropped is the callback's.
    EXPECT_NE(SceneObject::Find("a0"), nullptr);

    // Keys of fewer than three keep everything.
    KeyedObjectPool small(release, 4);
    Fill(small, "x", 2);
    Fill(small, "y", 2);
    dropped.clear();
    small.TryFixPool(0);
    EXPECT_TRUE(small.AddCache("x", SceneObject::Create("x2")));
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(small.GetAllCacheCount(), 5);
}

TEST_F(KeyedPool, AKeyShrinksOnceNobodyHasTakenFromItForTheIdleLimit) {
    KeyedObjectPool pool(release, 80);  // quality defaults: a pass every 20 s, idle after 180 s
    Fill(pool, "old", 5);
    Fill(pool, "used", 5);
    player.AdvanceClock(100);
    pool.AddCache("used", pool.TryHitCache("used", 0));
    player.AdvanceClock(99);
    pool.AddCache("old", SceneObject::Create("old5"));  // adding is not using
    player.AdvanceClock(1);
    pool.Update();
    EXPECT_EQ(dropped, std::vector<std::string>{"old0"});
    EXPECT_EQ(pool.GetCacheCountByKey("used"), 5);
    pool.Update();  // no pass before the interval
    EXPECT_EQ(dropped.size(), 1u);
    player.AdvanceClock(20);
    pool.Update();
    EXPECT_EQ(dropped.size(), 2u);

    // The limits are the current quality level's.
    HardWareQuality::GetQualityInfo().mWarmTime = 10;
    HardWareQuality::GetQualityInfo().mUpdateFrequency = 5;
    player.AdvanceClock(5);
    pool.Update();
    EXPECT_EQ(DroppedFrom("used"), 1);
}

TEST_F(KeyedPool, IdleKeysDrainFirstComeFirstWithinThePerFrameBudget) {
    ASSERT_EQ(CommonConst::MaxSceneObjectReleaseOneFrame, 4);
    KeyedObjectPool pool(release, 80);
    Fill(pool, "big", 20);
    Fill(pool, "one", 1);
    Fill(pool, "two", 1);
    player.AdvanceClock(200);
    struct Pass {
        int big;
        std::vector<std::string> keys;
    };
    // Each Update is one frame; the clock stands still, so only a pass cut short by the budget
    // runs again in the next frame.
    const Pass passes[] = {
        {16, {"big", "one", "two"}},
        {12, {"big", "one", "two"}},
        {8, {"big", "one", "two"}},
        {6, {"big"}},  // 2 from big, then both small keys: 4 in all, so one more pass
        {5, {"big"}},
        {5, {"big"}},  // that pass ended under the budget: the next waits for the interval
    };
    for (const Pass& p : passes) {
        pool.Update();
        EXPECT_EQ(pool.GetCacheCountByKey("big"), p.big);
        EXPECT_EQ(pool.GetPoolKeyList(), p.keys);
    }
    EXPECT_FALSE(pool.IsContainCacheInfo("one"));
    EXPECT_EQ(DroppedFrom("one") + DroppedFrom("two"), 2);
    player.AdvanceClock(20);
    pool.Update();
    EXPECT_EQ(pool.GetCacheCountByKey("big"), 4);
}

TEST_F(KeyedPool, ShrinkSpeedsFromTheOwnersCountOrTheFreeCount) {
    struct Case {
        int free;
        int inUse;  // -1: CalShrinkSpeed not called
        int dropped;
    };
    const Case cases[] = {
        {10, 3, 3}, {2, 3, 1}, {50, 1, 4}, {6, 1, 4}, {10, 10, 1}, {10, 0, 3}, {10, -1, 3},
        // Defaults by free count: 1 up to 6, 2 for 8, 3 for 10, 4 from 11.
        {6, -1, 1}, {8, -1, 2}, {11, -1, 4},
    };
    for (const Case& c : cases) {
        dropped.clear();
        KeyedObjectPool pool(release, 80);
        Fill(pool, "k", c.free);
        if (c.inUse >= 0) pool.CalShrinkSpeed("k", c.inUse);
        pool.CalShrinkSpeed("unknown", 1);
        player.AdvanceClock(200);
        pool.Update();
        EXPECT_EQ(static_cast<int>(dropped.size()), c.dropped) << c.free << " free, " << c.inUse << " in use";
    }
    KeyedObjectPool pool(release, 80);
    Fill(pool, "k", 7);
    EXPECT_EQ(pool.GetCacheInfo("k")->GetShrinkSpeedByFreeCount(), 2);
}

TEST_F(KeyedPool, ClearingHandsEveryObjectToTheCallbackAndReusesTheRecords) {
    KeyedObjectPool pool(release, 80);
    Fill(pool, "a", 2);
    Fill(pool, "b", 1);
    const int idleBefore = KeyedObjectPool::CachedKeyInfo::RecordPool().IdleObjCount();
    pool.ClearCacheByKey("a");
    EXPECT_EQ(dropped, (std::vector<std::string>{"a0", "a1"}));
    EXPECT_EQ(pool.GetPoolKeyList(), std::vector<std::string>{"b"});
    EXPECT_EQ(KeyedObjectPool::CachedKeyInfo::RecordPool().IdleObjCount(), idleBefore + 1);
    pool.ClearCacheByKey("none");
    Fill(pool, "c", 1);
    pool.ClearAllCache();
    EXPECT_EQ(dropped, (std::vector<std::string>{"a0", "a1", "b0", "c0"}));
    EXPECT_TRUE(pool.GetPoolKeyList().empty());
    EXPECT_EQ(pool.GetAllCacheCount(), 0);
    EXPECT_TRUE(pool.AddCache("a", SceneObject::Create("again")));
    EXPECT_EQ(pool.GetCacheInfo("a")->Key(), "a");
}

}  // namespace
