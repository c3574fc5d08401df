#include "engine/inline_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Past its own room more than once, with pops between: the values stay in order.
TEST(InlineList, KeepsItsValuesInOrderAcrossTheMoveToTheHeap) {
    engine::InlineList<int, 4> list;
    std::vector<int> want;
    for (int i = 0; i < 40; ++i) {
        list.push_back(i);
        want.push_back(i);
        if (i % 7 == 6) {
            EXPECT_EQ(list.back(), want.back());
            list.pop_back();
            want.pop_back();
        }
    }
    ASSERT_EQ(list.size(), want.size());
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), want);
    while (!list.empty()) list.pop_back();
    EXPECT_EQ(list.begin(), list.end());
}

}  // namespace
