#include "core/visibility_reporter.h"

#include "engine/lua/stack.h"

void VisibilityReporter::RigisterBecameVisibleCall(const LuaFunction& f) {
    if (f.IsAlive() && !VisibleCallBack.IsAlive()) VisibleCallBack = f;
}

void VisibilityReporter::RigisterBecameInVisibleCall(const LuaFunction& f) {
    if (f.IsAlive() && !InVisibleCallBack.IsAlive()) InVisibleCallBack = f;
}

void VisibilityReporter::OnBecameVisible() {
    if (!IsOpen || IsVisible) return;
    if (VisibleCallBack.IsAlive() && mSceneKey >= 0) VisibleCallBack(mSceneKey);
    IsVisible = true;
}

void VisibilityReporter::OnBecameInvisible() {
    if (!IsOpen || !IsVisible) return;
    if (InVisibleCallBack.IsAlive() && mSceneKey >= 0) InVisibleCallBack(mSceneKey);
    IsVisible = false;
}
