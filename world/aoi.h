#pragma once
#include "foundation/singleton.h"

// Area-of-interest events; disabled until the world subsystem enables it.
class Aoi : public Singleton<Aoi> {
public:
    void OnUpdate() {}
};
