/*
 * Keeps Lua values reachable from C++ by storing them in the Lua registry and sharing one RefNode
 * between the copies of a handle. LuaTable and LuaFunction push the stored value by its reference,
 * work on the owner's stack and then restore the height they found. LuaValue::FromStack turns a
 * stack slot into a C++ value, making a registry reference for kinds with no plain C++ form, and
 * LuaValue::Push goes the other way. Once a node loses its owner, table reads give nil, table
 * writes do nothing and function calls throw.
 */
#include "engine/lua/reference.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/lua/state.h"

namespace engine::lua {

// Fourteen significant digits, so 3.0 gives "3" and 1e14 gives "1e+14". The longest finite result
// is 21 characters (sign, 14 digits, point, "e-308"), which fits the buffer.
std::string NumberToText(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14g", d);
    return buf;
}

// ---- LuaReference ----

void LuaReference::TakeFrom(lua_State* L, int idx) {
    node_.reset();
    if (lua_isnoneornil(L, idx)) return;
    LuaState* s = LuaState::From(L);
    if (s == nullptr || s->disposed()) return;
    // luaL_ref pops what it stores, so it gets a copy and the caller's stack stays as it was. The
    // copy is the first push, because idx may be relative to the top.
    lua_pushvalue(L, idx);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (ref == LUA_REFNIL || ref == LUA_NOREF) return;
    auto node = std::make_shared<detail::RefNode>();
    node->owner = s;
    node->ref = ref;
    // The state gets a raw pointer; ownership stays with the handles that share the node.
    s->Link(node.get());
    node_ = std::move(node);
}

LuaReference LuaReference::FromStack(lua_State* L, int idx) {
    LuaReference r;
    r.TakeFrom(L, idx);
    return r;
}

void LuaReference::Dispose() {
    // Release acts on the shared node, so the other copies go dead too; the reset below only drops
    // this copy's share.
    if (node_) node_->Release();
    node_.reset();
}

lua_State* LuaReference::MainThread() const { return IsAlive() ? node_->owner->L() : nullptr; }

bool LuaReference::Push(lua_State* L) const {
    // The pointer comparison settles the common case; another thread of the same state, such as a
    // coroutine, is recognised by the lookup. Exactly one value is pushed either way, so callers
    // can count on the slot.
    if (!IsAlive() || (L != node_->owner->L() && LuaState::From(L) != node_->owner)) {
        lua_pushnil(L);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, node_->ref);
    return true;
}

int LuaReference::type() const {
    lua_State* L = MainThread();
    if (L == nullptr) return LUA_TNIL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, node_->ref);
    int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

// ---- LuaFunction ----

LuaFunction LuaFunction::FromStack(lua_State* L, int idx) {
    LuaFunction f;
    f.TakeFrom(L, idx);
    return f;
}

std::vector<LuaValue> LuaFunction::Call(std::initializer_list<LuaValue> args) const {
    return Call(std::span<const LuaValue>(args.begin(), args.size()));
}

std::vector<LuaValue> LuaFunction::Call(std::span<const LuaValue> args) const {
    if (!IsAlive()) throw LuaException("attempt to call a released Lua function");
    LuaState* s = node_->owner;
    lua_State* L = s->L();
    int top = lua_gettop(L);
    // The two extra slots are for the error handler and the function.
    if (!lua_checkstack(L, static_cast<int>(args.size()) + 2)) throw LuaException("Lua stack overflow");
    s->PushErrorHandler();
    lua_rawgeti(L, LUA_REGISTRYINDEX, node_->ref);
    try {
        for (const LuaValue& a : args) a.Push(L);
    } catch (...) {
        // A failed push leaves the handler, the function and the earlier arguments behind; this
        // drops them all.
        lua_settop(L, top);
        throw;
    }
    s->PCall(static_cast<int>(args.size()), LUA_MULTRET, top + 1, top);
    // Results replace the function and its arguments, just above the handler. With top 3, the
    // handler is at 4 and the function at 5, so two results are at 5 and 6.
    int first = top + 2;
    int last = lua_gettop(L);
    std::vector<LuaValue> results;
    if (last >= first) {
        results.reserve(static_cast<std::size_t>(last - first + 1));
        for (int i = first; i <= last; ++i) results.push_back(LuaValue::FromStack(L, i));
    }
    lua_settop(L, top);
    return results;
}

// Must come before PushArg and PCall, which use the stack and positions saved here. EndPCall
// closes the sequence.
void LuaFunction::BeginPCall() {
    if (!IsAlive()) throw LuaException("attempt to call a released Lua function");
    pcall_L_ = node_->owner->L();
    saved_top_ = lua_gettop(pcall_L_);
    node_->owner->PushErrorHandler();
    errfunc_ = saved_top_ + 1;
    lua_rawgeti(pcall_L_, LUA_REGISTRYINDEX, node_->ref);
}

void LuaFunction::PushArg(double value) { lua_pushnumber(pcall_L_, value); }

void LuaFunction::PCall() {
    LuaState* s = LuaState::From(pcall_L_);
    // What lies above the handler, less the function itself. With the handler at 4, the function
    // at 5 and a top of 7, that is two arguments.
    int nargs = lua_gettop(pcall_L_) - errfunc_ - 1;
    s->PCall(nargs, LUA_MULTRET, errfunc_, saved_top_);
}

void LuaFunction::EndPCall() {
    // Drops the handler and any results. Clearing the pointer afterwards makes a second EndPCall
    // harmless.
    if (pcall_L_ != nullptr) lua_settop(pcall_L_, saved_top_);
    pcall_L_ = nullptr;
}

// ---- LuaTable ----

LuaTable LuaTable::FromStack(lua_State* L, int idx) {
    LuaTable t;
    t.TakeFrom(L, idx);
    return t;
}

LuaValue LuaTable::Get(std::string_view key) const {
    lua_State* L = MainThread();
    if (L == nullptr) return {};
    lua_rawgeti(L, LUA_REGISTRYINDEX, node_->ref);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    // Converted before the pop, while the slot still keeps the value reachable. A missing key
    // reads as nil.
    LuaValue v = LuaValue::FromStack(L, -1);
    lua_pop(L, 2);
    return v;
}

LuaValue LuaTable::Get(int index) const {
    lua_State* L = MainThread();
    if (L == nullptr) return {};
    lua_rawgeti(L, LUA_REGISTRYINDEX, node_->ref);
    lua_rawgeti(L, -1, index);
    LuaValue v = LuaValue::FromStack(L, -1);
    lua_pop(L, 2);
    return v;
}

void LuaTable::Set(std::string_view key, const LuaValue& value) const {
    lua_State* L = MainThread();
    if (L == nullptr) return;
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, node_->ref);
    lua_pushlstring(L, key.data(), key.size());
    try {
        value.Push(L);
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    // Table, key and value are at -3, -2 and -1. A nil value removes the entry, and so does a
    // released handle, since it pushes nil.
    lua_rawset(L, -3);
    lua_settop(L, top);
}

void LuaTable::Set(int index, const LuaValue& value) const {
    lua_State* L = MainThread();
    if (L == nullptr) return;
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, node_->ref);
    try {
        value.Push(L);
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    lua_rawseti(L, -2, index);
    lua_settop(L, top);
}

std::size_t LuaTable::Length() const {
    lua_State* L = MainThread();
    if (L == nullptr) return 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, node_->ref);
    std::size_t n = lua_objlen(L, -1);
    lua_pop(L, 1);
    return n;
}

