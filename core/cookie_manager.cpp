/*
 * Saves tables of the Lua global named by COOKIE_VAR to compressed, encrypted files and loads them
 * back. Writing walks to a table, turns it into lines of assignments, deflates and encrypts the
 * text, and stores it beside a backup of the last file; reading runs the same chain backwards and
 * falls back on the backup. A __newindex guard in the global's metatable refuses what could not be
 * saved when a new key is assigned. CookieManager is the outer face: its calls first bind the
 * handler to the running Lua state, which the handler's methods rely on.
 */
#include "core/cookie_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <zlib.h>

#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "engine/atomic_file.h"
#include "engine/lua/lua.h"
#include "engine/unicode_case.h"
#include "foundation/data_deflate.h"
#include "foundation/data_encrypt.h"
#include "foundation/format.h"
#include "foundation/qlog.h"

namespace fs = std::filesystem;


namespace {

constexpr const char* kNeedTable = "Need Table Here!";
constexpr const char* kNeedKey = "Need Number or String Here!";
constexpr const char* kCannotAdd = "This Type Cannot Add to Cookies!Need[Table, Number, String]!";
constexpr const char* kCannotWrite = "This Type Cannot Write to Cookies!Need[Table, Number, String]!";
constexpr const char* kHasCycle = "Table Has Cycle!";

// Registry key telling a state the handler has already been bound to from one that only reuses
// the address of an earlier, closed state.
char kBoundStateKey;

// A file far larger than the biggest text could deflate to is not read into memory.
constexpr std::uintmax_t kMaxFileSize = CookieHeader::kSize + 2 * static_cast<std::uintmax_t>(CookieHeader::kMaxRawFileSize);

// Cookie file names are the lower-cased cookie names: "Bag" and "BAG" share one file, and so do
// "Ärger" and "ÄRGER" (letters of every cased script, not only ASCII).
std::string Lower(std::string_view s) { return engine::utf::ToLowerUtf8(s); }

// Low byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01. GetLE32
// is its inverse.
void PutLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Does no range check: at + 3 must lie inside the span, which DecodeCookieFile ensures by testing
// the size first. The bytes are widened before the shift, because a byte promoted to int and
// shifted by 24 could reach the sign bit.
std::uint32_t GetLE32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Used by both encoding and decoding. The seed is not part of the file header, so a file can be
// read back just when both sides get the same value.
std::uint32_t CookieSeed() {
    bool bad = false;
    const std::uint32_t seed = SeedSettings::CookieFileSeed(&bad);
    if (bad) QLog::LogWarning("{0} is not a 32-bit number; the built-in cookie seed is used", SeedSettings::kCookieFileSeedEnv);
    return seed;
}

// Pushes the global Cookies without running metamethods of the globals table.
void PushCookies(lua_State* L) {
    lua_pushstring(L, Define::COOKIE_VAR);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

bool IsStorable(int type) {
    return type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TTABLE || type == LUA_TBOOLEAN;
}

// NaN is refused because Lua raises an error when it is used to store into a table.
bool IsKey(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    if (t == LUA_TSTRING) return true;
    return t == LUA_TNUMBER && !std::isnan(lua_tonumber(L, idx));
}

// First pass of the guard: every key and value below the table at idx can be saved, and it holds
// at most kMaxNestedTables tables in all (a table holding itself runs past that).
bool CheckTree(lua_State* L, int idx, int& counter) {
    if (!lua_istable(L, idx)) {
        QLog::LogError("CheckCircleAndSetMeta Need Table!");
        return false;
    }
    // Each level of the recursion leaves a key and a value on the Lua stack while it goes deeper,
    // so room is asked for at every level.
    if (!lua_checkstack(L, 3)) return false;
    // idx must be an absolute index: the pushes from here on would make a negative one point
    // elsewhere.
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        if (!IsKey(L, -2)) {
            QLog::LogError(kNeedKey);
            // Key and value are both popped on an early exit, so the stack is as it was on entry.
            // After a full walk lua_next has already removed the last key.
            lua_pop(L, 2);
            return false;
        }
        const int vt = lua_type(L, -1);
        if (!IsStorable(vt)) {
            QLog::LogError("Table Contains Unsupported Value! Expected [Number, String, Table].");
            lua_pop(L, 2);
            return false;
        }
        if (vt == LUA_TTABLE) {
            // The counter is shared by the whole recursion, which therefore ends even on a table
            // that holds itself. A large tree without a cycle gets the same message once it passes
            // the cap, and a table reachable twice counts twice.
            if (++counter > CookieHandler::kMaxNestedTables) {
                QLog::LogError(kHasCycle);
                lua_pop(L, 2);
                return false;
            }
            if (!CheckTree(L, lua_gettop(L), counter)) {
                lua_pop(L, 2);
                return false;
            }
        }
        lua_pop(L, 1);
    }
    return true;
}

// Second pass: every nested table gets the guard, so later new keys anywhere below are checked.
bool AttachTree(lua_State* L, int idx) {
    if (!lua_checkstack(L, 3)) return false;
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        if (lua_istable(L, -1)) {
            const int child = lua_gettop(L);
            // This walk has no counter of its own and ends just because CheckTree accepted the
            // same tree before it; do not call it on an unchecked table.
            if (!CookieHandler::SetMetaTable(L, child) || !AttachTree(L, child)) {
                lua_pop(L, 2);
                return false;
            }
        }
        lua_pop(L, 1);
    }
    return true;
}

