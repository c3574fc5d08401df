/*
 * Builds the per-state Lua tables behind bound classes and supplies the metamethods that read
 * them. EnsureClass makes a class's method, getter and setter tables, chained to those of its
 * base, then hands them as upvalues to the instance and class metamethods. The builders fill these
 * tables afterwards through SetOnce, so lookups see members added later. All of this state lives
 * in the Lua registry under the addresses of static or ClassInfo chars, which keeps separate Lua
 * states apart.
 */
#include "engine/lua/bind.h"

#include <algorithm>
#include <string>
#include <vector>

namespace engine::lua::detail {

namespace {

// Only the addresses of these three serve as registry keys; their value is not read.
const char kCallableMetatableKey = 0;
const char kClassTablesKey = 0;  // class table -> its ClassInfo
const char kRebindsKey = 0;      // array of "Owner.name" set a second time

// One finalizer serves callables of differing types: the header is the first member of the box, so
// p is valid for both, and destroy knows the real type. The count balances the one added when the
// userdata was pushed.
int CallableGc(lua_State* L) {
    void* p = lua_touserdata(L, 1);
    if (p != nullptr) {
        static_cast<CallableHeader*>(p)->destroy(p);
        CountUserdata(-1);
    }
    return 0;
}

// self.key: a method (bases included), else a property getter's value, else nil.
int InstanceIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    // This lookup follows the chain of bases before any getter is tried, so a base's method hides
    // a derived class's property of the same name.
    lua_gettable(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    if (lua_isnil(L, -1)) return 1;
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// Keys that are not strings are shown by type, so obj[5] is reported as 'number'.
const char* KeyText(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TSTRING ? lua_tostring(L, idx) : luaL_typename(L, idx);
}

int InstanceNewIndex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    // The setter gets the object at 1 and the value at 2, as MethodThunk expects. Without a setter
    // the write always fails; the getter table only decides which message is raised.
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    lua_pop(L, 1);
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    bool readable = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (readable) return luaL_error(L, "property '%s' of '%s' is read-only", KeyText(L, 2), cls->name.c_str());
    return luaL_error(L, "'%s' has no property '%s'", cls->name.c_str(), KeyText(L, 2));
}

int InstanceGc(lua_State* L) {
    Box* box = ToBox(L, 1);
    if (box == nullptr) return 0;
    auto* tr = static_cast<ObjectTranslator*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (tr != nullptr) {
        tr->OnCollected(box);
    } else if (box->holder != nullptr) {
        // Without a translator the holder is destroyed in place, and clearing the pointer keeps a
        // second run from destroying it again.
        box->holder->~HolderBase();
        box->holder = nullptr;
    }
    return 0;
}

int InstanceToString(lua_State* L) {
    return Protected(L, [L] {
        Box* box = ToBox(L, 1);
        void* p = (box != nullptr && box->holder != nullptr) ? box->holder->Get() : nullptr;
        std::string text = p != nullptr ? box->cls->TextOf(p) : std::string("null");
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

// Class.key: a class-wide property's value, else a method (so Class.Method(obj) works).
int ClassIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    // The class-wide tables have no parent, so a class-wide property is not found through a
    // derived class, while methods are. Static functions sit in the class table itself and never
    // reach this handler.
    lua_gettable(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_call(L, 0, 1);
        return 1;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    return 1;
}

// Class.key = v: a class-wide property's setter; an unknown key is stored in the table.
int ClassNewIndex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1)) {
        auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
        return luaL_error(L, "property '%s' of '%s' is read-only", KeyText(L, 2), cls->name.c_str());
    }
    lua_settop(L, 3);
    // A raw write keeps this handler from calling itself. The value lands in the class table, not
    // the method table, so instances do not see it.
    lua_rawset(L, 1);
    return 0;
}

bool HasRegistry(lua_State* L, const char* key) {
    PushRegistry(L, key);
    bool has = lua_istable(L, -1);
    lua_pop(L, 1);
    return has;
}

// registry[key] = new table whose reads fall back to registry[parent_key] when given.
void NewRegistryTable(lua_State* L, const char* key, const char* parent_key) {
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_newtable(L);
    if (parent_key != nullptr) {
        lua_newtable(L);
        lua_pushliteral(L, "__index");
        // The parent's table must exist by now, or the fallback would be nil; EnsureClass
        // therefore handles bases first.
        PushRegistry(L, parent_key);
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

// Expects the message on top of the stack. Neither branch returns to the caller, since both leave
// by a Lua error.
int RaiseError(lua_State* L, int narg) {
    if (narg > 0) return luaL_argerror(L, narg, lua_tostring(L, -1));
    return lua_error(L);
}

void PushRegistry(lua_State* L, const char* key) {
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void RawSetField(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    // lua_rawset wants the key below the value, which leaves the table at -3.
    lua_insert(L, -2);
    lua_rawset(L, -3);
}

// Pushes registry[key], made an empty table first when missing.
static void PushOrCreateRegistryTable(lua_State* L, const char* key) {
    PushRegistry(L, key);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Expects the table just below the value. A taken name is recorded, for example as "Light.color",
// and is still overwritten, so the last binding wins.
void SetOnce(lua_State* L, std::string_view owner, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, -3);
    const bool taken = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (taken) {
        PushOrCreateRegistryTable(L, &kRebindsKey);
        const std::string entry = std::string(owner) + "." + name;
        lua_pushlstring(L, entry.data(), entry.size());
        lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
        lua_pop(L, 1);
    }
    RawSetField(L, name);
}

// Made on first use and then shared by all callables, as the type-specific part is in each box's
// header.
void PushCallableMetatable(lua_State* L) {
    PushRegistry(L, &kCallableMetatableKey);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, CallableGc);
    RawSetField(L, "__gc");
    lua_pushlightuserdata(L, const_cast<char*>(&kCallableMetatableKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Leaves exactly one table on the stack. For "A.B" the first turn takes "A" and moves start to 2,
// the second finds no further dot, takes "B" and returns. Access is raw, so a class table on the
// path does not run its metamethods.
void PushOrCreateTablePath(lua_State* L, std::string_view path) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = path.find('.', start);
        std::string_view part = path.substr(start, dot == std::string_view::npos ? dot : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        } else if (!lua_istable(L, -1)) {
            // Drops the value and its parent so that the stack is level again before the throw.
            lua_pop(L, 2);
            throw LuaException("cannot make table " + std::string(path) + ": " + std::string(part) +
                               " is not a table");
        }
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

void EnsureClass(lua_State* L, ClassInfo& cls, std::string_view path) {
    // The empty path gives a base its registry tables but no class table; that is made when a call
    // brings the base's own path.
    if (cls.parent != nullptr) EnsureClass(L, const_cast<ClassInfo&>(*cls.parent), "");
    // The metatable is stored last, so its presence means that the five tables before it exist
    // too.
    if (!HasRegistry(L, &cls.key_metatable)) {
        const ClassInfo* p = cls.parent;
        NewRegistryTable(L, &cls.key_methods, p != nullptr ? &p->key_methods : nullptr);
        NewRegistryTable(L, &cls.key_getters, p != nullptr ? &p->key_getters : nullptr);
        NewRegistryTable(L, &cls.key_setters, p != nullptr ? &p->key_setters : nullptr);
        NewRegistryTable(L, &cls.key_static_getters, nullptr);
        NewRegistryTable(L, &cls.key_static_setters, nullptr);

        lua_pushlightuserdata(L, &cls.key_metatable);
        lua_newtable(L);
        PushRegistry(L, &cls.key_methods);
        PushRegistry(L, &cls.key_getters);
        lua_pushcclosure(L, InstanceIndex, 2);
        RawSetField(L, "__index");
        PushRegistry(L, &cls.key_setters);
        PushRegistry(L, &cls.key_getters);
        lua_pushlightuserdata(L, &cls);
        lua_pushcclosure(L, InstanceNewIndex, 3);
        RawSetField(L, "__newindex");
        lua_pushlightuserdata(L, ObjectTranslator::From(L));
        lua_pushcclosure(L, InstanceGc, 1);
        RawSetField(L, "__gc");
        lua_pushcfunction(L, InstanceToString);
        RawSetField(L, "__tostring");
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    // Tested apart from the metatable because a class may first have been set up as a base. Once a
    // class table exists, a different path does not make another.
    if (!path.empty() && !HasRegistry(L, &cls.key_class)) {
        PushOrCreateTablePath(L, path);
        lua_newtable(L);
        PushRegistry(L, &cls.key_static_getters);
        PushRegistry(L, &cls.key_methods);
        lua_pushcclosure(L, ClassIndex, 2);
        RawSetField(L, "__index");
        PushRegistry(L, &cls.key_static_setters);
        PushRegistry(L, &cls.key_static_getters);
        lua_pushlightuserdata(L, &cls);
        lua_pushcclosure(L, ClassNewIndex, 3);
        RawSetField(L, "__newindex");
        lua_setmetatable(L, -2);

        // Maps the class table back to its ClassInfo for ClassOfTable.
        PushOrCreateRegistryTable(L, &kClassTablesKey);
        lua_pushvalue(L, -2);
        lua_pushlightuserdata(L, &cls);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        lua_pushlightuserdata(L, &cls.key_class);
        lua_insert(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

const ClassInfo* ClassOfTable(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) return nullptr;
    // Made absolute before anything is pushed, because a relative index would then point at
    // another slot.
    idx = AbsIndex(L, idx);
    PushRegistry(L, &kClassTablesKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    // A table that is no class table yields nil here, which lua_touserdata turns into null.
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return cls;
}

}  // namespace engine::lua::detail

namespace engine::lua {

// Rebinding a read-write property records its name twice, once for each table, but it is listed
// once, at its first place.
std::vector<std::string> RebindsOf(lua_State* L) {
    std::vector<std::string> out;
    detail::PushRegistry(L, &detail::kRebindsKey);
    if (lua_istable(L, -1)) {
        const std::size_t n = lua_objlen(L, -1);
        for (std::size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, static_cast<int>(i));
            std::string name = lua_tostring(L, -1);
            lua_pop(L, 1);
            // A property's getter and setter are one member.
            if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
        }
    }
    lua_pop(L, 1);
    return out;
}

}  // namespace engine::lua
