#pragma once
// One Lua 5.1 state with its object translator, its live references, the script loader hook and
// the protected-call path. Main thread only.
//
//   engine::lua::LuaState lua;
//   lua.SetLoader([](const std::string& name) -> std::optional<std::string> { ... });
//   lua.Start();
//   lua.DoFile("ui.login");             // asks the loader for "ui/login.lua"
//   lua.GetFunction("update").Call({0.016});

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/exception.h"
#include "engine/lua/lua_api.h"
#include "engine/lua/reference.h"
#include "engine/lua/translator.h"

namespace engine::lua {

class LuaState {
public:
    // Bytes of a script by its normalised name ("ui/login.lua"), or none.
    using Loader = std::function<std::optional<std::string>(const std::string& name)>;
    // Level as in the client's logs: 1 error, 3 warning, 4 info.
    using LogHandler = std::function<void(int level, const std::string& text)>;

    // Creates the state with the standard libraries and the loader searcher of require.
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* L() const { return L_; }
    ObjectTranslator* translator() const { return translator_.get(); }
    bool disposed() const { return L_ == nullptr; }

    // Runs the layer's prelude, which defines the global function "traceback".
    void Start();
    bool started() const { return started_; }

    void SetLoader(Loader loader) { loader_ = std::move(loader); }
    void SetLogHandler(LogHandler handler) { log_ = std::move(handler); }
    void Log(int level, const std::string& text) const;

    // "ui.login" -> "ui/login.lua", "main.lua" -> "main.lua".
    static std::string NormalizeScriptName(std::string_view name);

    // Runs the script the loader gives for the normalised name; false when it gave none.
    bool DoFile(std::string_view name);
    // Compiles and runs bytes as a chunk of that name. Results are dropped.
    void DoBuffer(std::string_view bytes, std::string_view chunk_name);
    void DoString(std::string_view text, std::string_view chunk_name = "LuaState");
    void Require(std::string_view name);

    // A global function by name ("a.b.f" walks tables); empty when missing, nothing logged.
    LuaFunction GetFunction(std::string_view name) const;
    // Calls the global function name ("a.b.f" walks tables) with args and returns every result;
    // none when there is no such function (nothing logged). A Lua error is logged and thrown.
    // Makes no reference on the way.
    std::optional<std::vector<LuaValue>> CallGlobal(std::string_view name, std::span<const LuaValue> args);
    // The same, with the results appended to *results; false when there is no such function.
    bool CallGlobal(std::string_view name, std::span<const LuaValue> args, std::vector<LuaValue>* results);
    // A global table by dotted name; a miss is logged.
    LuaTable GetTable(std::string_view name) const;
    // Pushes the value at a dotted global path (raw reads); nil when a part is missing.
    void PushPath(std::string_view name) const;

    // The protected call: push the handler, then the function and its arguments, then PCall.
    // An error is logged (message with traceback), the stack is reset to restore_top and a
    // LuaException is thrown.
    void PushErrorHandler() const { lua_rawgeti(L_, LUA_REGISTRYINDEX, errfunc_ref_); }
    void PCall(int nargs, int nresults, int errfunc, int restore_top) const;
    [[noreturn]] void ReportAndThrow(int restore_top) const;

    // Releases the slots of object userdata that Lua collected since the last step.
    void Collect();
    // Calls a C library's open function with its name, inside a protected call.
    void OpenLibrary(const char* name, lua_CFunction open);
    // package.preload[name] = loader.
    void Preload(const char* name, lua_CFunction loader);
    void FullGC();
    int HeapKB() const;

    // Releases every reference and closes the state. The object can still be asked for counts.
    void Dispose();

    std::size_t LiveReferences() const { return ref_count_; }
    static std::size_t LiveReferencesTotal();
    // package.loaded names that came with the standard libraries.
    const std::vector<std::string>& BaselineModules() const { return baseline_modules_; }

    static LuaState* From(lua_State* L);

private:
    friend struct detail::RefNode;
    friend class LuaReference;
    void Link(detail::RefNode* node);
    void Unlink(detail::RefNode* node);
    void ReleaseAllReferences();
    static int Searcher(lua_State* L);
    int SearcherBody(lua_State* L, const char* name);

    lua_State* L_ = nullptr;
    std::unique_ptr<ObjectTranslator> translator_;
    Loader loader_;
    LogHandler log_;
    detail::RefNode* refs_ = nullptr;
    std::size_t ref_count_ = 0;
    int errfunc_ref_ = LUA_NOREF;
    bool started_ = false;
    std::vector<std::string> baseline_modules_;
};

}  // namespace engine::lua
