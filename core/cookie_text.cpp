#include "core/cookie_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>

#include "engine/lua/lua.h"
#include "foundation/format.h"

namespace CookieText {

namespace {

// Everything below runs inside lua_cpcall, where a Lua error (out of memory, a finalizer that
// raises) unwinds with longjmp: no object with a destructor may live in those frames. The state
// of a read therefore sits in one plain struct owned by the caller.

struct Literal {
    enum class Kind { String, Number, Boolean };
    Kind kind = Kind::String;
    const char* begin = nullptr;  // the literal as written: for a string, its quotes included
    const char* end = nullptr;
    bool escaped = false;  // a string holding escapes
    double number = 0;
    bool boolean = false;

    std::string_view raw() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

struct Line {
    int keyCount = 0;
    Literal keys[kMaxLevels + 1];  // a value line may name one key below the deepest table
    bool opensTable = false;
    Literal value;
};

struct Context {
    const char* text = nullptr;
    std::size_t size = 0;
    // A text fault: what and where.
    const char* fault = nullptr;
    std::size_t faultLine = 0;
    bool merged = false;
    Line line;
    std::string_view open[kMaxLevels];  // keys of the tables now open, as written
    std::size_t keyCounts[kMaxLevels + 1];  // keys written so far into Cookies (0) and each open table
};

constexpr std::string_view kRootLine = "Cookies = Cookies or {}";
constexpr std::string_view kCookies = "Cookies";
constexpr std::string_view kAssign = " = ";
constexpr std::string_view kOrTable = " or {}";

bool StartsWith(const char* p, const char* end, std::string_view s) {
    return static_cast<std::size_t>(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number forms the writer produces: the shortest decimal text of a double, or a parenthesised
// infinity or NaN.
const char* ParseNumber(const char*& p, const char* end, Literal& lit) {
    lit.kind = Literal::Kind::Number;
    static constexpr struct {
        std::string_view text;
        double value;
    } kSpecial[] = {{"(1/0)", std::numeric_limits<double>::infinity()},
                    {"(-1/0)", -std::numeric_limits<double>::infinity()},
                    {"(0/0)", std::numeric_limits<double>::quiet_NaN()}};
    if (*p == '(') {
        for (const auto& s : kSpecial) {
            if (StartsWith(p, end, s.text)) {
                lit.number = s.value;
                p += s.text.size();
                return nullptr;
            }
        }
        return "a value in parentheses that is no number";
    }
    const char* q = p;
    if (q < end && *q == '-') ++q;
    const char* digits = q;
    while (q < end && IsDigit(*q)) ++q;
    if (q == digits) return "a number without digits";
    if (q < end && *q == '.') {
        const char* frac = ++q;
        while (q < end && IsDigit(*q)) ++q;
        if (q == frac) return "a number without digits after its dot";
    }
    if (q < end && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        const char* exp = q;
        while (q < end && IsDigit(*q)) ++q;
        if (q == exp) return "a number without digits in its exponent";
    }
    const std::from_chars_result r = std::from_chars(p, q, lit.number);
    if (r.ec != std::errc() || r.ptr != q) return "a number out of range";
    p = q;
    return nullptr;
}

const char* ParseString(const char*& p, const char* end, Literal& lit) {
    lit.kind = Literal::Kind::String;
    lit.escaped = false;
    const char* q = p + 1;
    while (q < end) {
        const char c = *q;
        if (c == '"') {
            p = q + 1;
            return nullptr;
        }
        if (c == '\r') return "a raw carriage return in a string";
        if (c == '\\') {
            if (q + 1 >= end) return "a string that ends in a backslash";
            const char e = q[1];
            if (e != 'n' && e != 'r' && e != '\\' && e != '"') return "an escape the cookie writer never writes";
            lit.escaped = true;
            q += 2;
            continue;
        }
        ++q;
    }
    return "a string without its closing quote";
}

const char* ParseLiteral(const char*& p, const char* end, Literal& lit) {
    lit.begin = p;
    const char* why = nullptr;
    if (p >= end) {
        why = "a missing value";
    } else if (*p == '"') {
        why = ParseString(p, end, lit);
    } else if (StartsWith(p, end, "true")) {
        lit.kind = Literal::Kind::Boolean;
        lit.boolean = true;
        p += 4;
    } else if (StartsWith(p, end, "false")) {
        lit.kind = Literal::Kind::Boolean;
        lit.boolean = false;
        p += 5;
    } else if (*p == '(' || *p == '-' || IsDigit(*p)) {
        why = ParseNumber(p, end, lit);
    } else {
        why = "something that is neither a string, a number nor a boolean";
    }
    lit.end = p;
    return why;
}

// One line after the first, without its line feed.
const char* ParseLine(const char* p, const char* end, Line& line) {
    const char* start = p;
    if (!StartsWith(p, end, kCookies)) return "a line that does not assign below Cookies";
    p += kCookies.size();
    line.keyCount = 0;
    while (p < end && *p == '[') {
        if (line.keyCount == kMaxLevels + 1) return "tables nested too deep";
        ++p;
        Literal& key = line.keys[line.keyCount];
        if (const char* why = ParseLiteral(p, end, key)) return why;
        if (p >= end || *p != ']') return "a key without its closing bracket";
        ++p;
        ++line.keyCount;
    }
    if (line.keyCount == 0) return "a line that assigns Cookies itself";
    const char* lhsEnd = p;
    if (!StartsWith(p, end, kAssign)) return "a line that is no assignment";
    p += kAssign.size();
    if (StartsWith(p, end, kCookies)) {
        // P = P or {}
        const std::size_t lhs = static_cast<std::size_t>(lhsEnd - start);
        if (static_cast<std::size_t>(end - p) != lhs + kOrTable.size() || std::memcmp(p, start, lhs) != 0 ||
            std::memcmp(p + lhs, kOrTable.data(), kOrTable.size()) != 0)
            return "a table line whose two sides differ";
        line.opensTable = true;
        return nullptr;
    }
    line.opensTable = false;
    if (const char* why = ParseLiteral(p, end, line.value)) return why;
    if (p != end) return "more after the value";
    return nullptr;
}

// Pushes the value of a literal (a string unescaped).
void PushLiteral(lua_State* L, const Literal& lit) {
    switch (lit.kind) {
        case Literal::Kind::Number: lua_pushnumber(L, lit.number); return;
        case Literal::Kind::Boolean: lua_pushboolean(L, lit.boolean ? 1 : 0); return;
        case Literal::Kind::String: break;
    }
    const char* b = lit.begin + 1;
    const char* e = lit.end - 1;
    if (!lit.escaped) {
        lua_pushlstring(L, b, static_cast<std::size_t>(e - b));
        return;
    }
    luaL_Buffer buf;
    luaL_buffinit(L, &buf);
    for (const char* q = b; q < e; ++q) {
        if (*q != '\\') {
            luaL_addchar(&buf, *q);
            continue;
        }
        ++q;
        luaL_addchar(&buf, *q == 'n' ? '\n' : *q == 'r' ? '\r' : *q);
    }
    luaL_pushresult(&buf);
}

// Values of src into dst, tables into the tables dst already holds under the same key.
void Merge(lua_State* L, int dst, int src) {
    if (!lua_checkstack(L, 8)) luaL_error(L, "stack overflow while merging a cookie");
    lua_pushnil(L);
    while (lua_next(L, src) != 0) {
        const int value = lua_gettop(L);
        if (lua_istable(L, value)) {
            lua_pushvalue(L, value - 1);
            lua_rawget(L, dst);
            if (lua_istable(L, -1)) {
                Merge(L, lua_gettop(L), value);
                lua_settop(L, value - 1);
                continue;
            }
            lua_pop(L, 1);
        }
        lua_pushvalue(L, value - 1);
        lua_insert(L, value);
        lua_rawset(L, dst);
    }
}

int Fault(Context& c, std::size_t line, const char* why) {
    c.fault = why;
    c.faultLine = line;
    return 0;
}

constexpr int kCookiesIdx = 1;
constexpr int kGuardIdx = 2;
constexpr int kRootIdx = 3;  // the text's own tables grow from here, apart from Cookies

// The line that holds one entry too many, or 0 when the text stays within kMaxEntries.
std::size_t LineBeyondEntryCap(const char* p, const char* end) {
    std::size_t lines = 0;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (++lines > kMaxEntries + 1) return lines;
        if (nl == nullptr) break;
        p = nl + 1;
    }
    return 0;
}

int Build(lua_State* L) {
    Context& c = *static_cast<Context*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    // Refused before Lua hashes a single key: what a text past the caps would cost depends on
    // how its keys collide.
    if (const std::size_t line = LineBeyondEntryCap(c.text, c.text + c.size))
        return Fault(c, line, "more entries than a cookie text may hold");
    // The open tables, the three fixed slots, a key and a value with the buffer that builds it.
    if (!lua_checkstack(L, kMaxLevels + 32)) luaL_error(L, "no room on the Lua stack for a cookie");
    lua_pushstring(L, "Cookies");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, kCookiesIdx)) luaL_error(L, "Cookies is not a table");
    if (!lua_getmetatable(L, kCookiesIdx)) lua_pushnil(L);
    lua_newtable(L);

