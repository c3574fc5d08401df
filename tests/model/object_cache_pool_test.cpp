// The simpler cache pool on scene objects with the manual clock, and the part-element records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hard_ware_quality.h"
#include "core/xclient_proxy.h"
#include "engine/player.h"
#include "model/model_part_element.h"
#include "model/object_cache_pool.h"

namespace {

// Drives the cache pool directly under a manual clock, with a release callback that records each
// object, so what is let go and when can be compared with exact numbers. Tests set the time with
// At, call the pool, then read released, the per-key counts and the static unload weight. That
// weight outlives a test, so it is zeroed before and after each one. The last test uses no pool
// and checks how part records merge and form keys.
class ObjectCachePoolTest : public ::testing::Test {
protected:
    void SetUp() override { xClientProxy::mNeedUnloadUnusedAssetsWeight = 0; }
    void TearDown() override { xClientProxy::mNeedUnloadUnusedAssetsWeight = 0; }
    engine::SceneObject* Add(const char* key) {
        engine::SceneObject* o = engine::SceneObject::Create(key);
        pool.AddCache(key, o);
        return o;
    }
    void At(double seconds) { player.SetRealtimeSinceStartup(seconds); }

    engine::Player player{engine::ClockKind::Manual};
    // Declared before the pool because members die in reverse order: the callback pushes into this
    // vector, so it must outlive the pool.
    std::vector<engine::SceneObject*> released;
    ObjectCachePool pool{[this](engine::SceneObject* o) { released.push_back(o); }, 100};
};

TEST_F(ObjectCachePoolTest, AHitTakesTheOldestObjectAndStampsTheKey) {
    At(5);
    engine::SceneObject* first = Add("a");
    engine::SceneObject* second = Add("a");
    // Adding at 5 s leaves the weight at 0; the hit at 12 s is what writes the time into it.
    EXPECT_FLOAT_EQ(pool.GetCacheInfo("a")->GetWeight(), 0.0f);
    At(12);
    EXPECT_EQ(pool.TryHitCache("a"), first);
    EXPECT_FLOAT_EQ(pool.GetCacheInfo("a")->GetWeight(), 12.0f);
    EXPECT_EQ(pool.TryHitCache("a"), second);
    EXPECT_EQ(pool.TryHitCache("a"), nullptr);
    EXPECT_EQ(pool.TryHitCache("missing"), nullptr);
    EXPECT_FALSE(pool.AddCache("", first));

    ObjectCachePool::CachedObjectInfo empty;
    EXPECT_FALSE(empty.InitCache("", nullptr));
    EXPECT_FLOAT_EQ(empty.GetWeight(), -1.0f);
}

TEST_F(ObjectCachePoolTest, ShrinkSpeedHasNoCapAndEveryShrinkAsksForAnUnload) {
    for (int i = 0; i < 30; ++i) Add("a");
    pool.CalShrinkSpeed("a", 1);  // 30 free for 1 in use
    At(0);
    pool.TryHitCache("a");  // 29 left, weight 0
    At(200);
    pool.Update();
    EXPECT_EQ(released.size(), 29u);  // all of them in one pass: no budget
    EXPECT_EQ(xClientProxy::mNeedUnloadUnusedAssetsWeight, 1);
    EXPECT_FALSE(pool.GetCacheInfo("a"));  // emptied keys go
    EXPECT_TRUE(pool.GetPoolKeyList().empty());

    // DestroyAllCache adds 10 where the shrinking pass added 1, so the weight goes from 1 to 11,
    // and these two objects take released from 29 to 31.
    Add("b");
    Add("b");
    pool.GetCacheInfo("b")->DestroyAllCache();
    EXPECT_EQ(xClientProxy::mNeedUnloadUnusedAssetsWeight, 11);
    EXPECT_EQ(released.size(), 31u);
}

TEST_F(ObjectCachePoolTest, UpdateRunsEveryTwentySecondsOnKeysIdleThreeMinutes) {
    At(0);
    for (int i = 0; i < 5; ++i) Add("idle");
    for (int i = 0; i < 5; ++i) Add("busy");
    At(190);
    pool.TryHitCache("busy");
    // The manual clock can be set back: 190 was needed to stamp "busy", and 19 then probes just
    // below the 20 s interval.
    At(19.0);
    pool.Update();  // not 20 s since the pool was made
    EXPECT_TRUE(released.empty());
    At(200);
    pool.Update();
    // Idle 200 s of a 180 s limit: 200 / 180 = 1 object; "busy" was used 10 s ago.
    EXPECT_EQ(released.size(), 1u);
    EXPECT_EQ(pool.GetCacheCountByKey("idle"), 4);
    EXPECT_EQ(pool.GetCacheCountByKey("busy"), 4);
    At(210);
    pool.Update();  // 10 s after the last pass: nothing
    EXPECT_EQ(released.size(), 1u);
    // The release at 200 s did not restamp the key. Idle time still counts from 0, so 400 / 180 =
    // 2 and 4 - 2 leaves 2; a restamp would have freed one.
    At(400);
    pool.Update();  // idle 400 s: two more
    EXPECT_EQ(pool.GetCacheCountByKey("idle"), 2);

    pool.ClearAllCache();
    EXPECT_EQ(pool.GetAllCacheCount(), 0);
    EXPECT_TRUE(pool.GetPoolKeyList().empty());
}

TEST(ModelPartElementTest, InfoMergeAndTemplateKeys) {
    ModelPartElement e;
    EXPECT_EQ(e.getInfoString(), "");
    e.rootName = "hero";
    e.addPartElement("body", "res1", "m1", "t1");
    e.addPartElement("wing", "res2", "m2", "t2");
    EXPECT_EQ(e.getInfoString(), "body:res1 wing:res2 ");

    ModelPartElement unknown;
    unknown.addPartElement("tail", "res9", "m9", "t9");
    const std::string before = e.GetTemplateKey();
    e.MergePartElement(unknown);
    EXPECT_EQ(e.partElements.size(), 2u);
    EXPECT_EQ(e.getInfoString(), "body:res1 wing:res2 ");
    EXPECT_EQ(e.GetTemplateKey(), before);

    ModelPartElement change;
    change.animName = "run";
    change.addPartElement("wing", "res3", "m3", "t3");
    // A part whose name matches is overwritten in place. The empty rootName of the source leaves
    // "hero" standing, while its non-empty animName is taken over.
    e.MergePartElement(change);
    EXPECT_EQ(e.rootName, "hero");
    EXPECT_EQ(e.animName, "run");
    EXPECT_EQ(e.partElements[1].resName, "res3");
    EXPECT_EQ(e.partElements[1].matName, "t3");
    EXPECT_EQ(e.GetTemplateKey().rfind("hero_", 0), 0u);
    EXPECT_NE(e.GetTemplateKey(), before);

    // The key depends on the order of the parts, so two looks share one only if their parts were
    // added in the same order.
    ModelPartElement a, b;
    a.addPartElement("body", "res1", "", "");
    a.addPartElement("wing", "res2", "", "");
    b.addPartElement("wing", "res2", "", "");
    b.addPartElement("body", "res1", "", "");
    EXPECT_NE(a.GetTemplateKey(), b.GetTemplateKey());
    EXPECT_EQ(a.GetTemplateKey(), a.GetTemplateKey());
}

}  // namespace
