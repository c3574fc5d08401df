#include "foundation/bounded_read.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {

using nlohmann::json;

[[noreturn]] void Refuse(const char* what, const std::string& why) { throw std::runtime_error(std::string(what) + " " + why); }

// Counts what a copy holds against the caps.
class Tally {
public:
    Tally(const ReadCaps& caps, const char* what) : caps_(caps), what_(what) {}
    void Add(std::size_t bytes) {
        if (++nodes_ > caps_.maxNodes) Refuse(what_, "holds more than " + std::to_string(caps_.maxNodes) + " values");
        bytes_ += bytes;
        if (bytes_ > caps_.maxBytes) Refuse(what_, "is larger than " + std::to_string(caps_.maxBytes) + " bytes");
    }
    // How many more table entries the caps could take: what a table's copy may set aside
    // before it is read, so a huge table is refused by its entries, not by the reservation.
    std::size_t EntryRoom() const {
        const std::size_t nodes = caps_.maxNodes > nodes_ ? caps_.maxNodes - nodes_ : 0;
        const std::size_t bytes = caps_.maxBytes > bytes_ ? (caps_.maxBytes - bytes_) / sizeof(PlainEntry) : 0;
        return std::min(nodes, bytes);
    }
    void Depth(std::size_t depth) const {
        if (depth > static_cast<std::size_t>(caps_.maxDepth))
            Refuse(what_, "nests deeper than " + std::to_string(caps_.maxDepth));
    }

private:
    const ReadCaps& caps_;
    const char* what_;
    std::size_t nodes_ = 0;
    std::size_t bytes_ = 0;
};

// The tables a copy has opened. Open addressing on the address: one array, no node per table,
// which is most of the copy's cost for a table of many small tables.
class SeenTables {
public:
    // False when the table was already there.
    bool Insert(const void* table) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        if (!Place(slots_, table)) return false;
        ++count_;
        return true;
    }

private:
    static bool Place(std::vector<const void*>& slots, const void* table) {
        const std::size_t mask = slots.size() - 1;
        // Lua's objects are at least 8-aligned; the low bits carry nothing.
        std::size_t at = (reinterpret_cast<std::uintptr_t>(table) >> 3) * 0x9E3779B97F4A7C15ull >> 16 & mask;
        while (slots[at] != nullptr) {
            if (slots[at] == table) return false;
            at = (at + 1) & mask;
        }
        slots[at] = table;
        return true;
    }
    void Grow() {
        std::vector<const void*> bigger(slots_.empty() ? 64 : 2 * slots_.size(), nullptr);
        for (const void* t : slots_)
            if (t != nullptr) Place(bigger, t);
        slots_.swap(bigger);
    }
    std::vector<const void*> slots_;
    std::size_t count_ = 0;
};

// Entries of the table at `table`, to size its copy at once (a copy grown one entry at a time
// moves every entry it holds again on each growth), counted no further than `most`.
std::size_t CountEntries(lua_State* S, int table, std::size_t most) {
    std::size_t n = 0;
    lua_pushnil(S);
    while (n < most && lua_next(S, table) != 0) {
        lua_pop(S, 1);
        ++n;
    }
    if (n == most) lua_pop(S, 1);
    return n;
}

// A table's key and value take two slots per level, plus the root's copy and the walk's own.
int StackNeed(const ReadCaps& caps) { return 2 * (caps.maxDepth + 1) + 4; }

int GrowStack(lua_State* L) {
    const auto* caps = static_cast<const ReadCaps*>(lua_touserdata(L, 1));
    luaL_checkstack(L, StackNeed(*caps), "no room to read a table");
    return 0;
}

// A scalar at `index` into `out`; false when it is a table. Never converts in place: a number
// key turned into text would break lua_next.
bool ReadScalar(lua_State* S, int index, PlainValue& out, Tally& tally, const char* what, const char* role) {
    switch (lua_type(S, index)) {
        case LUA_TBOOLEAN:
            out.kind = PlainValue::Kind::Boolean;
            out.boolean = lua_toboolean(S, index) != 0;
            return true;
        case LUA_TNUMBER:
            out.kind = PlainValue::Kind::Number;
            out.number = lua_tonumber(S, index);
            return true;
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(S, index, &n);
            tally.Add(n);
            out.kind = PlainValue::Kind::String;
            out.text.assign(s, n);
            return true;
        }
        case LUA_TTABLE:
            if (std::string_view(role) == "key") break;
            return false;
        default: break;
    }
    const char* kind = lua_typename(S, lua_type(S, index));
    if (std::string_view(role) == "key") Refuse(what, std::string("has a key of kind ") + kind);
    Refuse(what, std::string("holds a ") + kind);
}

}  // namespace

