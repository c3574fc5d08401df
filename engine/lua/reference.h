#pragma once
// Handles of Lua values held by C++: any value, functions and tables, and LuaValue, the dynamic
// value that crosses the boundary when the kinds are known only at run time.
//
// A handle is a registry reference shared by its copies. It is released when the last copy goes
// or when Dispose is called on any copy, and all of them are released when their state is
// disposed; a released handle reads as not alive and pushes nil.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/lua/lua_api.h"

namespace engine::lua {

class LuaState;
class LuaValue;

namespace detail {

struct RefNode {
    RefNode() = default;
    RefNode(const RefNode&) = delete;
    RefNode& operator=(const RefNode&) = delete;
    ~RefNode() { Release(); }
    void Release();

    LuaState* owner = nullptr;  // null once released
    int ref = LUA_NOREF;
    RefNode* prev = nullptr;
    RefNode* next = nullptr;
};

// A host value that knows how to push itself (engine objects inside a LuaValue).
struct Pushable {
    virtual ~Pushable() = default;
    virtual void Push(lua_State* L) const = 0;
};

}  // namespace detail

class LuaReference {
public:
    LuaReference() = default;

    // A reference to the value at idx; nil or none gives an empty handle.
    static LuaReference FromStack(lua_State* L, int idx);

    bool IsAlive() const { return node_ != nullptr && node_->owner != nullptr; }
    explicit operator bool() const { return IsAlive(); }
    // Releases the reference for every copy of this handle.
    void Dispose();

    // Pushes the value onto L; nil (and false) when released or of another state.
    bool Push(lua_State* L) const;
    int reference() const { return IsAlive() ? node_->ref : LUA_NOREF; }
    LuaState* state() const { return IsAlive() ? node_->owner : nullptr; }
    // The Lua type of the value; LUA_TNIL once released.
    int type() const;

    // Whether both handles hold one Lua value (raw equality), also when each was made from the stack
    // on its own and so is a reference of its own; two empty handles hold the same nothing.
    bool HoldsSameValue(const LuaReference& other) const;

    friend bool operator==(const LuaReference& a, std::nullptr_t) { return !a.IsAlive(); }
    friend bool operator==(const LuaReference& a, const LuaReference& b) {
        if (!a.IsAlive() || !b.IsAlive()) return a.IsAlive() == b.IsAlive();
        return a.node_ == b.node_;
    }

protected:
    lua_State* MainThread() const;
    void TakeFrom(lua_State* L, int idx);

    std::shared_ptr<detail::RefNode> node_;
};

class LuaFunction : public LuaReference {
public:
    LuaFunction() = default;
    // A reference to the function at idx; the caller checks the type.
    static LuaFunction FromStack(lua_State* L, int idx);

    // Calls with the given arguments and returns every result. A Lua error is logged through the
    // state and thrown as LuaException; so is a call of a released function.
    std::vector<LuaValue> Call(std::span<const LuaValue> args) const;
    std::vector<LuaValue> Call(std::initializer_list<LuaValue> args) const;

    // Typed forms (defined in stack.h): results dropped, or the first one read as R.
    template <class... A>
    void operator()(const A&... args) const;
    template <class R, class... A>
    R Invoke(const A&... args) const;

    // The protected call in steps, for the per-frame calls: no allocation on the way.
    void BeginPCall();
    template <class T>
    void PushArg(const T& value);  // stack.h
    void PushArg(double value);
    void PCall();
    void EndPCall();

private:
    // Pushes the function and args and makes the protected call; leaves nresults on the stack of
    // *L above the returned top, which the caller restores. L is given back because the call may
    // release this very reference.
    template <class... A>
    int CallTyped(lua_State*& L, int nresults, const A&... args) const;

    lua_State* pcall_L_ = nullptr;
    int saved_top_ = 0;
    int errfunc_ = 0;
};

class LuaTable : public LuaReference {
public:
    LuaTable() = default;
    static LuaTable FromStack(lua_State* L, int idx);

    // Raw reads and writes: a table's metamethods are not run from C++.
    LuaValue Get(std::string_view key) const;
    LuaValue Get(int index) const;
    void Set(std::string_view key, const LuaValue& value) const;
    void Set(int index, const LuaValue& value) const;
    template <class T>
    std::optional<T> TryGet(std::string_view key) const;  // stack.h
    std::size_t Length() const;
    void ForEach(const std::function<void(const LuaValue& key, const LuaValue& value)>& f) const;
};

class LuaValue {
public:
    enum class Type { Nil, Boolean, Number, String, Table, Function, Other, Object };

    LuaValue() = default;
    LuaValue(std::nullptr_t) {}
    LuaValue(bool b) : v_(b) {}
    // Integers become numbers when a double holds them exactly, decimal texts otherwise.
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    LuaValue(I i) {
        if constexpr (sizeof(I) < 8) {
            v_ = static_cast<double>(i);
        } else if (FitsDouble(i)) {
            v_ = static_cast<double>(i);
        } else {
            v_ = std::to_string(i);
        }
    }
    LuaValue(double d) : v_(d) {}
    LuaValue(float f) : v_(static_cast<double>(f)) {}
    LuaValue(std::string s) : v_(std::move(s)) {}
    LuaValue(std::string_view s) : v_(std::string(s)) {}
    LuaValue(const char* s) {
        if (s != nullptr) v_ = std::string(s);
    }
    LuaValue(LuaTable t) : v_(std::move(t)) {}
    LuaValue(LuaFunction f) : v_(std::move(f)) {}
    LuaValue(LuaReference r) : v_(std::move(r)) {}

    // A host object (an engine weak handle or shared handle); defined in stack.h.
    template <class H>
    static LuaValue Object(const H& handle);

    static LuaValue FromStack(lua_State* L, int idx);
    void Push(lua_State* L) const;

    Type type() const { return static_cast<Type>(v_.index()); }
    bool IsNil() const { return type() == Type::Nil; }
    // Lua truth: everything but nil and false.
    bool AsBool() const;
    // The number, or a numeric text's number; 0 otherwise.
    double AsNumber() const;
    // Exact for integral numbers and decimal texts.
    std::optional<std::int64_t> AsInt64() const;
    const std::string* AsStringPtr() const { return std::get_if<std::string>(&v_); }
    const LuaTable* AsTable() const { return std::get_if<LuaTable>(&v_); }
    const LuaFunction* AsFunction() const { return std::get_if<LuaFunction>(&v_); }
    // Text form as Lua's tostring gives it for nil, booleans, numbers and strings.
    std::string ToString() const;

    friend bool operator==(const LuaValue& a, const LuaValue& b);

private:
    template <class I>
    static bool FitsDouble(I i) {
        constexpr std::int64_t kMax = std::int64_t{1} << 53;
        if constexpr (std::is_signed_v<I>)
            return i >= -kMax && i <= kMax;
        else
            return i <= static_cast<std::uint64_t>(kMax);
    }

    std::variant<std::monostate, bool, double, std::string, LuaTable, LuaFunction, LuaReference,
                 std::shared_ptr<const detail::Pushable>>
        v_;
};

// Lua's "%.14g" text of a number.
std::string NumberToText(double d);

}  // namespace engine::lua
