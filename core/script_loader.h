#pragma once
#include <string>

#include "foundation/singleton.h"

// Loader of the Lua script packs as the first frames see it.
class LuaLoader : public Singleton<LuaLoader> {
public:
    void Init() { mInit = true; }
    // Whether the loaded script packs hold this script; none are loaded yet.
    bool IsFileExist(const std::string& /*path*/) const { return false; }
    bool mInit = false;
};

// Registry of the destroy functions that Lua may call on framework objects.
class LuaCollector : public Singleton<LuaCollector> {
public:
    void Init() { mInit = true; }
    bool mInit = false;
};
