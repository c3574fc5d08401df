#pragma once
// Classes, static functions and enums for Lua.
//
//   ClassBuilder<Camera, Component>(L, "Camera")
//       .Method("Render", &Camera::Render)
//       .Method("Describe", [](Camera& c, int depth) { return c.Describe(depth); })
//       .Property("fieldOfView", &Camera::GetFov, &Camera::SetFov)
//       .Property("depth", &Camera::depth)                 // data member: read and write
//       .StaticFunction("Count", &Camera::Count)
//       .StaticProperty("main", &Camera::GetMain);
//   EnumBuilder<CameraClear>(L, "CameraClear").Value("Skybox", CameraClear::Skybox);
//
// Each callable becomes one C function with the callable stored in its upvalue; the argument
// reads and the result push are generated from its signature. Instances are userdata holding a
// handle; methods and properties of base classes are found through the base's tables. Register
// a class again and its tables are reused, so registration order does not matter.

#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/lua/signatures.h"
#include "engine/lua/stack.h"

namespace engine::lua {

namespace detail {

// ---- signatures ----

template <class F>
struct LambdaTraits;
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...) const> {
    using Ret = R;
    using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...)> : LambdaTraits<R (C::*)(A...) const> {};
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...) const noexcept> : LambdaTraits<R (C::*)(A...) const> {};
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...) noexcept> : LambdaTraits<R (C::*)(A...) const> {};

template <class F>
struct FnTraits : LambdaTraits<decltype(&F::operator())> {
    static constexpr bool kMember = false;
};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool kMember = false;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    using Class = C;
    static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};

template <class T>
struct IsTuple : std::false_type {};
template <class... A>
struct IsTuple<std::tuple<A...>> : std::true_type {};

// ---- arguments ----

template <class A>
struct ArgReader {
    using Raw = std::remove_cvref_t<A>;
    // T& of a bound class: a live object is required.
    static constexpr bool kObjectRef = std::is_reference_v<A> && std::is_class_v<Raw> && !HasStack<Raw>;
    using Stored = std::conditional_t<kObjectRef, Raw*, Raw>;

    static Stored Read(lua_State* L, int idx) {
        if constexpr (kObjectRef)
            return CheckObject<Raw>(L, idx, false);
        else
            return Stack<Raw>::Check(L, idx);
    }
    static decltype(auto) Get(Stored& s) {
        if constexpr (kObjectRef)
            return static_cast<A>(*s);
        else if constexpr (std::is_lvalue_reference_v<A>)
            return static_cast<A>(s);
        else
            return static_cast<Raw&&>(s);
    }
};

// The receiver of a method: a live object of T, as a pointer or a reference.
template <class T, class A>
decltype(auto) SelfAs(T* self) {
    if constexpr (std::is_pointer_v<std::remove_cvref_t<A>>)
        return static_cast<std::remove_cvref_t<A>>(self);
    else
        return static_cast<A>(*self);
}

template <class R>
int PushResult(lua_State* L, R&& r) {
    using Raw = std::remove_cvref_t<R>;
    if constexpr (IsTuple<Raw>::value) {
        std::apply([L](const auto&... e) { (engine::lua::Push(L, e), ...); }, r);
        return static_cast<int>(std::tuple_size_v<Raw>);
    } else if constexpr (std::is_reference_v<R> && std::is_class_v<Raw> && !HasStack<Raw>) {
        Stack<Raw*>::Push(L, &r);
        return 1;
    } else {
        engine::lua::Push(L, r);
        return 1;
    }
}

template <class F, class... Lead, class... A, std::size_t... I>
int InvokeWith(lua_State* L, F& f, int first, std::tuple<A...>*, std::index_sequence<I...>, Lead&&... lead) {
    std::tuple<typename ArgReader<A>::Stored...> args{ArgReader<A>::Read(L, first + static_cast<int>(I))...};
    using R = decltype(std::invoke(f, std::forward<Lead>(lead)..., ArgReader<A>::Get(std::get<I>(args))...));
    if constexpr (std::is_void_v<R>) {
        std::invoke(f, std::forward<Lead>(lead)..., ArgReader<A>::Get(std::get<I>(args))...);
        return 0;
    } else {
        return PushResult<R>(L, std::invoke(f, std::forward<Lead>(lead)..., ArgReader<A>::Get(std::get<I>(args))...));
    }
}

