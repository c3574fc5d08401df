// The class-wide stack helpers of LuaScriptMgr and the binding stub.
#include <algorithm>

#include "core/lua_script_mgr.h"
#include "foundation/log_debugger.h"

using engine::lua::LuaArgError;
using engine::lua::LuaException;
namespace detail = engine::lua::detail;

void LuaBinderX::Bind(lua_State*) { throw LuaException("Please generate LuaBinderX files first!"); }

void LuaScriptMgr::Push(lua_State* L, const LuaStringBuffer& buffer) {
    if (!buffer.buffer) {
        lua_pushnil(L);
        return;
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(buffer.buffer->data()), buffer.buffer->size());
}

void LuaScriptMgr::Push(lua_State* L, const std::optional<LuaStringBuffer>& buffer) {
    if (!buffer)
        lua_pushnil(L);
    else
        Push(L, *buffer);
}

void LuaScriptMgr::Push(lua_State* L, const std::vector<std::uint8_t>& bytes, std::size_t n) {
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), std::min(n, bytes.size()));
}

void LuaScriptMgr::Push(lua_State* L, const std::uint8_t* bytes, std::size_t n) {
    if (bytes == nullptr) n = 0;
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes), n);
}

double LuaScriptMgr::GetNumber(lua_State* L, int pos) { return lua_tonumber(L, pos); }

std::string LuaScriptMgr::GetString(lua_State* L, int pos) { return engine::lua::Read<std::string>(L, pos); }

std::optional<LuaStringBuffer> LuaScriptMgr::GetStringBuffer(lua_State* L, int pos) {
    if (lua_isnil(L, pos)) return std::nullopt;
    if (lua_type(L, pos) != LUA_TSTRING) detail::ThrowTypeError(L, pos, "string");
    std::size_t len = 0;
    const char* s = lua_tolstring(L, pos, &len);
    return LuaStringBuffer(s, len);
}

std::optional<std::string> LuaScriptMgr::GetLuaString(lua_State* L, int pos) {
    switch (lua_type(L, pos)) {
        case LUA_TNIL:
        case LUA_TNONE:
            return std::nullopt;
        case LUA_TBOOLEAN:
            return lua_toboolean(L, pos) ? "True" : "False";
        case LUA_TNUMBER:
            return engine::lua::NumberToText(lua_tonumber(L, pos));
        case LUA_TSTRING: {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, pos, &len);
            return std::string(s, len);
        }
        default:
            break;
    }
    if (engine::lua::Box* box = engine::lua::ToBox(L, pos)) {
        void* p = box->holder != nullptr ? box->holder->Get() : nullptr;
        if (p == nullptr) throw LuaArgError(detail::AbsIndex(L, pos), "string expected, got nil");
        return box->cls->TextOf(p);
    }
    int at = detail::AbsIndex(L, pos);
    int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
    lua_pushvalue(L, at);
    if (lua_pcall(L, 1, 1, 0) != 0 || !lua_isstring(L, -1)) {
        std::string msg = lua_isstring(L, -1) ? lua_tostring(L, -1) : "tostring failed";
        lua_settop(L, top);
        throw LuaException(msg);
    }
    std::string out = lua_tostring(L, -1);
    lua_settop(L, top);
    return out;
}

bool LuaScriptMgr::CheckArgsCount(lua_State* L, int count) {
    if (lua_gettop(L) == count) return true;
    Debugger::LuaLog(1, "no overload for method '" + GetErrorFunc(L) + "' takes '" + std::to_string(count) +
                            "' arguments");
    return false;
}

namespace {

template <class T, class Read>
std::optional<std::vector<T>> ReadArray(lua_State* L, int pos, Read read) {
    if (lua_istable(L, pos)) {
        int t = detail::AbsIndex(L, pos);
        std::size_t n = lua_objlen(L, t);
        std::vector<T> out;
        out.reserve(n);
        for (std::size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, t, static_cast<int>(i));
            std::optional<T> v = read(L);
            lua_pop(L, 1);
            if (!v) return std::nullopt;
            out.push_back(*v);
        }
        return out;
    }
    // An array the client handed to Lua as an object.
    if (engine::lua::Stack<std::shared_ptr<std::vector<T>>>::Is(L, pos)) {
        if (auto p = engine::lua::Read<std::shared_ptr<std::vector<T>>>(L, pos)) return *p;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> ArrayOrLog(lua_State* L, int pos,
                                                   std::optional<std::vector<std::string>> v) {
    if (!v)
        Debugger::LuaLog(1, "invalid arguments to method: " + LuaScriptMgr::GetErrorFunc(L) + ", pos " +
                                std::to_string(pos));
    return v;
}

}  // namespace

std::optional<std::vector<std::string>> LuaScriptMgr::GetArrayString(lua_State* L, int pos) {
    auto v = ReadArray<std::string>(L, pos, [](lua_State* S) -> std::optional<std::string> {
        int t = lua_type(S, -1);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) return std::nullopt;
        std::size_t len = 0;
        lua_pushvalue(S, -1);
        const char* s = lua_tolstring(S, -1, &len);
        std::string out(s, len);
        lua_pop(S, 1);
        return out;
    });
    return ArrayOrLog(L, pos, std::move(v));
}

std::optional<std::vector<bool>> LuaScriptMgr::GetArrayBool(lua_State* L, int pos) {
    auto v = ReadArray<bool>(L, pos, [](lua_State* S) -> std::optional<bool> {
        if (!lua_isboolean(S, -1)) return std::nullopt;
        return lua_toboolean(S, -1) != 0;
    });
    if (!v)
        Debugger::LuaLog(1, "invalid arguments to method: " + GetErrorFunc(L) + ", pos " + std::to_string(pos));
    return v;
}

