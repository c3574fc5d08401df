/*
 * Turns a Lua value into a list of named entries for inspection. SearchDataInfo picks the route:
 * tables go to the list or dictionary reader, a text is looked up as a class name, and a boxed
 * object is walked through its class and parents using the registered member readers. The routes
 * meet in AddTop, which takes the value off the Lua stack and stores it with its type and text.
 * Registrations live in one static table, which also supplies the enumeration names checkIsValue
 * needs.
 */
#include "diagnostics/lua_debug_tool.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "core/client_info.h"
#include "engine/lua/stack.h"
#include "foundation/qlog.h"

namespace {

using engine::lua::ClassInfo;
using Entries = LuaDebugTool::Entries;

// One registered class. cls is null for a class that can be opened only by its name.
struct Inspectable {
    std::string name;
    const ClassInfo* cls = nullptr;
    LuaDebugTool::ClassFields fields;
};

struct Table {
    std::vector<Inspectable> classes;
    std::set<std::string, std::less<>> enums;
};

// Built on first use, so a registration made during static initialization already finds it
// constructed.
Table& T() {
    static Table t;
    return t;
}

// The pointer leads into the classes vector, so it holds only until the next registration or
// ClearInspectables.
const Inspectable* ByClass(const ClassInfo* cls) {
    for (const Inspectable& i : T().classes)
        if (i.cls == cls) return &i;
    return nullptr;
}

const Inspectable* ByName(std::string_view name) {
    for (const Inspectable& i : T().classes)
        if (i.name == name) return &i;
    return nullptr;
}

// isValue is worked out first because type is moved away further down.
std::shared_ptr<LuaValueInfo> Info(std::string name, std::string type, std::string text) {
    auto info = std::make_shared<LuaValueInfo>();
    info->isValue = LuaDebugTool::checkIsValue(type);
    info->name = std::move(name);
    info->valueType = std::move(type);
    info->valueStr = std::move(text);
    return info;
}

// Adds an entry for the value on the top of the stack (popped), unless the name is taken.
void AddTop(lua_State* L, Entries& out, std::string name, std::string type, std::string text) {
    // The value is captured and popped before the duplicate check, so the stack drops by one on
    // either path. When a name is taken the earlier entry stays, which lets a derived class's
    // member hide a base member of the same name.
    SearchValueInfo e;
    e.value = engine::lua::LuaValue::FromStack(L, -1);
    lua_pop(L, 1);
    if (e.value.IsNil()) text = "Null";
    auto taken = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == name; });
    if (taken != out.end()) return;
    e.key = name;
    e.luaValueInfo = Info(name, std::move(type), std::move(text));
    out.emplace_back(std::move(name), std::move(e));
}

// A reader that throws costs only its own entry: the stack is cut back to its old height and a nil
// stands in, which AddTop lists as "Null" with an empty type name.
void AddMember(lua_State* L, Entries& out, const LuaDebugTool::Member& m, const void* obj) {
    const int top = lua_gettop(L);
    LuaDebugTool::Reading r;
    try {
        r = m.read(L, obj);
    } catch (const std::exception& e) {
        lua_settop(L, top);
        QLog::LogWarning("LuaDebugTool: {0} cannot be read: {1}", m.name, e.what());
        lua_pushnil(L);
    }
    // Leaves exactly one value above the old top, as AddTop expects: extra pushes are cut off, and
    // a reader that pushed nothing yields nil.
    lua_settop(L, top + 1);
    AddTop(L, out, m.name, std::move(r.typeName), std::move(r.text));
}

// A Lua value's type name and text, for table elements.
LuaDebugTool::Reading DescribeLua(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TBOOLEAN:
            return {"Boolean", lua_toboolean(L, idx) ? "True" : "False"};
        case LUA_TNUMBER:
            return {"Double", engine::lua::NumberToText(lua_tonumber(L, idx))};
        case LUA_TSTRING:
            return {"String", lua_tostring(L, idx)};
        case LUA_TTABLE:
            return {"LuaTable", "LuaTable"};
        case LUA_TFUNCTION:
            return {"LuaFunction", "LuaFunction"};
        case LUA_TUSERDATA:
            if (engine::lua::Box* box = engine::lua::ToBox(L, idx)) {
                // A box can outlive its object. It then keeps its class name as type but reads
                // "Null", the text getCSharpValue tests for.
                void* p = box->holder != nullptr ? box->holder->Get() : nullptr;
                return {box->cls->name, p != nullptr ? box->cls->TextOf(p) : "Null"};
            }
            return {"userdata", "userdata"};
        default:
            return {"", "Null"};
    }
}

