// deps: services
// Composing and reading back a typical 300-byte game-server message of mixed fields.
//   C++: WriteFmt + ReadFmt into a kept vector (and the typed layout) against a hand-written
//        memcpy packing of the same fields. Goal: within 3x, no allocation per message once warm
//        ("allocs_per_message").
//   Lua: what the game runs, Protocal.WriteFMT + ReadFMT from and into a Lua table, against a
//        hand-written lua_CFunction packing the same table's fields with memcpy and one building
//        the table back. Goal: within 2x.
// Guids stay below 2^53, as a Lua number holds them exactly.
//
//   bench_protocal --benchmark_filter=RoundTrip

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/lua/lua_api.h"
#include "services/protocal.h"
#include "services/services_lua.h"

#include "bench/alloc_counter.h"

namespace {

// 20 I, 10 H, 6 L, 4 d, 4 f, 8 C and three strings: 296 bytes after the 4-byte type.
struct Typical {
    // Field order here is the wire order, which kFmt, Pack and the typed layout follow too.
    // Counting from the start of the message, ids begin at byte 4, counts at 84, guids at 104,
    // positions at 152, rates at 184, flags at 200 and the three strings at 208, 240 and 272.
    std::array<uint32_t, 20> ids;
    std::array<uint16_t, 10> counts;
    std::array<uint64_t, 6> guids;
    std::array<double, 4> positions;
    std::array<float, 4> rates;
    std::array<uint8_t, 8> flags;
    // The widths belong to the wire, not to these members: a Typical from Sample holds 21, 23 and
    // 19 characters, while one filled by Unpack holds 32, 32 and 28, zero padding included.
    std::string name;   // s32
    std::string guild;  // s32
    std::string note;   // s28
};

// The Lua script in LuaBench repeats this value as a literal 2001, so the two have to be changed
// together.
constexpr uint32_t kType = 2001;
// 52 single-letter fields and three sized strings make 55 values; AsValues and the Lua table T
// must supply them in exactly this order.
const std::string kFmt = std::string(20, 'I') + std::string(10, 'H') + std::string(6, 'L') + "dddd" + "ffff" +
                         std::string(8, 'C') + "s32s32s28";
// The type takes 4 bytes and the fields 80 + 20 + 48 + 32 + 16 + 8 + 92 = 296. This also sizes the
// buffers that Pack and RawPack fill without a bounds check, so it has to grow with any field
// added there.
constexpr size_t kMessageSize = 300;

// These values pass through a Lua number unchanged: positions and rates are exact binary
// fractions, the largest count is 9 * 311 = 2799, within 16 bits, and the largest guid,
// 0x0012345678ABCDF4, lies below 0x0020000000000000, which is 2^53.
Typical Sample() {
    Typical t;
    for (size_t i = 0; i < t.ids.size(); ++i) t.ids[i] = 100000u + static_cast<uint32_t>(i) * 7919u;
    for (size_t i = 0; i < t.counts.size(); ++i) t.counts[i] = static_cast<uint16_t>(i * 311);
    for (size_t i = 0; i < t.guids.size(); ++i) t.guids[i] = 0x0012345678ABCDEFull + i;
    t.positions = {1024.5, -77.25, 3.0, 0.125};
    t.rates = {0.5f, 1.25f, 2.0f, 9.75f};
    t.flags = {1, 0, 1, 1, 0, 0, 1, 255};
    t.name = "Wanderer_of_the_North";
    t.guild = "Keepers of the Old Road";
    t.note = "see you at the gate";
    return t;
}

// Flattens the arrays into one list of 55 values, since WriteFmt takes a single vector to go with
// the format. It is built before the timed loops, so its allocations are not measured.
std::vector<Protocal::Value> AsValues(const Typical& t) {
    std::vector<Protocal::Value> v;
    for (auto x : t.ids) v.emplace_back(x);
    for (auto x : t.counts) v.emplace_back(x);
    for (auto x : t.guids) v.emplace_back(x);
    for (auto x : t.positions) v.emplace_back(x);
    for (auto x : t.rates) v.emplace_back(x);
    for (auto x : t.flags) v.emplace_back(x);
    v.emplace_back(t.name);
    v.emplace_back(t.guild);
    v.emplace_back(t.note);
    return v;
}

// ---- the baseline: one memcpy per field ----

template <class T>
uint8_t* Put(uint8_t* p, const T& v) {
    // memcpy keeps the write valid at any alignment and stores the bytes in the machine's own
    // order. The returned pointer is where the next field goes, which lets Pack chain the calls.
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}

// Text longer than the width is cut, shorter text is filled with zeros, and the field takes the
// full width either way: the 19 characters of note are followed by 9 zero bytes to make 28. Text
// of exactly the width gets no terminator.
uint8_t* PutText(uint8_t* p, const std::string& s, size_t width) {
    const size_t n = std::min(s.size(), width);
    std::memcpy(p, s.data(), n);
    std::memset(p + n, 0, width - n);
    return p + width;
}

template <class T>
const uint8_t* Get(const uint8_t* p, T& v) {
    std::memcpy(&v, p, sizeof v);
    return p + sizeof v;
}

// Keeps the padding, so the result has the field's width and not the text's length. Reading into
// the same string again can reuse its capacity.
const uint8_t* GetText(const uint8_t* p, std::string& s, size_t width) {
    s.assign(reinterpret_cast<const char*>(p), width);
    return p + width;
}

// Returns the bytes written, type included: 300 for any Typical, because strings are padded or cut
// to fixed widths.
size_t Pack(const Typical& t, uint8_t* out) {
    uint8_t* p = Put(out, kType);
    for (auto x : t.ids) p = Put(p, x);
    for (auto x : t.counts) p = Put(p, x);
    for (auto x : t.guids) p = Put(p, x);
    for (auto x : t.positions) p = Put(p, x);
    for (auto x : t.rates) p = Put(p, x);
    for (auto x : t.flags) p = Put(p, x);
    p = PutText(p, t.name, 32);
    p = PutText(p, t.guild, 32);
    p = PutText(p, t.note, 28);
    return static_cast<size_t>(p - out);
}

void Unpack(const uint8_t* in, Typical& t) {
    uint32_t type = 0;
    const uint8_t* p = Get(in, type);
    // Nothing uses the type afterwards; without this the compiler could drop the read, and the
    // baseline would do less work than a full message needs.
    benchmark::DoNotOptimize(type);
    for (auto& x : t.ids) p = Get(p, x);
    for (auto& x : t.counts) p = Get(p, x);
    for (auto& x : t.guids) p = Get(p, x);
    for (auto& x : t.positions) p = Get(p, x);
    for (auto& x : t.rates) p = Get(p, x);
    for (auto& x : t.flags) p = Get(p, x);
    p = GetText(p, t.name, 32);
    p = GetText(p, t.guild, 32);
    GetText(p, t.note, 28);
}

void BM_RoundTrip_Memcpy(benchmark::State& state) {
    const Typical t = Sample();
    std::array<uint8_t, kMessageSize> wire{};
    std::array<uint8_t, kMessageSize> received{};
    // Kept outside the loop so that its strings, once grown to their full widths by the first
    // Unpack, need no further allocation.
    Typical back;
    for (auto _ : state) {
        const size_t n = Pack(t, wire.data());
        std::memcpy(received.data(), wire.data(), n);  // as the receive step copies the message
        Unpack(received.data(), back);
        benchmark::DoNotOptimize(back);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessageSize));
}
BENCHMARK(BM_RoundTrip_Memcpy);