    const char* p = c.text;
    const char* const end = c.text + c.size;
    std::size_t lineNo = 0;
    int depth = 0;  // tables open below Cookies
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        ++lineNo;
        if (nl == nullptr) return Fault(c, lineNo, "a last line without its line feed");
        if (lineNo == 1) {
            if (std::string_view(p, static_cast<std::size_t>(nl - p)) != kRootLine)
                return Fault(c, lineNo, "a text that does not begin with \"Cookies = Cookies or {}\"");
            p = nl + 1;
            continue;
        }
        Line& line = c.line;
        if (const char* why = ParseLine(p, nl, line)) return Fault(c, lineNo, why);
        const int m = line.keyCount;
        if (depth == 0) {
            if (!line.opensTable || m != 1 || line.keys[0].kind != Literal::Kind::String)
                return Fault(c, lineNo, "a second line that does not open a cookie");
        } else {
            // The cookie's own table is never left: a line above it would reach other cookies.
            if (m < 2) return Fault(c, lineNo, "a line outside its cookie");
            if (m - 1 > depth) return Fault(c, lineNo, "a line below a table that was never opened");
            for (int i = 0; i < m - 1; ++i)
                if (line.keys[i].raw() != c.open[i]) return Fault(c, lineNo, "a line below a table that is not open");
        }
        if (line.opensTable && m > kMaxLevels) return Fault(c, lineNo, "tables nested too deep");
        const Literal& key = line.keys[m - 1];
        if (key.kind == Literal::Kind::Number && std::isnan(key.number)) return Fault(c, lineNo, "a NaN key");

