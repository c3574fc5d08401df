/*
 * Checks the binary min-heap's order, growth, search and copying. Most tests fill a heap, then
 * empty it with Remove and compare the sequence, since that shows whether the inner order survived
 * the step before. Int heaps cover order and capacity; Keyed items add a tag, so that items with
 * equal keys can be told apart and the tie rules become visible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/binary_heap.h"

namespace {

// Ordered by key only, so items with the same key are told apart by their tag.
struct Keyed {
    int key = 0;
    std::string tag;
    // Equality for the heap's search means a result of 0 here, so two items with different tags
    // can match.
    int CompareTo(const Keyed& other) const { return key < other.key ? -1 : (key > other.key ? 1 : 0); }
};

Keyed K(int key, std::string tag = "") { return Keyed{key, std::move(tag)}; }

// Lists the tags in removal order and leaves the heap empty, so one heap can serve several rounds.
std::string Drain(Systool::BinaryHeap<Keyed>& heap) {
    std::string out;
    while (heap.Count() > 0) {
        if (!out.empty()) out += ",";
        out += heap.Remove().tag;
    }
    return out;
}

TEST(BinaryHeap, GrowsFromFourByDoubling) {
    Systool::BinaryHeap<int> heap;
    EXPECT_EQ(heap.Capacity(), 4);
    EXPECT_FALSE(heap.IsReadOnly());
    for (int i = 0; i < 4; ++i) heap.Add(i);
    EXPECT_EQ(heap.Capacity(), 4);
    // Growth waits for an add that finds no free slot: the fifth item turns 4 into 8, and the
    // ninth, the last of the loop below, turns 8 into 16.
    heap.Add(4);
    EXPECT_EQ(heap.Capacity(), 8);
    for (int i = 5; i < 9; ++i) heap.Add(i);
    EXPECT_EQ(heap.Capacity(), 16);

    // A preset capacity holds until the count reaches it.
    Systool::BinaryHeap<int> preset;
    preset.SetCapacity(1024);
    for (int i = 0; i < 1024; ++i) preset.Add(i);
    EXPECT_EQ(preset.Capacity(), 1024);
    preset.Add(0);
    EXPECT_EQ(preset.Capacity(), 2048);
}

TEST(BinaryHeap, SetCapacityNeverDropsItems) {
    Systool::BinaryHeap<int> heap;
    for (int v : {5, 3, 8, 1, 9}) heap.Add(v);
    // Five items are held, so a request for 2 or for -3 is raised to 5.
    heap.SetCapacity(2);
    EXPECT_EQ(heap.Capacity(), 5);
    heap.SetCapacity(-3);
    EXPECT_EQ(heap.Capacity(), 5);
    heap.SetCapacity(64);
    EXPECT_EQ(heap.Capacity(), 64);
    std::vector<int> out;
    while (heap.Count() > 0) out.push_back(heap.Remove());
    EXPECT_EQ(out, (std::vector<int>{1, 3, 5, 8, 9}));
}

TEST(BinaryHeap, RemovesInAscendingOrderWithFixedTieRules) {
    Systool::BinaryHeap<Keyed> heap;
    for (int key : {5, 3, 8, 1}) heap.Add(K(key, std::to_string(key)));
    EXPECT_EQ(Drain(heap), "1,3,5,8");

    // Equal keys leave by the sift rules, not insertion order.
    for (const char* tag : {"a", "b", "c"}) heap.Add(K(7, tag));
    // The three adds leave a, b, c in the array. Removing a moves the last item, c, to the top; it
    // ties with b and stays there, so it leaves before b.
    EXPECT_EQ(Drain(heap), "a,c,b");

    // The right child wins a tie between the children.
    heap.Add(K(1, "x"));
    heap.Add(K(2, "y"));
    heap.Add(K(2, "z"));
    heap.Add(K(9, "w"));
    // After x leaves, w goes to the top over y and z, both with key 2. The right one, z, moves up,
    // so it leaves before y.
    EXPECT_EQ(Drain(heap), "x,z,y,w");
}

TEST(BinaryHeap, MatchesASortOnRandomTraffic) {
    // The fixed seed makes every run the same. About two steps in three add, and only 100
    // different values occur, so duplicates are common.
    std::mt19937 rng(11);
    Systool::BinaryHeap<int> heap;
    std::multiset<int> model;
    for (int step = 0; step < 5000; ++step) {
        if (model.empty() || rng() % 3 != 0) {
            const int v = static_cast<int>(rng() % 100);
            heap.Add(v);
            model.insert(v);
        } else {
            ASSERT_EQ(heap.Remove(), *model.begin());
            model.erase(model.begin());
        }
        ASSERT_EQ(heap.Count(), static_cast<int>(model.size()));
        if (step % 500 == 0 && !model.empty()) {
            // The search path sorts the array; the heap must still drain in order afterwards.
            ASSERT_TRUE(heap.Contains(*model.rbegin()));
        }
    }
    for (int expected : model) ASSERT_EQ(heap.Remove(), expected);
}

TEST(BinaryHeap, FrontPeekAndRemoveOnEmptyHeaps) {
    Systool::BinaryHeap<Keyed> heap;
    Keyed item = K(42, "untouched");
    EXPECT_FALSE(heap.Front(item));
    EXPECT_EQ(item.tag, "untouched");
    // Removing from an empty heap gives a default item, and the count does not go below zero.
    EXPECT_EQ(heap.Remove().tag, "");
    EXPECT_EQ(heap.Count(), 0);

    heap.Add(K(3, "three"));
    heap.Add(K(1, "one"));
    ASSERT_TRUE(heap.Front(item));
    EXPECT_EQ(item.tag, "one");
    EXPECT_EQ(heap.Count(), 2);

    heap.Clear();
    EXPECT_EQ(heap.Count(), 0);
    EXPECT_EQ(heap.Peek().tag, "one") << "Clear leaves old items in place";
    EXPECT_FALSE(heap.Front(item));

    Systool::BinaryHeap<Keyed> single;
    single.Add(K(1, "only"));
    EXPECT_EQ(single.Remove().tag, "only");
    EXPECT_EQ(single.Peek().tag, "") << "the vacated slot is reset";
}

TEST(BinaryHeap, SearchFindsEqualKeysAndKeepsTheHeapValid) {
    Systool::BinaryHeap<Keyed> heap;
    for (int key : {6, 2, 9, 4, 2, 7}) heap.Add(K(key, std::to_string(key)));
    EXPECT_TRUE(heap.Contains(K(4, "another item, same key")));
    EXPECT_FALSE(heap.Contains(K(5)));

    EXPECT_TRUE(heap.Remove(K(9)));
    EXPECT_FALSE(heap.Remove(K(9)));
    // Two items have key 2 and one call takes out one of them. Six items less the 9 and one 2
    // leave the four counted below.
    EXPECT_TRUE(heap.Remove(K(2)));
    EXPECT_EQ(heap.Count(), 4);
    heap.Add(K(3, "3"));
    heap.Add(K(1, "1"));
    EXPECT_EQ(Drain(heap), "1,2,3,4,6,7");
}

TEST(BinaryHeap, CopyKeepsShapeAndCanStillGrow) {
    Systool::BinaryHeap<int> heap;
    for (int v : {4, 1, 3}) heap.Add(v);
    Systool::BinaryHeap<int> copy = heap.Copy();
    // The copy has exactly as many slots as items, 3, so the next add finds it full and doubles to
    // 6.
    EXPECT_EQ(copy.Capacity(), 3);
    EXPECT_EQ(copy.Peek(), 1);
    copy.Add(0);
    EXPECT_EQ(copy.Capacity(), 6);
    EXPECT_EQ(copy.Remove(), 0);
    EXPECT_EQ(heap.Count(), 3) << "the original is independent";

    // An empty copy has no slots; it must still take items.
    Systool::BinaryHeap<int> empty = Systool::BinaryHeap<int>().Copy();
    EXPECT_EQ(empty.Capacity(), 0);
    EXPECT_EQ(empty.Peek(), 0);
    // Doubling 0 would give 0, so growth from no slots goes to 4 instead.
    empty.Add(5);
    EXPECT_EQ(empty.Capacity(), 4);
    EXPECT_EQ(empty.Remove(), 5);

    Systool::BinaryHeap<int> zeroed;
    zeroed.SetCapacity(0);
    EXPECT_EQ(zeroed.Capacity(), 0);
    zeroed.Add(2);
    EXPECT_EQ(zeroed.Remove(), 2);
}

TEST(BinaryHeap, CopyToWritesAscendingFromTheIndex) {
    Systool::BinaryHeap<int> heap;
    for (int v : {5, 2, 8, 1}) heap.Add(v);
    std::vector<int> target(6, -1);
    // Four items from index 1 fill slots 1 to 4; the -1 at both ends shows nothing else was
    // written.
    heap.CopyTo(target, 1);
    EXPECT_EQ(target, (std::vector<int>{-1, 1, 2, 5, 8, -1}));
    std::vector<int> small(4, -1);
    // Index 1 plus four items needs five slots and there are four. The check comes before any
    // write, as the untouched target shows.
    EXPECT_THROW(heap.CopyTo(small, 1), std::out_of_range);
    EXPECT_THROW(heap.CopyTo(target, -1), std::out_of_range);
    EXPECT_EQ(small, std::vector<int>(4, -1));
    EXPECT_EQ(heap.Remove(), 1);
}

}  // namespace