template <class Tuple>
struct TupleTail;
template <class H, class... T>
struct TupleTail<std::tuple<H, T...>> {
    using Head = H;
    using Type = std::tuple<T...>;
};

// A free callable: Lua arguments from 1.
template <class F>
int CallFree(lua_State* L, F& f) {
    using Args = typename FnTraits<F>::Args;
    return InvokeWith(L, f, 1, static_cast<Args*>(nullptr), std::make_index_sequence<std::tuple_size_v<Args>>());
}

// A method of T: the receiver at 1, arguments from 2. Member pointers, or callables whose first
// parameter is the receiver.
template <class T, class F>
int CallMethod(lua_State* L, F& f) {
    T* self = CheckObject<T>(L, 1, false);
    if constexpr (std::is_member_object_pointer_v<F>) {
        return PushResult<decltype(self->*f)>(L, self->*f);
    } else if constexpr (FnTraits<F>::kMember) {
        using Args = typename FnTraits<F>::Args;
        return InvokeWith(L, f, 2, static_cast<Args*>(nullptr), std::make_index_sequence<std::tuple_size_v<Args>>(), self);
    } else {
        using All = typename FnTraits<F>::Args;
        using SelfArg = typename TupleTail<All>::Head;
        using Args = typename TupleTail<All>::Type;
        return InvokeWith(L, f, 2, static_cast<Args*>(nullptr), std::make_index_sequence<std::tuple_size_v<Args>>(),
                          SelfAs<T, SelfArg>(self));
    }
}

// Writes a data member from the value at 2.
template <class T, class M>
int SetMember(lua_State* L, M T::*m) {
    T* self = CheckObject<T>(L, 1, false);
    self->*m = Stack<std::remove_cv_t<M>>::Check(L, 2);
    return 0;
}

// Raises the error a bound function left on the stack. Called with no C++ object alive.
int RaiseError(lua_State* L, int narg);

// Runs body; a C++ exception becomes a Lua error after the handler has finished.
template <class Body>
int Protected(lua_State* L, Body&& body) {
    int narg = 0;
    try {
        return body();
    } catch (const LuaArgError& e) {
        narg = e.arg();
        lua_pushstring(L, e.what());
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        lua_pushliteral(L, "unknown C++ exception");
    }
    return RaiseError(L, narg);
}

// ---- callables in upvalues ----

struct CallableHeader {
    void (*destroy)(void*);
};
template <class F>
struct CallableBox {
    CallableHeader header;
    F f;
};

void PushCallableMetatable(lua_State* L);

template <class F>
void PushCallableUserdata(lua_State* L, F f) {
    static_assert(alignof(CallableBox<F>) <= 8, "callable over-aligned for a Lua userdata");
    void* mem = lua_newuserdata(L, sizeof(CallableBox<F>));
    auto* box = new (mem) CallableBox<F>{{[](void* p) { static_cast<CallableBox<F>*>(p)->~CallableBox<F>(); }},
                                         std::move(f)};
    (void)box;
    PushCallableMetatable(L);
    lua_setmetatable(L, -2);
    CountUserdata(1);
}

template <class F>
F& Upvalue(lua_State* L) {
    return static_cast<CallableBox<F>*>(lua_touserdata(L, lua_upvalueindex(1)))->f;
}

// A callable without state (a lambda that captures nothing) is made afresh in the thunk rather
// than fetched from its upvalue: one call into Lua less on every call.
template <class F>
inline constexpr bool kStateless = std::is_empty_v<F> && std::is_default_constructible_v<F>;

template <class F>
int FreeThunk(lua_State* L) {
    if constexpr (kStateless<F>) {
        F f{};
        return Protected(L, [&] { return CallFree(L, f); });
    } else {
        F& f = Upvalue<F>(L);
        return Protected(L, [&] { return CallFree(L, f); });
    }
}

