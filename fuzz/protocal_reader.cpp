// deps: services
// Input: one byte n, then an n-byte format string, then the received message body.
// The body goes through the same step as a message from the network; both readers then walk
// the format over it, and typed layouts (fixed ones, and one made from the input's format) read
// it too and must answer what ReadFmt answers for their format: the same values, as many, and
// the same read position. The buffer behind the message is poisoned, so a read past the message is
// caught even though the buffer itself is larger.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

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

template <class... T>
void SameAsReadFmt(const Protocal::Typed<T...>& layout) {
    Protocal::g_read_msg_length = 4;
    const std::optional<std::vector<Protocal::Value>> slots = Protocal::ReadFmt(layout.format());
    const int32_t end = Protocal::g_read_msg_length;
    Protocal::g_read_msg_length = 4;
    std::tuple<T...> out{};
    const int32_t got = std::apply([&](T&... o) { return layout.Read(o...); }, out);
    Check(Protocal::g_read_msg_length == end);
    if (!slots) {
        Check(got == -1);
        return;
    }
    int32_t expected = 0;
    bool on = true;
    // A file field's value is the name of the file each read saves: two reads give two names.
    const bool files = layout.format().find('F') != std::string::npos;
    std::apply(
        [&](const T&... o) {
            auto one = [&](const auto& v) {
                using U = std::decay_t<decltype(v)>;
                const size_t i = static_cast<size_t>(expected);
                if (!on || i >= slots->size() || !std::holds_alternative<U>((*slots)[i])) {
                    on = false;
                    return;
                }
                Check(std::get<U>((*slots)[i]) == v || (std::is_floating_point_v<U> && v != v) ||
                      (files && std::is_same_v<U, std::string>));
                ++expected;
            };
            (one(o), ...);
        },
        out);
    Check(got == expected);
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

    static const Protocal::Typed<uint32_t, uint16_t, std::string, int8_t, double, uint64_t, std::string> mixed(
        "IHs8cdLs3");
    static const Protocal::Typed<uint8_t, int16_t, int32_t, float, int64_t, std::string> other("Chifls16");
    SameAsReadFmt(mixed);
    SameAsReadFmt(other);
    SameAsReadFmt(Protocal::Typed<uint32_t, std::string, uint16_t>(fmt));
    Check(Protocal::g_read_msg_length >= 4 && Protocal::g_read_msg_length <= len);

    ASAN_UNPOISON_MEMORY_REGION(Protocal::g_read_msg, sizeof Protocal::g_read_msg);
    if (fmt.find('F') != std::string::npos) ClearSavedFiles(setup.dir);
    return 0;
}
