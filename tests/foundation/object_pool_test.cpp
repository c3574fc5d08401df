// Pools of plain objects: keys, the idle stack, shrinking, resets and disposal.
#include "foundation/object_pool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>

#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

struct Widget {
    int value = 0;
};

// Counts the calls of Reset, so a test can tell at which point the pool makes them.
struct Resettable : Systool::IPooledObjSupporter {
    int resets = 0;
    void Reset() override { ++resets; }
};

struct Disposable {
    bool disposed = false;
    void Dispose() { disposed = true; }
};

// The base supplies the rent serial by which a PooledRef tells one renting of a record from the
// next.
struct Record : Systool::PooledRecord<Record> {
    int value = 0;
};

// Its constructor throws while the flag is set, which makes the pool's own creation step fail on
// demand.
struct Fragile {
    // Static because the pool constructs the objects itself, and there is no instance to set
    // beforehand. The value outlasts a test, so whoever sets it must clear it.
    static inline bool fail = false;
    Fragile() {
        if (fail) throw std::runtime_error("boom");
    }
};

// Shorthand for a set-up without constructor arguments. It passes on the pool's answer, which is
// false when the pool was initialised before.
template <class T>
bool Init(Systool::ObjectPool<T>& pool, int minNum, int shrinkPoint) {
    return pool.Initialize(typeid(T), {}, minNum, shrinkPoint);
}

// The pool's QLog lines, read back from client.log.
class PoolLog : public ::testing::Test {
protected:
    void SetUp() override {
        QLog::QuitGame();
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(0);
    }
    void TearDown() override {
        QLog::QuitGame();
        PathRoots::m_persistent_data_path.clear();
    }
    // Reads the file while the log stays open and removes nothing, so a call returns everything
    // written since SetUp.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::istringstream in(testing_support::ReadFile(dir / "client.log"));
        for (std::string line; std::getline(in, line);) {
            // A line without the end of a stamp is kept whole, so unexpected output still shows up
            // in the comparison.
            auto at = line.find("] ");
            out.push_back(at == std::string::npos ? line : line.substr(at + 2));
        }
        return out;
    }
    testing_support::TempDir dir;
};

// Both the minimum and the shrink point are given as 0 and raised to 1, so one object is made at
// once. A second Initialize answers false and leaves the counts alone.
TEST(ObjectPool, InitializeKeepsAtLeastOneAndHappensOnce) {
    Systool::ObjectPool<Widget> pool;
    EXPECT_EQ(pool.PoolTypeName(), "");
    std::vector<std::any> args{std::any(7)};
    ASSERT_TRUE(pool.Initialize(typeid(Widget), args, 0, 0));
    EXPECT_EQ(pool.PoolTypeName(), "Widget");
    EXPECT_EQ(pool.MinObjCount(), 1);
    EXPECT_EQ(pool.ShrinkPoint(), 1);
    EXPECT_EQ(pool.TotalObjCount(), 1);
    EXPECT_EQ(pool.IdleObjCount(), 1);
    // The arguments can be read back from the pool even though Widget's constructor takes none.
    EXPECT_EQ(std::any_cast<int>(pool.ctorArgs().at(0)), 7);

    EXPECT_FALSE(Init(pool, 5, 10));
    EXPECT_EQ(pool.MinObjCount(), 1);
    EXPECT_EQ(pool.TotalObjCount(), 1);
}

// The idle objects form a stack: a goes back first and c second, so c comes out first and then a.
TEST(ObjectPool, RentingGivesTheObjectGivenBackLast) {
    Systool::ObjectPool<Widget> pool;
    ASSERT_TRUE(Init(pool, 2, 10));
    auto a = pool.RentObject();
    auto b = pool.RentObject();
    auto c = pool.RentObject();  // the idle ones are used up: a new one, not put on the stack
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(pool.TotalObjCount(), 3);
    EXPECT_EQ(pool.IdleObjCount(), 0);

    pool.GiveBackObject(pool.GetObjKey(a.get()));
    pool.GiveBackObject(pool.GetObjKey(c.get()));
    EXPECT_EQ(pool.IdleObjCount(), 2);
    EXPECT_EQ(pool.RentObject(), c);
    EXPECT_EQ(pool.RentObject(), a);
    EXPECT_EQ(pool.TotalObjCount(), 3);  // rented objects stay owned
}

TEST(ObjectPool, KeysNeverCollideAndFindTheirObjects) {
    Systool::ObjectPool<Widget> pool;
    // The shrink point lies above the 2000 objects rented, and none is given back, so every key
    // stays valid for the whole loop.
    ASSERT_TRUE(Init(pool, 1, 5000));
    std::set<int> keys;
    std::vector<std::shared_ptr<Widget>> rented;
    for (int i = 0; i < 2000; ++i) {
        rented.push_back(pool.RentObject());
        int key = pool.GetObjKey(rented.back().get());
        EXPECT_NE(key, 0);
        EXPECT_EQ(pool.GetObjByKey(key), rented.back());
        keys.insert(key);
    }
    // The set drops duplicates, so 2000 entries mean 2000 different keys.
    EXPECT_EQ(keys.size(), 2000u);
    Widget stranger;
    // Key 0 is the answer for an object the pool does not own, which is why no real key may be 0.
    EXPECT_EQ(pool.GetObjKey(&stranger), 0);
    EXPECT_EQ(pool.GetObjByKey(-5), nullptr);
}