        lua_settop(L, kRootIdx + m - 1);  // the tables deeper than this line's are finished
        const int parent = lua_gettop(L);
        depth = m - 1;
        if (++c.keyCounts[m - 1] > kMaxKeysPerTable) return Fault(c, lineNo, "a table with more keys than a cookie may hold");
        PushLiteral(L, key);
        lua_pushvalue(L, -1);
        lua_rawget(L, parent);
        if (!lua_isnil(L, -1)) return Fault(c, lineNo, "a key written twice in one table");
        lua_pop(L, 1);
        if (line.opensTable) {
            lua_newtable(L);
            if (lua_istable(L, kGuardIdx)) {
                lua_pushvalue(L, kGuardIdx);
                lua_setmetatable(L, -2);
            }
            lua_pushvalue(L, -1);
            lua_insert(L, -3);  // parent, table, key, table
            lua_rawset(L, parent);
            c.open[m - 1] = key.raw();
            c.keyCounts[m] = 0;
            depth = m;
        } else {
            PushLiteral(L, line.value);
            lua_rawset(L, parent);
        }
        p = nl + 1;
    }
    if (lineNo < 2) return Fault(c, lineNo, "a text that names no cookie");
    lua_settop(L, kRootIdx);
    Merge(L, kCookiesIdx, kRootIdx);
    c.merged = true;
    return 0;
}

}  // namespace

Outcome Read(lua_State* L, std::string_view text) {
    Outcome out;
    if (L == nullptr) {
        out.error = "no Lua state";
        return out;
    }
    auto c = std::make_unique<Context>();
    c->text = text.data();
    c->size = text.size();
    const int top = lua_gettop(L);
    const int rc = lua_cpcall(L, &Build, c.get());
    if (rc != 0) {
        const char* m = lua_tostring(L, -1);
        out.error = m ? m : "error object is not a string";
    } else if (c->fault != nullptr) {
        out.fileFault = true;
        out.error = Format("line {0}: {1}", c->faultLine, c->fault);
    } else {
        out.loaded = c->merged;
    }
    lua_settop(L, top);
    return out;
}

}  // namespace CookieText
