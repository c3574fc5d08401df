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

std::int32_t RequiredInt(const json& doc, const char* key) {
    if (!doc.contains(key)) throw std::runtime_error(std::string("the answer has no \"") + key + "\"");
    std::optional<std::int32_t> v = VersionList::FieldInt32(doc, key);
    if (!v) throw std::runtime_error(std::string("\"") + key + "\" is no 32-bit integer");
    return *v;
}

std::optional<std::int32_t> OptionalInt(const json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return std::nullopt;
    std::optional<std::int32_t> v = VersionList::FieldInt32(doc, key);
    if (!v) throw std::runtime_error(std::string("\"") + key + "\" is no 32-bit integer");
    return v;
}

std::int32_t OptionalSize(const json& doc, const char* key) {
    const std::int32_t v = OptionalInt(doc, key).value_or(0);
    if (v < 0) throw std::runtime_error(std::string("\"") + key + "\" is below 0");
    return v;
}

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
    std::size_t used = 0;
    std::size_t limit = 0;
    std::int64_t instructionsLeft = 0;
};

constexpr int kHookEvery = 1000;

void* LimitedAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* budget = static_cast<Budget*>(ud);
    if (ptr == nullptr) osize = 0;
    if (nsize == 0) {
        std::free(ptr);
        budget->used -= osize;
        return nullptr;
    }
    if (nsize > osize && budget->used - osize + nsize > budget->limit) return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (p == nullptr) return nullptr;
    budget->used = budget->used - osize + nsize;
    return p;
}

Budget* BudgetOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<Budget*>(ud);
}

void CountHook(lua_State* L, lua_Debug*) {
    Budget* budget = BudgetOf(L);
    budget->instructionsLeft -= kHookEvery;
    if (budget->instructionsLeft <= 0) luaL_error(L, "the chunk ran past its instruction limit");
}

PlainValue ReadPlain(lua_State* S, int index, int depth, const SandboxLimits& limits) {
    PlainValue v;
    switch (lua_type(S, index)) {
        case LUA_TNIL: return v;
        case LUA_TBOOLEAN:
            v.kind = PlainValue::Kind::Boolean;
            v.boolean = lua_toboolean(S, index) != 0;
            return v;
        case LUA_TNUMBER:
            v.kind = PlainValue::Kind::Number;
            v.number = lua_tonumber(S, index);
            return v;
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(S, index, &n);
            v.kind = PlainValue::Kind::String;
            v.text.assign(s, n);
            return v;
        }
        case LUA_TTABLE: break;
        default: throw std::runtime_error(std::string("MobileTable holds a ") + lua_typename(S, lua_type(S, index)));
    }
    if (depth > limits.maxDepth) throw std::runtime_error("MobileTable nests too deep (or holds itself)");
    if (!lua_checkstack(S, 4)) throw std::runtime_error("MobileTable nests too deep");
    v.kind = PlainValue::Kind::Table;
    const int table = index > 0 ? index : lua_gettop(S) + index + 1;
    lua_pushnil(S);
    while (lua_next(S, table) != 0) {
        PlainEntry e;
        const int keyType = lua_type(S, -2);
        if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER && keyType != LUA_TBOOLEAN)
            throw std::runtime_error(std::string("MobileTable has a key of kind ") + lua_typename(S, keyType));
        // lua_tolstring on a number key would change it in place and break lua_next: copy first.
        lua_pushvalue(S, -2);
        e.key = ReadPlain(S, -1, depth + 1, limits);
        lua_pop(S, 1);
        e.value = ReadPlain(S, -1, depth + 1, limits);
        lua_pop(S, 1);
        v.table.push_back(std::move(e));
    }
    return v;
}

struct StateCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};

}  // namespace

// ---- JSON section ----

MobileJsonTable ReadMobileJson(std::string_view text) {
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("the JSON section does not parse: ") + e.what());
    }
    if (!doc.is_object()) throw std::runtime_error("the JSON section is no object");
    MobileJsonTable t;
    t.status = RequiredInt(doc, "status");
    t.zip_mode = RequiredInt(doc, "zip_mode");
    auto diff = doc.find("diff_file_list");
    if (diff == doc.end()) throw std::runtime_error("the answer has no \"diff_file_list\"");
    if (!diff->is_object()) throw std::runtime_error("\"diff_file_list\" is no object");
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

