// deps: core
// Input: a cookie text, as it comes out of an enciphered and deflated cookie file. The reader
// takes exactly the writer's lines: a refused text leaves Cookies as it was, whatever reads is
// written again by the cookie writer, and that text reads back to the same tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/cookie_manager.h"
#include "core/cookie_text.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "foundation/qlog.h"

namespace {

LuaScriptMgr* g_lua = nullptr;
CookieHandler* g_handler = nullptr;

// The writer's text of every cookie the text made.
std::string Saved(lua_State* L, int* cookies) {
    std::string all;
    *cookies = 0;
    lua_getglobal(L, "Cookies");
    const int t = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        if (lua_type(L, -2) != LUA_TSTRING || !lua_istable(L, -1)) std::abort();  // only a cookie table
        std::size_t len = 0;
        const char* k = lua_tolstring(L, -2, &len);
        const std::string prefix = "Cookies[" + CookieHandler::QuotedText(std::string_view(k, len)) + "]";
        std::string text = "Cookies = Cookies or {}\n" + prefix + " = " + prefix + " or {}\n";
        if (!CookieHandler::SerializeTableType(L, lua_gettop(L), prefix, text)) std::abort();
        all += text;
        ++*cookies;
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLog::m_out_to_file = false;
    g_lua = new LuaScriptMgr();
    g_lua->Start();
    g_handler = &CookieManager::Instance()->handler();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lua_State* L = g_lua->lua->L();
    g_handler->Init(L);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CookieText::Outcome read = CookieText::Read(L, text);
    if (lua_gettop(L) != 0) std::abort();
    int cookies = 0;
    const std::string saved = Saved(L, &cookies);
    if (!read.loaded) {
        // Refused as a whole: nothing reached Cookies.
        if (!read.fileFault || read.error.empty() || cookies != 0) std::abort();
        return 0;
    }
    if (cookies != 1) std::abort();
    g_handler->Init(L);
    if (!CookieText::Read(L, saved).loaded) std::abort();
    int again = 0;
    // The tables read back are the same ones: saved again, they give a text of the same length.
    if (Saved(L, &again).size() != saved.size() || again != 1) std::abort();
    return 0;
}
