/*
 * Turns the sections of the server's answer into checked values and throws on the first thing that
 * does not fit. The JSON readers parse under fixed caps and build the file list through AddEntry,
 * which keeps the list's size in step with its entries. The Lua chunk runs in a throwaway state
 * whose allocator and count hook share one Budget; its table is copied out as a PlainValue before
 * the state closes. MobileTableInt and MobileTableText then read single keys from that copy.
 */
#include "update/mobile_config.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "resources/version_list.h"

namespace {

using nlohmann::json;

// The JSON sections are small records: a few settings and one list of files.
constexpr ReadCaps kSectionCaps{.maxNodes = 1'000'000, .maxBytes = 64u << 20, .maxDepth = 16};

std::int32_t RequiredInt(const json& doc, const char* key) {
    if (!doc.contains(key)) throw std::runtime_error(std::string("the answer has no \"") + key + "\"");
    std::optional<std::int32_t> v = VersionList::FieldInt32(doc, key);
    if (!v) throw std::runtime_error(std::string("\"") + key + "\" is no 32-bit integer");
    return *v;
}

// Absent and null both mean "not named". A value that is there but malformed throws instead of
// quietly becoming the default.
std::optional<std::int32_t> OptionalInt(const json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return std::nullopt;
    std::optional<std::int32_t> v = VersionList::FieldInt32(doc, key);
    if (!v) throw std::runtime_error(std::string("\"") + key + "\" is no 32-bit integer");
    return v;
}

// An absent size counts as 0. Refusing negative ones here is what lets the sums over a list only
// grow as entries are added.
std::int32_t OptionalSize(const json& doc, const char* key) {
    const std::int32_t v = OptionalInt(doc, key).value_or(0);
    if (v < 0) throw std::runtime_error(std::string("\"") + key + "\" is below 0");
    return v;
}

// More lenient than the integer readers: a value that yields no text becomes an empty string and
// does not throw.
std::string OptionalText(const json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return {};
    return VersionList::FieldText(doc, key).value_or(std::string());
}

DataInfo ReadEntry(const std::string& path, const json& entry) {
    if (!entry.is_object()) throw std::runtime_error("diff_file_list: entry " + path + " is no object");
    DataInfo info;
    info.priority = OptionalInt(entry, "priority").value_or(0);
    info.version = OptionalInt(entry, "version").value_or(0);
    info.size = OptionalSize(entry, "size");
    // Read as unsigned, because a checksum may use all 32 bits: 4000000000 is valid here but above
    // the signed limit of 2147483647. Without a crc the field keeps its default.
    if (auto crc = VersionList::FieldText(entry, "crc")) {
        std::optional<std::uint32_t> v = VersionList::ParseUInt32(*crc);
        if (!v) throw std::runtime_error("diff_file_list: the crc of " + path + " is no unsigned 32-bit integer");
        info.crc = *v;
    }
    info.md5 = OptionalText(entry, "md5");
    return info;
}

// ---- the sandbox ----

struct Budget {
    // Bytes the Lua state holds right now; LimitedAlloc adds and subtracts so that freed memory
    // can be used again.
    std::size_t used = 0;
    std::size_t limit = 0;
    std::int64_t instructionsLeft = 0;
};

// The instruction limit is checked at this step, so 20,000,000 instructions run out at the
// 20,000th call of the hook.
constexpr int kHookEvery = 1000;

void* LimitedAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* budget = static_cast<Budget*>(ud);
    if (ptr == nullptr) osize = 0;
    if (nsize == 0) {
        std::free(ptr);
        budget->used -= osize;
        return nullptr;
    }
    // Only growth can be refused, since Lua relies on shrinking to succeed. With limit 100 and 90
    // used, growing a block from 10 to 20 gives exactly 100 and passes, growing it to 30 gives 110
    // and fails. The old block and the count then stay as they were.
    if (nsize > osize && budget->used - osize + nsize > budget->limit) return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (p == nullptr) return nullptr;
    budget->used = budget->used - osize + nsize;
    return p;
}

// Works only for a state created with LimitedAlloc, whose user pointer is the Budget.
Budget* BudgetOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<Budget*>(ud);
}