template <class T, class F>
int MethodThunk(lua_State* L) {
    if constexpr (kStateless<F>) {
        F f{};
        return Protected(L, [&] { return CallMethod<T>(L, f); });
    } else {
        F& f = Upvalue<F>(L);
        return Protected(L, [&] { return CallMethod<T>(L, f); });
    }
}

template <class T, class M>
int MemberSetThunk(lua_State* L) {
    M T::*m = Upvalue<M T::*>(L);
    return Protected(L, [&] { return SetMember<T, M>(L, m); });
}

template <class V>
int VarGetThunk(lua_State* L) {
    V* v = Upvalue<V*>(L);
    return Protected(L, [&] { return PushResult<V&>(L, *v); });
}

template <class V>
int VarSetThunk(lua_State* L) {
    V* v = Upvalue<V*>(L);
    return Protected(L, [&] {
        *v = Stack<std::remove_cv_t<V>>::Check(L, 1);
        return 0;
    });
}

template <class F>
void PushClosure(lua_State* L, lua_CFunction thunk, F f) {
    PushCallableUserdata(L, std::move(f));
    lua_pushcclosure(L, thunk, 1);
}

// Pushes a C function for a free callable (a lua_CFunction is pushed as it is).
template <class F>
void PushFunction(lua_State* L, F f) {
    if constexpr (std::is_same_v<std::decay_t<F>, lua_CFunction>) {
        lua_pushcfunction(L, f);
    } else {
        using D = std::decay_t<F>;
        PushClosure<D>(L, &FreeThunk<D>, D(std::move(f)));
    }
}

// ---- per-state tables ----

// Pushes the table at a dotted global path, creating missing tables on the way.
void PushOrCreateTablePath(lua_State* L, std::string_view path);
// Creates, when missing, the registry tables of cls (and of its bases) and the class table at
// the dotted path (none for an empty path).
void EnsureClass(lua_State* L, ClassInfo& cls, std::string_view path);
void PushRegistry(lua_State* L, const char* key);
// The class whose class table is at idx, or null.
const ClassInfo* ClassOfTable(lua_State* L, int idx);
// table[name] = value without metamethods; the table is below the value, which is popped.
void RawSetField(lua_State* L, const char* name);
// The same for a member that a builder sets; a name the table holds already is noted for
// RebindsOf under owner.name, as a sign that one binding ran twice.
void SetOnce(lua_State* L, std::string_view owner, const char* name);

template <class T>
std::string DefaultText(const void* p) {
    const T* t = static_cast<const T*>(p);
    if constexpr (requires { std::string(t->name()); })
        return std::string(t->name()) + " (" + ClassOf<T>().name + ")";
    else if constexpr (requires { std::string(t->GetName()); })
        return std::string(t->GetName()) + " (" + ClassOf<T>().name + ")";
    else
        return ClassOf<T>().name;
}

// ---- signatures for references ----

template <class F>
std::string FreeSignature() {
    using D = std::decay_t<F>;
    if constexpr (std::is_same_v<D, lua_CFunction>)
        return RawText();
    else
        return CallText<typename FnTraits<D>::Args, typename FnTraits<D>::Ret>();
}

// The arguments after the receiver, as CallMethod reads them.
template <class F, bool Member = FnTraits<F>::kMember>
struct MethodArgs {
    using Type = typename FnTraits<F>::Args;
};
template <class F>
struct MethodArgs<F, false> {
    using Type = typename TupleTail<typename FnTraits<F>::Args>::Type;
};

template <class T, class F>
std::string MethodSignature() {
    if constexpr (std::is_same_v<F, lua_CFunction>)
        return RawText();
    else if constexpr (std::is_member_object_pointer_v<F>)
        return "()" + ResultText<decltype(std::declval<T&>().*std::declval<F>())>();
    else
        return CallText<typename MethodArgs<F>::Type, typename FnTraits<F>::Ret>();
}

template <class T, class G>
std::string GetterType() {
    if constexpr (std::is_member_object_pointer_v<G>)
        return LuaTypeName<decltype(std::declval<T&>().*std::declval<G>())>();
    else
        return LuaTypeName<typename FnTraits<G>::Ret>();
}