// Appends one line for each value below the table at idx, which must be absolute. With prefix P,
// the key "gold" holding 5 gives P["gold"] = 5, and a nested table "t" gives P["t"] = P["t"] or {}
// followed by its own entries under P["t"]. On failure out keeps the part written so far, so the
// caller has to discard it.
bool SerializeTree(lua_State* L, int idx, const std::string& prefix, std::string& out, int depth,
                   std::vector<const void*>& path) {
    if (!lua_istable(L, idx)) {
        QLog::LogError(kNeedTable);
        return false;
    }
    // path lists the tables open on the current branch, not those seen earlier. A table held by
    // two siblings is thus written twice and is no cycle; one found inside itself is. Each exit
    // after the push has to pop it again.
    const void* self = lua_topointer(L, idx);
    // Assignments to existing keys bypass the guard, so a cycle can still be built in memory.
    if (std::find(path.begin(), path.end(), self) != path.end()) {
        QLog::LogError(kHasCycle);
        return false;
    }
    if (depth > CookieHandler::kMaxDepth) {
        QLog::LogError("Cookie tables nested deeper than {0} levels", CookieHandler::kMaxDepth);
        return false;
    }
    if (!lua_checkstack(L, 3)) return false;
    path.push_back(self);
    std::size_t keys = 0;
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        // Tables shared along many paths are written once per path; that must not grow without end.
        if (out.size() > static_cast<std::size_t>(CookieHeader::kMaxRawFileSize)) {
            QLog::LogError("Cookie text larger than {0} bytes", CookieHeader::kMaxRawFileSize);
            lua_pop(L, 2);
            path.pop_back();
            return false;
        }
        std::string key;
        if (!CookieHandler::SerializeBasicType(L, -2, key)) {
            lua_pop(L, 2);
            path.pop_back();
            return false;
        }
        const int vt = lua_type(L, -1);
        // The reader refuses a table past its cap: such a save could never be read back.
        if ((vt == LUA_TTABLE || vt == LUA_TNUMBER || vt == LUA_TSTRING || vt == LUA_TBOOLEAN) &&
            ++keys > CookieText::kMaxKeysPerTable) {
            QLog::LogError("Cookie table with more than {0} keys", CookieText::kMaxKeysPerTable);
            lua_pop(L, 2);
            path.pop_back();
            return false;
        }
        const std::string entry = prefix + "[" + key + "]";
        if (vt == LUA_TTABLE) {
            // Written before the nested entries, so the table exists by the time they are
            // assigned. In Lua terms the "or {}" keeps a table that is already there.
            out += entry + " = " + entry + " or {}\n";
            if (!SerializeTree(L, lua_gettop(L), entry, out, depth + 1, path)) {
                lua_pop(L, 2);
                path.pop_back();
                return false;
            }
        } else if (vt == LUA_TNUMBER || vt == LUA_TSTRING || vt == LUA_TBOOLEAN) {
            std::string value;
            CookieHandler::SerializeBasicType(L, -1, value);
            out += entry + " = " + value + "\n";
        } else {
            // An unsupported value costs just its own entry: it is logged, and the walk goes on. A
            // key that cannot be written ends the whole save instead.
            QLog::LogError(kCannotWrite);
        }
        lua_pop(L, 1);
    }
    path.pop_back();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Names and folders