void CountHook(lua_State* L, lua_Debug*) {
    Budget* budget = BudgetOf(L);
    budget->instructionsLeft -= kHookEvery;
    // The error unwinds to the lua_pcall around the chunk. With no library opened, the chunk has
    // no pcall of its own to catch it and run on.
    if (budget->instructionsLeft <= 0) luaL_error(L, "the chunk ran past its instruction limit");
}

struct StateCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};

}  // namespace

// ---- JSON section ----

MobileJsonTable ReadMobileJson(std::string_view text) {
    const json doc = ReadJsonBounded(text, kSectionCaps, "the JSON section");
    if (!doc.is_object()) throw std::runtime_error("the JSON section is no object");
    MobileJsonTable t;
    t.status = RequiredInt(doc, "status");
    t.zip_mode = RequiredInt(doc, "zip_mode");
    auto diff = doc.find("diff_file_list");
    if (diff == doc.end()) throw std::runtime_error("the answer has no \"diff_file_list\"");
    if (!diff->is_object()) throw std::runtime_error("\"diff_file_list\" is no object");
    // A missing or null list leaves diff_file_list unset, while an empty object gives a list that
    // is present with no entries.
    if (auto list = diff->find("list"); list != diff->end() && !list->is_null()) {
        if (!list->is_object()) throw std::runtime_error("diff_file_list: \"list\" is no object");
        DiffFileList out;
        for (const auto& [path, entry] : list->items()) AddEntry(out, path, ReadEntry(path, entry));
        out.file_type = t.zip_mode == 1 ? FileType::ZipFile : FileType::NormalFile;
        t.diff_file_list = std::move(out);
    }
    t.remote_file_md5 = OptionalText(doc, "remote_file_md5");
    t.remote_file_size = OptionalSize(doc, "remote_file_size");
    t.remain_file_md5 = OptionalText(doc, "remain_file_md5");
    t.remain_file_size = OptionalSize(doc, "remain_file_size");
    t.request_speed = OptionalInt(doc, "request_speed");
    t.request_timeout_min = OptionalInt(doc, "request_timeout_min");
    t.request_timeout_max = OptionalInt(doc, "request_timeout_max");
    t.request_retry_times = OptionalInt(doc, "request_retry_times");
    t.bundle_cache_time = OptionalInt(doc, "bundle_cache_time");
    return t;
}

std::int64_t TotalBytes(const DiffFileList& list) {
    std::int64_t total = 0;
    for (const auto& [path, info] : list.list) total += info.size;
    return total;
}

// Replacing a 100-byte entry by one of 40 in a list of 150 must give 90, not 190, hence the
// recount. Two new entries of 1,500,000,000 clamp to 2147483647, and further additions stay there.
void AddEntry(DiffFileList& list, const std::string& path, const DataInfo& info) {
    auto [it, added] = list.list.insert_or_assign(path, info);
    // A replaced entry changes the sum by more than its own size: count again.
    const std::int64_t total = added ? static_cast<std::int64_t>(list.size) + info.size : TotalBytes(list);
    list.size = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, std::numeric_limits<std::int32_t>::max()));
}

// ---- Lua section ----

