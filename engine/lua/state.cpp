/*
 * Owns one Lua 5.1 state and gives calls into it a common error path: the handler goes to stack
 * slot top + 1, the function and its arguments follow, and a failed call logs its text, restores
 * the stack and throws. Script bytes come from the host's loader, either directly by name or
 * through require, whose loader list gets a searcher that asks the same hook. References held by
 * C++ form a linked list headed in the state, so closing can detach the ones still alive. The
 * state closes before its translator is destroyed, because finalisers still report to the
 * translator.
 */
#include "engine/lua/state.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace engine::lua {

namespace {

// Sum over all states of the process, changed by Link and Unlink together with each state's own
// count. It has no lock, so every state must stay on the same thread.
std::size_t g_live_refs = 0;
// Only the addresses of these two objects are used: as light userdata they make registry keys that
// cannot collide with strings or luaL_ref numbers.
const char kStateKey = 0;
const char kTracebackKey = 0;

// Message handler of every protected call: the error text followed by the Lua traceback. Uses the
// debug.traceback of the standard library as it was when the state was made, so scripts that
// replace or remove debug do not take the traceback away.
int ErrorHandler(lua_State* L) {
    // lua_isstring accepts numbers too, so error(42) skips this branch. A table whose __tostring
    // yields a string is shown by that text; one without it becomes "(error object is a table
    // value)".
    if (!lua_isstring(L, 1)) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
            lua_replace(L, 1);
        } else {
            lua_settop(L, 1);
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
            lua_replace(L, 1);
        }
    }
    lua_settop(L, 1);
    lua_pushlightuserdata(L, const_cast<char*>(&kTracebackKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_pushvalue(L, 1);
    // Level 1 would be this handler itself; 2 starts the trace at its caller.
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

// debug.traceback hands a nil message back untouched and without a trace, hence the empty string.
// The local keeps the function found when the prelude ran, whatever scripts do to debug later.
constexpr const char* kPrelude = R"(
local debug_traceback = debug.traceback
function traceback(msg, level)
  return debug_traceback(msg or "", (level or 1) + 1)
end
)";

}  // namespace

// Clearing owner first makes a second call return at once. Once the state is closed L_ is null, so
// the node only leaves the list and luaL_unref is not called on a dead registry.
void detail::RefNode::Release() {
    if (owner == nullptr) return;
    LuaState* o = owner;
    owner = nullptr;
    o->Unlink(this);
    if (o->L_ != nullptr) luaL_unref(o->L_, LUA_REGISTRYINDEX, ref);
    ref = LUA_NOREF;
}

LuaState::LuaState() {
    L_ = luaL_newstate();
    if (L_ == nullptr) throw LuaException("cannot create a Lua state");
    luaL_openlibs(L_);

    lua_pushlightuserdata(L_, const_cast<char*>(&kStateKey));
    lua_pushlightuserdata(L_, this);
    lua_rawset(L_, LUA_REGISTRYINDEX);

    lua_pushcfunction(L_, ErrorHandler);
    errfunc_ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L_, const_cast<char*>(&kTracebackKey));
    lua_getglobal(L_, "debug");
    lua_getfield(L_, -1, "traceback");
    lua_remove(L_, -2);
    lua_rawset(L_, LUA_REGISTRYINDEX);

    translator_ = std::make_unique<ObjectTranslator>(L_);

    // require asks the loader right after package.preload.
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "loaders");
    int n = static_cast<int>(lua_objlen(L_, -1));
    // Moves the loaders up from the end so none is overwritten before it is copied: with four
    // entries, 4 goes to 5, 3 to 4 and 2 to 3. Slot 2 is then free for the searcher, and slot 1
    // stays the preload one.
    for (int i = n; i >= 2; --i) {
        lua_rawgeti(L_, -1, i);
        lua_rawseti(L_, -2, i + 1);
    }
    lua_pushlightuserdata(L_, this);
    lua_pushcclosure(L_, &LuaState::Searcher, 1);
    lua_rawseti(L_, -2, 2);
    lua_pop(L_, 1);

    lua_getfield(L_, -1, "loaded");
    lua_pushnil(L_);
    while (lua_next(L_, -2) != 0) {
        // The type is tested before lua_tostring because that call converts a number key in place,
        // which would confuse the next lua_next.
        if (lua_type(L_, -2) == LUA_TSTRING) baseline_modules_.emplace_back(lua_tostring(L_, -2));
        lua_pop(L_, 1);
    }
    lua_pop(L_, 2);
}