// The value a setter takes: its first argument.
template <class Args>
std::string FirstArgType() {
    if constexpr (std::tuple_size_v<Args> == 0)
        return "";
    else
        return LuaTypeName<std::tuple_element_t<0, Args>>();
}

template <class T, class S>
std::string SetterType() {
    return FirstArgType<typename MethodArgs<S>::Type>();
}

template <class G>
std::string StaticGetterType() {
    return LuaTypeName<typename FnTraits<std::decay_t<G>>::Ret>();
}

template <class S>
std::string StaticSetterType() {
    return FirstArgType<typename FnTraits<std::decay_t<S>>::Args>();
}

template <class V>
std::string VariableType() {
    return LuaTypeName<V>();
}

template <class Derived, class Base>
void* UpCast(void* p) {
    return static_cast<Base*>(static_cast<Derived*>(p));
}

}  // namespace detail

template <class T, class Base = void>
class ClassBuilder {
public:
    ClassBuilder(LuaState& state, std::string_view name) : ClassBuilder(state.L(), name) {}
    ClassBuilder(lua_State* L, std::string_view name) : L_(L), info_(ClassOf<T>()) {
        std::size_t dot = name.rfind('.');
        info_.name = std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
        if constexpr (!std::is_void_v<Base>) {
            static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
            info_.parent = &ClassOf<Base>();
            info_.to_parent = &detail::UpCast<T, Base>;
        }
        if (info_.text_of == nullptr) info_.text_of = &detail::DefaultText<T>;
        if constexpr (std::is_polymorphic_v<T>) RegisterDynamicType(info_);
        detail::EnsureClass(L_, info_, name);
    }

    // f: a member function pointer, or a callable whose first parameter is T& or T*.
    template <class F>
    ClassBuilder& Method(const char* name, F f) {
        Note(MemberKind::Method, name, &detail::MethodSignature<T, F>);
        detail::PushRegistry(L_, &info_.key_methods);
        if constexpr (std::is_same_v<std::decay_t<F>, lua_CFunction>)
            lua_pushcfunction(L_, f);
        else
            detail::PushClosure<F>(L_, &detail::MethodThunk<T, F>, std::move(f));
        detail::SetOnce(L_, info_.name, name);
        lua_pop(L_, 1);
        return *this;
    }

    // A data member: read and write.
    template <class M>
    ClassBuilder& Property(const char* name, M T::*member)
        requires(!std::is_function_v<M>)
    {
        AddGetter(name, member);
        Note(MemberKind::Setter, name, &detail::VariableType<M>);
        detail::PushRegistry(L_, &info_.key_setters);
        detail::PushClosure<M T::*>(L_, &detail::MemberSetThunk<T, M>, member);
        detail::SetOnce(L_, info_.name, name);
        lua_pop(L_, 1);
        return *this;
    }

    // Read-only: getter is a const member function or a callable taking T& / const T&.
    template <class G>
    ClassBuilder& Property(const char* name, G getter)
        requires(!std::is_member_object_pointer_v<G>)
    {
        AddGetter(name, std::move(getter));
        return *this;
    }

    template <class G, class S>
    ClassBuilder& Property(const char* name, G getter, S setter) {
        AddGetter(name, std::move(getter));
        Note(MemberKind::Setter, name, &detail::SetterType<T, S>);
        detail::PushRegistry(L_, &info_.key_setters);
        detail::PushClosure<S>(L_, &detail::MethodThunk<T, S>, std::move(setter));
        detail::SetOnce(L_, info_.name, name);
        lua_pop(L_, 1);
        return *this;
    }

    template <class F>
    ClassBuilder& StaticFunction(const char* name, F f) {
        Note(MemberKind::StaticFunction, name, &detail::FreeSignature<F>);
        detail::PushRegistry(L_, &info_.key_class);
        detail::PushFunction(L_, std::move(f));
        detail::SetOnce(L_, info_.name, name);
        lua_pop(L_, 1);
        return *this;
    }

