// Widget events: listeners run in the order they were added, those added or removed while the
// event runs, re-entrant calls, and a listener that throws.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui_event.h"
#include "tests/engine/engine_test_util.h"

namespace {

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
