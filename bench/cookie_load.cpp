// deps: core
// Cookie files as the start reads them: a file decoded (decipher, inflate) and its text read into
// Cookies. Hostile files of the kinds once run as Lua are refused by the reader; a large valid
// cookie is read as data, next to the same text run as a Lua chunk in an environment holding
// only Cookies (how texts were read before, without its budgets). Counters: peak Lua heap above
// the state's resting size during one read, and the size of the decoded text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cookie_manager.h"
#include "core/cookie_text.h"
#include "engine/lua/lua.h"

namespace {

struct Heap {
    std::size_t now = 0;
    std::size_t peak = 0;
};

void* CountingAlloc(void* ud, void* p, std::size_t osize, std::size_t nsize) {
    auto* h = static_cast<Heap*>(ud);
    if (nsize == 0) {
        std::free(p);
        h->now -= osize;
        return nullptr;
    }
    void* q = std::realloc(p, nsize);
    if (q != nullptr) {
        h->now = h->now - osize + nsize;
        h->peak = std::max(h->peak, h->now);
    }
    return q;
}

// A Lua state of its own, with a Cookies that carries a guard-like metatable.
struct State {
    Heap heap;
    lua_State* L = lua_newstate(&CountingAlloc, &heap);
    State() {
        luaL_openlibs(L);
        Reset();
    }
    ~State() { lua_close(L); }
    void Reset() {
        lua_newtable(L);
        lua_newtable(L);
        lua_setmetatable(L, -2);
        lua_setglobal(L, "Cookies");
        lua_gc(L, LUA_GCCOLLECT, 0);
        heap.peak = heap.now;
    }
};

const std::string kRoot = "Cookies = Cookies or {}\n";
const std::string kOpen = "Cookies[\"c\"] = Cookies[\"c\"] or {}\n";

std::vector<std::uint8_t> FileOf(const std::string& text) {
    auto bytes = CookieHandler::EncodeCookieFile(text);
    if (!bytes) std::abort();
    return *bytes;
}

// Decode and read one file; false when it is refused.
bool Load(State& s, const std::vector<std::uint8_t>& file, std::size_t* textBytes) {
    std::string error;
    std::optional<std::string> text = CookieHandler::DecodeCookieFile(file, &error);
    if (!text) return false;
    *textBytes = text->size();
    return CookieText::Read(s.L, *text).loaded;
}

void Report(benchmark::State& bs, State& s, std::size_t rest, std::size_t textBytes) {
    bs.counters["lua_peak_MiB"] = static_cast<double>(s.heap.peak - rest) / (1 << 20);
    bs.counters["text_MiB"] = static_cast<double>(textBytes) / (1 << 20);
}

void BM_HostileFileRefused(benchmark::State& bs, std::string text) {
    State s;
    const std::vector<std::uint8_t> file = FileOf(text);
    std::size_t textBytes = 0;
    const std::size_t rest = s.heap.now;
    for (auto _ : bs) {
        if (Load(s, file, &textBytes)) {
            bs.SkipWithError("a hostile text was read");
            return;
        }
    }
    Report(bs, s, rest, textBytes);
}

// A cookie of 3,000 values and 3,000 small tables of three (15,001 entries, near the reader's
// cap), written by the cookie writer.
std::string ValidText() {
    State s;
    lua_State* L = s.L;
    luaL_dostring(L,
                  "local t = {} for i = 1, 3000 do t['k' .. i] = i * 0.5 t[i] = { i, 'v' .. i, true } end "
                  "Cookies.c = t");
    std::string text = kRoot + kOpen;
    lua_getglobal(L, "Cookies");
    lua_getfield(L, -1, "c");
    if (!CookieHandler::SerializeTableType(L, lua_gettop(L), "Cookies[\"c\"]", text)) std::abort();
    return text;
}

const std::string& Valid() {
    static const std::string text = ValidText();
    return text;
}

void BM_ValidCookieReadAsData(benchmark::State& bs) {
    State s;
    const std::vector<std::uint8_t> file = FileOf(Valid());
    std::size_t textBytes = 0;
    const std::size_t rest = s.heap.now;
    std::size_t peak = 0;
    for (auto _ : bs) {
        if (!Load(s, file, &textBytes)) {
            bs.SkipWithError("the valid cookie was refused");
            return;
        }
        bs.PauseTiming();
        peak = std::max(peak, s.heap.peak);
        s.Reset();
        bs.ResumeTiming();
    }
    s.heap.peak = peak;
    Report(bs, s, rest, textBytes);
    bs.SetBytesProcessed(static_cast<std::int64_t>(bs.iterations() * textBytes));
}
BENCHMARK(BM_ValidCookieReadAsData)->Unit(benchmark::kMillisecond);

// The baseline: the same file, its text run as a chunk that sees only Cookies.
void BM_ValidCookieRunAsChunkBaseline(benchmark::State& bs) {
    State s;
    const std::vector<std::uint8_t> file = FileOf(Valid());
    std::size_t textBytes = 0;
    const std::size_t rest = s.heap.now;
    std::size_t peak = 0;
    for (auto _ : bs) {
        std::string error;
        std::optional<std::string> text = CookieHandler::DecodeCookieFile(file, &error);
        textBytes = text->size();
        lua_State* L = s.L;
        if (luaL_loadbuffer(L, text->data(), text->size(), "c") != 0) {
            bs.SkipWithError("the text does not load");
            return;
        }
        lua_newtable(L);
        lua_getglobal(L, "Cookies");
        lua_setfield(L, -2, "Cookies");
        lua_setfenv(L, -2);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            bs.SkipWithError("the text does not run");
            return;
        }
        bs.PauseTiming();
        peak = std::max(peak, s.heap.peak);
        s.Reset();
        bs.ResumeTiming();
    }
    s.heap.peak = peak;
    Report(bs, s, rest, textBytes);
    bs.SetBytesProcessed(static_cast<std::int64_t>(bs.iterations() * textBytes));
}
BENCHMARK(BM_ValidCookieRunAsChunkBaseline)->Unit(benchmark::kMillisecond);

