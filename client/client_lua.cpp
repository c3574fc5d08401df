/*
 * Fills a Lua state with the client's C++ classes, one library at a time. BindAllLua walks a fixed
 * table and, after each binder, compares the stack height with the one before it and looks for
 * members bound twice. Either finding throws, which leaves the earlier libraries bound and the
 * later ones not yet started. BindClientLua is the table's last entry, so the client's own classes
 * pass the same checks.
 */
#include "client/client_lua.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "core/core_lua.h"
#include "diagnostics/diagnostics_lua.h"
#include "engine/engine_lua.h"
#include "engine/lua/bind.h"
#include "engine/lua/lua_api.h"
#include "fx/fx_lua.h"
#include "model/model_lua.h"
#include "resources/resources_lua.h"
#include "screenfx/screenfx_lua.h"
#include "services/services_lua.h"
#include "ui/ui_lua.h"
#include "update/update_lua.h"
#include "world/world_lua.h"

void BindClientLua(lua_State* L) {
    BindInputEventManagerLua(L);
    BindSmoothModuleLua(L);
    BindObjectEventRelayLua(L);
    BindUtilPassThroughLua(L);
}

void BindAllLua(lua_State* L) {
    struct Library {
        const char* name;
        void (*bind)(lua_State*);
    };
    static constexpr Library kLibraries[] = {
        {"engine", &BindEngineLua},       {"core", &BindCoreLua},     {"resources", &BindResourcesLua},
        {"ui", &BindUILua},
        {"services", &BindServicesLua},   {"model", &BindModelLua},
        {"fx", &BindFxLua},
        {"screenfx", &BindScreenFxLua},
        {"world", &BindWorldLua},
        {"update", &BindUpdateLua},
        {"diagnostics", &BindDiagnosticsLua},
        {"client", &BindClientLua},
    };
    for (const Library& lib : kLibraries) {
        // Taken anew for each library, so an imbalance is put down to the binder that caused it.
        const int top = lua_gettop(L);
        lib.bind(L);
        if (lua_gettop(L) != top)
            throw std::logic_error(std::string("Lua bindings of ") + lib.name + " left the Lua stack unbalanced");
        // A binder that runs twice replaces its own members unseen; a second copy of a binding
        // would drift from the first.
        if (const std::vector<std::string> twice = engine::lua::RebindsOf(L); !twice.empty()) {
            std::string names;
            // The separator goes before each name but the first: a and b give "a, b".
            for (const std::string& n : twice) names += (names.empty() ? "" : ", ") + n;
            throw std::logic_error(std::string("Lua bindings of ") + lib.name + " bind these twice: " + names);
        }
    }
}
