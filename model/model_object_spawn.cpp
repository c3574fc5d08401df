#include "model/model_object_spawn.h"

#include <exception>

#include "foundation/qlog.h"

void ModelObjectSpawn::CallLoadCompleteEvent() {
    if (!mLoadCompleteHandle) return;
    const LoadCompleteHandle handler = mLoadCompleteHandle;
    const std::weak_ptr<int> alive = mAlive;
    try {
        handler();
    } catch (const std::exception& e) {
        QLog::LogWarning("{0}", e.what());
        return;
    }
    if (!alive.expired() && !mIsUsingDummy) mLoadCompleteHandle = nullptr;
}