// ---- the typed layout ----

using TypicalLayout = Protocal::Typed<
    uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
    uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint16_t, uint16_t,
    uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint64_t, uint64_t, uint64_t,
    uint64_t, uint64_t, uint64_t, double, double, double, double, float, float, float, float, uint8_t, uint8_t, uint8_t,
    uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, std::string, std::string, std::string>;

// Spreads the arrays into one argument per field, in the order of TypicalLayout's type list. The
// message type is not among them: WriteBegin has to be called first with it.
int32_t WriteTyped(const TypicalLayout& layout, const Typical& t) {
    const auto& i = t.ids;
    const auto& c = t.counts;
    const auto& g = t.guids;
    const auto& p = t.positions;
    const auto& r = t.rates;
    const auto& f = t.flags;
    return layout.Write(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11], i[12], i[13], i[14],
                        i[15], i[16], i[17], i[18], i[19], c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9],
                        g[0], g[1], g[2], g[3], g[4], g[5], p[0], p[1], p[2], p[3], r[0], r[1], r[2], r[3], f[0], f[1],
                        f[2], f[3], f[4], f[5], f[6], f[7], t.name, t.guild, t.note);
}

// The mirror of WriteTyped, with the same argument order but references to fill. The result is
// compared with the field count, 55, by the benchmark.
int32_t ReadTyped(const TypicalLayout& layout, Typical& t) {
    auto& i = t.ids;
    auto& c = t.counts;
    auto& g = t.guids;
    auto& p = t.positions;
    auto& r = t.rates;
    auto& f = t.flags;
    return layout.Read(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11], i[12], i[13], i[14],
                       i[15], i[16], i[17], i[18], i[19], c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9],
                       g[0], g[1], g[2], g[3], g[4], g[5], p[0], p[1], p[2], p[3], r[0], r[1], r[2], r[3], f[0], f[1],
                       f[2], f[3], f[4], f[5], f[6], f[7], t.name, t.guild, t.note);
}

