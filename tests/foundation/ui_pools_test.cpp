// The widget library's pools: a stack of free elements, and static list and dictionary pools on
// it that hand collections out empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ui_list_pool.h"
#include "foundation/ui_object_pool.h"
#include "tests/engine/engine_test_util.h"

namespace {

struct Thing {
    int value = 0;
};

TEST(UIObjectPool, CountsAndLastReleasedFirst) {
    int gets = 0, releases = 0;
    UILib::ObjectPool<Thing> pool([&](Thing&) { ++gets; }, [&](Thing& t) {
        ++releases;
        t.value = 0;
    });
    EXPECT_EQ(pool.countAll(), 0);
    EXPECT_EQ(pool.countActive(), 0);
    EXPECT_EQ(pool.countInactive(), 0);
    Thing* a = pool.Get();
    Thing* b = pool.Get();
    a->value = 5;
    pool.Release(a);
    EXPECT_EQ(pool.countAll(), 2);
    EXPECT_EQ(pool.countActive(), 1);
    EXPECT_EQ(pool.countInactive(), 1);
    EXPECT_EQ(a->value, 0);  // the release callback ran
    pool.Release(b);
    EXPECT_EQ(pool.Get(), b);  // stack order
    EXPECT_EQ(pool.Get(), a);
    EXPECT_EQ(pool.countAll(), 2);  // nothing new was made
    EXPECT_EQ(gets, 4);
    EXPECT_EQ(releases, 2);
    pool.Release(nullptr);  // ignored
    EXPECT_EQ(pool.countInactive(), 0);
}

TEST(UIObjectPool, AnElementAlreadyFreeIsRefusedEvenWhenItIsNotOnTop) {
    engine_test::LogCapture capture;
    int releases = 0;
    UILib::ObjectPool<Thing> pool({}, [&](Thing&) { ++releases; });
    Thing* a = pool.Get();
    Thing* b = pool.Get();
    pool.Release(a);
    pool.Release(a);  // right after
    pool.Release(b);
    pool.Release(a);  // with b on top
    EXPECT_EQ(capture.Count(engine::LogType::Error), 2);
    EXPECT_TRUE(capture.Has(engine::LogType::Error,
                            "ObjectPool Error: Trying to destroy object that is already released to pool."));
    EXPECT_EQ(releases, 4);  // a repeat still gets the release call
    EXPECT_EQ(pool.countInactive(), 2);
    Thing* first = pool.Get();
    Thing* second = pool.Get();
    EXPECT_NE(first, second);
    EXPECT_EQ(pool.countActive(), 2);
    // Something the pool never made is not taken in.
    Thing stranger;
    pool.Release(&stranger);
    EXPECT_TRUE(capture.Has(engine::LogType::Error, "did not make"));
    EXPECT_EQ(pool.countInactive(), 0);
}

TEST(UIListPool, ListsComeBackEmptyWithTheirCapacity) {
    using Pool = UILib::ListPool<std::string>;
    std::vector<std::string>* list = Pool::Get();
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 100; ++i) list->push_back("item " + std::to_string(i));
    const int free = Pool::s_ListPool().countInactive();
    Pool::Release(list);
    EXPECT_EQ(Pool::s_ListPool().countInactive(), free + 1);
    std::vector<std::string>* again = Pool::Get();
    EXPECT_EQ(again, list);
    EXPECT_TRUE(again->empty());
    EXPECT_GE(again->capacity(), 100u);
    // Each element type has its own pool.
    std::vector<int>* ints = UILib::ListPool<int>::Get();
    EXPECT_NE(static_cast<void*>(ints), static_cast<void*>(again));
    UILib::ListPool<int>::Release(ints);
    Pool::Release(again);
}

TEST(UIListPool, ARepeatedReleaseLeavesOneCopyOnTheStack) {
    engine_test::LogCapture capture;
    using Pool = UILib::ListPool<double>;
    std::vector<double>* list = Pool::Get();
    Pool::Release(list);
    Pool::Release(list);
    EXPECT_EQ(capture.Count(engine::LogType::Error), 1);
    std::vector<double>* a = Pool::Get();
    std::vector<double>* b = Pool::Get();
    EXPECT_NE(a, b);
    Pool::Release(a);
    Pool::Release(b);
}

TEST(UIDictionaryPool, DictionariesComeBackEmpty) {
    using Pool = UILib::DictionaryPool<std::string, int>;
    auto* d = Pool::Get();
    (*d)["a"] = 1;
    (*d)["b"] = 2;
    Pool::Release(d);
    auto* again = Pool::Get();
    EXPECT_EQ(again, d);
    EXPECT_TRUE(again->empty());
    Pool::Release(again);
}

}  // namespace
