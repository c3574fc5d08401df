/*
 * Exposes the UI profiler to Lua scripts as the class UI.UIProfiler, with static functions and the
 * warning threshold as a property. It must run on a Lua state before scripts there can use that
 * class.
 */
#include <string>
#include <vector>

#include "engine/lua/lua.h"
#include "ui/ui_lua.h"
#include "ui/ui_profiler.h"

void BindUIProfilerLua(lua_State* L) {
    using UI::UIProfiler;
    engine::lua::ClassBuilder<UIProfiler>(L, "UI.UIProfiler")
        .StaticFunction("EnableProfile", &UIProfiler::EnableProfile)
        .StaticFunction("RegisterCommonAssetBundles",
                        [](std::vector<std::string> bundles, engine::lua::LuaFunction callback) {
                            // Both arguments belong to this lambda, so they are moved on instead
                            // of being copied again.
                            UIProfiler::RegisterCommonAssetBundles(std::move(bundles), std::move(callback));
                        })
        .StaticFunction("Snap", [](const std::string& name, bool appendTime, engine::lua::LuaFunction callback) {
            UIProfiler::Snap(name, appendTime, std::move(callback));
        })
        .StaticFunction("GenerateSnapJsonString", &UIProfiler::GenerateSnapJsonString)
        .StaticProperty("ABWarningThreadHold", &UIProfiler::ABWarningThreadHold);
}