void LuaTable::ForEach(const std::function<void(const LuaValue&, const LuaValue&)>& f) const {
    lua_State* L = MainThread();
    if (L == nullptr) return;
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, node_->ref);
    // FromStack does not check the type, and lua_next needs a real table.
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_pushnil(L);
    try {
        while (lua_next(L, -2) != 0) {
            // FromStack converts only real strings with lua_tolstring. Using that on a number key
            // would change it in place and confuse lua_next.
            LuaValue k = LuaValue::FromStack(L, -2);
            LuaValue v = LuaValue::FromStack(L, -1);
            // Only the value goes; the key stays on top for the next lua_next. The callback must
            // therefore leave the stack balanced, and must not add new keys to the table during
            // the walk.
            lua_pop(L, 1);
            f(k, v);
        }
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    lua_settop(L, top);
}

// ---- LuaValue ----

LuaValue LuaValue::FromStack(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return LuaValue(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER:
            return LuaValue(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TSTRING: {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            // Built with the length, so embedded zero bytes survive.
            return LuaValue(std::string(s, len));
        }
        case LUA_TTABLE:
            return LuaValue(LuaTable::FromStack(L, idx));
        case LUA_TFUNCTION:
            return LuaValue(LuaFunction::FromStack(L, idx));
        default:
            // Userdata and threads end up here, so a host object read back from Lua has type
            // Other, not Object.
            return LuaValue(LuaReference::FromStack(L, idx));
    }
}

void LuaValue::Push(lua_State* L) const {
    // type() is the variant's index, so the enum and the variant's alternatives must stay in the
    // same order.
    switch (type()) {
        case Type::Nil:
            lua_pushnil(L);
            break;
        case Type::Boolean:
            lua_pushboolean(L, std::get<bool>(v_) ? 1 : 0);
            break;
        case Type::Number:
            lua_pushnumber(L, std::get<double>(v_));
            break;
        case Type::String: {
            const std::string& s = std::get<std::string>(v_);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case Type::Table:
            std::get<LuaTable>(v_).Push(L);
            break;
        case Type::Function:
            std::get<LuaFunction>(v_).Push(L);
            break;
        case Type::Other:
            std::get<LuaReference>(v_).Push(L);
            break;
        case Type::Object: {
            const auto& p = std::get<std::shared_ptr<const detail::Pushable>>(v_);
            if (p)
                p->Push(L);
            else
                lua_pushnil(L);
            break;
        }
    }
}

bool LuaValue::AsBool() const {
    if (IsNil()) return false;
    if (const bool* b = std::get_if<bool>(&v_)) return *b;
    // As in Lua, 0 and the empty string are true. A released handle is too, since only the stored
    // kind is looked at.
    return true;
}

namespace {
std::string_view Trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}
}  // namespace

double LuaValue::AsNumber() const {
    if (const double* d = std::get_if<double>(&v_)) return *d;
    if (const std::string* s = std::get_if<std::string>(&v_)) {
        std::string t(Trim(*s));
        if (t.empty()) return 0;
        char* end = nullptr;
        double d = std::strtod(t.c_str(), &end);
        // The whole trimmed text must be a number: " 42 " gives 42, but "12abc" falls through to
        // 0.
        if (end == t.c_str() + t.size()) return d;
    }
    return 0;
}

std::optional<std::int64_t> LuaValue::AsInt64() const {
    if (const double* d = std::get_if<double>(&v_)) {
        if (!std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
        // The upper bound is excluded because 2^63 is a double but does not fit the integer, while
        // -2^63 fits exactly.
        if (*d < -9223372036854775808.0 || *d >= 9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(*d);
    }
    if (const std::string* s = std::get_if<std::string>(&v_)) {
        std::string_view t = Trim(*s);
        // from_chars does not accept a leading plus sign.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // Text never passes through a double, so "9007199254740993" (2^53 + 1) stays exact.
        // Overflow sets ec, and "12.0" stops at the point, so both give no value.
        if (ec == std::errc() && p == t.data() + t.size() && !t.empty()) return v;
    }
    return std::nullopt;
}

std::string LuaValue::ToString() const {
    switch (type()) {
        case Type::Nil:
            return "nil";
        case Type::Boolean:
            return std::get<bool>(v_) ? "true" : "false";
        case Type::Number:
            return NumberToText(std::get<double>(v_));
        case Type::String:
            return std::get<std::string>(v_);
        case Type::Table:
            return "table";
        case Type::Function:
            return "function";
        default:
            return "userdata";
    }
}

// Handles compare by shared node here, so two references made separately to one table differ;
// HoldsSameValue is the test for that case.
bool operator==(const LuaValue& a, const LuaValue& b) { return a.v_ == b.v_; }

bool LuaReference::HoldsSameValue(const LuaReference& other) const {
    if (*this == other) return true;
    // Both values must come from one state, as they are compared on a single stack.
    if (!IsAlive() || !other.IsAlive() || state() != other.state()) return false;
    lua_State* L = MainThread();
    Push(L);
    other.Push(L);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

}  // namespace engine::lua
