#pragma once
#include "foundation/singleton.h"

// Batch downloads; idle while no batch is handed over.
class DownloadManager : public Singleton<DownloadManager> {
public:
    void Update() {}
};
