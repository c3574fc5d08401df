// deps: services
// Input: one byte n, then an n-byte format string, then the received message body.
// The body goes through the same step as a message from the network; both readers then walk
// the format over it. The buffer behind the message is poisoned, so a read past the message is
// caught even though the buffer itself is larger.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/util.h"
#include "engine/lua/lua_api.h"
#include "services/protocal.h"

namespace {

struct Setup {
    std::filesystem::path dir;
    lua_State* L = nullptr;
    Setup() {
        char tmpl[] = "/tmp/fuzz_protocal_XXXXXX";
        if (mkdtemp(tmpl) == nullptr) std::abort();
        dir = tmpl;
        PathRoots::m_persistent_data_path = dir.string();
        L = luaL_newstate();
    }
    ~Setup() {
        lua_close(L);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void ClearSavedFiles(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size < 1) return 0;
    const size_t n = std::min<size_t>(data[0], size - 1);
    const std::string fmt(reinterpret_cast<const char*>(data + 1), n);
    const uint8_t* body = data + 1 + n;
    const auto len = static_cast<int32_t>(size - 1 - n);

    ASAN_UNPOISON_MEMORY_REGION(Protocal::g_read_msg, sizeof Protocal::g_read_msg);
    if (!Protocal::PutReadMessage(body, len)) return 0;
    ASAN_POISON_MEMORY_REGION(Protocal::g_read_msg + len, sizeof Protocal::g_read_msg - static_cast<size_t>(len));

    if (auto values = Protocal::ReadFmt(fmt)) {
        size_t letters = 0;
        for (char c : fmt) letters += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        Check(values->size() == letters);
    }
    Check(Protocal::g_read_msg_length >= 4 && Protocal::g_read_msg_length <= len);

    Protocal::g_read_msg_length = 4;
    const int top = lua_gettop(setup.L);
    const int32_t pushed = Protocal::ReadFMT(fmt, setup.L);
    Check(pushed >= 0 && lua_gettop(setup.L) == top + pushed);
    lua_settop(setup.L, top);
    Check(Protocal::g_read_msg_length >= 4 && Protocal::g_read_msg_length <= len);

    ASAN_UNPOISON_MEMORY_REGION(Protocal::g_read_msg, sizeof Protocal::g_read_msg);
    if (fmt.find('F') != std::string::npos) ClearSavedFiles(setup.dir);
    return 0;
}
