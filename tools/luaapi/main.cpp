// luaapi: writes the Lua API reference (docs/lua-api.md) from the client's own registrations: the
// Lua host is started with the client's binder, and every class table, enum and function it
// leaves in the globals is listed with its members.
//
//   luaapi [--out FILE]   (default: the standard output)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/client_install.h"
#include "core/lua_script_mgr.h"
#include "engine/application.h"
#include "engine/debug.h"
#include "engine/lua/class_info.h"
#include "engine/lua/lua_api.h"
#include "engine/lua/signatures.h"
#include "foundation/qlog.h"

namespace {

namespace fs = std::filesystem;
using engine::lua::ClassInfo;
using engine::lua::MemberKind;
using engine::lua::SignatureOf;

// What Lua itself brings: not the client's.
const std::set<std::string> kLuaOwn = {"_G",     "string", "table",  "math",    "io",   "os",  "debug",
                                       "coroutine", "package", "bit", "jit", "ffi", "_VERSION", "arg"};
const std::set<std::string> kLuaOwnFunctions = {
    "assert", "collectgarbage", "dofile", "error", "getfenv", "getmetatable", "ipairs", "load", "loadfile",
    "loadstring", "module", "next", "pairs", "pcall", "print", "rawequal", "rawget", "rawset", "require",
    "select", "setfenv", "setmetatable", "tonumber", "tostring", "type", "unpack", "xpcall", "newproxy", "gcinfo"};

// The string keys of the table at the top of the stack, sorted.
std::vector<std::string> Keys(lua_State* L, int index) {
    std::vector<std::string> keys;
    index = lua_gettop(L) + index + 1;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) keys.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

void PushRegistryTable(lua_State* L, const void* key) {
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// The class a class table stands for: its metatable's __newindex holds it as its third upvalue.
const ClassInfo* ClassOfTable(lua_State* L, int index) {
    if (!lua_getmetatable(L, index)) return nullptr;
    lua_pushliteral(L, "__newindex");
    lua_rawget(L, -2);
    const ClassInfo* info = nullptr;
    if (lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 3) != nullptr) {
        if (lua_islightuserdata(L, -1)) info = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return info;
}

std::vector<std::string> Quoted(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back("`" + n + "`");
    return out;
}

struct Section {
    std::string kind;  // "class", "enum", "table"
    std::string base;
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
};

std::vector<std::string> Names(lua_State* L, const void* key) {
    PushRegistryTable(L, key);
    std::vector<std::string> names = lua_istable(L, -1) ? Keys(L, -1) : std::vector<std::string>{};
    lua_pop(L, 1);
    return names;
}

// Members with their argument and result types: "Name(integer, string) -> boolean"; a member
// bound without a typed signature is listed by name.
std::vector<std::string> Calls(const void* owner, MemberKind kind, const std::vector<std::string>& names,
                               const std::string& prefix = "") {
    std::vector<std::string> out;
    for (const std::string& n : names) {
        const std::optional<std::string> sig = SignatureOf(owner, kind, prefix + n);
        out.push_back("`" + n + (sig ? *sig : "") + "`");
    }
    return out;
}

// Properties with their type and how they may be used: "`name: number`", "`name: string` (read-only)".
std::vector<std::string> Properties(lua_State* L, const ClassInfo* info, bool statics) {
    const void* getters = statics ? &info->key_static_getters : &info->key_getters;
    const void* setters = statics ? &info->key_static_setters : &info->key_setters;
    const MemberKind get = statics ? MemberKind::StaticGetter : MemberKind::Getter;
    const MemberKind set = statics ? MemberKind::StaticSetter : MemberKind::Setter;
    const std::vector<std::string> read = Names(L, getters);
    const std::vector<std::string> written = Names(L, setters);
    std::set<std::string> all(read.begin(), read.end());
    all.insert(written.begin(), written.end());
    std::vector<std::string> out;
    for (const std::string& n : all) {
        const bool r = std::binary_search(read.begin(), read.end(), n);
        const bool w = std::binary_search(written.begin(), written.end(), n);
        std::optional<std::string> type = SignatureOf(info, r ? get : set, n);
        if (!type || type->empty()) type = SignatureOf(info, set, n);
        std::string entry = "`" + n + (type && !type->empty() ? ": " + *type : "") + "`";
        out.push_back(entry + (r && w ? "" : r ? " (read-only)" : " (write-only)"));
    }
    return out;
}

class Walker {
public:
    explicit Walker(lua_State* L) : L_(L) {}

    // The table at the top of the stack, reached as `path`.
    void Table(const std::string& path, int depth) {
        const void* identity = lua_topointer(L_, -1);
        if (!seen_.insert(identity).second || depth > 4) return;
        Section s;
        std::vector<std::string> functions, values, tables;
        if (const ClassInfo* info = ClassOfTable(L_, -1)) {
            s.kind = "class";
            if (info->parent != nullptr) s.base = info->parent->name;
            s.groups.push_back({"functions and methods", Calls(info, MemberKind::Method, Names(L_, &info->key_methods))});
            s.groups.push_back({"properties", Properties(L_, info, false)});
            s.groups.push_back({"static properties", Properties(L_, info, true)});
        }
        const ClassInfo* cls = ClassOfTable(L_, -1);
        std::map<std::string, lua_Number> numbers;
        bool allNumbers = true;
        int count = 0;
        lua_pushnil(L_);
        while (lua_next(L_, -2) != 0) {
            if (lua_type(L_, -2) == LUA_TSTRING) {
                const std::string key = lua_tostring(L_, -2);
                ++count;
                if (lua_type(L_, -1) != LUA_TNUMBER)
                    allNumbers = false;
                else
                    numbers[key] = lua_tonumber(L_, -1);
                if (lua_isfunction(L_, -1)) functions.push_back(key);
                else if (lua_istable(L_, -1)) tables.push_back(key);
                else values.push_back(key);
            }
            lua_pop(L_, 1);
        }
        if (s.kind.empty()) {
            if (count > 0 && allNumbers) {
                s.kind = "enum";
                std::vector<std::string> listed;
                for (const auto& [name, value] : numbers) {
                    std::ostringstream v;
                    v << "`" << name << "` = ";
                    if (value == static_cast<lua_Number>(static_cast<long long>(value)))
                        v << static_cast<long long>(value);
                    else
                        v << value;
                    listed.push_back(v.str());
                }
                s.groups.push_back({"values", listed});
            } else if (!functions.empty() || !values.empty()) {
                s.kind = "table";
                std::sort(functions.begin(), functions.end());
                std::sort(values.begin(), values.end());
                s.groups.push_back({"functions", Calls(nullptr, MemberKind::Function, functions, path + ".")});
                s.groups.push_back({"fields", Quoted(values)});
            }
        } else if (!functions.empty() || !values.empty()) {
            std::sort(functions.begin(), functions.end());
            std::sort(values.begin(), values.end());
            std::vector<std::string> listed = Calls(cls, MemberKind::StaticFunction, functions);
            for (const std::string& v : Quoted(values)) listed.push_back(v);
            s.groups.push_back({"static functions and fields", listed});
        }
        if (!s.kind.empty()) sections_[path] = std::move(s);
        std::sort(tables.begin(), tables.end());
        for (const std::string& t : tables) {
            lua_pushstring(L_, t.c_str());
            lua_rawget(L_, -2);
            Table(path + "." + t, depth + 1);
            lua_pop(L_, 1);
        }
    }

    void Globals() {
        std::vector<std::string> functions;
        lua_pushvalue(L_, LUA_GLOBALSINDEX);
        const std::vector<std::string> keys = Keys(L_, -1);
        for (const std::string& k : keys) {
            if (kLuaOwn.count(k) != 0) continue;
            lua_pushstring(L_, k.c_str());
            lua_rawget(L_, -2);
            if (lua_istable(L_, -1))
                Table(k, 0);
            else if (lua_isfunction(L_, -1) && kLuaOwnFunctions.count(k) == 0)
                functions.push_back(k);
            lua_pop(L_, 1);
        }
        lua_pop(L_, 1);
        globals_ = Calls(nullptr, MemberKind::Function, functions);
    }

    std::string Markdown() const {
        std::ostringstream out;
        out << "# Lua API reference\n\n"
               "Generated by `tools/luaapi` from the client's own registrations (the Lua host started with the\n"
               "client's binder); `tests/tools/lua_api_doc_test.cpp` fails when this file is stale. Regenerate it with\n"
               "`build/tools/luaapi/luaapi --out docs/lua-api.md`.\n\n"
               "A class lists its functions and methods (called `Class.F(...)` or `object:M(...)`), its properties\n"
               "(`object.p`) and its static properties (`Class.p`); members of a base class are reached through the\n"
               "class too. An enum is a table of numbers.\n\n"
               "Types are Lua's: `integer` and `number`, `string`, `boolean`, `table`, `function`, `any`; a class\n"
               "or enum by its name; `T[]` an array, `table<K, V>` a map, `T?` a value that may be nil;\n"
               "`(...)` a function that reads its arguments itself. `(A, B) -> R` takes A and B and returns R\n"
               "(a method's object is not listed).\n\n";
        out << "## Global functions\n\n";
        for (const std::string& f : globals_) out << "- " << f << "\n";
        out << "\n";
        for (const auto& [path, s] : sections_) {
            out << "## " << path << "\n\n" << s.kind;
            if (!s.base.empty()) out << ", extends " << s.base;
            out << "\n\n";
            for (const auto& [group, names] : s.groups) {
                if (names.empty()) continue;
                out << group << ":\n\n";
                for (const std::string& n : names) out << "- " << n << "\n";
                out << "\n";
            }
        }
        return out.str();
    }

private:
    lua_State* L_;
    std::set<const void*> seen_;
    std::map<std::string, Section> sections_;
    std::vector<std::string> globals_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string outFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            outFile = argv[++i];
        } else {
            std::fprintf(stderr, "usage: luaapi [--out FILE]\n");
            return 2;
        }
    }
    engine::Debug::SetConsoleOutput(false);
    engine::lua::RecordSignatures(true);
    client::Install();
    LuaScriptMgr* host = LuaScriptMgr::Instance();
    host->Start();
    Walker walker(host->lua->L());
    walker.Globals();
    const std::string text = walker.Markdown();
    host->Destroy();
    if (outFile.empty()) {
        std::cout << text;
        return 0;
    }
    std::ofstream out(outFile, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "luaapi: cannot write %s\n", outFile.c_str());
        return 1;
    }
    return 0;
}