// Shrinking starts once the idle count exceeds the shrink point, then removes objects until the
// idle count is below half of it or the total reaches the minimum. In the first case 11 idle
// exceeds 10, and seven objects go, leaving 4 idle and 7 in total. In the last case 10 idle does
// not exceed 10, so nothing goes.
TEST(ObjectPool, ShrinkingStopsAtHalfTheShrinkPointOrAtTheMinimum) {
    struct Case {
        int minNum, shrinkPoint, rent, giveBack;
        int idleAfter, totalAfter;
    };
    const Case cases[] = {
        {5, 10, 14, 11, 4, 7},  // 11 idle and 3 rented: the idle count drops below 5
        {1, 1, 2, 2, 1, 1},     // half is 0: only the minimum ends it
        {5, 10, 11, 11, 5, 5},  // nothing rented: the minimum ends it first
        {5, 10, 14, 10, 10, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minNum << "/" << c.shrinkPoint << " rent " << c.rent << " back "
                                        << c.giveBack);
        Systool::ObjectPool<Widget> pool;
        ASSERT_TRUE(Init(pool, c.minNum, c.shrinkPoint));
        std::vector<std::shared_ptr<Widget>> rented;
        for (int i = 0; i < c.rent; ++i) rented.push_back(pool.RentObject());
        std::vector<int> keys;
        // The keys are collected while the pool still owns all the objects. The last give-back may
        // drop some, and a dropped object has no key to ask for.
        for (int i = 0; i < c.giveBack; ++i) keys.push_back(pool.GetObjKey(rented[static_cast<std::size_t>(i)].get()));
        for (int key : keys) pool.GiveBackObject(key);
        EXPECT_EQ(pool.IdleObjCount(), c.idleAfter);
        EXPECT_EQ(pool.TotalObjCount(), c.totalAfter);
        EXPECT_EQ(pool.CanShrink(), c.idleAfter > c.shrinkPoint);
        // The ones given back first are the ones left.
        for (int i = 0; i < c.idleAfter; ++i) EXPECT_TRUE(pool.GetObjByKey(keys[static_cast<std::size_t>(i)]));
        // Removal works from the top of the stack, so the objects given back last are gone. Their
        // keys find nothing, although the vector rented still keeps the objects alive.
        for (std::size_t i = static_cast<std::size_t>(c.idleAfter); i < keys.size(); ++i)
            EXPECT_FALSE(pool.GetObjByKey(keys[i]));
    }
}

// Reset belongs to the give-back: the count stays at 1 when the object is rented again and becomes
// 2 with the next return. The same key serves both returns, since it belongs to the object and not
// to one renting.
TEST(ObjectPool, ResetRunsOnEveryGiveBackAndOnlyThen) {
    Systool::ObjectPool<Resettable> pool;
    ASSERT_TRUE(Init(pool, 1, 10));
    auto obj = pool.RentObject();
    EXPECT_EQ(obj->resets, 0);
    const int key = pool.GetObjKey(obj.get());
    pool.GiveBackObject(key);
    EXPECT_EQ(obj->resets, 1);
    EXPECT_EQ(pool.RentObject(), obj);
    EXPECT_EQ(obj->resets, 1);
    pool.GiveBackObject(key);
    EXPECT_EQ(obj->resets, 2);
}

TEST(ObjectPool, DisposeDisposesEveryObjectAndTheRentedOnesStayValid) {
    Systool::ObjectPool<Disposable> pool;
    ASSERT_TRUE(Init(pool, 3, 10));
    auto rented = pool.RentObject();
    // The key lookup gives a second holder for the object, so it can still be examined after the
    // pool has let go of it.
    auto idle = pool.GetObjByKey(pool.GetObjKey(pool.RentObject().get()));
    pool.GiveBackObject(pool.GetObjKey(idle.get()));
    pool.Dispose();
    EXPECT_EQ(pool.TotalObjCount(), 0);
    EXPECT_EQ(pool.IdleObjCount(), 0);
    EXPECT_TRUE(rented->disposed);  // still a valid object for its holder
    EXPECT_TRUE(idle->disposed);
    auto fresh = pool.RentObject();  // still initialised: a new object
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->disposed);
    // Dispose empties the pool but does not undo the set-up, so initialising again is still
    // refused.
    EXPECT_FALSE(Init(pool, 1, 1));
}