PlainValue EvaluateMobileTableChunk(std::string_view chunk, const SandboxLimits& limits) {
    // Lua 5.1 does not verify precompiled code, which can reach outside any environment.
    if (!chunk.empty() && static_cast<unsigned char>(chunk.front()) == 0x1B)
        throw std::runtime_error("the Lua section is precompiled code");
    // Declared before the state so that it is destroyed after it: lua_close still frees its blocks
    // through LimitedAlloc, which writes to this object.
    Budget budget;
    budget.limit = limits.maxBytes;
    budget.instructionsLeft = limits.maxInstructions;
    // No library is opened: the chunk's globals start empty and reach nothing of the client.
    std::unique_ptr<lua_State, StateCloser> state(lua_newstate(&LimitedAlloc, &budget));
    if (!state) throw std::runtime_error("no memory for the Lua section");
    lua_State* S = state.get();
    // The key is made while memory is plenty and kept on the stack, so looking it up later finds
    // it instead of allocating it (which would fail outside a protected call).
    lua_pushliteral(S, "MobileTable");
    const int key = lua_gettop(S);
    lua_sethook(S, &CountHook, LUA_MASKCOUNT, kHookEvery);
    // Loading and running both leave their error value on top of the stack, so one branch handles
    // either. The "=" makes Lua show the chunk name as it stands in messages.
    if (luaL_loadbuffer(S, chunk.data(), chunk.size(), "=MobileTable") != 0 || lua_pcall(S, 0, 0, 0) != 0) {
        // Converting anything but a text would allocate; the chunk's text is quoted cut.
        std::size_t n = 0;
        const char* message = lua_type(S, -1) == LUA_TSTRING ? lua_tolstring(S, -1, &n) : nullptr;
        // The message text belongs to S, so it is copied into the exception before unwinding
        // closes the state.
        throw std::runtime_error("the Lua section failed: " +
                                 (message ? CutForLog(std::string_view(message, n)) : std::string("(no text message)")));
    }
    // The limits stay on: the copy allocates nothing in S once its stack has room, and it has
    // caps of its own for what it makes.
    if (!ReserveLuaRead(S, limits.copy)) throw std::runtime_error("the Lua section left no memory to read MobileTable");
    // lua_rawget replaces the key on top with the value found. Being raw, it calls no metamethod,
    // so no code of the chunk runs outside the protected call.
    lua_pushvalue(S, key);
    lua_rawget(S, LUA_GLOBALSINDEX);
    if (lua_type(S, -1) != LUA_TTABLE) return {};
    return ReadLuaPlain(S, -1, limits.copy, "MobileTable");
}

std::int32_t MobileTableInt(const PlainValue& table, std::string_view key) {
    const PlainValue* v = table.Find(key);
    if (v == nullptr) return 0;
    if (v->kind == PlainValue::Kind::Number) {
        // The default rounding mode rounds halves to even.
        const double r = std::nearbyint(v->number);
        // Tested after rounding and written as a negation, so that NaN, which fails both
        // comparisons, is refused too. Halves go to even: 2.5 gives 2 and 3.5 gives 4.
        if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
            throw std::runtime_error("MobileTable." + std::string(key) + " is out of the 32-bit range");
        return static_cast<std::int32_t>(r);
    }
    if (v->kind == PlainValue::Kind::String) {
        if (std::optional<std::int32_t> n = VersionList::ParseInt32(v->text)) return *n;
        throw std::runtime_error("MobileTable." + std::string(key) + " is a text that is no decimal integer");
    }
    throw std::runtime_error("MobileTable." + std::string(key) + " is no number");
}

// An absent key differs from an empty text, and a number is refused, not converted.
std::optional<std::string> MobileTableText(const PlainValue& table, std::string_view key) {
    const PlainValue* v = table.Find(key);
    if (v == nullptr) return std::nullopt;
    if (v->kind != PlainValue::Kind::String) throw std::runtime_error("MobileTable." + std::string(key) + " is no text");
    return v->text;
}

// ---- script packs ----

std::vector<std::string> ReadLuaPaks(std::string_view text) {
    const json doc = ReadJsonBounded(text, kSectionCaps, "the script-pack list");
    if (!doc.is_object()) throw std::runtime_error("the script-pack list is no object");
    auto it = doc.find("lua_paks");
    if (it == doc.end() || !it->is_array()) throw std::runtime_error("the script-pack list has no \"lua_paks\" array");
    std::vector<std::string> names;
    for (const json& element : *it) {
        if (!element.is_string())
            throw std::runtime_error(std::string("the script-pack list holds a value of kind ") + element.type_name() +
                                     " where a name belongs");
        // The search set is given its length of 3 because it contains NUL, which would end a plain
        // C string. Two dots are refused anywhere, so "a..b" fails while "a.b" passes.
        std::string name = element.get<std::string>();
        // The names become the last part of a path below the script-pack folder.
        if (name.empty() || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos ||
            name.find("..") != std::string::npos)
            throw std::runtime_error("the script-pack name \"" + CutForLog(name) + "\" is no plain file name");
        names.push_back(std::move(name));
    }
    return names;
}
