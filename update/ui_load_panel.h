#pragma once
#include "foundation/singleton.h"

// The loading panel as the start-up sees it.
class UILoadPanel : public Singleton<UILoadPanel> {
public:
    // Tells the host the panel is about to show ("pre_loading") and marks it shown.
    void OpenView();
    void Init() { mInit = true; }

    bool mShown = false;
    bool mInit = false;
};