    // A class-wide variable: read and write.
    template <class V>
    ClassBuilder& StaticProperty(const char* name, V* var)
        requires(!std::is_function_v<V>)
    {
        Note(MemberKind::StaticGetter, name, &detail::VariableType<V>);
        AddStatic(&info_.key_static_getters, name, &detail::VarGetThunk<V>, var);
        if constexpr (!std::is_const_v<V>) {
            Note(MemberKind::StaticSetter, name, &detail::VariableType<V>);
            AddStatic(&info_.key_static_setters, name, &detail::VarSetThunk<V>, var);
        }
        return *this;
    }

    template <class G>
    ClassBuilder& StaticProperty(const char* name, G getter)
        requires(!std::is_pointer_v<G> || std::is_function_v<std::remove_pointer_t<G>>)
    {
        using D = std::decay_t<G>;
        Note(MemberKind::StaticGetter, name, &detail::StaticGetterType<D>);
        AddStatic(&info_.key_static_getters, name, &detail::FreeThunk<D>, D(std::move(getter)));
        return *this;
    }

    template <class G, class S>
    ClassBuilder& StaticProperty(const char* name, G getter, S setter) {
        using DG = std::decay_t<G>;
        using DS = std::decay_t<S>;
        Note(MemberKind::StaticGetter, name, &detail::StaticGetterType<DG>);
        Note(MemberKind::StaticSetter, name, &detail::StaticSetterType<DS>);
        AddStatic(&info_.key_static_getters, name, &detail::FreeThunk<DG>, DG(std::move(getter)));
        AddStatic(&info_.key_static_setters, name, &detail::FreeThunk<DS>, DS(std::move(setter)));
        return *this;
    }

private:
    template <class G>
    void AddGetter(const char* name, G getter) {
        Note(MemberKind::Getter, name, &detail::GetterType<T, G>);
        detail::PushRegistry(L_, &info_.key_getters);
        detail::PushClosure<G>(L_, &detail::MethodThunk<T, G>, std::move(getter));
        detail::SetOnce(L_, info_.name, name);
        lua_pop(L_, 1);
    }
    template <class F>
    void AddStatic(const char* key, const char* name, lua_CFunction thunk, F f) {
        detail::PushRegistry(L_, key);
        detail::PushClosure<F>(L_, thunk, std::move(f));
        detail::SetOnce(L_, info_.name, name);
        lua_pop(L_, 1);
    }

    void Note(MemberKind kind, const char* name, SignatureText text) {
        if (RecordingSignatures()) NoteSignature(&info_, kind, name, text);
    }

    lua_State* L_;
    ClassInfo& info_;
};

// A global table of named integers.
template <class E>
class EnumBuilder {
public:
    EnumBuilder(LuaState& state, std::string_view name) : EnumBuilder(state.L(), name) {}
    EnumBuilder(lua_State* L, std::string_view name) : L_(L), path_(name) {
        if (RecordingSignatures()) NoteEnumName(typeid(E), path_);
    }

    EnumBuilder& Value(const char* name, E value) {
        detail::PushOrCreateTablePath(L_, path_);
        Push(L_, value);
        detail::SetOnce(L_, path_, name);
        lua_pop(L_, 1);
        return *this;
    }

private:
    lua_State* L_;
    std::string path_;
};

// The members that builders set a second time in this state ("Class.name"), in the order they
// were set again: each is a binding that ran twice. Empty when every binding ran once.
std::vector<std::string> RebindsOf(lua_State* L);

// A global function (dotted paths create their tables).
template <class F>
void RegisterFunction(lua_State* L, std::string_view path, F f) {
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    else
        detail::PushOrCreateTablePath(L, path.substr(0, dot));
    std::string name(dot == std::string_view::npos ? path : path.substr(dot + 1));
    if (RecordingSignatures()) NoteSignature(nullptr, MemberKind::Function, path, &detail::FreeSignature<F>);
    detail::PushFunction(L, std::move(f));
    detail::RawSetField(L, name.c_str());
    lua_pop(L, 1);
}

}  // namespace engine::lua
