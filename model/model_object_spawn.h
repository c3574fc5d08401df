#pragma once
// The model spawner's readiness as the Lua start polls it.
class ModelObjectSpawn {
public:
    static bool CheckDependencyLoadComplete() { return true; }
};