LuaState::~LuaState() { Dispose(); }

// The registry is shared by all coroutines of a state, so any of its threads finds the same
// object. Gives null when nothing is stored under the key.
LuaState* LuaState::From(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kStateKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* s = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return s;
}

std::size_t LuaState::LiveReferencesTotal() { return g_live_refs; }

void LuaState::Link(detail::RefNode* node) {
    node->prev = nullptr;
    node->next = refs_;
    if (refs_ != nullptr) refs_->prev = node;
    refs_ = node;
    ++ref_count_;
    ++g_live_refs;
}

void LuaState::Unlink(detail::RefNode* node) {
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        refs_ = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    node->prev = node->next = nullptr;
    --ref_count_;
    --g_live_refs;
}

// Each Release unlinks the head, which is what moves the loop on. A linked node must therefore
// have its owner set; with a null owner Release returns early and the list never shrinks.
void LuaState::ReleaseAllReferences() {
    while (refs_ != nullptr) refs_->Release();
}

void LuaState::Log(int level, const std::string& text) const {
    if (log_) {
        // An exception from the handler is swallowed so that ReportAndThrow, which logs before it
        // throws, still delivers its LuaException.
        try {
            log_(level, text);
        } catch (...) {
        }
        return;
    }
    std::fprintf(stderr, "[lua %d] %s\n", level, text.c_str());
}

void LuaState::Start() {
    if (L_ == nullptr) throw LuaException("the Lua state is disposed");
    DoBuffer(kPrelude, "=prelude");
    started_ = true;
}

// The suffix goes first so that its dot is not turned into a slash: "ui.login.lua" becomes
// "ui.login", "ui/login" and then "ui/login.lua". "ui.login" ends at the same name.
std::string LuaState::NormalizeScriptName(std::string_view name) {
    std::string s(name);
    if (s.size() >= 4 && s.compare(s.size() - 4, 4, ".lua") == 0) s.resize(s.size() - 4);
    for (char& c : s)
        if (c == '.') c = '/';
    std::size_t slash = s.rfind('/');
    std::size_t dot = s.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) s += ".lua";
    return s;
}

bool LuaState::DoFile(std::string_view name) {
    std::string norm = NormalizeScriptName(name);
    std::optional<std::string> bytes;
    if (loader_) bytes = loader_(norm);
    if (!bytes) return false;
    // The leading "@" tells Lua that the chunk name is a file name, so messages read like
    // "ui/login.lua:12:".
    DoBuffer(*bytes, "@" + norm);
    return true;
}

void LuaState::DoBuffer(std::string_view bytes, std::string_view chunk_name) {
    if (L_ == nullptr) throw LuaException("the Lua state is disposed");
    int top = lua_gettop(L_);
    PushErrorHandler();
    // A string_view need not end in a zero byte, which luaL_loadbuffer expects of the name.
    std::string chunk(chunk_name);
    // A compile error never passes through the message handler, so its text is logged without a
    // traceback.
    if (luaL_loadbuffer(L_, bytes.data(), bytes.size(), chunk.c_str()) != 0) ReportAndThrow(top);
    PCall(0, 0, top + 1, top);
    lua_settop(L_, top);
}

void LuaState::DoString(std::string_view text, std::string_view chunk_name) {
    DoBuffer(text, chunk_name);
}

void LuaState::Require(std::string_view name) {
    if (L_ == nullptr) throw LuaException("the Lua state is disposed");
    int top = lua_gettop(L_);
    PushErrorHandler();
    lua_pushliteral(L_, "require");
    // A raw read runs no __index of the globals table, whose error would be raised outside the
    // protected call.
    lua_rawget(L_, LUA_GLOBALSINDEX);
    lua_pushlstring(L_, name.data(), name.size());
    PCall(1, 0, top + 1, top);
    lua_settop(L_, top);
}