// Texts at the reader's caps, spread over tables of 1,000 keys: every key and every string
// value 40 characters long, either all in one chain of Lua 5.1's string hash (which samples
// every second character of such a string) or ordinary.
std::string KeyAt(std::size_t i, bool colliding) {
    std::string key(40, 'a');
    for (std::size_t pos = colliding ? 0 : 39; i > 0; pos = colliding ? pos + 2 : pos - 1) {
        key[pos] = static_cast<char>('a' + i % 26);
        i /= 26;
    }
    return key;
}

std::string TextAtTheCaps(bool colliding) {
    std::string text = kRoot + kOpen;
    std::size_t entries = 1;
    for (std::size_t t = 0; entries < CookieText::kMaxEntries; ++t) {
        const std::string table = "Cookies[\"c\"][" + std::to_string(t + 1) + "]";
        text += table + " = " + table + " or {}\n";
        ++entries;
        for (std::size_t k = 0; k < 1000 && entries < CookieText::kMaxEntries; ++k, ++entries) {
            const std::size_t n = entries * 2;
            text += table + "[\"" + KeyAt(n, colliding) + "\"] = \"" + KeyAt(n + 1, colliding) + "\"\n";
        }
    }
    return text;
}

void BM_TextAtTheCaps(benchmark::State& bs, bool colliding) {
    State s;
    const std::vector<std::uint8_t> file = FileOf(TextAtTheCaps(colliding));
    std::size_t textBytes = 0;
    const std::size_t rest = s.heap.now;
    for (auto _ : bs) {
        if (!Load(s, file, &textBytes)) {
            bs.SkipWithError("a text within the caps was refused");
            return;
        }
        bs.PauseTiming();
        s.Reset();
        bs.ResumeTiming();
    }
    Report(bs, s, rest, textBytes);
}
// The worst a cookie file can cost the start: Lua walks one chain for every key and value.
void BM_CollidingKeysAtTheCaps(benchmark::State& bs) { BM_TextAtTheCaps(bs, true); }
BENCHMARK(BM_CollidingKeysAtTheCaps)->Unit(benchmark::kMillisecond);
void BM_OrdinaryKeysAtTheCaps(benchmark::State& bs) { BM_TextAtTheCaps(bs, false); }
BENCHMARK(BM_OrdinaryKeysAtTheCaps)->Unit(benchmark::kMillisecond);

const bool kHostile = [] {
    std::string inflating = kRoot + kOpen;
    const std::string grow = "Cookies[\"c\"][\"s\"] = Cookies[\"c\"][\"s\"] .. \"xxxxxxxxxxxxxxxxxxxxxxxx\"\n";
    while (inflating.size() + grow.size() <= static_cast<std::size_t>(CookieHeader::kMaxRawFileSize)) inflating += grow;
    const std::pair<const char*, std::string> cases[] = {
        {"string_comparison_loop", "local s=\"x\" for i=1,21 do s=s..s end while true do if s < s then end end\n"},
        {"concatenation_loop", kRoot + kOpen + "local s = \"x\" while true do s = s .. s end\n"},
        {"guard_walk",
         kRoot + kOpen + "local t = {} for i = 1, 200000 do t[i] = i end\n"
                         "while true do Cookies[\"c\"][\"x\"] = nil Cookies[\"c\"][\"x\"] = t end\n"},
        {"inflates_to_16MiB", inflating},
        {"function_through_existing_key", kRoot + kOpen + "Cookies[\"c\"][\"v\"] = 1\nCookies[\"c\"][\"v\"] = print\n"},
        {"another_cookie", kRoot + kOpen + "Cookies[\"other\"][\"x\"] = 666\n"},
        {"colliding_keys_past_the_cap", [] {
             std::string text = TextAtTheCaps(true);
             for (std::size_t i = 0; i < 160000; ++i)
                 text += "Cookies[\"c\"][\"" + KeyAt(2 * (CookieText::kMaxEntries + i), true) + "\"] = 1\n";
             return text;
         }()},
    };
    for (const auto& [name, text] : cases)
        benchmark::RegisterBenchmark((std::string("BM_HostileFileRefused/") + name).c_str(), BM_HostileFileRefused, text)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