// Of four objects one is rented, and the three idle ones are dropped. The total falls to 1, below
// the minimum of 4, which ordinary shrinking respects.
TEST(ObjectPool, ForceShrinkMinEmptiesTheIdleStackBelowTheMinimum) {
    engine_test::LogCapture engineLog;
    Systool::ObjectPool<Widget> pool;
    ASSERT_TRUE(Init(pool, 4, 10));
    auto rented = pool.RentObject();
    pool.ForceShrinkMin();
    EXPECT_EQ(pool.IdleObjCount(), 0);
    EXPECT_EQ(pool.TotalObjCount(), 1);
    // The message is checked in two pieces, so the spelling of the scope in front of Widget does
    // not matter.
    EXPECT_TRUE(engineLog.Has(engine::LogType::Log, "ForceShrinkMin Systool::ObjectPool<"));
    EXPECT_TRUE(engineLog.Has(engine::LogType::Log, "Widget>"));
}

// A PooledRef stands for one renting, not for the memory. Giving the record back ends it at once,
// and renting the same record again raises the serial, so the old reference stays empty while a
// new one works.
TEST(ObjectPool, AHolderOfAPooledRecordSeesItGoneOnceItIsGivenBackAndRentedAgain) {
    Systool::ObjectPool<Record> pool;
    ASSERT_TRUE(Init(pool, 1, 10));
    // Peek, the share-less form, answers as Lock does at every point.
    auto sees = [](const Systool::PooledRef<Record>& ref, const std::shared_ptr<Record>& expected) {
        EXPECT_EQ(ref.Lock(), expected);
        EXPECT_EQ(ref.Peek(), expected.get());
    };
    std::shared_ptr<Record> first = pool.RentObject();
    const auto held = Systool::PooledRef<Record>::Of(first.get());
    sees(held, first);
    EXPECT_TRUE(held.Names(*first));
    pool.GiveBackObject(pool.GetObjKey(first.get()));
    sees(held, nullptr);
    EXPECT_FALSE(held.Names(*first));
    std::shared_ptr<Record> second = pool.RentObject();
    // An assertion, since the checks below mean something only if the address is the same and the
    // serial alone tells the two rentings apart.
    ASSERT_EQ(second, first);  // the same record, for someone else
    EXPECT_GT(second->RentSerial(), held.Serial());
    sees(held, nullptr);
    EXPECT_FALSE(held.Names(*second));
    sees(Systool::PooledRef<Record>::Of(second.get()), second);
    // A record made outside any pool is live while it exists; dropped by its pool, it is gone.
    auto loose = std::make_shared<Record>();
    const auto looseRef = Systool::PooledRef<Record>::Of(loose.get());
    sees(looseRef, loose);
    EXPECT_FALSE(looseRef.Names(*second));
    loose.reset();
    sees(looseRef, nullptr);
    // One no shared pointer owns is never named.
    Record unowned;
    const auto unownedRef = Systool::PooledRef<Record>::Of(&unowned);
    sees(unownedRef, nullptr);
    EXPECT_FALSE(unownedRef.Names(unowned));
    const auto secondRef = Systool::PooledRef<Record>::Of(second.get());
    // The variable second still keeps the record alive here, yet the reference answers null
    // because the pool has dropped the record.
    pool.Dispose();
    sees(secondRef, nullptr);
}

// The first return resets the object and pushes it. The second finds it already idle and only
// writes a warning with an info line after it, so the object cannot be handed to two renters. The
// unknown key adds no line, which keeps the count at two.
TEST_F(PoolLog, ADoubleGiveBackWarnsOnceAndPushesOnce) {
    Systool::ObjectPool<Resettable> pool;
    ASSERT_TRUE(Init(pool, 1, 10));
    auto obj = pool.RentObject();
    const int key = pool.GetObjKey(obj.get());
    pool.GiveBackObject(key);
    pool.GiveBackObject(key);
    pool.GiveBackObject(12345);  // not ours: ignored without a message
    EXPECT_EQ(pool.IdleObjCount(), 1);
    EXPECT_EQ(obj->resets, 1);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Engine (Warning): ObjectPool GiveBackObject failed, check object had been destroyed multiply "
                        "times or not. key=" + std::to_string(key) + ", type=(anonymous namespace)::Resettable");
    EXPECT_EQ(lines[1], "Engine (Info): GiveBackObject lua stack track as follow:");
}

TEST_F(PoolLog, ACreationFailureLogsTheStatusAndGivesNull) {
    Systool::ObjectPool<Fragile> pool;
    Fragile::fail = true;
    // Initialize answers true even though no object could be made. RentObject then tries to create
    // one itself and gives null if that fails too.
    ASSERT_TRUE(Init(pool, 2, 10));  // set up, with fewer objects
    EXPECT_EQ(pool.TotalObjCount(), 0);
    EXPECT_EQ(pool.RentObject(), nullptr);
    // Cleared before the next renting, which must now succeed, and so that later tests can
    // construct the type.
    Fragile::fail = false;
    EXPECT_TRUE(pool.RentObject());
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Engine (Info): Object Type:(anonymous namespace)::Fragile -> (Current:0 /Idle:0)");
    EXPECT_EQ(lines[1],
              "Engine (Warning): ObjectPool: (anonymous namespace)::Fragile create instance failed!!!!!, ex = boom");
}

}  // namespace