void BM_RoundTrip_Typed(benchmark::State& state) {
    const TypicalLayout layout(kFmt);
    // Checked before the loop, so a type list that disagrees with kFmt reports an error and no
    // iteration is timed.
    if (!layout.exact()) state.SkipWithError("layout does not match its format");
    const Typical t = Sample();
    Typical back;
    int32_t got = 0;
    for (auto _ : state) {
        Protocal::WriteBegin(kType);
        WriteTyped(layout, t);
        Protocal::PutReadMessage(Protocal::g_write_msg, Protocal::g_cur_write_length);
        got = ReadTyped(layout, back);
        benchmark::DoNotOptimize(back);
        benchmark::ClobberMemory();
    }
    // Checked once, on the last message, outside the timing. The expected note is padded to its
    // full width, 19 characters plus 9 zeros, because the typed read is expected to keep the
    // padding.
    if (Protocal::g_read_msg_length != static_cast<int32_t>(kMessageSize) || got != 55 || back.note != std::string(t.note) + std::string(28 - t.note.size(), '\0'))
        state.SkipWithError("wrong message");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessageSize));
}
BENCHMARK(BM_RoundTrip_Typed);

// ---- the format-string forms from C++ ----

void BM_RoundTrip_WriteFmtReadFmt(benchmark::State& state) {
    const std::vector<Protocal::Value> values = AsValues(Sample());
    for (auto _ : state) {
        Protocal::WriteBegin(kType);
        Protocal::WriteFmt(kFmt, values);
        Protocal::PutReadMessage(Protocal::g_write_msg, Protocal::g_cur_write_length);
        // Returns a new vector for every message, so building and freeing the result is part of
        // this time; the variant below that passes its own vector avoids that.
        auto back = Protocal::ReadFmt(kFmt);
        benchmark::DoNotOptimize(back);
    }
    if (Protocal::g_read_msg_length != static_cast<int32_t>(kMessageSize)) state.SkipWithError("wrong message size");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessageSize));
}
BENCHMARK(BM_RoundTrip_WriteFmtReadFmt);

// The same, reading into one result vector kept across messages.
void BM_RoundTrip_WriteFmtReadFmtInto(benchmark::State& state) {
    const std::vector<Protocal::Value> values = AsValues(Sample());
    std::vector<Protocal::Value> back;
    long long before = 0;
    for (auto _ : state) {
        Protocal::WriteBegin(kType);
        Protocal::WriteFmt(kFmt, values);
        Protocal::PutReadMessage(Protocal::g_write_msg, Protocal::g_cur_write_length);
        benchmark::DoNotOptimize(Protocal::ReadFmt(kFmt, back));
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
        // Zero means "not taken yet". The count is taken at the end of the first iteration, so
        // what back allocates to reach its working size is left out.
        if (before == 0) before = bench_support::Allocations();  // warm after the first message
    }
    // Divides by all iterations, including the first one whose allocations were skipped; a result
    // of 0 means that no later message allocated.
    state.counters["allocs_per_message"] =
        static_cast<double>(bench_support::Allocations() - before) / static_cast<double>(state.iterations());
    if (Protocal::g_read_msg_length != static_cast<int32_t>(kMessageSize)) state.SkipWithError("wrong message size");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessageSize));
}
BENCHMARK(BM_RoundTrip_WriteFmtReadFmtInto);

