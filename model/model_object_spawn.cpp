#include "model/model_object_spawn.h"

#include <exception>

#include "foundation/qlog.h"

void ModelObjectSpawn::CallLoadCompleteEvent() {
    if (!mLoadCompleteHandle) return;
    try {
        mLoadCompleteHandle();
    } catch (const std::exception& e) {
        QLog::LogWarning("{0}", e.what());
        return;
    }
    if (!mIsUsingDummy) mLoadCompleteHandle = nullptr;
}
