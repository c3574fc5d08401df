// The inspector in Lua: LuaDebugTool's functions take any Lua value, so they read the stack
// themselves; LuaValueInfo and SearchValueInfo are plain records.
#include <memory>
#include <string>

#include "diagnostics/diagnostics_lua.h"
#include "diagnostics/lua_debug_tool.h"
#include "engine/lua/lua.h"

namespace {

namespace el = engine::lua;
using Entries = LuaDebugTool::Entries;

// Leaves one new table on top of the stack, keyed by entry name. Should two entries share a name,
// the later one replaces the earlier.
void PushEntries(lua_State* L, const Entries& entries) {
    // The sizes are only allocation hints: no array part, one hash slot for each entry.
    lua_createtable(L, 0, static_cast<int>(entries.size()));
    for (const auto& [name, e] : entries) {
        // The record is copied into a shared object of its own, so Lua can keep it after the
        // entries are gone.
        el::Push(L, std::make_shared<SearchValueInfo>(e));
        // Pops the record just pushed, which leaves the table on top for the next round.
        lua_setfield(L, -2, name.c_str());
    }
}

// The value argument may be anything, nil included.
template <Entries (*Read)(lua_State*, int)>
int EntriesThunk(lua_State* L) {
    return el::detail::Protected(L, [&] {
        // Drops extra arguments and fills a missing one with nil, so index 1 exists even for a
        // call without arguments.
        lua_settop(L, 1);
        Entries entries = Read(L, 1);
        // The table is pushed last, so the single result returned is the table, whatever lies
        // below it.
        PushEntries(L, entries);
        return 1;
    });
}

int GetUserDataInfo(lua_State* L) {
    return el::detail::Protected(L, [&] {
        lua_settop(L, 1);
        // Same search as SearchDataInfo, but the entries are converted first and pushed as one
        // value.
        el::Push(L, LuaDebugTool::convertLuaValueInfos(LuaDebugTool::SearchDataInfo(L, 1)));
        return 1;
    });
}

int GetCSharpValue(lua_State* L) {
    return el::detail::Protected(L, [&] {
        // The key is held as a C++ string, independent of the Lua stack from here on.
        const std::string key = el::Stack<std::string>::Check(L, 2);
        lua_settop(L, 2);
        LuaDebugTool::getCSharpValue(L, 1, key).Push(L);
        return 1;
    });
}

}  // namespace

void BindLuaDebugToolLua(lua_State* L) {
    el::ClassBuilder<LuaValueInfo>(L, "LuaValueInfo")
        .StaticFunction("New", [] { return std::make_shared<LuaValueInfo>(); })
        .Property("name", &LuaValueInfo::name)
        .Property("valueType", &LuaValueInfo::valueType)
        .Property("valueStr", &LuaValueInfo::valueStr)
        .Property("isValue", &LuaValueInfo::isValue);
    el::ClassBuilder<SearchValueInfo>(L, "SearchValueInfo")
        .StaticFunction("New", [] { return std::make_shared<SearchValueInfo>(); })
        .Property("value", &SearchValueInfo::value)
        .Property("key", &SearchValueInfo::key)
        .Property("luaValueInfo", &SearchValueInfo::luaValueInfo);
    // The casts turn the handlers into plain lua_CFunction pointers that read the stack
    // themselves; the last two functions take an ordinary string argument instead.
    el::ClassBuilder<LuaDebugTool>(L, "LuaDebugTool")
        .StaticFunction("SearchDataInfo", static_cast<lua_CFunction>(&EntriesThunk<&LuaDebugTool::SearchDataInfo>))
        .StaticFunction("getDictionaryValues",
                        static_cast<lua_CFunction>(&EntriesThunk<&LuaDebugTool::getDictionaryValues>))
        .StaticFunction("getListValues", static_cast<lua_CFunction>(&EntriesThunk<&LuaDebugTool::getListValues>))
        .StaticFunction("getUserDataInfo", static_cast<lua_CFunction>(&GetUserDataInfo))
        .StaticFunction("getCSharpValue", static_cast<lua_CFunction>(&GetCSharpValue))
        .StaticFunction("getInsType", [](const std::string& type) { return LuaDebugTool::getInsType(type); })
        .StaticFunction("checkIsValue", [](const std::string& type) { return LuaDebugTool::checkIsValue(type); });
}