const PlainValue* PlainValue::Find(std::string_view key) const {
    if (kind != Kind::Table) return nullptr;
    for (const PlainEntry& e : table)
        if (e.key.kind == Kind::String && e.key.text == key) return &e.value;
    return nullptr;
}

bool ReserveLuaRead(lua_State* S, const ReadCaps& caps) {
    if (lua_cpcall(S, &GrowStack, const_cast<ReadCaps*>(&caps)) != 0) {
        lua_pop(S, 1);
        return false;
    }
    // The stack is large enough now: this only moves the frame's own limit.
    return lua_checkstack(S, StackNeed(caps)) != 0;
}

PlainValue ReadLuaPlain(lua_State* S, int index, const ReadCaps& caps, const char* what) {
    Tally tally(caps, what);
    PlainValue root;
    if (index < 0) index = lua_gettop(S) + index + 1;
    if (ReadScalar(S, index, root, tally, what, "value")) return root;
    if (!lua_checkstack(S, StackNeed(caps))) Refuse(what, "cannot be read: no stack");

    struct Level {
        int table;          // its stack slot
        PlainValue* into;   // stable while the level is open: its parent is not appended to
    };
    std::vector<Level> levels;
    SeenTables seen;
    const int base = lua_gettop(S);
    auto open = [&](int table, PlainValue* into) {
        tally.Depth(levels.size());
        if (!seen.Insert(lua_topointer(S, table))) Refuse(what, "holds one table in two places (or in itself)");
        into->kind = PlainValue::Kind::Table;
        into->table.reserve(CountEntries(S, table, tally.EntryRoom()));
        levels.push_back({table, into});
        lua_pushnil(S);
    };
    open(index, &root);
    while (!levels.empty()) {
        const Level level = levels.back();
        if (lua_next(S, level.table) == 0) {
            levels.pop_back();
            // Each inner table sits above its parent's key.
            if (!levels.empty()) lua_pop(S, 1);
            continue;
        }
        PlainEntry& entry = level.into->table.emplace_back();
        tally.Add(sizeof(PlainEntry));
        ReadScalar(S, -2, entry.key, tally, what, "key");
        if (ReadScalar(S, -1, entry.value, tally, what, "value")) {
            lua_pop(S, 1);
            continue;
        }
        open(lua_gettop(S), &entry.value);
    }
    lua_settop(S, base);
    return root;
}

void PushPlainValue(lua_State* L, const PlainValue& value) {
    switch (value.kind) {
        case PlainValue::Kind::Nil: lua_pushnil(L); return;
        case PlainValue::Kind::Boolean: lua_pushboolean(L, value.boolean ? 1 : 0); return;
        case PlainValue::Kind::Number: lua_pushnumber(L, value.number); return;
        case PlainValue::Kind::String: lua_pushlstring(L, value.text.data(), value.text.size()); return;
        case PlainValue::Kind::Table: break;
    }
    // Depth is bounded by the reader that made the value.
    luaL_checkstack(L, 3, "plain value");
    lua_createtable(L, 0, static_cast<int>(value.table.size()));
    for (const PlainEntry& e : value.table) {
        PushPlainValue(L, e.key);
        PushPlainValue(L, e.value);
        lua_rawset(L, -3);
    }
}

void CheckTextSize(std::string_view text, const ReadCaps& caps, const char* what) {
    if (text.size() > caps.maxBytes)
        Refuse(what, "of " + std::to_string(text.size()) + " bytes is larger than " + std::to_string(caps.maxBytes));
}

json ReadJsonBounded(std::string_view text, const ReadCaps& caps, const char* what) {
    CheckTextSize(text, caps, what);
    Tally tally(caps, what);
    // The parser's own stack is a vector; the callback stops it before a deep or wide value grows
    // the document (whose destruction is iterative as well).
    const json::parser_callback_t limit = [&](int depth, json::parse_event_t event, json&) {
        if (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start)
            tally.Depth(static_cast<std::size_t>(depth) + 1);
        if (event == json::parse_event_t::value || event == json::parse_event_t::key) tally.Add(0);
        return true;
    };
    try {
        return json::parse(text.begin(), text.end(), limit);
    } catch (const json::parse_error& e) {
        Refuse(what, "does not parse at byte " + std::to_string(e.byte));
    } catch (const json::exception&) {
        Refuse(what, "does not parse");
    }
}

std::string CutForLog(std::string_view text, std::size_t max) {
    if (text.size() <= max) return std::string(text);
    std::size_t at = max;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return std::string(text.substr(0, at)) + "...(" + std::to_string(text.size()) + " bytes)";
}
