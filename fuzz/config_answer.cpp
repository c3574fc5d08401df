// deps: update services
// Input: a whole configuration answer as an update server sends it. Each section is cut and read
// as the configuration request reads it: the JSON section, the Lua section in its sandbox (with a
// smaller instruction budget, so one input stays quick), and the script-pack list. A refusal is a
// std::runtime_error with a reason of bounded length; nothing else may escape, and a table that
// reads is bounded by the copy's caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/debug.h"
#include "services/http_manager.h"
#include "update/mobile_config.h"

namespace {

std::size_t Nodes(const PlainValue& v) {
    std::size_t n = 1;
    for (const PlainEntry& e : v.table) n += Nodes(e.key) + Nodes(e.value);
    return n;
}

template <class F>
void Refusable(F&& read) {
    try {
        read();
    } catch (const std::runtime_error& e) {
        // Reasons quote server text only cut.
        if (std::string_view(e.what()).size() > 4096) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetLogEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    Refusable([&] { (void)ReadMobileJson(HTTPParser::ParseNelqJson(answer)); });
    Refusable([&] {
        SandboxLimits limits;
        limits.maxInstructions = 200'000;
        limits.maxBytes = 4u << 20;
        const PlainValue table = EvaluateMobileTableChunk(HTTPParser::ParseNelqLua(answer), limits);
        if (Nodes(table) > 2 * limits.copy.maxNodes + 1) std::abort();
        lua_State* L = luaL_newstate();
        PushPlainValue(L, table);
        lua_close(L);
        (void)MobileTableInt(table, "remote_version");
        (void)MobileTableText(table, "res_root");
    });
    Refusable([&] {
        const std::string paks = HTTPParser::ParseLuaPaksJson(answer);
        if (paks.empty()) return;
        for (const std::string& name : ReadLuaPaks(paks))
            if (name.empty() || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos ||
                name.find("..") != std::string::npos)
                std::abort();
    });
    return 0;
}
