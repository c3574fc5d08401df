// The pool monitor: its scene object, and the pools that register with it.
#include "diagnostics/pool_monitor.h"

#include <gtest/gtest.h>

#include "engine/player.h"
#include "foundation/object_pool.h"

namespace {

struct Gadget {};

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

TEST(PoolMonitor, APoolRegistersBeforeItIsSetUpAndIsReadAgainEachFrame) {
    PoolMonitor::InstallRegistryListener();
    engine::Player player;
    auto pool = std::make_unique<Systool::ObjectPool<Gadget>>();
    ASSERT_TRUE(pool->Initialize(typeid(Gadget), {}, 3, 8));
    PoolMonitor* m = PoolMonitor::GetInstance();
    ASSERT_EQ(m->records().size(), 1u);
    // Recorded before any field was set.
    EXPECT_EQ(m->records()[0].PoolTypeName, "");
    EXPECT_EQ(m->records()[0].TotalObjCount, 0);
    EXPECT_EQ(m->records()[0].ShrinkPoint, 0);

    auto rented = pool->RentObject();
    player.Tick(0.016);
    const PoolMonitor::PoolRecord& r = m->records()[0];
    EXPECT_EQ(r.PoolTypeName, "Gadget");
    EXPECT_EQ(r.IdleObjCount, 2);
    EXPECT_EQ(r.TotalObjCount, 3);
    EXPECT_EQ(r.UsedObjCount, 1);
    EXPECT_EQ(r.ShrinkPoint, 8);

    EXPECT_FALSE(pool->Initialize(typeid(Gadget), {}, 3, 8));
    Systool::ObjectPool<Gadget> second;
    ASSERT_TRUE(second.Initialize(typeid(Gadget), {}, 1, 1));
    EXPECT_EQ(m->records().size(), 2u);

    pool.reset();  // a pool that goes away leaves the monitor
    ASSERT_EQ(m->records().size(), 1u);
    m->RefreshRecords();
    EXPECT_EQ(m->records()[0].TotalObjCount, 1);
}

TEST(PoolMonitor, PoolsOutlivingTheMonitorLeaveQuietly) {
    PoolMonitor::InstallRegistryListener();
    auto pool = std::make_unique<Systool::ObjectPool<Gadget>>();
    {
        engine::Player player;
        ASSERT_TRUE(pool->Initialize(typeid(Gadget), {}, 1, 1));
        EXPECT_EQ(PoolMonitor::GetInstance()->records().size(), 1u);
    }
    // The monitor went with its player; the pool's departure finds none to tell.
    pool.reset();
    engine::Player next;
    ASSERT_TRUE(PoolMonitor::GetInstance());
    EXPECT_TRUE(PoolMonitor::GetInstance()->records().empty());
}

}  // namespace
