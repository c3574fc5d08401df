#pragma once
// The UI asset service as the start-up and the Lua start see it. No dynamic font is preloaded
// until the UI asset service exists, so the preload waits are satisfied at once.
#include <string>
#include <vector>

#include "foundation/singleton.h"

class UIResManager : public Singleton<UIResManager> {
public:
    void Init() { mInit = true; }
    void PreLoad() {}
    bool IsPreloadComplete() const { return true; }
    void PreloadAfterLuaLoaded() {}
    bool IsPreloadAfterLuaLoadedComplete() const { return true; }

    static inline std::vector<std::string> PreloadDynamicFontNames;
    bool mInit = false;
};