// ---- what the client runs: Lua composing from a table and reading back into one ----
// Both sides are driven by the same Lua loop over the same table of fields. Ours is the client's
// own registration (Protocal.WriteBegin, WriteFMT, ReadFMT); the baseline is a hand-written
// lua_CFunction that reads the same fields from the table and packs them with memcpy, and one
// that builds the table back from the bytes.

std::array<uint8_t, kMessageSize> gRawWire{};
std::array<uint8_t, kMessageSize> gRawReceived{};

// Reads the field from the table at stack position 2, the second argument of raw_pack. That
// position counts from the bottom, so pushed values don't shift it, and the pop leaves the stack
// as it was. The number must fit in T for the cast to be defined.
template <class T>
uint8_t* PutField(lua_State* L, uint8_t* p, int index) {
    lua_rawgeti(L, 2, index);
    const T v = static_cast<T>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return Put(p, v);
}

// The string is popped only after the copy, as Lua guarantees the pointer from lua_tolstring only
// while the value is on the stack.
uint8_t* PutTextField(lua_State* L, uint8_t* p, int index, size_t width) {
    lua_rawgeti(L, 2, index);
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    n = std::min(n, width);
    std::memcpy(p, s, n);
    std::memset(p + n, 0, width - n);
    lua_pop(L, 1);
    return p + width;
}

// Called as raw_pack(type, table). The running index i covers ids at 1 to 20, counts 21 to 30,
// guids 31 to 36, positions 37 to 40, rates 41 to 44, flags 45 to 52 and the strings at 53 to 55.
int RawPack(lua_State* L) {
    const auto type = static_cast<uint32_t>(lua_tonumber(L, 1));
    uint8_t* p = Put(gRawWire.data(), type);
    int i = 1;
    for (int k = 0; k < 20; ++k) p = PutField<uint32_t>(L, p, i++);
    for (int k = 0; k < 10; ++k) p = PutField<uint16_t>(L, p, i++);
    for (int k = 0; k < 6; ++k) p = PutField<uint64_t>(L, p, i++);
    for (int k = 0; k < 4; ++k) p = PutField<double>(L, p, i++);
    for (int k = 0; k < 4; ++k) p = PutField<float>(L, p, i++);
    for (int k = 0; k < 8; ++k) p = PutField<uint8_t>(L, p, i++);
    p = PutTextField(L, p, i++, 32);
    p = PutTextField(L, p, i++, 32);
    p = PutTextField(L, p, i++, 28);
    const auto n = static_cast<size_t>(p - gRawWire.data());
    std::memcpy(gRawReceived.data(), gRawWire.data(), n);  // as the receive step copies the message
    lua_pushnumber(L, static_cast<lua_Number>(n));
    return 1;
}

// Expects the result table on top of the stack. The push puts the value above it, hence index -2,
// and lua_rawseti pops the value so the table is on top again for the next field.
template <class T>
const uint8_t* GetField(lua_State* L, const uint8_t* p, int index) {
    T v;
    p = Get(p, v);
    lua_pushnumber(L, static_cast<lua_Number>(v));
    lua_rawseti(L, -2, index);
    return p;
}

// Unlike GetText, this cuts the text at the first zero byte, or takes the whole width if there is
// none, so note comes back with 19 characters and equals the original in the script's comparison.
// The read position still moves by the full width.
const uint8_t* GetTextField(lua_State* L, const uint8_t* p, int index, size_t width) {
    const void* zero = std::memchr(p, 0, width);
    const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) : width;
    lua_pushlstring(L, reinterpret_cast<const char*>(p), n);
    lua_rawseti(L, -2, index);
    return p + width;
}

