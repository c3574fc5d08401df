// The pool monitor: its scene object, and the pools that register with it.
#include "diagnostics/pool_monitor.h"

#include <gtest/gtest.h>

#include "engine/player.h"
#include "foundation/object_pool.h"

namespace {

// An empty type is enough, since the tests look at its name and at the pool's counts.
struct Gadget {};

// Without a player there is no instance. With one, the first call makes it and later calls return
// the same, even after a scene load.
TEST(PoolMonitor, NeedsAPlayerAndLivesOnAKeptSceneObject) {
    EXPECT_EQ(PoolMonitor::GetInstance(), nullptr);
    engine::Player player;
    PoolMonitor* m = PoolMonitor::GetInstance();
    ASSERT_TRUE(m);
    EXPECT_EQ(PoolMonitor::GetInstance(), m);
    EXPECT_EQ(m->sceneObject()->name(), "ObjectPoolMonitor");
    EXPECT_TRUE(m->sceneObject()->keptAcrossScenes());
    player.LoadScene("next");
    player.Tick(0.016);
    EXPECT_EQ(PoolMonitor::GetInstance(), m);
    EXPECT_EQ(engine::SceneObject::Find("ObjectPoolMonitor"), m->sceneObject());
}

TEST(PoolMonitor, APoolRegistersOnceBeforeItIsSetUpAndIsReadAgainOnlyWhenAsked) {
    // Installed before the pool is initialised, because the monitor learns of a pool during
    // Initialize.
    PoolMonitor::InstallRegistryListener();
    engine::Player player;
    auto pool = std::make_unique<Systool::ObjectPool<Gadget>>();
    ASSERT_TRUE(pool->Initialize(typeid(Gadget), {}, 3, 8));
    // The second call is refused and must not register the pool again, so the list below still
    // holds one entry.
    EXPECT_FALSE(pool->Initialize(typeid(Gadget), {}, 3, 8));
    PoolMonitor* m = PoolMonitor::GetInstance();
    ASSERT_EQ(m->mObjectPoolList.size(), 1u);
    EXPECT_EQ(m->mObjectPoolList[0], pool.get());
    // Recorded before any field was set.
    EXPECT_EQ(m->mObjectPoolName[0], "");
    EXPECT_EQ(m->mObjectPoolTotalCnt[0], 0);
    EXPECT_EQ(m->MObjectPoolShrinkPoint[0], 0);

    // The pool starts with its minimum of 3 objects; renting one leaves 2 idle and 1 used, with
    // the total still 3.
    auto rented = pool->RentObject();
    player.Tick(0.016);
    EXPECT_EQ(m->mObjectPoolTotalCnt[0], 0);  // frames do not read the pools
    m->GetLastPoolInfo();
    EXPECT_EQ(m->mObjectPoolName[0], "Gadget");
    EXPECT_EQ(m->mObjectPoolIdleCnt[0], 2);
    EXPECT_EQ(m->mObjectPoolTotalCnt[0], 3);
    EXPECT_EQ(m->mObjectPoolUsedCnt[0], 1);
    EXPECT_EQ(m->MObjectPoolShrinkPoint[0], 8);

    EXPECT_EQ(m->GetPoolInfo("Gadget"), "最小池大小3,收缩值8");
    EXPECT_EQ(m->GetPoolInfo("Nothing"), std::nullopt);
    EXPECT_EQ(PoolMonitor::GetValueByReflection("MinObjCount", *pool), "3");
    EXPECT_EQ(PoolMonitor::GetValueByReflection("PoolTypeName", *pool), "Gadget");
    // A name that cannot be read gives nullopt, and a method that cannot be called gives false;
    // neither is an error.
    EXPECT_EQ(PoolMonitor::GetValueByReflection("mObjMap", *pool), std::nullopt);
    EXPECT_FALSE(PoolMonitor::CallMethodByReflection("Shrink", *pool));

    Systool::ObjectPool<Gadget> second;
    ASSERT_TRUE(second.Initialize(typeid(Gadget), {}, 1, 1));
    EXPECT_EQ(m->mObjectPoolList.size(), 2u);
    // Idle objects are dropped even below the pool's minimum of 3.
    m->ForceShrinkMin();
    EXPECT_EQ(pool->IdleObjCount(), 0);
    EXPECT_EQ(second.IdleObjCount(), 0);
    EXPECT_EQ(pool->TotalObjCount(), 1);  // the rented one stays

    pool.reset();  // a pool that goes away leaves the monitor
    // The parallel lists shrink together, so index 0 now means the second pool, which the shrink
    // left with no objects.
    ASSERT_EQ(m->mObjectPoolList.size(), 1u);
    ASSERT_EQ(m->mObjectPoolName.size(), 1u);
    m->GetLastPoolInfo();
    EXPECT_EQ(m->mObjectPoolTotalCnt[0], 0);
}

TEST(PoolMonitor, PoolsOutlivingTheMonitorLeaveQuietly) {
    PoolMonitor::InstallRegistryListener();
    auto pool = std::make_unique<Systool::ObjectPool<Gadget>>();
    {
        // The inner scope ends the player while the pool lives on.
        engine::Player player;
        ASSERT_TRUE(pool->Initialize(typeid(Gadget), {}, 1, 1));
        EXPECT_EQ(PoolMonitor::GetInstance()->mObjectPoolList.size(), 1u);
    }
    // The monitor went with its player; the pool's departure finds none to tell.
    pool.reset();
    engine::Player next;
    ASSERT_TRUE(PoolMonitor::GetInstance());
    // The new player's monitor starts empty and does not take over the old list.
    EXPECT_TRUE(PoolMonitor::GetInstance()->mObjectPoolList.empty());
}

}  // namespace