void AddEntry(DiffFileList& list, const std::string& path, const DataInfo& info) {
    auto [it, added] = list.list.insert_or_assign(path, info);
    // A replaced entry changes the sum by more than its own size: count again.
    const std::int64_t total = added ? static_cast<std::int64_t>(list.size) + info.size : TotalBytes(list);
    list.size = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, std::numeric_limits<std::int32_t>::max()));
}

// ---- Lua section ----

const PlainValue* PlainValue::Find(std::string_view key) const {
    if (kind != Kind::Table) return nullptr;
    for (const PlainEntry& e : table)
        if (e.key.kind == Kind::String && e.key.text == key) return &e.value;
    return nullptr;
}

PlainValue EvaluateMobileTableChunk(std::string_view chunk, const SandboxLimits& limits) {
    // Lua 5.1 does not verify precompiled code, which can reach outside any environment.
    if (!chunk.empty() && static_cast<unsigned char>(chunk.front()) == 0x1B)
        throw std::runtime_error("the Lua section is precompiled code");
    Budget budget;
    budget.limit = limits.maxBytes;
    budget.instructionsLeft = limits.maxInstructions;
    // No library is opened: the chunk's globals start empty and reach nothing of the client.
    std::unique_ptr<lua_State, StateCloser> state(lua_newstate(&LimitedAlloc, &budget));
    if (!state) throw std::runtime_error("no memory for the Lua section");
    lua_State* S = state.get();
    lua_sethook(S, &CountHook, LUA_MASKCOUNT, kHookEvery);
    if (luaL_loadbuffer(S, chunk.data(), chunk.size(), "=MobileTable") != 0 || lua_pcall(S, 0, 0, 0) != 0) {
        const char* message = lua_tostring(S, -1);
        throw std::runtime_error(std::string("the Lua section failed: ") + (message ? message : "(no message)"));
    }
    // From here on nothing runs the chunk's code; the reads below must not meet a limit outside a
    // protected call.
    lua_sethook(S, nullptr, 0, 0);
    budget.limit = std::numeric_limits<std::size_t>::max();
    lua_getglobal(S, "MobileTable");
    if (lua_type(S, -1) != LUA_TTABLE) return {};
    return ReadPlain(S, -1, 0, limits);
}

void PushPlainValue(lua_State* L, const PlainValue& value) {
    switch (value.kind) {
        case PlainValue::Kind::Nil: lua_pushnil(L); return;
        case PlainValue::Kind::Boolean: lua_pushboolean(L, value.boolean ? 1 : 0); return;
        case PlainValue::Kind::Number: lua_pushnumber(L, value.number); return;
        case PlainValue::Kind::String: lua_pushlstring(L, value.text.data(), value.text.size()); return;
        case PlainValue::Kind::Table: break;
    }
    luaL_checkstack(L, 3, "MobileTable");
    lua_createtable(L, 0, static_cast<int>(value.table.size()));
    for (const PlainEntry& e : value.table) {
        PushPlainValue(L, e.key);
        PushPlainValue(L, e.value);
        lua_rawset(L, -3);
    }
}

std::int32_t MobileTableInt(const PlainValue& table, std::string_view key) {
    const PlainValue* v = table.Find(key);
    if (v == nullptr) return 0;
    if (v->kind == PlainValue::Kind::Number) {
        // The default rounding mode rounds halves to even.
        const double r = std::nearbyint(v->number);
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

std::optional<std::string> MobileTableText(const PlainValue& table, std::string_view key) {
    const PlainValue* v = table.Find(key);
    if (v == nullptr) return std::nullopt;
    if (v->kind != PlainValue::Kind::String) throw std::runtime_error("MobileTable." + std::string(key) + " is no text");
    return v->text;
}

// ---- script packs ----

std::vector<std::string> ReadLuaPaks(std::string_view text) {
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("the script-pack list does not parse: ") + e.what());
    }
    if (!doc.is_object()) throw std::runtime_error("the script-pack list is no object");
    auto it = doc.find("lua_paks");
    if (it == doc.end() || !it->is_array()) throw std::runtime_error("the script-pack list has no \"lua_paks\" array");
    std::vector<std::string> names;
    for (const json& element : *it) {
        std::string name = element.is_string() ? element.get<std::string>() : element.dump();
        // The names become the last part of a path below the script-pack folder.
        if (name.empty() || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos ||
            name.find("..") != std::string::npos)
            throw std::runtime_error("the script-pack name \"" + name + "\" is no plain file name");
        names.push_back(std::move(name));
    }
    return names;
}