std::vector<std::string> LuaScriptMgr::GetParamsString(lua_State* L, int pos, int count) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        std::optional<std::string> s = GetLuaString(L, pos + i);
        if (!s) throw LuaArgError(detail::AbsIndex(L, pos + i), "string expected, got nil");
        out.push_back(std::move(*s));
    }
    return out;
}

LuaScriptMgr::LuaFunction LuaScriptMgr::GetLuaFunction(lua_State* L, int pos) {
    if (!lua_isfunction(L, pos)) detail::ThrowTypeError(L, pos, "function");
    return LuaFunction::FromStack(L, pos);
}

LuaScriptMgr::LuaTable LuaScriptMgr::GetLuaTable(lua_State* L, int pos) {
    if (!lua_istable(L, pos)) detail::ThrowTypeError(L, pos, "table");
    return LuaTable::FromStack(L, pos);
}

const engine::lua::ClassInfo* LuaScriptMgr::GetTypeObject(lua_State* L, int pos) {
    const engine::lua::ClassInfo* cls = detail::ClassOfTable(L, pos);
    if (cls == nullptr) detail::ThrowTypeError(L, pos, "Type");
    return cls;
}

namespace {
// The "class" entry of a value-type table: in the table, in its metatable, or in the metatable's
// __index table. Raw reads only: no metamethod runs from here.
bool ClassEntryIs(lua_State* L, int pos, std::string_view typeName) {
    int t = detail::AbsIndex(L, pos);
    int top = lua_gettop(L);
    lua_pushliteral(L, "class");
    lua_rawget(L, t);
    if (lua_isnil(L, -1) && lua_getmetatable(L, t)) {
        lua_pushliteral(L, "class");
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushliteral(L, "__index");
            lua_rawget(L, -2);
            if (lua_istable(L, -1)) {
                lua_pushliteral(L, "class");
                lua_rawget(L, -2);
            }
        }
    }
    bool match = lua_type(L, -1) == LUA_TSTRING && typeName == lua_tostring(L, -1);
    lua_settop(L, top);
    return match;
}
}  // namespace

bool LuaScriptMgr::CheckType(lua_State* L, std::string_view typeName, int pos) {
    int t = lua_type(L, pos);
    static constexpr std::string_view kValueTypes[] = {"Vector3", "Vector2", "Quaternion", "Color", "Vector4", "Ray"};
    for (std::string_view v : kValueTypes) {
        if (v != typeName) continue;
        if (t != LUA_TTABLE) return false;
        return ClassEntryIs(L, pos, typeName);
    }
    if (typeName == "number") return t == LUA_TNUMBER;
    if (typeName == "string") return t == LUA_TSTRING;
    if (typeName == "boolean") return t == LUA_TBOOLEAN;
    if (typeName == "table") return t == LUA_TTABLE;
    if (typeName == "function") return t == LUA_TFUNCTION;
    if (typeName == "nil") return t == LUA_TNIL || t == LUA_TNONE;
    if (engine::lua::Box* box = engine::lua::ToBox(L, pos)) {
        for (const engine::lua::ClassInfo* c = box->cls; c != nullptr; c = c->parent)
            if (c->name == typeName) return true;
    }
    return false;
}

bool LuaScriptMgr::CheckTypes(lua_State* L, int begin, std::initializer_list<std::string_view> types) {
    int pos = begin;
    for (std::string_view t : types)
        if (!CheckType(L, t, pos++)) return false;
    return true;
}

bool LuaScriptMgr::CheckParamsType(lua_State* L, std::string_view typeName, int begin, int count) {
    for (int i = 0; i < count; ++i)
        if (!CheckType(L, typeName, begin + i)) return false;
    return true;
}

std::string LuaScriptMgr::GetErrorFunc(lua_State* L, int skip) {
    lua_Debug ar;
    if (lua_getstack(L, skip, &ar) && lua_getinfo(L, "n", &ar) && ar.name != nullptr) return ar.name;
    return "?";
}

void LuaScriptMgr::ThrowLuaException(lua_State* L) {
    if (lua_gettop(L) > 0 && lua_isstring(L, -1))
        Debugger::LuaLog(1, lua_tostring(L, -1));
    else
        Debugger::LuaLog(1, "Unknown Lua Error");
}

LuaScriptMgr* LuaScriptMgr::GetMgrFromLuaState(lua_State*) { return sCurrent; }

engine::lua::ObjectTranslator* LuaScriptMgr::GetTranslator(lua_State* L) {
    return engine::lua::ObjectTranslator::From(L);
}

void LuaScriptMgr::CreateTable(lua_State* L, std::string_view fullPath) { detail::PushOrCreateTablePath(L, fullPath); }

void LuaScriptMgr::RegisterLib(lua_State* L, std::string_view libName, std::span<const luaL_Reg> regs) {
    CreateTable(L, libName);
    for (const luaL_Reg& r : regs) {
        if (r.name == nullptr) break;
        lua_pushcfunction(L, r.func);
        detail::RawSetField(L, r.name);
    }
    lua_pop(L, 1);
}

bool LuaScriptMgr::PushLuaTable(lua_State* L, std::string_view fullPath) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = fullPath.find('.', start);
        std::string_view part = fullPath.substr(start, dot == std::string_view::npos ? dot : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            Debugger::LuaLog(1, "Push lua table " + std::string(fullPath) + " failed");
            return false;
        }
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

int LuaScriptMgr::count_table(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) return 0;
    int t = detail::AbsIndex(L, idx);
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        ++n;
        lua_pop(L, 1);
    }
    return n;
}

int LuaScriptMgr::registerindex_count(lua_State* L) { return count_table(L, LUA_REGISTRYINDEX); }
