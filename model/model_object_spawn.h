#pragma once
// A model's loader as the template factories and the Lua start see it: the completion handler
// that hands the model its object, and the start of a load for an empty factory.
#include <functional>
#include <memory>

class ModelObjectSpawn {
public:
    using LoadCompleteHandle = std::function<void()>;

    static bool CheckDependencyLoadComplete() { return true; }

    // Runs the completion handler (nothing without one). A handler that throws is logged and
    // kept; after a good run it is dropped, unless a dummy object stands in: then the real look
    // runs it again when it arrives.
    void CallLoadCompleteEvent();
    // Starts loading the look into the model's factory. The bundle loads come with the model
    // loader; until it lands no model exists to load for.
    void CreateWithConfig() {}

    LoadCompleteHandle mLoadCompleteHandle;
    bool mIsUsingDummy = false;

private:
    // Expires with the spawner: a model released inside its own completion takes the spawner
    // with it while the handler still runs.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};
