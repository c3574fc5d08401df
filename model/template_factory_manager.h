#pragma once
#include "foundation/singleton.h"

// Owner of the model template factories; none exist before the model subsystem.
class TemplateFactoryManager : public Singleton<TemplateFactoryManager> {
public:
    void OnUpdate() {}
    void ImmediateReleaseAllUnUsedFactory() {}
};
