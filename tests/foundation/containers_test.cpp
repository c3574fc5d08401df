/*
 * Checks the growable lists BetterList and QuickList, the dictionary and queue helpers, and the
 * tuple. Both lists keep a count apart from a shared storage array, and many checks look at what
 * lies between the two: slots past the count, their reset after a removal, and who still holds the
 * array after growth, copying or ToArray. The helpers at the top read the storage size and the
 * counted elements so that tests can compare them separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/better_list.h"
#include "foundation/collection_ext.h"
#include "foundation/quick_list.h"
#include "foundation/tuple.h"

namespace {

// Tells a list without storage (-1) from one whose storage is present but has no slots (0).
template <class List>
int Capacity(const List& list) {
    return list.buffer ? static_cast<int>(list.buffer->size()) : -1;
}

// Goes through the list's own iteration, so slots behind the count do not appear in the result.
template <class T>
std::vector<T> Items(const BetterList<T>& list) {
    std::vector<T> out;
    for (const T& v : list) out.push_back(v);
    return out;
}

// Filled through Add, so even a short list has 32 slots; the tests that index past the count
// depend on that.
BetterList<int> ListOf(std::initializer_list<int> values) {
    BetterList<int> list;
    for (int v : values) list.Add(v);
    return list;
}

struct Vec2 {
    float x = 0, y = 0;
    // Compares as floats do: -0 equals 0, and NaN does not equal itself. The equality test further
    // down rests on this.
    bool operator==(const Vec2&) const = default;
};

// ---------------------------------------------------------------------------------------------
// BetterList

TEST(BetterList, GrowsTo32ThenDoublesAndCopiesTrimToCount) {
    // A full list grows to the larger of 32 and twice its slots: none gives 32, 5 gives 32, 20
    // gives 40 and 32 gives 64.
    BetterList<int> list;
    EXPECT_EQ(Capacity(list), -1);
    list.Add(0);
    EXPECT_EQ(Capacity(list), 32);
    for (int i = 1; i < 32; ++i) list.Add(i);
    EXPECT_EQ(Capacity(list), 32);
    list.Add(32);
    EXPECT_EQ(Capacity(list), 64);
    EXPECT_EQ(list.size, 33);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(list[i], i);

    // A copy holds exactly the elements; its next growth goes to 32, not 10.
    BetterList<int> five = ListOf({1, 2, 3, 4, 5});
    BetterList<int> copy(five);
    EXPECT_EQ(Capacity(copy), 5);
    EXPECT_NE(copy.buffer, five.buffer);
    copy.Add(6);
    EXPECT_EQ(Capacity(copy), 32);
    EXPECT_EQ(Items(copy), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(five.size, 5);

    // Storage without elements copies as an empty, present array; no storage copies as none.
    BetterList<int> cleared = ListOf({1});
    cleared.Clear();
    EXPECT_EQ(Capacity(BetterList<int>(cleared)), 0);
    EXPECT_EQ(Capacity(BetterList<int>(BetterList<int>())), -1);

    // A list trimmed to 20 grows to 40.
    BetterList<int> twenty;
    for (int i = 0; i < 20; ++i) twenty.Add(i);
    // Called for its side effect: the 32 slots are cut down to the 20 in use.
    twenty.ToArray();
    EXPECT_EQ(Capacity(twenty), 20);
    twenty.Add(20);
    EXPECT_EQ(Capacity(twenty), 40);
}

TEST(BetterList, AllocateMoreWithSizeMakesCapacityStrictlyGreater) {
    struct Case {
        int start_capacity;  // -1: no storage
        int n;
        int expected;
    };
    // The result starts from at least 32 and doubles until it is greater than n. For n = 100
    // without storage that is 32, 64, 128; for n = 32 it is 64, as equal is not enough. With 16
    // slots and n = 10 the list still goes to 32, while 100 slots already exceed 50 and stay.
    const Case cases[] = {
        {-1, 31, 32}, {-1, 32, 64}, {-1, 100, 128}, {16, 10, 32}, {100, 50, 100}, {100, 100, 200}, {32, 31, 32},
    };
    for (const Case& c : cases) {
        BetterList<int> list;
        if (c.start_capacity >= 0) {
            list.buffer = std::make_shared<std::vector<int>>(c.start_capacity);
            if (c.start_capacity > 0) {
                (*list.buffer)[0] = 7;
                list.size = 1;
            }
        }
        // A second reference to the old array, so that the check below can tell kept storage from
        // a new array of equal size.
        auto before = list.buffer;
        list.AllocateMoreWithSize(c.n);
        EXPECT_EQ(Capacity(list), c.expected) << c.start_capacity << " / " << c.n;
        if (c.start_capacity == c.expected) {
            EXPECT_EQ(list.buffer, before) << "kept the same storage";
        }
        if (c.start_capacity > 0) {
            EXPECT_EQ(list[0], 7) << "old contents moved along";
        }
    }
}

TEST(BetterList, IndexerReachesPastCountButNotPastStorage) {
    BetterList<int> list = ListOf({10, 20, 30});
    list.Clear();
    EXPECT_EQ(list.size, 0);
    EXPECT_EQ(list[0], 10) << "Clear keeps the old values";
    EXPECT_FALSE(list.Contains(10));
    EXPECT_EQ(list.IndexOf(10), -1);
    // Slot 31 is the last of the 32 that the first add made. Indexing is checked against the
    // slots, not the count, so 32 is the first index refused.
    list[31] = 5;
    EXPECT_EQ(list.size, 0) << "writing does not change the count";
    EXPECT_EQ(list[31], 5);
    EXPECT_THROW(list[32], std::out_of_range);
    EXPECT_THROW(list[-1], std::out_of_range);
    BetterList<int> none;
    EXPECT_THROW(none[0], std::out_of_range);
}

// Only an index from 0 to count - 1 inserts in place. The count itself, anything above it and a
// negative index all put the item at the end.
TEST(BetterList, InsertOutsideTheElementsAppends) {
    struct Case {
        int index;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {-1, {1, 2, 3, 9}}, {3, {1, 2, 3, 9}}, {8, {1, 2, 3, 9}}, {0, {9, 1, 2, 3}}, {2, {1, 2, 9, 3}},
    };
    for (const Case& c : cases) {
        BetterList<int> list = ListOf({1, 2, 3});
        list.Insert(c.index, 9);
        EXPECT_EQ(Items(list), c.expected) << "index " << c.index;
    }
    BetterList<int> empty;
    empty.Insert(0, 4);
    EXPECT_EQ(Items(empty), std::vector<int>{4});

    // Inserting into a full list grows it first and keeps every element.
    BetterList<int> full;
    for (int i = 0; i < 32; ++i) full.Add(i);
    full.Insert(0, -1);
    EXPECT_EQ(Capacity(full), 64);
    EXPECT_EQ(full.size, 33);
    EXPECT_EQ(full[0], -1);
    EXPECT_EQ(full[32], 31);
}

TEST(BetterList, RemovalResetsVacatedSlotsAndIgnoresBadIndexes) {
    BetterList<int> list = ListOf({4, 7, 5, 7});
    EXPECT_TRUE(list.Remove(7));
    EXPECT_EQ(Items(list), (std::vector<int>{4, 5, 7})) << "only the first occurrence";
    // 4, 7, 5, 7 becomes 4, 5, 7: the later elements move down one place, and slot 3 would
    // otherwise still show the old 7.
    EXPECT_EQ(list[3], 0) << "the slot after the last element is reset";
    EXPECT_FALSE(list.Remove(42));

    // Index 3 now equals the count. The slot exists, but it holds no element, so the call does
    // nothing, just like the one for -1.
    list.RemoveAt(3);
    list.RemoveAt(-1);
    EXPECT_EQ(Items(list), (std::vector<int>{4, 5, 7}));
    list.RemoveAt(0);
    EXPECT_EQ(Items(list), (std::vector<int>{5, 7}));
    EXPECT_EQ(list[2], 0);

    EXPECT_EQ(list.Pop(), 7);
    EXPECT_EQ(list[1], 0) << "Pop resets the slot it empties";
    EXPECT_EQ(list.Pop(), 5);
    // Popping an empty list gives the default value and does not take the count below zero.
    EXPECT_EQ(list.Pop(), 0);
    EXPECT_EQ(list.size, 0);

    BetterList<int> none;
    EXPECT_EQ(none.Pop(), 0);
    EXPECT_FALSE(none.Remove(0));
    none.RemoveAt(0);
    EXPECT_EQ(none.size, 0);

    // Object references do not linger behind the count.
    auto obj = std::make_shared<int>(1);
    BetterList<std::shared_ptr<int>> refs;
    refs.Add(obj);
    refs.Add(nullptr);
    EXPECT_EQ(refs.IndexOf(nullptr), 1);
    EXPECT_TRUE(refs.Remove(obj));
    // The null moved down over the removed reference, which leaves obj as the only owner. A copy
    // left in any slot would make this 2.
    EXPECT_EQ(obj.use_count(), 1);
}

TEST(BetterList, ToArrayHandsOverTheStorageItself) {
    BetterList<int> list = ListOf({1, 2, 3});
    // The storage is trimmed to three slots and then shared with the caller. That leaves it full,
    // so the Add further down must move the list to new storage, and from there on the two no
    // longer see each other's writes.
    BetterList<int>::Array arr = list.ToArray();
    ASSERT_TRUE(arr);
    EXPECT_EQ(arr->size(), 3u);
    EXPECT_EQ(arr, list.buffer);
    list[0] = 100;
    EXPECT_EQ((*arr)[0], 100) << "same array until the next growth";
    list.Add(4);
    list[1] = 200;
    EXPECT_EQ((*arr)[1], 2) << "growth moved the list to an array of its own";
    EXPECT_EQ(Items(list), (std::vector<int>{100, 200, 3, 4}));

    BetterList<int> empty = ListOf({1});
    empty.Clear();
    // With no elements, ToArray drops the storage and returns null instead of an empty array.
    // Callers have to check for that.
    EXPECT_FALSE(empty.ToArray());
    EXPECT_FALSE(empty.buffer);
    empty.Release();
    EXPECT_FALSE(empty.buffer);
}

TEST(BetterList, SortIsStableBubbleSortWithMovingStart) {
    BetterList<int> list = ListOf({3, 1, 2, 1});
    // The comparer returns a negative, zero or positive number; subtraction is enough here because
    // the values are small and cannot overflow.
    list.Sort([](const int& l, const int& r) { return l - r; });
    EXPECT_EQ(Items(list), (std::vector<int>{1, 1, 2, 3}));

    // Equal keys keep their order.
    struct Item {
        int key = 0;
        int tag = 0;
        bool operator==(const Item&) const = default;
    };
    BetterList<Item> items;
    for (Item it : {Item{2, 0}, Item{1, 1}, Item{2, 2}, Item{1, 3}, Item{0, 4}, Item{2, 5}}) items.Add(it);
    items.Sort([](const Item& l, const Item& r) { return l.key - r.key; });
    std::vector<int> tags;
    for (const Item& it : items) tags.push_back(it.tag);
    // The tags are the insertion order: key 0 has tag 4, key 1 has tags 1 and 3, key 2 has tags 0,
    // 2 and 5.
    EXPECT_EQ(tags, (std::vector<int>{4, 1, 3, 0, 2, 5}));

    // Lists of 0 or 1 element never call the comparer (a null one would fail).
    BetterList<int> one = ListOf({5});
    one.Sort(nullptr);
    BetterList<int>().Sort(nullptr);
    BetterList<int> two = ListOf({2, 1});
    // Two elements need a comparison, and calling an empty std::function throws.
    EXPECT_THROW(two.Sort(nullptr), std::bad_function_call);

    // Longer runs exercise the moving start of the passes: same result as a stable sort.
    std::mt19937 rng(7);
    for (int n : {2, 3, 7, 40, 150}) {
        BetterList<Item> list2;
        std::vector<Item> expected;
        for (int i = 0; i < n; ++i) {
            // Ten possible keys make ties frequent in the longer runs, and the tag i makes each
            // item unique, so any swap of equal keys shows up against std::stable_sort.
            Item it{static_cast<int>(rng() % 10), i};
            list2.Add(it);
            expected.push_back(it);
        }
        std::stable_sort(expected.begin(), expected.end(), [](const Item& l, const Item& r) { return l.key < r.key; });
        list2.Sort([](const Item& l, const Item& r) { return l.key - r.key; });
        EXPECT_EQ(Items(list2), expected) << "n=" << n;
    }
}

TEST(BetterList, IterationSeesAppendsAndStopsOnClear) {
    BetterList<int> list = ListOf({1, 2});
    std::vector<int> seen;
    // The end is checked against the current count on each step: 1 adds 3, 2 adds 4 and 3 adds 5,
    // while 4 and 5 add nothing, so the loop ends after five values.
    for (int v : list) {
        seen.push_back(v);
        if (v < 4) list.Add(v + 2);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));

    seen.clear();
    // Clearing inside the loop sets the count to 0, so the next check ends it, although the old
    // values are still in the slots.
    for (int v : list) {
        seen.push_back(v);
        list.Clear();
    }
    EXPECT_EQ(seen, std::vector<int>{1});

    // A list without storage must iterate zero times, so reaching the body at all is the failure.
    for (int v : BetterList<int>()) ADD_FAILURE() << v;
}

TEST(BetterList, EqualityIsThatOfTheElementKind) {
    BetterList<Vec2> vs;
    vs.Add({0.0f, 0.0f});
    vs.Add({std::numeric_limits<float>::quiet_NaN(), 1.0f});
    // Bitwise comparison would give the opposite answers here: it would tell -0 from 0 and would
    // find the NaN entry.
    EXPECT_TRUE(vs.Contains({-0.0f, 0.0f}));
    EXPECT_FALSE(vs.Contains({std::numeric_limits<float>::quiet_NaN(), 1.0f}));
    EXPECT_FALSE(vs.Remove({std::numeric_limits<float>::quiet_NaN(), 1.0f}));
    EXPECT_EQ(vs.size, 2);
}

TEST(BetterList, BaseHooksDoNothingOrRefuse) {
    BetterList<int> list = ListOf({1});
    float x = 1, y = 2, z = 3;
    try {
        list.Add(1.0f, 2.0f);
        FAIL() << "expected an error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "function not inherit");
    }
    EXPECT_THROW(list.Add(1.0f, 2.0f, 3.0f), std::logic_error);
    EXPECT_THROW(list.AddByRef(x, y), std::logic_error);
    EXPECT_THROW(list.AddByRef(x, y, z), std::logic_error);
    int item = 5;
    // This form and GetAt are silent in the base class: nothing is appended and out keeps its 9,
    // whereas the component forms above throw.
    list.AddByRef(item);
    int out = 9;
    list.GetAt(out, 0);
    EXPECT_EQ(out, 9);
    EXPECT_EQ(Items(list), std::vector<int>{1});

    // A subclass fills the hooks in, as the vector lists do.
    struct Vec2List : BetterList<Vec2> {
        using BetterList<Vec2>::Add;
        // Declaring this override hides the base's other Add forms. The using line brings them
        // back, so the inner call finds Add(Vec2).
        void Add(float px, float py) override { Add(Vec2{px, py}); }
    } v2;
    v2.Add(1.5f, 2.5f);
    EXPECT_EQ(v2.size, 1);
    EXPECT_EQ(v2[0], (Vec2{1.5f, 2.5f}));
}

// ---------------------------------------------------------------------------------------------
// QuickList

TEST(QuickList, StartsWithEightSlotsAndGrowsTo32ThenDoubles) {
    QuickList<int> list;
    EXPECT_EQ(Capacity(list), 8);
    for (int i = 0; i < 8; ++i) list.Add(i);
    EXPECT_EQ(Capacity(list), 8);
    // The ninth element goes straight to 32 and not to 16, since growth picks the larger of 32 and
    // twice the slots.
    list.Add(8);
    EXPECT_EQ(Capacity(list), 32);
    for (int i = 9; i < 33; ++i) list.Add(i);
    EXPECT_EQ(Capacity(list), 64);
    EXPECT_EQ(list.Count(), 33);
    EXPECT_EQ(list[32], 32);

    QuickList<int> zero(0);
    EXPECT_EQ(Capacity(zero), 0);
    zero.Add(1);
    EXPECT_EQ(Capacity(zero), 32);

    QuickList<int> empty;
    // ToArray on an empty list drops even the eight starting slots, so the next add begins from
    // none and gets 32.
    EXPECT_FALSE(empty.ToArray());
    EXPECT_FALSE(empty.buffer);
    empty.Add(3);
    EXPECT_EQ(Capacity(empty), 32);

    EXPECT_THROW(QuickList<int>(-1), std::out_of_range);
}

TEST(QuickList, InsertRemoveAndIndexRules) {
    struct Case {
        int index;
        std::vector<int> expected;
    };
    // An index at or past the count appends, as in BetterList, but a negative one throws here, as
    // checked below.
    const Case cases[] = {{3, {1, 2, 3, 9}}, {6, {1, 2, 3, 9}}, {0, {9, 1, 2, 3}}, {1, {1, 9, 2, 3}}};
    for (const Case& c : cases) {
        QuickList<int> list;
        for (int v : {1, 2, 3}) list.Add(v);
        list.Insert(c.index, 9);
        // Takes only the counted part of the storage; the remaining slots hold zeros that would
        // spoil the comparison.
        std::vector<int> got(list.buffer->begin(), list.buffer->begin() + list.Count());
        EXPECT_EQ(got, c.expected) << "index " << c.index;
    }

    QuickList<int> list;
    for (int v : {1, 2, 3}) list.Add(v);
    EXPECT_THROW(list.Insert(-1, 9), std::out_of_range);
    EXPECT_THROW(list.RemoveAt(-1), std::out_of_range);
    EXPECT_EQ(list.Count(), 3) << "a refused index leaves the list unchanged";

    // Three is the count, so there is nothing to remove. This is ignored, while -1 above is
    // refused with an exception.
    list.RemoveAt(3);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Remove(2));
    EXPECT_FALSE(list.Remove(2));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 3);
    EXPECT_EQ(list[2], 0) << "vacated slot reset";

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list[0], 1) << "Clear keeps the old values";
    // The list still has its eight starting slots, so 8 is the first index outside the storage.
    EXPECT_THROW(list[8], std::out_of_range);

    // Unlike Clear, this gives up the storage itself: index 0 now throws, the removals find
    // nothing, and the next add allocates 32 slots.
    list.Release();
    EXPECT_THROW(list[0], std::out_of_range);
    EXPECT_FALSE(list.Remove(1));
    list.RemoveAt(0);
    list.Add(7);
    EXPECT_EQ(Capacity(list), 32);

    QuickList<int> copy(list);
    copy[0] = 8;
    EXPECT_EQ(list[0], 7) << "a copy has storage of its own";
}

TEST(QuickList, ToArrayTrimsAndSharesTheStorage) {
    QuickList<std::string> list;
    list.Add("a");
    list.Add("b");
    auto arr = list.ToArray();
    ASSERT_TRUE(arr);
    // Equality with a two-element vector shows that the unused slots were trimmed off.
    EXPECT_EQ(*arr, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(arr, list.buffer);
}

// ---------------------------------------------------------------------------------------------
// Tuple and collection helpers

TEST(CollectionExtensions, TryAddKeepsTheFirstValue) {
    std::map<std::string, int> map;
    EXPECT_TRUE(CollectionExtensions::TryAdd(map, "a", 1));
    EXPECT_FALSE(CollectionExtensions::TryAdd(map, "a", 2));
    EXPECT_EQ(map.at("a"), 1);
    // The pointer form works on the same map. Given a null pointer, it throws with the argument's
    // name as the message.
    EXPECT_TRUE(CollectionExtensions::TryAdd(&map, "b", 3));
    EXPECT_EQ(map.size(), 2u);

    std::map<std::string, int>* missing = nullptr;
    try {
        CollectionExtensions::TryAdd(missing, "a", 1);
        FAIL() << "expected an error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "dictionary");
    }
}

TEST(CollectionExtensions, ClearEmptiesAQueueOthersAreFilling) {
    ConcurrentQueue<int> queue;
    CollectionExtensions::Clear(queue);
    EXPECT_TRUE(queue.IsEmpty());
    for (int i = 0; i < 100; ++i) queue.Enqueue(i);
    CollectionExtensions::Clear(queue);
    EXPECT_EQ(queue.Count(), 0u);

    // Producers keep adding while the queue is cleared; whatever is left afterwards is intact.
    constexpr int kPerThread = 5000;
    std::vector<std::thread> producers;
    for (int t = 0; t < 2; ++t) {
        producers.emplace_back([&queue] {
            for (int i = 0; i < kPerThread; ++i) queue.Enqueue(i);
        });
    }
    // The clears race with both producers, so how many items survive differs from run to run. Only
    // the upper bound of 2 * 5000 can be checked after the join, and the Clear that follows it has
    // no competitor and must leave the queue empty.
    for (int round = 0; round < 50; ++round) CollectionExtensions::Clear(queue);
    for (auto& p : producers) p.join();
    EXPECT_LE(queue.Count(), static_cast<size_t>(2 * kPerThread));
    CollectionExtensions::Clear(queue);
    EXPECT_TRUE(queue.IsEmpty());
    int item = -1;
    // A failed dequeue must leave the output variable as it was.
    EXPECT_FALSE(queue.TryDequeue(item));
    EXPECT_EQ(item, -1);
}

TEST(Tuple, ItemsAreMutable) {
    // The items are plain members that can be assigned and appended to; changing two of them must
    // leave Item2 alone.
    Tuple<int, std::string, std::string> t(3, "key", "text");
    t.Item1 = 4;
    t.Item3 += "!";
    EXPECT_EQ(t.Item1, 4);
    EXPECT_EQ(t.Item2, "key");
    EXPECT_EQ(t.Item3, "text!");
}

}  // namespace
