/*
 * Passes the frame tick to model and effect pools, but a clear to the effect pools alone.
 */
#include "model/pool_manager.h"

#include "model/template_factory.h"

void PoolManager::OnUpdate() {
    TemplateFactoryManager::GetInstance()->PoolUpdate();
    if (EffectPoolUpdate) EffectPoolUpdate();
}

void PoolManager::ClearAllCache(bool clearHighWeightResource) {
    if (EffectClearAllCache) EffectClearAllCache(clearHighWeightResource);
}
