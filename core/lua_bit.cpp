#include "core/lua_bit.h"

#include <charconv>
#include <cstdint>

#include "engine/lua/lua.h"

namespace {

template <class I>
I Parse(std::string_view text, const char* what) {
    std::string_view t = text;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    I v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size())
        throw engine::lua::LuaException(std::string("Bit: ") + what + " is not a decimal integer in range: '" +
                                        std::string(text) + "'");
    return v;
}

std::int64_t Num(std::string_view text) { return Parse<std::int64_t>(text, "value"); }
// Two's complement count, so -1 shifts by 63.
unsigned Count(std::string_view text) { return static_cast<std::uint32_t>(Parse<std::int32_t>(text, "count")) & 63u; }

std::string Text(std::int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string Bit::bnot(std::string_view num) { return Text(~Num(num)); }
std::string Bit::band(std::string_view a, std::string_view b) { return Text(Num(a) & Num(b)); }
std::string Bit::bor(std::string_view a, std::string_view b) { return Text(Num(a) | Num(b)); }
std::string Bit::bxor(std::string_view a, std::string_view b) { return Text(Num(a) ^ Num(b)); }

std::string Bit::lshift(std::string_view num, std::string_view len) {
    // Unsigned shift, then back: no signed overflow.
    return Text(static_cast<std::int64_t>(static_cast<std::uint64_t>(Num(num)) << Count(len)));
}

std::string Bit::rshift(std::string_view num, std::string_view len) { return Text(Num(num) >> Count(len)); }

void Bit::Register(lua_State* L) {
    engine::lua::ClassBuilder<Bit>(L, "Bit")
        .StaticFunction("bnot", &Bit::bnot)
        .StaticFunction("band", &Bit::band)
        .StaticFunction("bor", &Bit::bor)
        .StaticFunction("bxor", &Bit::bxor)
        .StaticFunction("lshift", &Bit::lshift)
        .StaticFunction("rshift", &Bit::rshift);
}
