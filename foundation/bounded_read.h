#pragma once
// Values that come from outside (a server's answer, a table a server's chunk left) copied into
// the client's own structures under fixed caps. A hostile value can be small and still expand
// without end when it is followed naively: a table shared among many places is copied once per
// place, a text nested a million deep overflows any recursive walk. So every copy goes through
// one reader that
//   - walks iteratively, never deeper than its depth cap;
//   - copies each Lua table once: a table met a second time (shared or holding itself) is refused;
//   - counts nodes and bytes against fixed caps and refuses past them;
//   - never quotes the value in its reasons (CutForLog bounds what a caller may quote).
// Refusals throw std::runtime_error with the reason.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/lua/lua_api.h"

struct ReadCaps {
    std::size_t maxNodes = 262'144;      // keys and values (JSON: every value)
    std::size_t maxBytes = 32u << 20;    // the copy's size: its texts and its nodes
    int maxDepth = 32;                   // tables or arrays within each other
};

// A plain value: nil, a boolean, a number, a text or a table of them.
struct PlainEntry;
struct PlainValue {
    enum class Kind { Nil, Boolean, Number, String, Table };
    Kind kind = Kind::Nil;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<PlainEntry> table;

    // The value under a text key of a table; null when absent or not a table.
    const PlainValue* Find(std::string_view key) const;
};
struct PlainEntry {
    PlainValue key;
    PlainValue value;
};

// Copies the value at `index` of S. Keys are texts, numbers or booleans; values plain values.
// `what` names the value in reasons ("MobileTable"). Nothing here allocates in S once the stack
// has room for the walk (ReserveLuaRead), so it runs under a state's memory limit outside any
// protected call.
PlainValue ReadLuaPlain(lua_State* S, int index, const ReadCaps& caps, const char* what);
// Makes room on S's stack for ReadLuaPlain of `caps.maxDepth`, inside a protected call so a
// memory limit only fails it. False when S has no memory left for it.
bool ReserveLuaRead(lua_State* S, const ReadCaps& caps);

// Pushes the value (a new table for a table) onto L's stack.
void PushPlainValue(lua_State* L, const PlainValue& value);

// Parses JSON text under the caps: the text's size against maxBytes, nesting against maxDepth,
// values against maxNodes. A parse error names its byte position, never the text.
nlohmann::json ReadJsonBounded(std::string_view text, const ReadCaps& caps, const char* what);

// Refuses a text from outside longer than maxBytes before anything reads it.
void CheckTextSize(std::string_view text, const ReadCaps& caps, const char* what);

// At most `max` bytes of the text (cut on a UTF-8 boundary), with "...(N bytes)" when cut: what a
// log line may quote of server text.
constexpr std::size_t kLogQuoteBytes = 200;
std::string CutForLog(std::string_view text, std::size_t max = kLogQuoteBytes);
