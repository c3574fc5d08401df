#pragma once
// Ticks the object pools of models and effects once a frame and clears the effect pools for Lua
// and the scene change. The effect pools live above this layer: their two steps are slots that
// the composition root fills; an empty slot is skipped.
#include <functional>

#include "foundation/singleton.h"

class PoolManager : public Singleton<PoolManager> {
public:
    // The effect pools' per-frame step and their clear (the flag also takes the high-weight ones).
    static inline std::function<void()> EffectPoolUpdate;
    static inline std::function<void(bool)> EffectClearAllCache;

    // The model instance pool's shrink, then the effect pools' step.
    void OnUpdate();
    void ClearAllCache(bool clearHighWeightResource);
    void Destroy() { ClearAllCache(true); }
};
