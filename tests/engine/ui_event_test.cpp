// Widget events whose listeners change the listener list while the event runs: a run calls the
// listeners that were there when it began, in order, skips those removed on the way, and leaves
// the list as the changes made it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui_event.h"
#include "tests/engine/engine_test_util.h"

namespace {

using engine::UIEvent;

TEST(UIEvents, ListenersChangingTheListDuringARunSeeTheRunTheyBeganIn) {
    UIEvent<int> event;
    std::string seen;
    int b = 0, d = 0;
    event.AddListener([&](int v) { seen += "a" + std::to_string(v); });
    b = event.AddListener([&](int v) {
        seen += "b" + std::to_string(v);
        event.RemoveListener(b);  // itself
        event.RemoveListener(d);  // one later in this run
        event.AddListener([&](int w) { seen += "e" + std::to_string(w); });
        seen += "#" + std::to_string(event.GetListenerCount());
    });
    event.AddListener([&](int v) {
        seen += "c" + std::to_string(v);
        if (v == 1) event.Invoke(2);  // a nested run sees the list as it stands now
    });
    d = event.AddListener([&](int v) { seen += "d" + std::to_string(v); });
    event.Invoke(1);
    EXPECT_EQ(seen, "a1b1#3c1a2c2");
    EXPECT_EQ(event.GetListenerCount(), 3);
    seen.clear();
    event.Invoke(3);
    EXPECT_EQ(seen, "a3c3e3");
}

TEST(UIEvents, ClearingDuringARunStopsItAndAThrowingListenerDoesNotStopTheOthers) {
    engine_test::LogCapture capture;
    UIEvent<> event;
    std::string seen;
    event.AddListener([&] { throw std::runtime_error("listener failed"); });
    event.AddListener([&] { seen += "x"; });
    event.Invoke();
    EXPECT_EQ(seen, "x");
    EXPECT_TRUE(capture.Has(engine::LogType::Exception, "listener failed"));

    UIEvent<> clearing;
    clearing.AddListener([&] {
        seen += "1";
        clearing.RemoveAllListeners();
        clearing.AddListener([&] { seen += "3"; });
    });
    clearing.AddListener([&] { seen += "2"; });
    clearing.Invoke();
    EXPECT_EQ(seen, "x1");
    EXPECT_EQ(clearing.GetListenerCount(), 1);
    clearing.Invoke();
    EXPECT_EQ(seen, "x13");

    int tagged = 0;
    UIEvent<> tags;
    tags.AddListener([&] { ++tagged; }, std::string("lua"));
    tags.AddListener([&] {
        ++tagged;
        tags.RemoveListenersIf([](const std::any& t) { return t.has_value(); });
    });
    tags.Invoke();
    tags.Invoke();
    EXPECT_EQ(tagged, 3);
    EXPECT_EQ(tags.GetListenerCount(), 1);
}

TEST(UIEvent, ListenersChangedWhileTheEventRunsTakeEffectAsTheyShould) {
    engine_test::LogCapture capture;
    engine::UIEvent<int> event;
    std::vector<std::string> seen;
    int self = 0, later = 0, added = 0;
    event.AddListener([&](int v) { seen.push_back("a" + std::to_string(v)); });
    // Removes itself while running: it finishes this call and is gone for the next.
    self = event.AddListener([&](int v) {
        seen.push_back("self" + std::to_string(v));
        event.RemoveListener(self);
    });
    // Removes a listener after it (skipped now) and adds one (first heard next time).
    event.AddListener([&](int v) {
        seen.push_back("b" + std::to_string(v));
        if (v == 1) {
            event.RemoveListener(later);
            added = event.AddListener([&](int w) { seen.push_back("new" + std::to_string(w)); });
        }
    });
    later = event.AddListener([&](int v) { seen.push_back("later" + std::to_string(v)); });
    event.AddListener([&](int v) {
        if (v == 1) throw std::runtime_error("listener failed");
        if (v == 2) event.Invoke(3);  // re-entrant
    });
    event.Invoke(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "self1", "b1"}));
    EXPECT_TRUE(capture.Has(engine::LogType::Exception, "listener failed"));
    EXPECT_EQ(event.GetListenerCount(), 4);
    seen.clear();
    event.Invoke(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"a2", "b2", "a3", "b3", "new3", "new2"}));
    // Everything removed from inside a listener: the rest of this call is skipped.
    event.AddListener([&](int) { event.RemoveAllListeners(); }, std::string("first"));
    seen.clear();
    event.RemoveListener(added);
    event.Invoke(4);
    EXPECT_EQ(seen, (std::vector<std::string>{"a4", "b4"}));
    EXPECT_EQ(event.GetListenerCount(), 0);
    event.Invoke(5);
    EXPECT_TRUE(seen.size() == 2);
}

TEST(UIEvent, TaggedListenersAreFoundAgainByTheirTag) {
    engine::UIEvent<> event;
    int calls = 0;
    event.AddListener([&] { ++calls; }, std::string("lua"));
    event.AddListener([&] { calls += 10; });
    event.RemoveListenersIf([](const std::any& tag) {
        const auto* s = std::any_cast<std::string>(&tag);
        return s != nullptr && *s == "lua";
    });
    event.Invoke();
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(event.GetListenerCount(), 1);
}

}  // namespace
