#pragma once
// What a scene change tells the diagnostics above the world: each memory mark of the change and
// the change's completion. The composition root fills the slots; an empty slot does nothing.
#include <functional>
#include <string>

struct SceneReport {
    // Called at each memory mark with the mark's text (the change's steps, in order).
    static inline std::function<void(const std::string& mark)> memMarkSink;
    // Called once when a change has finished, before its static batching starts.
    static inline std::function<void()> changeCompleted;

    static void MemMark(const std::string& mark) {
        if (memMarkSink) memMarkSink(mark);
    }
    static void ChangeCompleted() {
        if (changeCompleted) changeCompleted();
    }
};
