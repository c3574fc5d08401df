#pragma once
#include "foundation/singleton.h"

class MapInstance : public Singleton<MapInstance> {
public:
    void OnDestroy() {}
};