// Leaves exactly one value on the stack. For "a.b.f" the parts are cut at start 0, 2 and 4; each
// lookup replaces the table it was made in. Anything but a table on the way, such as a number at
// "a.b", ends the walk with nil.
void LuaState::PushPath(std::string_view name) const {
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        lua_pushlstring(L_, name.data(), name.size());
        lua_rawget(L_, LUA_GLOBALSINDEX);
        return;
    }
    lua_pushvalue(L_, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    for (;;) {
        if (!lua_istable(L_, -1)) {
            lua_pop(L_, 1);
            lua_pushnil(L_);
            return;
        }
        std::string_view part = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        lua_pushlstring(L_, part.data(), part.size());
        lua_rawget(L_, -2);
        lua_remove(L_, -2);
        if (dot == std::string_view::npos) return;
        start = dot + 1;
        dot = name.find('.', start);
    }
}

LuaFunction LuaState::GetFunction(std::string_view name) const {
    if (L_ == nullptr) return {};
    PushPath(name);
    LuaFunction f;
    if (lua_isfunction(L_, -1)) f = LuaFunction::FromStack(L_, -1);
    lua_pop(L_, 1);
    return f;
}

std::optional<std::vector<LuaValue>> LuaState::CallGlobal(std::string_view name, std::span<const LuaValue> args) {
    // Built engaged so that there is a vector to fill. An empty vector means the function ran and
    // returned nothing; an empty optional means there was no function.
    std::optional<std::vector<LuaValue>> results(std::in_place);
    if (!CallGlobal(name, args, &*results)) results.reset();
    return results;
}

namespace {

[[gnu::noinline]] void GrowStack(lua_State* L, int need) {
    if (!lua_checkstack(L, need)) throw LuaException("Lua stack overflow");
}

// A conversion that throws midway leaves the handler, the function and some arguments behind, so
// the stack goes back to top before the exception leaves.
[[gnu::noinline]] void PushArgs(lua_State* L, std::span<const LuaValue> args, int top) {
    try {
        for (const LuaValue& a : args) a.Push(L);
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
}

// Converts the results above first - 1 and drops them.
[[gnu::noinline]] void TakeResults(lua_State* L, int first, int top, std::vector<LuaValue>* results) {
    const int last = lua_gettop(L);
    try {
        results->reserve(results->size() + static_cast<std::size_t>(last - first + 1));
        // Plain values straight into the slot; the rest through the general conversion.
        for (int i = first; i <= last; ++i) {
            switch (lua_type(L, i)) {
                case LUA_TNUMBER: results->emplace_back(static_cast<double>(lua_tonumber(L, i))); break;
                case LUA_TBOOLEAN: results->emplace_back(lua_toboolean(L, i) != 0); break;
                case LUA_TNIL: results->emplace_back(); break;
                default: results->push_back(LuaValue::FromStack(L, i)); break;
            }
        }
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    lua_settop(L, top);
}

}  // namespace

bool LuaState::CallGlobal(std::string_view name, std::span<const LuaValue> args, std::vector<LuaValue>* results) {
    if (L_ == nullptr) return false;
    const int top = lua_gettop(L_);
    // The handler, the function and the arguments; small calls fit the room every frame has.
    const int need = static_cast<int>(args.size()) + 2;
    // Runs before anything is pushed, so a throw needs no stack repair. From an empty stack, 18
    // arguments need 20 slots and pass; 19 go through lua_checkstack.
    if (top + need > LUA_MINSTACK) [[unlikely]]
        GrowStack(L_, need);
    PushErrorHandler();
    bool dotted = false;
    for (char c : name) dotted |= (c == '.');
    if (!dotted) {
        lua_pushlstring(L_, name.data(), name.size());
        lua_rawget(L_, LUA_GLOBALSINDEX);
    } else {
        PushPath(name);
    }
    if (lua_type(L_, -1) != LUA_TFUNCTION) {
        lua_settop(L_, top);
        return false;
    }
    if (!args.empty()) PushArgs(L_, args, top);
    if (lua_pcall(L_, static_cast<int>(args.size()), LUA_MULTRET, top + 1) != 0) [[unlikely]]
        ReportAndThrow(top);
    // Only the handler is left at top + 1 when the function returned nothing.
    if (lua_gettop(L_) > top + 1)
        TakeResults(L_, top + 2, top, results);
    else
        lua_settop(L_, top);
    return true;
}

LuaTable LuaState::GetTable(std::string_view name) const {
    if (L_ == nullptr) return {};
    PushPath(name);
    LuaTable t;
    if (lua_istable(L_, -1))
        t = LuaTable::FromStack(L_, -1);
    else
        Log(3, "Lua table " + std::string(name) + " not exists");
    lua_pop(L_, 1);
    return t;
}

void LuaState::PCall(int nargs, int nresults, int errfunc, int restore_top) const {
    if (lua_pcall(L_, nargs, nresults, errfunc) != 0) ReportAndThrow(restore_top);
}

// Expects the error value on top of the stack. The text is copied with its length before
// lua_settop, since Lua may free the string once it is off the stack.
void LuaState::ReportAndThrow(int restore_top) const {
    std::string msg;
    if (lua_isstring(L_, -1)) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L_, -1, &len);
        msg.assign(s, len);
    } else {
        msg = "(error object is not a string)";
    }
    lua_settop(L_, restore_top);
    Log(1, msg);
    throw LuaException(msg);
}

