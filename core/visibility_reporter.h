#pragma once
// A lean visibility relay for many objects (every entity model has one). All reporters share one
// pair of Lua functions, which get the reporter's scene key when its object becomes visible or
// invisible.
#include "engine/lua/reference.h"
#include "engine/object.h"

class VisibilityReporter : public engine::Component {
public:
    using LuaFunction = engine::lua::LuaFunction;

    // Shared by every reporter; the first live registration wins until its function is released.
    static inline LuaFunction VisibleCallBack;
    static inline LuaFunction InVisibleCallBack;

    static void RigisterBecameVisibleCall(const LuaFunction& f);
    static void RigisterBecameInVisibleCall(const LuaFunction& f);

    void SetSceneKey(int key) { mSceneKey = key; }
    void ChangeState(bool open) { IsOpen = open; }

    int mSceneKey = -1;
    bool IsVisible = false;
    bool IsOpen = true;

protected:
    void OnBecameVisible() override;
    void OnBecameInvisible() override;
};
