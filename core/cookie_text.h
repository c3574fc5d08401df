#pragma once
// Reading a cookie text as data. A cookie file holds the text CookieHandler writes:
//
//     Cookies = Cookies or {}
//     Cookies["bag"] = Cookies["bag"] or {}
//     Cookies["bag"]["gold"] = 120
//     Cookies["bag"]["items"] = Cookies["bag"]["items"] or {}
//     Cookies["bag"]["items"][1] = "sword \"of\" doom\n"
//
// The text is never run. Read accepts exactly the lines the writer produces and builds their
// tables with the raw Lua API, so nothing a file says can reach code, metamethods or a table
// outside its own cookie. The grammar, line by line, each line ending with "\n":
//
//   - the first line is "Cookies = Cookies or {}";
//   - the second opens the cookie: Cookies[<string>] = Cookies[<string>] or {};
//   - every later line lies under that cookie and names a table opened before it and still open
//     (entries follow their table depth first, as the writer walks it), and either sets one
//     value, P[<key>] = <literal>, or opens a table, P[<key>] = P[<key>] or {};
//   - a key is a string, a number other than NaN, or a boolean; a literal a string, a number or
//     a boolean. Strings are double-quoted with exactly the escapes \n \r \\ and \" and no raw
//     line break; numbers are decimal ("-7", "0.1", "1e+20") or "(1/0)", "(-1/0)", "(0/0)";
//   - no key appears twice in one table, and no table lies deeper than kMaxLevels below Cookies;
//   - a text holds at most kMaxEntries lines after its first, and no table more than
//     kMaxKeysPerTable keys.
//
// Anything else refuses the whole text before Cookies is touched. A text that reads is merged
// into Cookies the way running it would: a table it opens that is already held keeps the entries
// held only in memory, its values replace those held, and every table it makes gets the
// metatable of Cookies (the type guard). Work and memory are linear in the text, whose length the
// file format bounds, apart from what Lua itself spends on keys whose hashes collide: its string
// hash samples long strings, so a text can make every key land in one chain. The entry caps bound
// that part, and a text past them is refused by counting its lines, before any key is hashed.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/lua/lua_api.h"

namespace CookieText {

// Tables a text may open below Cookies, the cookie's own table being the first.
inline constexpr int kMaxLevels = 101;
// Lines below the first, and keys of one table. Far above what a game keeps in a cookie, and low
// enough that a text of colliding keys at the caps still reads in a few seconds.
inline constexpr std::size_t kMaxEntries = 16384;
inline constexpr std::size_t kMaxKeysPerTable = 8192;

struct Outcome {
    bool loaded = false;
    // The text is no cookie text: the file holding it is broken.
    bool fileFault = false;
    // Why it did not load: "line 3: ..." for a text fault, the Lua message otherwise.
    std::string error;
};

// Reads `text` into the global Cookies of L, which must be a table. Leaves the stack as found.
// A failure of the Lua state itself (out of memory, or an error raised by a finalizer of the game
// that the collector ran meanwhile) is not a file fault; the text is then refused as a whole only
// when it came before the merge.
Outcome Read(lua_State* L, std::string_view text);

}  // namespace CookieText
