#pragma once
// The client's Lua host: owns the Lua state, feeds it script bytes, runs configuration and game
// scripts, calls global Lua functions by name, steps the per-frame Lua functions, replaces print
// and error by the client's logging, and tears the state down at quit. Main thread only.
//
// Calling rules the rest of the client relies on:
//   CallLuaFunction(name, args) - a missing function logs "Lua function {0} not exists" as a
//       warning and answers none; a Lua error is logged and thrown (engine::lua::LuaException).
//   GetLuaFunction(name)        - a missing function throws "Lua function {0} not exists".
//
// The static helpers at the end move single values between a Lua stack and the client. Those
// that reject a value throw engine::lua::LuaArgError / LuaException, which the binding layer's
// generated functions turn into Lua errors; call them from bound functions, not from raw
// lua_CFunctions.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/lua_records.h"
#include "engine/lua/lua.h"
#include "foundation/singleton.h"

class LuaScriptMgr : public Singleton<LuaScriptMgr> {
public:
    using LuaValue = engine::lua::LuaValue;
    using LuaFunction = engine::lua::LuaFunction;
    using LuaTable = engine::lua::LuaTable;
    // Script name -> the name its bytes are found under; "" when the name cannot be placed.
    using LuaPathResolver = std::function<std::string(const std::string& name)>;
    // Resolved name -> bytes, or none when the pack lacks the script.
    using LuaGetBufProvider = std::function<std::optional<std::string>(const std::string& resolved)>;

    // ---- class-wide ----
    // The host while it lives (set by the constructor, cleared by Destroy), or null; unlike the
    // singleton's Instance() it never creates one.
    static LuaScriptMgr* Current() { return sCurrent; }
    static inline std::string m_data_path;
    static inline std::string m_persistent_data_path;
    static inline std::string m_streaming_assets_path;
    static inline std::string m_temporary_cache_path;
    static inline LuaPathResolver mLuaPath;
    static inline LuaGetBufProvider mLuaGetBuf;  // none installed: no script has bytes
    static inline engine::lua::ObjectTranslator* _translator = nullptr;
    static inline LuaFunction traceback;
    static inline int getLuaObjectCount = 0;  // read and reset by the statistics display
    // Lets OpenLuaIdeDebuger open the debugger's socket library. Off: scripts arrive in
    // downloaded packs and must not get raw sockets in a normal build.
    static inline bool mAllowLuaIdeDebuger = false;
    // Registers the client's classes in the state at Start: installed by the composition root,
    // which knows every library's bind function.
    static inline void (*mBindClasses)(lua_State* L) = nullptr;
    // The socket library's open function, installed by a debug build that links one.
    static inline lua_CFunction mSocketCoreOpen = nullptr;

    static const LuaPathResolver& LuaPath() { return mLuaPath; }
    static void SetLuaPath(LuaPathResolver r) { mLuaPath = std::move(r); }
    static const LuaGetBufProvider& LuaGetBuf() { return mLuaGetBuf; }
    static void SetLuaGetBuf(LuaGetBufProvider p) { mLuaGetBuf = std::move(p); }

    // ---- instance ----
    int mLoginMode = 0;
    int LoginMode() const { return mLoginMode; }
    std::unique_ptr<engine::lua::LuaState> lua;
    std::set<std::string> fileList;  // names the loader has delivered bytes for
    LuaFunction updateFunc;
    LuaFunction lateUpdateFunc;
    LuaFunction fixedUpdateFunc;

    LuaScriptMgr();
    ~LuaScriptMgr();
    LuaScriptMgr(const LuaScriptMgr&) = delete;
    LuaScriptMgr& operator=(const LuaScriptMgr&) = delete;

    // Prelude, class bindings, print and error replaced, traceback cached.
    void Start();
    void Destroy();

    // ---- script loading ----
    std::optional<std::string> Loader(const std::string& name);
    // False when the loader has no such script (one already run counts as loaded).
    bool DoFile(const std::string& fileName);
    void DoFile(std::optional<std::string_view> text, const std::string& fileName);
    void DoString(std::string_view str);
    void Require(const std::string& fileName);
    void ReloadFile(const std::string& fileName);
    void ReloadAllFile();
    // Forgets the delivered scripts and every module but those of the standard libraries.
    void ClearLuaStack();
    void AddSearchPath(const std::string& path);

    // ---- calls into Lua ----
    std::optional<std::vector<LuaValue>> CallLuaFunction(std::string_view name, std::span<const LuaValue> args = {}) {
        // Inline: this is the call the rest of the client makes most.
        if (!lua || lua->disposed()) [[unlikely]]
            ThrowDestroyed();
        std::optional<std::vector<LuaValue>> r(std::in_place);
        if (!lua->CallGlobal(name, args, &*r)) [[unlikely]]
            FunctionMissing(name, r);
        return r;
    }
    std::optional<std::vector<LuaValue>> CallLuaFunction(std::string_view name, std::initializer_list<LuaValue> args);
    // The same into a buffer the caller keeps across calls, so a call that returns something
    // allocates nothing once the buffer has room (string results still copy their text). The
    // results replace the buffer's contents; false (buffer empty) when the function is missing.
    bool CallLuaFunction(std::string_view name, std::span<const LuaValue> args, std::vector<LuaValue>& results) {
        if (!lua || lua->disposed()) [[unlikely]]
            ThrowDestroyed();
        results.clear();
        if (!lua->CallGlobal(name, args, &results)) [[unlikely]] {
            FunctionMissing(name);
            return false;
        }
        return true;
    }
    LuaFunction GetLuaFunction(std::string_view name);
    bool IsFuncExists(std::string_view name);
    LuaTable GetLuaTable(std::string_view tableName);
    // Nothing logged when the table is missing.
    LuaTable FindLuaTable(std::string_view tableName);
    void ClearTable(std::string_view tableName);
    bool PushGlobalIndexToLua(std::string_view name, bool val);

