// deps: core
// Input: one mode byte, then either a whole cookie file (even mode) or a cookie text that is
// packed into a well-formed file first (odd mode), so both the file checks and the text reader
// get explored. A refused text leaves Cookies untouched; whatever loads is saved again, and that
// text must read back.
// Nothing touches the disk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/cookie_manager.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "foundation/qlog.h"

namespace {

LuaScriptMgr* g_lua = nullptr;
CookieHandler* g_handler = nullptr;

// The text that rebuilds every string-keyed cookie table, or "" when one cannot be saved.
std::string SaveAll(lua_State* L, bool* ok) {
    *ok = true;
    std::string text = "Cookies = Cookies or {}\n";
    const int top = lua_gettop(L);
    lua_getglobal(L, "Cookies");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return text;
    }
    const int cookies = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, cookies) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            std::size_t len = 0;
            const char* k = lua_tolstring(L, -2, &len);
            const std::string prefix = std::string("Cookies[") + CookieHandler::QuotedText(std::string_view(k, len)) + "]";
            text += prefix + " = " + prefix + " or {}\n";
            if (!CookieHandler::SerializeTableType(L, lua_gettop(L), prefix, text)) *ok = false;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Bad files are the point here; keep the error lines off the disk.
    QLog::m_out_to_file = false;
    static std::string root = (std::filesystem::temp_directory_path() / "xc_fuzz_cookie_reader").string();
    PathRoots::m_persistent_data_path = root;
    g_lua = new LuaScriptMgr();
    g_lua->Start();
    g_handler = &CookieManager::Instance()->handler();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    lua_State* L = g_lua->lua->L();
    g_handler->Init(L);  // a fresh Cookies for every input

    std::vector<std::uint8_t> file(data + 1, data + size);
    if (data[0] & 1) {
        auto packed = CookieHandler::EncodeCookieFile(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        if (!packed) return 0;
        file = std::move(*packed);
    }
    std::string error;
    std::optional<std::string> text = CookieHandler::DecodeCookieFile(file, &error);
    if (!text) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (text->size() > static_cast<std::size_t>(CookieHeader::kMaxRawFileSize)) std::abort();
    const CookieText::Outcome read = g_handler->ReadCookieText(*text);
    if (lua_gettop(L) != 0) std::abort();  // the stack is left as found
    if (!read.loaded) {
        if (!read.fileFault || read.error.empty()) std::abort();
        // A refused text leaves Cookies as it was: empty.
        lua_getglobal(L, "Cookies");
        lua_pushnil(L);
        if (lua_next(L, -2) != 0) std::abort();
        lua_settop(L, 0);
        return 0;
    }

    // What loaded saves again, and what the writer writes always reads back.
    bool ok = false;
    const std::string saved = SaveAll(L, &ok);
    if (!ok) return 0;
    g_handler->Init(L);
    if (saved.find("] = ") != std::string::npos && !g_handler->ReadCookieText(saved).loaded) std::abort();
    return 0;
}