std::string KeyText(lua_State* L, int idx) {
    // Numbers must not reach lua_tostring: it would turn the key on the stack into a string in
    // place and confuse the lua_next walk in getDictionaryValues.
    if (lua_type(L, idx) == LUA_TNUMBER) return engine::lua::NumberToText(lua_tonumber(L, idx));
    if (lua_type(L, idx) == LUA_TSTRING) return lua_tostring(L, idx);
    return DescribeLua(L, idx).text;
}

// A table counts as a list when its length equals its number of keys. {10, 20} has 2 and 2; {10,
// 20, x = 1} has length 2 but 3 keys and is shown as a dictionary, as is an empty table.
bool IsList(lua_State* L, int t) {
    const std::size_t n = lua_objlen(L, t);
    if (n == 0) return false;
    std::size_t keys = 0;
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        // Only the value is popped; lua_next needs the key to find the following pair.
        lua_pop(L, 1);
        ++keys;
    }
    return keys == n;
}

bool Open() { return ClientInfo::open_debug_module; }

}  // namespace

namespace inspect {

// Two decimals per part: 1 and 2.5 give "(1.00, 2.50)". A size above 1 means something already
// follows the bracket, so a comma is due.
std::string VectorText(std::initializer_list<float> parts) {
    std::string s = "(";
    for (float f : parts) {
        if (s.size() > 1) s += ", ";
        std::array<char, 32> b{};
        std::snprintf(b.data(), b.size(), "%.2f", static_cast<double>(f));
        s += b.data();
    }
    return s + ")";
}

}  // namespace inspect

// Registering again replaces the earlier entry of the same name or class. Null classes are
// compared by name only; otherwise each class registered without a Lua class would remove the
// previous one.
void LuaDebugTool::RegisterInspectable(std::string name, const ClassInfo* cls, ClassFields fields) {
    auto& classes = T().classes;
    std::erase_if(classes, [&](const Inspectable& i) { return i.name == name || (cls != nullptr && i.cls == cls); });
    classes.push_back({std::move(name), cls, std::move(fields)});
}

void LuaDebugTool::RegisterEnum(std::string name) { T().enums.insert(std::move(name)); }

bool LuaDebugTool::IsInspectable(std::string_view name) { return ByName(name) != nullptr; }

void LuaDebugTool::ClearInspectables() { T() = Table{}; }

// An enumeration counts as plain only once RegisterEnum has named it; before that, its type is
// reported as one that can be opened.
bool LuaDebugTool::checkIsValue(std::string_view type) {
    static constexpr std::array<std::string_view, 16> kPlain = {
        "Boolean", "Byte",  "SByte",  "Char",  "Decimal", "Double", "Single", "Int32",
        "UInt32",  "Int64", "UInt64", "Int16", "UInt16",  "IntPtr", "UIntPtr", "String"};
    if (std::find(kPlain.begin(), kPlain.end(), type) != kPlain.end()) return false;
    return T().enums.find(type) == T().enums.end();
}

// The type's own name is tested first, then each parent's, so a registered class deriving from one
// named "List`1" gives 1. An unregistered name has no parents to follow and is judged by its own
// prefix. The guard ends the walk after 64 steps even if the parent chain were a loop.
int LuaDebugTool::getInsType(std::string_view type) {
    // A class registered with a base walks up through its Lua registration's parents.
    const Inspectable* known = ByName(type);
    const ClassInfo* cls = known != nullptr ? known->cls : nullptr;
    std::string name(type);
    for (int guard = 0; guard < 64; ++guard) {
        for (std::string_view dict : {"Dictionary`", "SortedDictionary`", "SortedList`"})
            if (name.starts_with(dict)) return 0;
        if (name.starts_with("List`")) return 1;
        if (cls == nullptr || cls->parent == nullptr) return 2;
        cls = cls->parent;
        name = cls->name;
    }
    return 2;
}