int RawUnpack(lua_State* L) {
    // The size only reserves room; the loops fill 1 to 55 without a gap, so the length operator in
    // the script gives 55.
    lua_createtable(L, 57, 0);
    // Skips the 4-byte type, which RawPack wrote but the result table does not carry.
    const uint8_t* p = gRawReceived.data() + 4;
    int i = 1;
    for (int k = 0; k < 20; ++k) p = GetField<uint32_t>(L, p, i++);
    for (int k = 0; k < 10; ++k) p = GetField<uint16_t>(L, p, i++);
    for (int k = 0; k < 6; ++k) p = GetField<uint64_t>(L, p, i++);
    for (int k = 0; k < 4; ++k) p = GetField<double>(L, p, i++);
    for (int k = 0; k < 4; ++k) p = GetField<float>(L, p, i++);
    for (int k = 0; k < 8; ++k) p = GetField<uint8_t>(L, p, i++);
    p = GetTextField(L, p, i++, 32);
    p = GetTextField(L, p, i++, 32);
    GetTextField(L, p, i++, 28);
    return 1;
}

// The message just composed, handed to the reader as the receive step would.
int Loopback(lua_State* L) {
    // Takes no arguments and returns nothing to Lua: the message passes through Protocal's static
    // buffers, so it has to run between WriteFMT and ReadFMT.
    Protocal::PutReadMessage(Protocal::g_write_msg, Protocal::g_cur_write_length);
    (void)L;
    return 0;
}

// Messages per call from C++ into Lua. The cost of the lookups and lua_pcall is spread over 100
// messages, and the time shown per iteration is that of all 100.
constexpr int kLuaMessages = 100;

// Builds the Lua state on the first call and returns the same one afterwards, so both Lua
// benchmarks use one table T and one set of functions. It is not closed and lives until the
// process ends.
lua_State* LuaBench() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        // Must come before the script is run, because the script copies the global Protocal into a
        // local as it loads.
        BindProtocalLua(s);
        lua_register(s, "raw_pack", &RawPack);
        lua_register(s, "raw_unpack", &RawUnpack);
        lua_register(s, "loopback", &Loopback);
        lua_pushlstring(s, kFmt.data(), kFmt.size());
        lua_setglobal(s, "F");
        // The sample's fields, in the format's order.
        const Typical t = Sample();
        lua_createtable(s, 57, 0);
        int i = 1;
        // Appends to the table on top of the stack and advances i, which the loop over the texts
        // below goes on using, so the strings land at 53 to 55.
        auto num = [&](double v) {
            lua_pushnumber(s, v);
            lua_rawseti(s, -2, i++);
        };
        for (auto x : t.ids) num(x);
        for (auto x : t.counts) num(x);
        for (auto x : t.guids) num(static_cast<double>(x));
        for (auto x : t.positions) num(x);
        for (auto x : t.rates) num(x);
        for (auto x : t.flags) num(x);
        for (const std::string* text : {&t.name, &t.guild, &t.note}) {
            lua_pushlstring(s, text->data(), text->size());
            lua_rawseti(s, -2, i++);
        }
        lua_setglobal(s, "T");
        const char* code = R"(
            local P, unpack = Protocal, unpack
            function ours(t, n)
                local back
                for _ = 1, n do
                    P.WriteBegin(2001)
                    P.WriteFMT(F, unpack(t))
                    loopback()
                    back = {P.ReadFMT(F)}
                end
                return back
            end
            function raw(t, n)
                local back
                for _ = 1, n do
                    raw_pack(2001, t)
                    back = raw_unpack()
                end
                return back
            end
            -- Both read back what was written.
            function same(back)
                if #back ~= #T then return false end
                for i = 1, #T do
                    local a, b = back[i], T[i]
                    if type(a) == "number" and math.abs(a - b) > 1e-6 * math.max(1, math.abs(b)) then return false end
                    if type(a) == "string" and a ~= b then return false end
                end
                return true
            end
        )";
        // With a script that fails to load, neither Lua benchmark has a function to call, so the
        // process stops here.
        if (luaL_dostring(s, code) != 0) std::abort();
        return s;
    }();
    return L;
}

