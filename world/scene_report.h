#pragma once
// What the scene change tells the layers above it. Filled from client/; empty slots are skipped.
#include <functional>

struct SceneReport {
    // After every completed scene change, once the new scene's objects (its main camera among
    // them) are in place.
    static inline std::function<void()> changeCompleted;

    static void ChangeCompleted() {
        if (changeCompleted) changeCompleted();
    }
};