Entries LuaDebugTool::getListValues(lua_State* L, int idx) {
    Entries out;
    if (!Open() || !lua_istable(L, idx)) return out;
    // Made absolute because each element pushed below would shift what a negative index refers to.
    const int t = engine::lua::detail::AbsIndex(L, idx);
    const int n = static_cast<int>(lua_objlen(L, t));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, t, i);
        Reading r = DescribeLua(L, -1);
        AddTop(L, out, "[" + std::to_string(i) + "]", std::move(r.typeName), std::move(r.text));
    }
    return out;
}

// Keys are told apart by their text, so a number and a string that read the same share one name
// and only the first one met is listed.
Entries LuaDebugTool::getDictionaryValues(lua_State* L, int idx) {
    Entries out;
    if (!Open() || !lua_istable(L, idx)) return out;
    const int t = engine::lua::detail::AbsIndex(L, idx);
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        std::string name = "[" + KeyText(L, -2) + "]";
        Reading r = DescribeLua(L, -1);
        // AddTop pops the value and leaves the key on top, as the next lua_next call requires.
        AddTop(L, out, std::move(name), std::move(r.typeName), std::move(r.text));
    }
    // Lua walks a table in no fixed order; the panel lists entries sorted.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Closed module, unknown class name, destroyed object and unsupported type all give an empty list,
// not an error.
Entries LuaDebugTool::SearchDataInfo(lua_State* L, int idx) {
    Entries out;
    if (!Open()) return out;
    const int t = engine::lua::detail::AbsIndex(L, idx);
    // Tables are handled before ToBox is tried, and the absolute index stays valid while the
    // readers push values.
    if (lua_istable(L, t)) return IsList(L, t) ? getListValues(L, t) : getDictionaryValues(L, t);
    if (lua_type(L, t) == LUA_TSTRING) {
        if (const Inspectable* c = ByName(lua_tostring(L, t)))
            for (const Member& m : c->fields.classFields) AddMember(L, out, m, nullptr);
        return out;
    }
    engine::lua::Box* box = engine::lua::ToBox(L, t);
    if (box == nullptr) return out;
    void* p = box->holder != nullptr ? box->holder->Get() : nullptr;
    if (p == nullptr) return out;
    // The object's own class first, then its bases; a name seen once is not listed again.
    bool own = true;
    for (const ClassInfo* cls = box->cls; cls != nullptr; cls = cls->parent) {
        const Inspectable* c = ByClass(cls);
        if (c != nullptr) {
            // Readers cast the untyped pointer straight to their registered class, so it must
            // first be adjusted to that base, whose address can differ from the object's own.
            const void* obj = box->cls->CastTo(cls, p);
            // Properties come only from the first registered class on the way up; fields and
            // class-wide members are added for every registered class.
            if (own)
                for (const Member& m : c->fields.properties) AddMember(L, out, m, obj);
            for (const Member& m : c->fields.fields) AddMember(L, out, m, obj);
            for (const Member& m : c->fields.classFields) AddMember(L, out, m, nullptr);
            own = false;
        }
    }
    return out;
}

// The infos are shared with the entries, not copied, and keep their order.
std::vector<std::shared_ptr<LuaValueInfo>> LuaDebugTool::convertLuaValueInfos(const Entries& entries) {
    std::vector<std::shared_ptr<LuaValueInfo>> out;
    out.reserve(entries.size());
    for (const auto& [name, e] : entries) out.push_back(e.luaValueInfo);
    return out;
}

// Builds the complete entry list, running every reader, and then picks one, so key must be spelled
// as listed: "[2]" for a table element. Testing the text also turns a box whose object is gone
// into nil, though its stored value is not nil.
engine::lua::LuaValue LuaDebugTool::getCSharpValue(lua_State* L, int idx, std::string_view key) {
    for (auto& [name, e] : SearchDataInfo(L, idx))
        if (name == key) return e.luaValueInfo->valueStr == "Null" ? engine::lua::LuaValue() : e.value;
    return {};
}