void RunLua(benchmark::State& state, const char* fn) {
    lua_State* L = LuaBench();
    // On success the function's result stays on the Lua stack for the caller to pop; on failure
    // the error message is reported first, then popped, and nothing is left.
    auto call = [&] {
        lua_getglobal(L, fn);
        lua_getglobal(L, "T");
        lua_pushinteger(L, kLuaMessages);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
            return false;
        }
        return true;
    };
    // An untimed first run of 100 messages, which warms the state and leaves the last table read
    // back for the check that follows.
    if (!call()) return;
    lua_getglobal(L, "same");
    // Moves the function below the table already on the stack, the order in which lua_call expects
    // function and argument.
    lua_insert(L, -2);
    lua_call(L, 1, 1);
    if (!lua_toboolean(L, -1)) state.SkipWithError("the fields read back differ from those written");
    lua_pop(L, 1);
    // The result of a successful call is popped at once; otherwise the stack would grow by one
    // table per iteration.
    for (auto _ : state)
        if (call()) lua_pop(L, 1);
    state.SetItemsProcessed(state.iterations() * kLuaMessages);
}

void BM_Lua_WriteFMTReadFMT(benchmark::State& state) { RunLua(state, "ours"); }
BENCHMARK(BM_Lua_WriteFMTReadFMT);

void BM_Lua_HandWrittenCFunctions(benchmark::State& state) { RunLua(state, "raw"); }
BENCHMARK(BM_Lua_HandWrittenCFunctions);

// The two halves apart.

void BM_Compose_WriteFmt(benchmark::State& state) {
    const std::vector<Protocal::Value> values = AsValues(Sample());
    for (auto _ : state) {
        // Inside the loop because Pack, the counterpart in BM_Compose_Memcpy, writes the type as
        // well; both then compose the whole message.
        Protocal::WriteBegin(kType);
        benchmark::DoNotOptimize(Protocal::WriteFmt(kFmt, values));
    }
}
BENCHMARK(BM_Compose_WriteFmt);

void BM_Compose_Memcpy(benchmark::State& state) {
    const Typical t = Sample();
    std::array<uint8_t, kMessageSize> wire{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(Pack(t, wire.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Compose_Memcpy);

void BM_ReadBack_ReadFmt(benchmark::State& state) {
    Protocal::WriteBegin(kType);
    Protocal::WriteFmt(kFmt, AsValues(Sample()));
    Protocal::PutReadMessage(Protocal::g_write_msg, Protocal::g_cur_write_length);
    for (auto _ : state) {
        // Puts the read position back just behind the 4-byte type, so the one message stored
        // before the loop can be read again without another PutReadMessage in the timing.
        Protocal::g_read_msg_length = 4;
        auto back = Protocal::ReadFmt(kFmt);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_ReadBack_ReadFmt);

void BM_ReadBack_ReadFmtInto(benchmark::State& state) {
    Protocal::WriteBegin(kType);
    Protocal::WriteFmt(kFmt, AsValues(Sample()));
    Protocal::PutReadMessage(Protocal::g_write_msg, Protocal::g_cur_write_length);
    // Kept across iterations, so the vector's storage can be reused; this is the difference from
    // BM_ReadBack_ReadFmt.
    std::vector<Protocal::Value> back;
    for (auto _ : state) {
        Protocal::g_read_msg_length = 4;
        benchmark::DoNotOptimize(Protocal::ReadFmt(kFmt, back));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadBack_ReadFmtInto);

void BM_ReadBack_Memcpy(benchmark::State& state) {
    std::array<uint8_t, kMessageSize> wire{};
    // Packed once before the loop, so only Unpack is timed.
    Pack(Sample(), wire.data());
    Typical back;
    for (auto _ : state) {
        Unpack(wire.data(), back);
        benchmark::DoNotOptimize(back);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadBack_Memcpy);

}  // namespace

BENCHMARK_MAIN();
