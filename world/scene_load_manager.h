#pragma once
#include "foundation/singleton.h"

// Scene manifest loading as the Lua start sees it.
class SceneLoadManager : public Singleton<SceneLoadManager> {
public:
    void ReadSceneManifest() {}
    bool CheckDependencyLoadComplete() const { return true; }
};
