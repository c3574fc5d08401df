#pragma once
#include "foundation/singleton.h"

// The bundle loader scheduler; releases finished loader batches in the late step.
class BatchManager : public Singleton<BatchManager> {
public:
    void OnLateUpdate() {}
};
