#pragma once
// Shared text-measurement cache; nothing is measured before the UI framework exists.
#include "foundation/singleton.h"

class UITextGen : public Singleton<UITextGen> {
public:
    void OnUpdate() {}
};