    // ---- per frame ----
    void SetLuaUpdateFun(std::string_view name);
    void SetLuaLateUpdateFun(std::string_view name);
    void Update(double deltaTime);
    void LateUpdate(double deltaTime);
    void FixedUpdate();

    // ---- references ----
    static void SafeRelease(LuaFunction& func);
    void SafeUnRef(int& reference);

    // ---- other ----
    static bool ObjectIsExist(const void*) { return true; }
    void OpenLuaIdeDebuger();
    void SendGMmsg(const std::vector<std::string>& param);
    void PrintLua(const std::vector<std::string>& param);
    void LuaGC(const std::vector<std::string>& param = {});
    int LuaGCCount();
    void LuaMem(const std::vector<std::string>& param = {});

    static int EnginePrint(lua_State* L);
    static int EngineError(lua_State* L);

    // ---- stack helpers ----
    template <class T>
    static void Push(lua_State* L, const T& value) {
        engine::lua::Push(L, value);
    }
    static void Push(lua_State* L, const LuaStringBuffer& buffer);  // nil without an array
    static void Push(lua_State* L, const std::optional<LuaStringBuffer>& buffer);
    // The first n bytes of the array (never more than it holds).
    static void Push(lua_State* L, const std::vector<std::uint8_t>& bytes, std::size_t n);
    static void Push(lua_State* L, const std::uint8_t* bytes, std::size_t n);

    static double GetNumber(lua_State* L, int pos);
    static std::string GetString(lua_State* L, int pos);
    static std::optional<LuaStringBuffer> GetStringBuffer(lua_State* L, int pos);
    static std::optional<std::string> GetLuaString(lua_State* L, int pos);

    static bool CheckArgsCount(lua_State* L, int count);
    static std::optional<std::vector<std::string>> GetArrayString(lua_State* L, int pos);
    static std::optional<std::vector<bool>> GetArrayBool(lua_State* L, int pos);
    static std::vector<std::string> GetParamsString(lua_State* L, int pos, int count);
    static LuaFunction GetLuaFunction(lua_State* L, int pos);
    static LuaTable GetLuaTable(lua_State* L, int pos);

    template <class T>
    static T* GetNetObject(lua_State* L, int pos) {
        return engine::lua::detail::CheckObject<T>(L, pos, false);
    }
    template <class T>
    static T* GetOrvelObject(lua_State* L, int pos) {
        return GetNetObject<T>(L, pos);
    }
    template <class T>
    static T* GetTrackedObject(lua_State* L, int pos) {
        return GetNetObject<T>(L, pos);
    }
    template <class T>
    static T* GetNetObjectSelf(lua_State* L, int pos, std::string_view /*typeName*/) {
        return GetNetObject<T>(L, pos);
    }
    static const engine::lua::ClassInfo* GetTypeObject(lua_State* L, int pos);

    // typeName: a Lua type ("number", "string", "boolean", "table", "function", "nil"), a value
    // type carried as a table with that "class" entry ("Vector3", "Vector2", "Quaternion",
    // "Color", "Vector4", "Ray"), or a bound class (derived classes match).
    static bool CheckType(lua_State* L, std::string_view typeName, int pos);
    static bool CheckTypes(lua_State* L, int begin, std::initializer_list<std::string_view> types);
    static bool CheckParamsType(lua_State* L, std::string_view typeName, int begin, int count);
    // The name of the bound function that is running, for messages.
    static std::string GetErrorFunc(lua_State* L, int skip = 0);
    static void ThrowLuaException(lua_State* L);
    static LuaScriptMgr* GetMgrFromLuaState(lua_State* L);
    static engine::lua::ObjectTranslator* GetTranslator(lua_State* L);

    // Walks or creates nested global tables; leaves the last on the stack.
    static void CreateTable(lua_State* L, std::string_view fullPath);
    static void RegisterLib(lua_State* L, std::string_view libName, std::span<const luaL_Reg> regs);
    // Pushes an existing nested table, or nil (logged) when a part is missing or not a table.
    static bool PushLuaTable(lua_State* L, std::string_view fullPath);
    static int count_table(lua_State* L, int idx);
    static int registerindex_count(lua_State* L);

private:
    static inline LuaScriptMgr* sCurrent = nullptr;
    void EnsureState() const;
    [[noreturn]] static void ThrowDestroyed();
    static void FunctionMissing(std::string_view name, std::optional<std::vector<LuaValue>>& r);
    static void FunctionMissing(std::string_view name);
};
