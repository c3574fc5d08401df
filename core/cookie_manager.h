#pragma once
// Persistent per-device key-value storage for the Lua logic: the global table "Cookies", whose
// top-level entries (the cookies) are tables of numbers, strings, booleans and nested tables.
// Each cookie is saved as one file in the cookie folder of the writable root: a 12-byte header
// ("KOOC", version 1, text length; little-endian) and the Lua text that rebuilds the cookie,
// deflated and enciphered. Main thread only: everything works on the main Lua state.
//
// Safety rules of this store:
//   - a cookie name is one plain file name (no "/", "\", "..", ":" or NUL), and an ext_path
//     folder must lie inside the writable root;
//   - a save writes a temporary beside "name.cfg" and renames it over that file
//     (engine/atomic_file.h), keeping the previous file as "name_bak.cfg", so a failed save never
//     loses the last good file;
//   - a file that does not read is moved aside to "<file>.broken" and the backup is tried;
//   - the cookie text is read as data, never run (core/cookie_text.h): a text outside the
//     writer's grammar is a broken file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cookie_text.h"
#include "core/seed_settings.h"
#include "engine/lua/lua_api.h"
#include "foundation/singleton.h"

namespace Define {
inline constexpr const char* COOKIE_VAR = "Cookies";
inline constexpr const char* COOKIE_COMMON = "common";
inline constexpr const char* COOKIE_FILE_PATH = "./cookies/";
inline constexpr const char* COMMON_COOKIE_FILE = "common.cfg";
inline constexpr std::uint32_t WINCLIENT_COOKIE_FILE = 0x434F4F4Bu;  // the bytes "KOOC"
inline constexpr std::int32_t COOKIE_FILE_VERSION = 1;
// Built-in cipher seed of every cookie file; SeedSettings::CookieFileSeed() is the one in force.
inline constexpr std::uint32_t CFGFILE_SEED = SeedSettings::kDefaultCookieFileSeed;
}  // namespace Define

struct CookieHeader {
    std::uint32_t fourcc = Define::WINCLIENT_COOKIE_FILE;
    std::int32_t version = Define::COOKIE_FILE_VERSION;
    std::int32_t raw_file_size = 0;

    static constexpr std::size_t kSize = 12;
    // Larger texts are refused before anything is allocated for them.
    static constexpr std::int32_t kMaxRawFileSize = 16 * 1024 * 1024;
};

class CookieHandler {
public:
    // Creates the global "Cookies" (replacing any earlier value) with the guard as __newindex.
    void Init(lua_State* lua_state);
    // Works on a state that already has its Cookies; takes the folders from the writable root.
    void Bind(lua_State* lua_state);
    // True once Init ran on this state (not on an earlier one at the same address).
    static bool IsInitialized(lua_State* L);

    // Loads the cookie from its file (lower-cased name + ".cfg"), or creates it empty. False only
    // when the name or folder is refused or Cookies is not a table.
    bool CreateCookie(const std::string& cookie_name, std::string_view ext_path);
    // True when the file (or its backup) was read into Cookies.
    bool ReadCookie(const std::string& cookie_name, std::string_view ext_path);

    void WriteCookieAll(std::string_view ext_path);
    // Saves the table at Cookies.p1.p2... ("common" when table_list is empty) as file_name; false
    // when the path misses a table, the text cannot be built or the file is not saved.
    bool WriteCookie(std::string_view file_name, std::string_view table_list, std::string_view ext_path);

    // Appends the lines of the table at idx below prefix. False for a key that cannot be saved,
    // a cycle or a nesting deeper than kMaxDepth.
    static bool SerializeTableType(lua_State* L, int idx, const std::string& prefix, std::string& out,
                                   int depth = 0);
    // The text of a string, number or boolean at idx; false (logged) for any other type.
    static bool SerializeBasicType(lua_State* L, int idx, std::string& out);
    static std::string NumberText(double v);
    static std::string QuotedText(std::string_view s);

    bool SaveToFile(const std::string& file_name, const std::string& text, std::string_view ext_path);

    // __newindex of Cookies and of every guarded table: (t, key, value).
    static int CheckNewType(lua_State* L);
    static bool CheckCircleAndSetMeta(lua_State* L, int idx, int& counter);
    static bool SetMetaTable(lua_State* L, int idx);

    // Moves the unreadable file aside and logs why.
    void ThrowReadFailedError(const std::string& path, const std::string& message);

    // Backslashes become "/", "//" becomes "/", and the folder ends with "/".
    static std::string NormalizePath(std::string_view path);
    static bool CreateDir(const std::string& folder);
    const std::string& GetCookiePath() const { return m_cookie_path; }
    void OpenLogOutput() {}

    // ---- file format ----
    // Header and enciphered deflate stream of text; nullopt (logged) when it cannot be built.
    static std::optional<std::vector<std::uint8_t>> EncodeCookieFile(std::string_view text);
    // The text inside a cookie file; nullopt with the reason in *error.
    static std::optional<std::string> DecodeCookieFile(std::span<const std::uint8_t> bytes, std::string* error);
    // Reads a cookie text into the main state's Cookies as data (core/cookie_text.h); the error
    // carries the "push cookie table to lua failed" prefix.
    CookieText::Outcome ReadCookieText(std::string_view text);

    // ---- names and folders ----
    static bool IsValidCookieName(std::string_view name);
    // The folder for ext_path (the default folder when empty), inside the writable root.
    std::optional<std::string> ResolveFolder(std::string_view ext_path) const;

    // Deepest nesting a save follows, counted from the cookie's own table (path parts included),
    // so that the reader takes back whatever was saved; a deeper table (or a cycle) is not saved.
    static constexpr int kMaxDepth = CookieText::kMaxLevels - 1;
    // Most tables an assigned table may hold below it in total.
    static constexpr int kMaxNestedTables = 50;

    lua_State* m_lua_state = nullptr;
    std::string m_cookie_path;

private:
    enum class ReadOutcome { Loaded, Missing, Failed };
    ReadOutcome ReadOneFile(const std::string& path);

    std::string m_root;  // the writable root at Init, without trailing "/"
};

class CookieManager : public Singleton<CookieManager> {
public:
    CookieManager();

    static CookieManager* sharedCookieManager() { return Instance(); }

    bool CreateCookie(const std::string& cookie_name, std::string_view ext_path = {});
    void WriteAllCookie(std::string_view ext_path = {});
    bool WriteSingleCookie(std::string_view file_name, std::string_view table_list, std::string_view ext_path = {});
    std::string GetCookiePath();

    CookieHandler& handler() { return m_cookie_handler; }

    static inline lua_State* m_state = nullptr;

private:
    // Binds the handler to the host's current main state; false when there is no running host.
    bool EnsureState();

    CookieHandler m_cookie_handler;
};
