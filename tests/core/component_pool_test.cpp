// The component pool: objects that lie inactive while idle, the idle stack, shrinking, disposal.
#include "core/component_pool.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/player.h"

namespace {

// Counts OnEnable calls, so a test can tell how often the object was switched on. The counter is
// never set back and sums creation and rents.
class Loader : public engine::Component {
public:
    int enables = 0;

protected:
    void OnEnable() override { ++enables; }
};

// The second base is the interface through which the pool reaches Reset on give-back.
class ResettableLoader : public engine::Component, public Systool::IPooledObjSupporter {
public:
    int resets = 0;
    void Reset() override { ++resets; }
};

class Refusing : public engine::Component {};

engine::ComponentType LoaderType() { return engine::ComponentType::Of<Loader>("Loader"); }

struct Fixture {
    engine::Player player;
    // Members are built in the order they are declared, so the player already exists when the
    // owner is created. Keep the two in this order.
    engine::SceneObject* owner = engine::SceneObject::Create("BatchManager");
};

// Objects go back by the instance ID of the component, not by pointer or scene object.
int Key(engine::Component* c) { return c->GetInstanceID(); }

TEST(ComponentPool, SetUpMakesInactiveObjectsUnderTheParentOnce) {
    Fixture f;
    ComponentPool pool;
    EXPECT_EQ(pool.objectName(), "");
    // Both numbers are given as 0 and come out as 1, so even this pool makes one idle object
    // during Initialize.
    ASSERT_TRUE(pool.Initialize(LoaderType(), 0, 0, f.owner, "Asset"));
    EXPECT_EQ(pool.minCount(), 1);
    EXPECT_EQ(pool.shrinkPointCount(), 1);
    EXPECT_EQ(pool.curObjCount(), 1);
    EXPECT_EQ(pool.idleObjCount(), 1);
    ASSERT_EQ(f.owner->childCount(), 1);
    engine::SceneObject* child = f.owner->GetChild(0);
    EXPECT_EQ(child->name(), "Asset");
    EXPECT_FALSE(child->activeSelf());
    EXPECT_TRUE(child->GetComponent<Loader>());

    // A pool that is set up turns down another Initialize and keeps its name, parent and objects.
    // With 5 as the new minimum, a second setup would show as more than one object.
    EXPECT_FALSE(pool.Initialize(engine::ComponentType::Of<Refusing>("Refusing"), 5, 5, nullptr, "Other"));
    EXPECT_EQ(pool.objectName(), "Asset");
    EXPECT_EQ(pool.parent(), f.owner);
    EXPECT_EQ(pool.curObjCount(), 1);
}

TEST(ComponentPool, RentingActivatesAndGivesTheLastGivenBack) {
    Fixture f;
    ComponentPool pool;
    ASSERT_TRUE(pool.Initialize(LoaderType(), 2, 10, f.owner, "Asset"));
    // The minimum of 2 put two objects on the idle stack. a and b empty it, so the third rent has
    // to make one and the total becomes 3.
    engine::Component* a = pool.RentObject();
    engine::Component* b = pool.RentObject();
    engine::Component* c = pool.RentObject();  // a new one, not pushed until given back
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(pool.curObjCount(), 3);
    EXPECT_EQ(pool.idleObjCount(), 0);
    EXPECT_TRUE(c->sceneObject()->activeSelf());

    pool.GiveBackObject(Key(a));
    // c goes back last and so comes out first: the stack holds a below c, and the rents further
    // down return c, then a.
    pool.GiveBackObject(Key(c));
    pool.GiveBackObject(Key(c));  // a double give-back pushes once
    pool.GiveBackObject(424242);  // unknown keys are ignored
    EXPECT_EQ(pool.idleObjCount(), 2);
    EXPECT_FALSE(c->sceneObject()->activeSelf());
    EXPECT_EQ(pool.RentObject(), c);
    EXPECT_EQ(pool.RentObject(), a);
    EXPECT_EQ(static_cast<Loader*>(a)->enables, 3);  // once when made, then once per rent
}

TEST(ComponentPool, ShrinkingStopsAtHalfTheShrinkPointOrAtTheMinimum) {
    struct Case {
        int minNum, shrinkPoint, rent, giveBack, idleAfter, totalAfter;
    };
    // Shrinking starts when the idle count passes the shrink point, here at the 41st give-back,
    // and removes idle objects until the total is at the minimum or the idle count is below half
    // the shrink point. In the second case 41 idle of 50 lose 22: 19 is the first count below 20,
    // and the total of 28 is still above the minimum. In the first case the total reaches 20 while
    // 20 are still idle.
    const Case cases[] = {
        {20, 40, 41, 41, 20, 20},  // none rented: the minimum ends it
        {20, 40, 50, 41, 19, 28},  // nine rented: the half ends it first
        {1, 1, 2, 2, 1, 1},        // half is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minNum << "/" << c.shrinkPoint << " rent " << c.rent);
        Fixture f;
        ComponentPool pool;
        int shrinks = 0;
        const int id = pool.PoolShrinked.Subscribe([&] { ++shrinks; });
        ASSERT_TRUE(pool.Initialize(LoaderType(), c.minNum, c.shrinkPoint, f.owner, "Asset"));
        std::vector<engine::Component*> rented;
        for (int i = 0; i < c.rent; ++i) rented.push_back(pool.RentObject());
        // These references turn false when their object is destroyed, while the plain pointers in
        // rented would dangle.
        std::vector<engine::Ref<engine::SceneObject>> objects;
        for (int i = 0; i < c.giveBack; ++i) {
            objects.emplace_back(rented[static_cast<std::size_t>(i)]->sceneObject());
            pool.GiveBackObject(Key(rented[static_cast<std::size_t>(i)]));
        }
        EXPECT_EQ(pool.idleObjCount(), c.idleAfter);
        EXPECT_EQ(pool.curObjCount(), c.totalAfter);
        EXPECT_EQ(shrinks, 1);
        // Destroyed at the end of the frame, the most recently given back first.
        f.player.Tick(0.016);
        EXPECT_EQ(f.owner->childCount(), c.totalAfter);
        // The stack is cut from the top, so the objects given back first survive: in the first
        // case indexes 0 to 19 stay and 20 to 40 are gone.
        for (std::size_t i = 0; i < objects.size(); ++i)
            EXPECT_EQ(static_cast<bool>(objects[i]), i < static_cast<std::size_t>(c.idleAfter)) << i;
        // The handler refers to shrinks, which is declared after pool and so ends before it.
        pool.PoolShrinked.Unsubscribe(id);
    }
}

TEST(ComponentPool, ResetRunsOnGiveBackForTypesThatAskForIt) {
    Fixture f;
    ComponentPool pool;
    ASSERT_TRUE(pool.Initialize(engine::ComponentType::Of<ResettableLoader>("ResettableLoader"), 1, 5, nullptr, "R"));
    auto* r = static_cast<ResettableLoader*>(pool.RentObject());
    EXPECT_EQ(r->resets, 0);
    pool.GiveBackObject(Key(r));
    EXPECT_EQ(r->resets, 1);
    // With one object in the pool this rents r again; the count staying at 1 shows that renting
    // does not reset.
    pool.RentObject();
    EXPECT_EQ(r->resets, 1);
}

TEST(ComponentPool, DisposeDestroysRentedAndIdleObjects) {
    Fixture f;
    ComponentPool pool;
    ASSERT_TRUE(pool.Initialize(LoaderType(), 3, 10, f.owner, "Asset"));
    // A Ref rather than a pointer, since it is looked at after the object has been destroyed.
    engine::Ref<engine::Component> rented = pool.RentObject();
    pool.Dispose();
    EXPECT_EQ(pool.curObjCount(), 0);
    EXPECT_EQ(pool.idleObjCount(), 0);
    f.player.Tick(0.016);
    EXPECT_FALSE(rented);
    EXPECT_EQ(f.owner->childCount(), 0);
    EXPECT_TRUE(pool.RentObject());  // still set up
    EXPECT_EQ(pool.curObjCount(), 1);
}

TEST(ComponentPool, AnObjectWithoutItsComponentIsNotLeftInTheScene) {
    Fixture f;
    ComponentPool pool;
    // This factory adds no component. Initialize still succeeds, but the objects made for it are
    // dropped again and not counted.
    engine::ComponentType none{"Nothing", typeid(Loader), [](engine::SceneObject&) -> engine::Component* { return nullptr; }};
    ASSERT_TRUE(pool.Initialize(none, 2, 5, f.owner, "Asset"));
    EXPECT_EQ(pool.curObjCount(), 0);
    EXPECT_EQ(pool.RentObject(), nullptr);
    // A factory that throws is treated as a failed object: the exception does not leave
    // Initialize.
    engine::ComponentType throwing{"Throwing", typeid(Loader),
                                   [](engine::SceneObject&) -> engine::Component* { throw std::runtime_error("no"); }};
    ComponentPool other;
    ASSERT_TRUE(other.Initialize(throwing, 1, 5, f.owner, "Asset"));
    f.player.Tick(0.016);
    // Both pools use the same owner, so zero children covers the failed objects of both.
    EXPECT_EQ(f.owner->childCount(), 0);
}

TEST(ComponentPool, ObjectsDestroyedFromOutsideAreSkipped) {
    Fixture f;
    ComponentPool pool;
    ASSERT_TRUE(pool.Initialize(LoaderType(), 2, 10, f.owner, "Asset"));
    engine::Component* a = pool.RentObject();
    engine::Component* b = pool.RentObject();
    pool.GiveBackObject(Key(a));
    pool.GiveBackObject(Key(b));
    // b lies on top of the idle stack when it is destroyed. The next rent drops that entry, takes
    // a from below it and lowers the total from 2 to 1.
    engine::DestroyImmediate(b->sceneObject());
    engine::Component* next = pool.RentObject();
    EXPECT_EQ(next, a);
    EXPECT_EQ(pool.curObjCount(), 1);
}

TEST(ComponentPool, TheContractFormUsesTheRegistryAndTheDefaultName) {
    Fixture f;
    // This form of Initialize gets only a type_info and finds the factory in the registry, so the
    // type has to be registered first.
    engine::ComponentRegistry::Register<Loader>("Loader");
    ComponentPool pool;
    ASSERT_TRUE(pool.Initialize(typeid(Loader), {}, 2, 4));
    EXPECT_EQ(pool.objectName(), "GameObj");
    EXPECT_EQ(pool.parent(), nullptr);
    EXPECT_EQ(pool.shrinkPointCount(), 4);
    engine::Component* c = pool.RentObject();
    ASSERT_TRUE(dynamic_cast<Loader*>(c));
    EXPECT_EQ(c->sceneObject()->parent(), nullptr);
    engine::ComponentRegistry::Unregister("Loader");

    ComponentPool unknown;
    // An unregistered type does not fail Initialize; the pool just cannot make objects and rents
    // out null.
    ASSERT_TRUE(unknown.Initialize(typeid(Refusing), {}, 2, 4));
    EXPECT_EQ(unknown.curObjCount(), 0);
    EXPECT_EQ(unknown.RentObject(), nullptr);
}

TEST(ComponentPool, EventSubscriptionsComeAndGo) {
    ComponentPool pool;
    int a = 0, b = 0;
    const int ida = pool.MemoryUseOut.Subscribe([&] { ++a; });
    pool.MemoryUseOut.Subscribe([&] { ++b; });
    // The first Raise reaches both handlers and the second only the one left, which gives 1 and 2.
    pool.MemoryUseOut.Raise();
    pool.MemoryUseOut.Unsubscribe(ida);
    pool.MemoryUseOut.Raise();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_FALSE(pool.PoolShrinked.hasHandlers());
}

}  // namespace
