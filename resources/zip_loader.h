#pragma once
#include "foundation/singleton.h"

// The zip extraction worker's main-thread side; idle while nothing is queued.
class ZipLoader : public Singleton<ZipLoader> {
public:
    void Update() {}
};
