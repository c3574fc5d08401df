#pragma once
// The UI root. Its camera, canvas and layer nodes come with the UI framework; until then the main
// loop's creation step only brings the service up.
#include "foundation/singleton.h"

class UIManager : public Singleton<UIManager> {
public:
    void Init() { mInit = true; }
    bool mInit = false;
};