// lua_error may leave by longjmp, which skips C++ destructors. The body therefore keeps the
// strings and the catch blocks to itself and returns -1 with the message on top; the error is
// raised here, after they are gone.
int LuaState::Searcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    auto* self = static_cast<LuaState*>(lua_touserdata(L, lua_upvalueindex(1)));
    int r = self->SearcherBody(L, name);
    if (r < 0) return lua_error(L);
    return r;
}

int LuaState::SearcherBody(lua_State* L, const char* name) {
    try {
        std::string norm = NormalizeScriptName(name);
        std::optional<std::string> bytes;
        if (loader_) bytes = loader_(norm);
        if (!bytes) {
            // Returning a string instead of a function tells require to try the next loader and to
            // add this text to its "module not found" message.
            lua_pushfstring(L, "\n\tno script '%s' from the loader", norm.c_str());
            return 1;
        }
        std::string chunk = "@" + norm;
        if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunk.c_str()) != 0) {
            lua_pushfstring(L, "error loading module '%s' from script '%s':\n\t%s", name, norm.c_str(),
                            lua_tostring(L, -1));
            // Drops the compiler's own message from under the combined one.
            lua_remove(L, -2);
            return -1;
        }
        return 1;
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        lua_pushliteral(L, "unknown error in the script loader");
    }
    return -1;
}

void LuaState::Collect() {
    if (translator_) translator_->Collect();
}

void LuaState::OpenLibrary(const char* name, lua_CFunction open) {
    if (L_ == nullptr) throw LuaException("the Lua state is disposed");
    int top = lua_gettop(L_);
    PushErrorHandler();
    lua_pushcfunction(L_, open);
    lua_pushstring(L_, name);
    PCall(1, 0, top + 1, top);
    lua_settop(L_, top);
}

// require looks in package.preload before the searcher, so an entry here wins over a script of the
// same name. Nothing is stored when package.preload is no longer a table.
void LuaState::Preload(const char* name, lua_CFunction loader) {
    if (L_ == nullptr) throw LuaException("the Lua state is disposed");
    int top = lua_gettop(L_);
    PushPath("package.preload");
    if (lua_istable(L_, -1)) {
        lua_pushcfunction(L_, loader);
        lua_setfield(L_, -2, name);
    }
    lua_settop(L_, top);
}

// Finalised userdata only queue their translator slots; Collect has to run afterwards to free
// them.
void LuaState::FullGC() {
    if (L_ != nullptr) lua_gc(L_, LUA_GCCOLLECT, 0);
}

int LuaState::HeapKB() const { return L_ != nullptr ? lua_gc(L_, LUA_GCCOUNT, 0) : 0; }

void LuaState::Dispose() {
    if (L_ == nullptr) return;
    ReleaseAllReferences();
    lua_State* L = L_;
    // L_ stays set while finalisers run, so references they release are still returned to the
    // registry. It turns null before the second sweep, which then only unlinks nodes.
    lua_close(L);
    L_ = nullptr;
    // Finalisers may have made handles while the state closed.
    ReleaseAllReferences();
    translator_.reset();
    started_ = false;
}

}  // namespace engine::lua