std::string CookieHandler::NormalizePath(std::string_view path) {
    // Gives forward slashes, no doubled ones and one at the end: a//b becomes a/b/, and an empty
    // path becomes a single slash. Callers rely on the closing slash when they append a name or
    // compare a prefix.
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    std::string collapsed;
    collapsed.reserve(out.size() + 1);
    for (char c : out) {
        if (c == '/' && !collapsed.empty() && collapsed.back() == '/') continue;
        collapsed.push_back(c);
    }
    if (collapsed.empty() || collapsed.back() != '/') collapsed.push_back('/');
    return collapsed;
}

bool CookieHandler::IsValidCookieName(std::string_view name) {
    if (name.empty()) return false;
    // The length 4 is given so that the zero character counts as one of the refused ones; without
    // it the view would end in front of it.
    if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
    // Two dots in a row are refused anywhere, so "a..b" fails while "a.b" passes.
    return name.find("..") == std::string_view::npos;
}

// Turns a folder given by the caller into one at or below the writable root, ending in a slash.
// With root /data/app, both "save//slot1" and "/data/app/save/slot1" give /data/app/save/slot1/.
// "/data/application" is refused, because the compared root ends in a slash, and so are ".."
// segments and drive names such as "C:".
std::optional<std::string> CookieHandler::ResolveFolder(std::string_view ext_path) const {
    if (m_root.empty()) return std::nullopt;
    // No folder given means the default cookie folder that Bind worked out.
    if (ext_path.empty()) return m_cookie_path;
    if (ext_path.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string root = NormalizePath(m_root);
    std::string p = NormalizePath(ext_path);
    std::string_view rel = p;
    if (!rel.empty() && rel.front() == '/') {
        // An absolute folder is taken only when it is the writable root or lies below it.
        if (rel.substr(0, root.size()) != root) return std::nullopt;
        rel.remove_prefix(root.size());
    }
    std::string out = root;
    while (!rel.empty()) {
        const std::size_t slash = rel.find('/');
        const std::string_view seg = rel.substr(0, slash);
        rel.remove_prefix(slash == std::string_view::npos ? rel.size() : slash + 1);
        // Empty and "." segments change nothing and are dropped, so they do not show up in the
        // result.
        if (seg.empty() || seg == ".") continue;
        if (seg == ".." || seg.find(':') != std::string_view::npos) return std::nullopt;
        out.append(seg);
        out.push_back('/');
    }
    return out;
}

bool CookieHandler::CreateDir(const std::string& folder) {
    std::error_code ec;
    // The error_code forms report failure without throwing, so a folder that cannot be made ends
    // as false and a log line.
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    if (ec) {
        QLog::LogError("CookieHandler create folder {0} failed: {1}", folder, ec.message());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Binding to the Lua state and the guard

void CookieHandler::Init(lua_State* lua_state) {
    // Comes before the null test, so the paths are set and an old state pointer is dropped even
    // when no state is given.
    Bind(lua_state);
    if (lua_state == nullptr) return;

    lua_State* L = lua_state;
    // The new table replaces whatever the global held before, so Init empties the cookies in
    // memory. EnsureState therefore calls it just for a state that carries no mark yet.
    lua_newtable(L);                      // Cookies
    lua_newtable(L);                      // its metatable
    lua_pushcfunction(L, &CookieHandler::CheckNewType);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_pushstring(L, Define::COOKIE_VAR);
    // lua_rawset wants the key below the value, so the name is moved under the table that was
    // built first.
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);

    // The address of a static variable serves as a key that no other code picks by accident. The
    // mark is set last, so a Lua error during the set-up leaves the state unmarked.
    lua_pushlightuserdata(L, &kBoundStateKey);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// A state without the mark yields nil, which reads as false. The stack is left as it was.
bool CookieHandler::IsInitialized(lua_State* L) {
    lua_pushlightuserdata(L, &kBoundStateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool bound = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return bound;
}

// Points the handler at a state and works out the folders without touching the Cookies table, so a
// state that already has cookies keeps them.
void CookieHandler::Bind(lua_State* lua_state) {
    m_lua_state = lua_state;
    // Closing separators are cut, so "/data/" becomes "/data", but a root of "/" stays. An empty
    // root means that there is no place to write, which the file operations test for.
    m_root = PathRoots::m_persistent_data_path;
    while (m_root.size() > 1 && (m_root.back() == '/' || m_root.back() == '\\')) m_root.pop_back();
    m_cookie_path = m_root.empty() ? std::string() : NormalizePath(m_root + "/" + Define::COOKIE_FILE_PATH);
    if (m_root.empty()) QLog::LogError("CookieHandler: no writable folder; cookies are neither read nor saved");
}

// No C++ object with a destructor lives across the Lua calls here: they may raise a Lua error.
int CookieHandler::CheckNewType(lua_State* L) {
    // Fixes the layout at table, key, value in slots 1 to 3, whatever number of arguments a direct
    // call passes.
    lua_settop(L, 3);
    if (!lua_istable(L, 1)) {
        QLog::LogError(kNeedTable);
        return 0;
    }
    if (!IsKey(L, 2)) {
        QLog::LogError(kNeedKey);
        // A refusal is logged and the assignment dropped; no Lua error is raised, so the script
        // goes on without the key.
        return 0;
    }
    const int vt = lua_type(L, 3);
    // nil is not storable either, so assigning nil to an absent key is logged as refused. Clearing
    // a key that exists does not come here, as Lua calls __newindex for absent keys.
    if (!IsStorable(vt)) {
        QLog::LogError(kCannotAdd);
        return 0;
    }
    if (vt == LUA_TTABLE) {
        // Counts nested tables; the assigned table itself is not included.
        int counter = 0;
        if (!CheckCircleAndSetMeta(L, 3, counter) || !SetMetaTable(L, 3)) {
            QLog::LogError(kCannotAdd);
            return 0;
        }
    }
    // Raw, because an ordinary assignment of the still absent key would call this function again
    // without end.
    lua_rawset(L, 1);
    return 0;
}

bool CookieHandler::CheckCircleAndSetMeta(lua_State* L, int idx, int& counter) {
    // Made absolute before anything is pushed: with 5 values on the stack, -1 becomes 5.
    idx = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    const int top = lua_gettop(L);
    // Checked whole before any table is touched, so a refused table keeps its metatable.
    const bool ok = CheckTree(L, idx, counter) && AttachTree(L, idx);
    lua_settop(L, top);
    return ok;
}

// Gives the table at idx the same metatable that the Cookies table has, so one guard function
// serves the whole tree. Whatever metatable the table had before is replaced.
bool CookieHandler::SetMetaTable(lua_State* L, int idx) {
    idx = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    PushCookies(L);
    // lua_getmetatable pushes nothing when there is no metatable, so in both failing cases one
    // value has to be popped.
    if (!lua_istable(L, -1) || !lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        QLog::LogError("Need Table to SetMetatable!");
        return false;
    }
    lua_setmetatable(L, idx);
    lua_pop(L, 1);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Text of a cookie

std::string CookieHandler::NumberText(double v) {
    // Lua has no numeral for NaN and the infinities, so they are written as divisions that produce
    // them.
    if (std::isnan(v)) return "(0/0)";
    if (std::isinf(v)) return v > 0 ? "(1/0)" : "(-1/0)";
    // The longest shortest-form double takes 24 characters, so 32 are enough. to_chars adds no
    // closing zero, hence the end pointer below.
    char buf[32];
    // Shortest text that reads back as the same double, with a dot whatever the locale.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Escapes the newline, carriage return, backslash and double quote, and passes other bytes
// through. As no raw newline is left, an entry stays on one line, which WriteCookie relies on when
// it counts entries.
std::string CookieHandler::QuotedText(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    for (char c : s) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default: out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

// Replaces the contents of out on success and leaves it untouched on failure. The type is tested
// before a value is fetched: lua_tolstring would turn a number into a string in place, and doing
// that to a key confuses a running lua_next.
bool CookieHandler::SerializeBasicType(lua_State* L, int idx, std::string& out) {
    switch (lua_type(L, idx)) {
        case LUA_TSTRING: {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            out = QuotedText(std::string_view(s, len));
            return true;
        }
        case LUA_TNUMBER:
            out = NumberText(lua_tonumber(L, idx));
            return true;
        case LUA_TBOOLEAN:
            out = lua_toboolean(L, idx) ? "true" : "false";
            return true;
        default:
            QLog::LuaLog(1, " push cookie filed;  Need Basic Type Here!");
            return false;
    }
}

bool CookieHandler::SerializeTableType(lua_State* L, int idx, const std::string& prefix, std::string& out, int depth) {
    // The walk below needs an absolute index. The list of open tables starts empty for each call.
    idx = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    std::vector<const void*> path;
    return SerializeTree(L, idx, prefix, out, depth, path);
}

// ---------------------------------------------------------------------------------------------
// File format

std::optional<std::vector<std::uint8_t>> CookieHandler::EncodeCookieFile(std::string_view text) {
    // An empty text is refused here because the decoder rejects a raw size of 0; the upper limit
    // matches the decoder's as well.
    if (text.empty() || text.size() > static_cast<std::size_t>(CookieHeader::kMaxRawFileSize)) return std::nullopt;
    // zlib's bound: a small or incompressible text grows a little and must still fit.
    std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(text.size())));
    const int n = DataDeflate::Deflate(packed, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (n < 0) return std::nullopt;
    packed.resize(static_cast<std::size_t>(n));
    // Encryption follows compression, since encrypted bytes would hardly shrink. DecodeCookieFile
    // undoes the two steps in the opposite order.
    DataEncrypt::EncryptDataAsWow(packed, static_cast<std::uint32_t>(n), CookieSeed());

    std::vector<std::uint8_t> file;
    file.reserve(CookieHeader::kSize + packed.size());
    // The header stays unencrypted, so the reader can reject a foreign or outdated file before
    // decrypting. The third field is the size of the text, not of the packed bytes that follow.
    PutLE32(file, Define::WINCLIENT_COOKIE_FILE);
    PutLE32(file, static_cast<std::uint32_t>(Define::COOKIE_FILE_VERSION));
    PutLE32(file, static_cast<std::uint32_t>(text.size()));
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

// Returns the text or nullopt; the reason goes to error when the caller passed a pointer. The
// checks run from cheap to costly: length, format mark, version, size, and then decrypting and
// inflating.
std::optional<std::string> CookieHandler::DecodeCookieFile(std::span<const std::uint8_t> bytes, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.size() < CookieHeader::kSize) return fail("cookie file size is less than CookieHeader's length  ");
    CookieHeader h;
    h.fourcc = GetLE32(bytes, 0);
    h.version = static_cast<std::int32_t>(GetLE32(bytes, 4));
    h.raw_file_size = static_cast<std::int32_t>(GetLE32(bytes, 8));
    if (h.fourcc != Define::WINCLIENT_COOKIE_FILE) return fail("CookieFile Format Error!");
    if (h.version != Define::COOKIE_FILE_VERSION) return fail("CookieFile Need Update!");
    // The size comes from the file: bounded before it sizes the output.
    if (h.raw_file_size <= 0 || h.raw_file_size > CookieHeader::kMaxRawFileSize) return fail("CookieFile Format Error!");

    // A copy, because decrypting works in place and the input is read-only.
    std::vector<std::uint8_t> payload(bytes.begin() + CookieHeader::kSize, bytes.end());
    DataEncrypt::DecryptDataAsWow(payload, static_cast<std::uint32_t>(payload.size()), CookieSeed());
    std::string text(static_cast<std::size_t>(h.raw_file_size), '\0');
    const int n = DataDeflate::Inflate(payload, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    // The inflated length has to equal the header's exactly: a failure code and a shorter text are
    // both refused.
    if (n != h.raw_file_size) return fail("cookie DataDeflate.Inflate failed");
    return text;
}

CookieText::Outcome CookieHandler::ReadCookieText(std::string_view text) {
    CookieText::Outcome out;
    lua_State* L = m_lua_state;
    if (L == nullptr) {
        out.error = "no Lua state";
        return out;
    }
    const int top = lua_gettop(L);
    // Just looks whether the global is a table, and restores the stack before the reader starts.
    PushCookies(L);
    const bool is_table = lua_istable(L, -1);
    lua_settop(L, top);
    if (!is_table) {
        out.error = kNeedTable;
        return out;
    }
    out = CookieText::Read(L, text);
    if (!out.loaded) out.error = Format("push cookie table to lua failed {0}", std::vector<std::string>{out.error});
    return out;
}

// ---------------------------------------------------------------------------------------------
// Reading

void CookieHandler::ThrowReadFailedError(const std::string& path, const std::string& message) {
    // Throws nothing: it moves the file aside, or deletes it when the rename fails, and logs the
    // message. Either way the next read should not meet the same bad file, and the next save does
    // not copy it over the backup.
    std::error_code ec;
    // Kept for a look later rather than deleted; a newer broken file replaces an older one.
    fs::rename(path, path + ".broken", ec);
    if (ec) fs::remove(path, ec);
    QLog::LogError("Read cookie failed , error : {0}", message);
}

// A missing file is reported without a log line, since a cookie that was not saved yet is normal.
// A file is moved aside just when its own content is at fault: too large, not decodable, or
// refused by the text reader. Failures to open or read it, or of the Lua state, leave it in place.
CookieHandler::ReadOutcome CookieHandler::ReadOneFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return ReadOutcome::Missing;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        QLog::LogError("Read cookie failed , error : {0}", "open cookie file failed");
        return ReadOutcome::Failed;
    }
    // Tested on the reported size, before the content is read into memory.
    if (size > kMaxFileSize) {
        ThrowReadFailedError(path, "CookieFile Format Error!");
        return ReadOutcome::Failed;
    }
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            // May pass: the file stays where it is.
            QLog::LogError("Read cookie failed , error : {0}", "open cookie file failed");
            return ReadOutcome::Failed;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            QLog::LogError("Read cookie failed , error : {0}", "Read cfg buffer error");
            return ReadOutcome::Failed;
        }
    }
    std::string error;
    std::optional<std::string> text = DecodeCookieFile(bytes, &error);
    if (!text) {
        ThrowReadFailedError(path, error);
        return ReadOutcome::Failed;
    }
    const CookieText::Outcome read = ReadCookieText(*text);
    if (read.loaded) return ReadOutcome::Loaded;
    if (read.fileFault) {
        ThrowReadFailedError(path, read.error);
    } else {
        // The Lua state failed, not the file: it stays for the next try.
        QLog::LogError("Read cookie failed , error : {0}", read.error);
    }
    return ReadOutcome::Failed;
}

// For "Bag" it tries bag.cfg and then bag_bak.cfg. The backup is used both when the main file is
// missing and when it failed, so the result may be one save older.
bool CookieHandler::ReadCookie(const std::string& cookie_name, std::string_view ext_path) {
    const std::string name = Lower(cookie_name);
    if (!IsValidCookieName(name)) return false;
    const std::optional<std::string> folder = ResolveFolder(ext_path);
    if (!folder) return false;
    if (ReadOneFile(*folder + name + ".cfg") == ReadOutcome::Loaded) return true;
    if (ReadOneFile(*folder + name + "_bak.cfg") == ReadOutcome::Loaded) {
        QLog::LogWarning("Cookie {0} was read from its backup file", name);
        return true;
    }
    return false;
}

// Makes sure a cookie table of this name exists: it is loaded from disk if possible, and otherwise
// starts empty. The Lua key is the lower-cased name too, so scripts have to look for "bag" after
// asking for "Bag".
bool CookieHandler::CreateCookie(const std::string& cookie_name, std::string_view ext_path) {
    const std::string name = Lower(cookie_name);
    if (!IsValidCookieName(name)) {
        QLog::LogError("Cookie name refused: {0}", name);
        return false;
    }
    // Without a writable root no folder can be resolved; the check is then skipped, and the cookie
    // lives in memory alone.
    if (!m_root.empty() && !ResolveFolder(ext_path)) {
        QLog::LogError("Cookie folder refused: {0}", std::string(ext_path));
        return false;
    }
    lua_State* L = m_lua_state;
    if (L == nullptr) return false;
    const int top = lua_gettop(L);
    PushCookies(L);
    const bool is_table = lua_istable(L, -1);
    lua_settop(L, top);
    if (!is_table) {
        QLog::LogError(kNeedTable);
        return false;
    }
    if (!m_root.empty() && ReadCookie(name, ext_path)) return true;

    // A normal assignment of a new key, so the guard checks the table and gives it the metatable.
    PushCookies(L);
    const int cookies = lua_gettop(L);
    // The old entry is removed raw first. Lua calls __newindex just for absent keys, so without
    // this step an existing entry would be overwritten past the guard. It also means that a table
    // already in memory is replaced by an empty one when nothing could be loaded.
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnil(L);
    lua_rawset(L, cookies);
    lua_pushlstring(L, name.data(), name.size());
    lua_newtable(L);
    lua_settable(L, cookies);
    lua_settop(L, top);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

void CookieHandler::WriteCookieAll(std::string_view ext_path) {
    lua_State* L = m_lua_state;
    if (L == nullptr) return;
    // Names are copied out before the first write, so no table walk is open while the cookies are
    // serialized, and no pointer into a Lua string outlives its stack slot.
    std::vector<std::string> keys;
    const int top = lua_gettop(L);
    PushCookies(L);
    if (lua_istable(L, -1)) {
        const int cookies = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, cookies) != 0) {
            // The type is asked first, since lua_tolstring on a number key would change the key in
            // place and derail lua_next.
            if (lua_type(L, -2) == LUA_TSTRING) {
                std::size_t len = 0;
                const char* s = lua_tolstring(L, -2, &len);
                keys.emplace_back(s, len);
            } else if (lua_type(L, -2) == LUA_TNUMBER) {
                keys.push_back(NumberText(lua_tonumber(L, -2)));
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    // Results are not looked at: one cookie that cannot be saved does not keep the rest from being
    // written.
    for (const std::string& key : keys) WriteCookie(key, key, ext_path);
}

// Saves the table found by following table_list, a path split at dots, into the file file_name.
// For "bag.items" the text opens with a line for the global, one for its "bag" and one for "items"
// inside it; the entries of "items" follow. The lines for the outer tables let the text rebuild
// the whole path. If a step is not a table, nothing is written.
bool CookieHandler::WriteCookie(std::string_view file_name, std::string_view table_list, std::string_view ext_path) {
    lua_State* L = m_lua_state;
    if (L == nullptr) return false;
    const std::string name = Lower(file_name);
    if (!IsValidCookieName(name)) {
        QLog::LogError("Cookie name refused: {0}", name);
        return false;
    }
    std::string_view tables = table_list.empty() ? std::string_view(Define::COOKIE_COMMON) : table_list;

    const int top = lua_gettop(L);
    std::string text = std::string(Define::COOKIE_VAR) + " = " + Define::COOKIE_VAR + " or {}\n";
    std::string prefix = Define::COOKIE_VAR;
    PushCookies(L);
    bool ok = lua_istable(L, -1);
    int parts = 0;
    while (ok) {
        // Counts path steps: "bag.items" ends with 2, so serializing starts at depth 1, and a
        // single name starts at depth 0.
        ++parts;
        const std::size_t dot = tables.find('.');
        const std::string_view part = tables.substr(0, dot);
        prefix += "[" + QuotedText(part) + "]";
        text += prefix + " = " + prefix + " or {}\n";
        lua_pushlstring(L, part.data(), part.size());
        // Raw, so a missing name gives nil without running metamethods. The parent is then
        // removed, which leaves the current table alone on top for the next step.
        lua_rawget(L, -2);
        lua_remove(L, -2);
        ok = lua_istable(L, -1);
        if (dot == std::string_view::npos) break;
        tables.remove_prefix(dot + 1);
    }
    // The path counts towards the nesting the reader takes back.
    if (ok) ok = SerializeTableType(L, -1, prefix, text, parts - 1);
    lua_settop(L, top);
    if (!ok) return false;
    // One line stands for one entry, apart from the first, which sets up the global. A cookie
    // "bag" with two plain values has 4 lines and so counts as 3 entries.
    if (const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        lines - 1 > CookieText::kMaxEntries) {
        QLog::LogError("Cookie {0} has more than {1} entries; it is not saved", name, CookieText::kMaxEntries);
        return false;
    }
    return SaveToFile(name, text, ext_path);
}

bool CookieHandler::SaveToFile(const std::string& file_name, const std::string& text, std::string_view ext_path) {
    const std::optional<std::string> folder = ResolveFolder(ext_path);
    if (!folder) {
        if (m_root.empty())
            QLog::LogError("CookieHandler: no writable folder; {0} is not saved", file_name);
        else
            QLog::LogError("Cookie folder refused: {0}", std::string(ext_path));
        return false;
    }
    if (!CreateDir(*folder)) return false;
    // Encoded before a file is touched, so a text that cannot be packed leaves the saved file and
    // its backup as they were.
    const std::optional<std::vector<std::uint8_t>> bytes = EncodeCookieFile(text);
    if (!bytes) {
        QLog::LogError("Compress Table {0} Error!", file_name);
        return false;
    }
    // ReadCookie builds the same two names; change them together.
    const std::string target = *folder + file_name + ".cfg";
    const std::string backup = *folder + file_name + "_bak.cfg";

    // Synced before the rename: a cookie is the player's own data and has no copy elsewhere.
    const engine::AtomicWriteOptions durable{engine::Durability::kSyncFile, 0644};
    std::error_code ec;
    // The last good file stays beside the new one; the reader falls back on it. The backup itself
    // is only a second chance and is not synced.
    if (fs::exists(target, ec) && !engine::CopyFileAtomic(target, backup, {engine::Durability::kRename, 0644}))
        QLog::LogWarning("CookieHandler copy file failed");

    engine::AtomicWriteResult r = engine::WriteFileAtomic(target, *bytes, durable);
    if (r) return true;
    QLog::LogError("CookieHandler write file failed , error :  {0}\n try save again.", r.Message());
    // One more try with the same bytes; a second failure is reported to the caller as false.
    r = engine::WriteFileAtomic(target, *bytes, durable);
    if (r) return true;
    QLog::LogError("CookieHandler write file failed , error :  {0}\n Copy back file to source file  ", r.Message());
    return false;
}

// ---------------------------------------------------------------------------------------------
// CookieManager

CookieManager::CookieManager() { EnsureState(); }

// Run at the start of the manager's calls, because the Lua host may have been stopped or replaced
// since the last one. False means that no usable state exists, and the callers then leave the
// handler alone.
bool CookieManager::EnsureState() {
    LuaScriptMgr* mgr = LuaScriptMgr::Current();
    if (mgr == nullptr || !mgr->lua || mgr->lua->disposed()) {
        QLog::LogError("CookieManager: the Lua host is not running");
        return false;
    }
    // Three cases follow: a state without the mark is set up from scratch, even at an address seen
    // before; a marked state other than the bound one is just bound; the bound one needs nothing.
    lua_State* L = mgr->lua->L();
    // A new host state gets its own Cookies; a state that has one keeps it.
    if (!CookieHandler::IsInitialized(L))
        m_cookie_handler.Init(L);
    else if (m_cookie_handler.m_lua_state != L)
        m_cookie_handler.Bind(L);
    m_state = L;
    return true;
}

bool CookieManager::CreateCookie(const std::string& cookie_name, std::string_view ext_path) {
    return EnsureState() && m_cookie_handler.CreateCookie(cookie_name, ext_path);
}

void CookieManager::WriteAllCookie(std::string_view ext_path) {
    if (EnsureState()) m_cookie_handler.WriteCookieAll(ext_path);
}

bool CookieManager::WriteSingleCookie(std::string_view file_name, std::string_view table_list, std::string_view ext_path) {
    return EnsureState() && m_cookie_handler.WriteCookie(file_name, table_list, ext_path);
}

std::string CookieManager::GetCookiePath() {
    // The result is ignored on purpose of the return value: without a running host the caller gets
    // the path from the last binding.
    EnsureState();
    return m_cookie_handler.GetCookiePath();
}
