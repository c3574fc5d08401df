/*
 * Drives the cookie store from Lua table to file and back: scripts fill tables below the global
 * Cookies, the store writes each as a header plus an encoded text, and a later load checks that
 * text and rebuilds the tables. Restart plays the next run of the client, so whatever a test finds
 * after it has come through the files in CookieDir. Damaged and hostile files are built by hand
 * and must end in a log message, a file moved aside and either the backup or an empty cookie. The
 * write hook and its failure counter are global to the process, which is why TearDown resets them.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/core_lua.h"
#include "engine/engine_lua.h"
#include "core/cookie_manager.h"
#include "engine/atomic_file.h"
#include "core/lua_script_mgr.h"
#include "foundation/data_deflate.h"
#include "tests/core/lua_host_test_support.h"
#include "tests/support/atomic_temps.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// Both conversions copy by range, not as C strings, so zero bytes inside a cookie file survive.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string Text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// A cookie file around any text, the way the client writes one.
std::string FileOf(const std::string& text) {
    // A text the encoder turns down comes back as an empty string, so callers that need a real
    // file have to check for that.
    auto bytes = CookieHandler::EncodeCookieFile(text);
    return bytes ? Text(*bytes) : std::string();
}

const std::string kRoot = "Cookies = Cookies or {}\n";
const std::string kOpenC = "Cookies[\"c\"] = Cookies[\"c\"] or {}\n";

// Key number i of a set that all land in one chain of Lua 5.1's string hash: 40 characters, of
// which the hash samples every second from the end (39, 37, ..., 1); the number is spelt in the
// others.
std::string CollidingKey(std::size_t i) {
    // The number is written in base 26, lowest digit first, at the even positions. For i = 27 the
    // digits are 1 and 1, so the key starts with "bab" and the rest stays 'a'. The odd positions
    // never change, and those are the ones the hash reads.
    std::string key(40, 'a');
    for (std::size_t pos = 0; pos < key.size() && i > 0; pos += 2) {
        key[pos] = static_cast<char>('a' + i % 26);
        i /= 26;
    }
    return key;
}

// Below the opened cookie "c": `count` value lines of colliding keys, each in the table
// Cookies["c"] itself or, when `perTable` is smaller, spread over tables of that many keys.
std::string CollidingText(std::size_t count, std::size_t perTable) {
    std::string text = kRoot + kOpenC;
    std::string table;
    for (std::size_t i = 0; i < count; ++i) {
        // At each multiple of perTable a new table is opened before its keys, numbered from 1:
        // with 1000 keys to a table, i = 1000 opens Cookies["c"][2]. A table has to be opened by
        // its own line before anything is assigned below it.
        if (perTable < count && i % perTable == 0) {
            table = "Cookies[\"c\"][" + std::to_string(i / perTable + 1) + "]";
            text += table + " = " + table + " or {}\n";
        } else if (perTable >= count && i == 0) {
            // All keys go straight into the cookie, which kOpenC has already opened, so no further
            // line is needed.
            table = "Cookies[\"c\"]";
        }
        text += table + "[\"" + CollidingKey(i) + "\"] = " + std::to_string(i) + "\n";
    }
    return text;
}

// Lua helpers shared by the runs of a test: a fixed set of awkward values and a deep compare.
constexpr const char* kValuesLua = R"(
function awkward()
  local bytes = {}
  for i = 0, 255 do bytes[#bytes + 1] = string.char(i) end
  return {
    quote = 'say "hi"', backslash = [[back\slash\]], crlf = "a\r\nb\rc\n", empty = "",
    all_bytes = table.concat(bytes),
    int = 42, neg = -7, big = 2^53, float = 0.1, third = 1/3, tiny = 5e-324, huge = 1e300,
    inf = 1/0, ninf = -1/0, nan = 0/0, yes = true, no = false,
    [1] = "one", [2.5] = "two and a half", [-3] = "minus three", [1/0] = "infinite key",
    nested = { a = { b = { c = "deep", [7] = false } }, list = { 1, 2, 3 } },
  }
end
function same(a, b)
  if type(a) ~= type(b) then return false end
  if type(a) == "number" then return a == b or (a ~= a and b ~= b) end
  if type(a) ~= "table" then return a == b end
  for k, v in pairs(a) do if not same(v, b[k]) then return false end end
  for k in pairs(b) do if a[k] == nil then return false end end
  return true
end
function noise()
  local r, s = 12345, {}
  for i = 1, 2000 do r = (r * 1103515245 + 12345) % 2147483648 s[i] = string.char(r % 256) end
  return table.concat(s)
end
function chain(n)
  local t = {} local cur = t
  for i = 1, n do cur.x = {} cur = cur.x end
  return t
end
function wide(n)
  local t = {}
  for i = 1, n do t[i] = {} end
  return t
end
)";

// The file name behind an open descriptor.
std::string NameOf(int fd) {
    // A descriptor that cannot be resolved gives an empty name instead of an exception, and
    // FullDiskWrite then treats it as the cookie file.
    std::error_code ec;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).filename().string();
}

// Fails every write of the next `fail_left` calls after writing a few bytes, as a full disk does.
// The copy to the backup file is left alone: these tests are about the cookie file itself.
int fail_left = 0;
// Stands in for write once it is installed through SetWrite. Each failing call lowers fail_left by
// one, and at zero calls go through again; writes to the backup neither fail nor use up the count.
// The few bytes written first leave a partial file behind, which the save has to cope with.
ssize_t FullDiskWrite(int fd, const void* buf, std::size_t count) {
    if (fail_left > 0 && NameOf(fd).find("_bak.cfg") == std::string::npos) {
        --fail_left;
        (void)::write(fd, buf, count < 5 ? count : 5);
        // Set after the real write, which may change errno itself.
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, buf, count);
}

// Runs each test with a Lua host, the helper functions of kValuesLua and a live store. Checks on
// the tables go through Eval, so they see what a script would see.
class CookieStore : public LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        mgr->DoString(kValuesLua);
        CookieManager::Instance();  // Cookies exists from the store's first use on
    }
    void TearDown() override {
        // The hook comes off first, so a test that ended early cannot make later writes fail. The
        // store is destroyed before the base class takes down the Lua host that holds its tables.
        engine::atomic_file_testing::SetWrite(nullptr);
        fail_left = 0;
        CookieManager::DestroyInstance();
        LuaHostTest::TearDown();
    }

    // Closes the Lua host and the store and starts both again, as the next run of the client.
    void Restart() {
        // The store goes before the Lua host, as in TearDown. Only the files in the test's folder
        // outlive this call.
        CookieManager::DestroyInstance();
        mgr->Destroy();
        // Without this reset the new host would be built while the old one is still alive, because
        // make_unique runs before the assignment.
        mgr.reset();
        mgr = std::make_unique<LuaScriptMgr>();
        // Set before Start, so that the new host knows CookieManager and the engine classes.
        LuaScriptMgr::mBindClasses = [](lua_State* L) {
            BindEngineLua(L);
            BindCoreLua(L);
        };
        mgr->Start();
        // The helpers lived in the closed Lua state and have to be loaded again.
        mgr->DoString(kValuesLua);
        CookieManager::Instance();
    }

    // The value of a Lua expression as text ("nil" and so on through tostring).
    std::string Eval(const std::string& expr) {
        // The result passes through a global, so the argument must be an expression, not a
        // statement. The value nil and the string "nil" give the same text.
        mgr->DoString("__eval = tostring(" + expr + ")");
        return GlobalText("__eval");
    }
    // Only the exact text "true" counts; a merely truthy value such as 1 fails.
    bool Check(const std::string& expr) { return Eval(expr) == "true"; }

    fs::path CookieDir() const { return dir / "cookies"; }
    // Searches the whole log of the test. Where an earlier step may have logged the same message,
    // tests cut the log at its former length instead.
    bool LogHas(const std::string& part) const { return ClientLog().find(part) != std::string::npos; }

    // Instance makes a new store when there is none, so this also works right after
    // DestroyInstance.
    CookieManager& store() { return *CookieManager::Instance(); }
};

TEST_F(CookieStore, AValueWrittenInOneRunIsThereInTheNext) {
    mgr->DoString(R"(
        local m = CookieManager.GetInstance()
        created = m:CreateCookie("settings")
        Cookies.settings.volume = 3
        saved = m:WriteSingleCookie("settings", "settings")
    )");
    EXPECT_TRUE(Check("created") && Check("saved"));

    const std::string file = ReadFile(CookieDir() / "settings.cfg");
    ASSERT_GE(file.size(), CookieHeader::kSize);
    // The tag 0x434F4F4B is stored low byte first and so reads "KOOC"; version 1 follows in four
    // bytes. The length is passed because the string contains zero bytes.
    EXPECT_EQ(file.substr(0, 8), std::string("KOOC\x01\x00\x00\x00", 8));
    std::string error;
    auto text = CookieHandler::DecodeCookieFile(Bytes(file), &error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(*text,
              "Cookies = Cookies or {}\n"
              "Cookies[\"settings\"] = Cookies[\"settings\"] or {}\n"
              "Cookies[\"settings\"][\"volume\"] = 3\n");
    // Byte 8 is the low byte of the unpacked size. The text is 106 bytes long, so that one byte
    // holds all of it; a text of 256 bytes or more would need the next byte too.
    EXPECT_EQ(static_cast<std::size_t>(static_cast<unsigned char>(file[8])), text->size());

    Restart();
    mgr->DoString("CookieManager.sharedCookieManager():CreateCookie(\"settings\")");
    EXPECT_EQ(Eval("Cookies.settings.volume"), "3");
    // The restored table is guarded again.
    mgr->DoString("Cookies.settings.f = print");
    EXPECT_EQ(Eval("Cookies.settings.f"), "nil");
}

TEST_F(CookieStore, AwkwardValuesRoundTrip) {
    mgr->DoString(R"(
        local m = CookieManager.GetInstance()
        m:CreateCookie("data")
        for k, v in pairs(awkward()) do Cookies.data[k] = v end
        saved = m:WriteSingleCookie("data", "data")
    )");
    ASSERT_TRUE(Check("saved"));
    Restart();
    EXPECT_TRUE(store().CreateCookie("data"));
    // awkward() runs again in the new Lua state, so the loaded table is compared with fresh values
    // and not with itself. same treats two NaNs as equal, which a plain comparison would not.
    EXPECT_TRUE(Check("same(Cookies.data, awkward())"));
    EXPECT_TRUE(Check("Cookies.data.nan ~= Cookies.data.nan"));
    EXPECT_TRUE(Check("Cookies.data.ninf == -1/0"));
}

TEST_F(CookieStore, NumbersAreWrittenSoLuaReadsThemBack) {
    struct Case {
        double v;
        const char* text;
    };
    // Infinity and NaN have no literal in Lua, so they are written as divisions that produce them.
    const Case cases[] = {{3, "3"},           {-7, "-7"},         {0.1, "0.1"},         {1e20, "1e+20"},
                          {1.0 / 0.0, "(1/0)"}, {-1.0 / 0.0, "(-1/0)"}, {0.0 / 0.0, "(0/0)"}};
    for (const Case& c : cases) EXPECT_EQ(CookieHandler::NumberText(c.v), c.text);
}

TEST_F(CookieStore, GuardRefusesWhatCannotBeSaved) {
    store().CreateCookie("g");
    struct Case {
        const char* assign;
        const char* check;  // a Lua expression true after the assignment
        const char* log;    // "" when nothing is refused
    };
    // The limit of 50 counts nested tables, not depth alone: wide(51) is only one level deep and
    // is refused with the cycle message just like chain(51). Booleans are refused as keys at both
    // levels, and a refused value leaves its key nil.
    const Case cases[] = {
        {"Cookies.g.c50 = chain(50)", "Cookies.g.c50 ~= nil", ""},
        {"Cookies.g.c51 = chain(51)", "Cookies.g.c51 == nil", "Table Has Cycle!"},
        {"Cookies.g.w50 = wide(50)", "Cookies.g.w50 ~= nil", ""},
        {"Cookies.g.w51 = wide(51)", "Cookies.g.w51 == nil", "Table Has Cycle!"},
        {"local t = {} t.me = t Cookies.g.self = t", "Cookies.g.self == nil", "Table Has Cycle!"},
        {"Cookies.g.fn = print", "Cookies.g.fn == nil", "This Type Cannot Add to Cookies!Need[Table, Number, String]!"},
        {"Cookies.g[true] = 1", "Cookies.g[true] == nil", "Need Number or String Here!"},
        {"Cookies.g.holds = { f = print }", "Cookies.g.holds == nil",
         "Table Contains Unsupported Value! Expected [Number, String, Table]."},
        {"Cookies.g.boolkey = { [false] = 1 }", "Cookies.g.boolkey == nil", "Need Number or String Here!"},
        // Every nested table carries the guard, also one holding only plain values.
        {"Cookies.g.n = { a = { b = 1 } } Cookies.g.n.a.f = print", "Cookies.g.n.a.f == nil",
         "This Type Cannot Add to Cookies!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assign);
        // Only the text logged after this point belongs to the case, so a message from an earlier
        // one cannot satisfy it.
        const std::size_t before = ClientLog().size();
        mgr->DoString(c.assign);
        EXPECT_TRUE(Check(c.check));
        const std::string added = ClientLog().substr(before);
        if (*c.log) {
            EXPECT_NE(added.find(c.log), std::string::npos) << added;
        } else {
            EXPECT_EQ(added.find("Error"), std::string::npos) << added;
        }
    }
    // A refused table does not keep the guard it was checked for.
    mgr->DoString("refused = chain(51) Cookies.g.c51 = refused refused.f = print");
    // The function stays in the table, so no guard was left on it after the refusal.
    EXPECT_EQ(Eval("type(refused.f)"), "function");
}

TEST_F(CookieStore, ACycleBuiltPastTheGuardIsNotSaved) {
    store().CreateCookie("loop");
    ASSERT_TRUE(store().WriteSingleCookie("loop", "loop"));
    const std::string before = ReadFile(CookieDir() / "loop.cfg");
    // Replacing an existing key does not run the guard.
    mgr->DoString("Cookies.loop.x = 1 Cookies.loop.x = Cookies.loop");
    // The writer looks for cycles itself and does not rely on the guard. It gives up before
    // touching the file, so the last save stays byte for byte.
    EXPECT_FALSE(store().WriteSingleCookie("loop", "loop"));
    EXPECT_TRUE(LogHas("Table Has Cycle!"));
    EXPECT_EQ(ReadFile(CookieDir() / "loop.cfg"), before);

    // A table shared along two paths at each of 40 levels would be written 2^40 times.
    mgr->DoString(R"(
        local t = {}
        for i = 1, 40 do t = { a = t, b = t } end
        Cookies.loop.x = t
    )");
    // These tables hold no cycle, so the cycle check cannot end the walk; the limit on the size of
    // the text does.
    EXPECT_FALSE(store().WriteSingleCookie("loop", "loop"));
    EXPECT_TRUE(LogHas("Cookie text larger than 16777216 bytes"));
    EXPECT_EQ(ReadFile(CookieDir() / "loop.cfg"), before);
}

TEST_F(CookieStore, AFailedSaveKeepsThePreviousFile) {
    struct Case {
        int failures;
        bool saved;
        const char* volume_next_run;
    };
    // A save tries twice. One failure is made good by the second attempt and 9 is stored; two
    // failures use up both attempts and the file with 3 stays.
    const Case cases[] = {{1, true, "9"}, {2, false, "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        store().CreateCookie("settings");
        mgr->DoString("Cookies.settings.volume = 3");
        ASSERT_TRUE(store().WriteSingleCookie("settings", "settings"));

        mgr->DoString("Cookies.settings.volume = 9");
        const std::string previous = ReadFile(CookieDir() / "settings.cfg");
        const std::size_t before = ClientLog().size();
        engine::atomic_file_testing::SetWrite(&FullDiskWrite);
        // Set only now, so that the save of 3 above goes through untouched.
        fail_left = c.failures;
        EXPECT_EQ(store().WriteSingleCookie("settings", "settings"), c.saved);
        engine::atomic_file_testing::SetWrite(nullptr);
        const std::string log = ClientLog().substr(before);
        // The message holds a backslash followed by an n, not a line break, hence the doubled
        // backslash here and below.
        EXPECT_NE(log.find("CookieHandler write file failed , error :  No space left on device\\n try save again."),
                  std::string::npos);
        // Copying back is logged only when the second attempt has failed as well.
        EXPECT_EQ(log.find("\\n Copy back file to source file  ") != std::string::npos, !c.saved);
        // Neither outcome may leave a temporary file from the partial writes.
        EXPECT_EQ(testing_support::AtomicTempsIn(CookieDir()), std::vector<std::string>{});
        if (!c.saved) {
            EXPECT_EQ(ReadFile(CookieDir() / "settings.cfg"), previous);
        }

        Restart();
        store().CreateCookie("settings");
        EXPECT_EQ(Eval("Cookies.settings.volume"), c.volume_next_run);
        // The next case starts with CreateCookie, which would otherwise load this case's file and
        // find its backup.
        fs::remove_all(CookieDir());
    }
}

TEST_F(CookieStore, AFirstSaveThatFailsLeavesNoFile) {
    store().CreateCookie("fresh");
    engine::atomic_file_testing::SetWrite(&FullDiskWrite);
    // Two failures use up both attempts. With no earlier file there is nothing to copy back, so
    // the folder must not end up with a partial cookie file.
    fail_left = 2;
    EXPECT_FALSE(store().WriteSingleCookie("fresh", "fresh"));
    EXPECT_FALSE(fs::exists(CookieDir() / "fresh.cfg"));
    EXPECT_EQ(testing_support::AtomicTempsIn(CookieDir()), std::vector<std::string>{});
}

TEST_F(CookieStore, ACorruptFileIsMovedAsideAndTheBackupRead) {
    store().CreateCookie("settings");
    mgr->DoString("Cookies.settings.volume = 3");
    ASSERT_TRUE(store().WriteSingleCookie("settings", "settings"));
    mgr->DoString("Cookies.settings.volume = 5");
    ASSERT_TRUE(store().WriteSingleCookie("settings", "settings"));
    // The second save put the first one's file here, so the backup holds volume 3 while the main
    // file holds 5.
    ASSERT_TRUE(fs::exists(CookieDir() / "settings_bak.cfg"));

    std::string file = ReadFile(CookieDir() / "settings.cfg");
    // Only the bytes after the header are changed. The header checks still pass, and the error
    // comes from unpacking the payload.
    for (std::size_t i = CookieHeader::kSize; i < file.size(); ++i) file[i] = static_cast<char>(file[i] ^ 0x5A);
    WriteFile(CookieDir() / "settings.cfg", file);

    Restart();
    EXPECT_TRUE(store().CreateCookie("settings"));
    EXPECT_EQ(Eval("Cookies.settings.volume"), "3");  // the save before the last
    EXPECT_TRUE(LogHas("Read cookie failed , error : cookie DataDeflate.Inflate failed"));
    EXPECT_FALSE(fs::exists(CookieDir() / "settings.cfg"));
    // The damaged file is renamed with its content kept, so it is not read again but can still be
    // looked at.
    EXPECT_EQ(ReadFile(CookieDir() / "settings.cfg.broken"), file);

    // The next run still finds the backup.
    Restart();
    store().CreateCookie("settings");
    // With the main file moved aside, a run that finds no settings.cfg still goes on to the backup
    // instead of starting over.
    EXPECT_EQ(Eval("Cookies.settings.volume"), "3");
}

TEST_F(CookieStore, BadFilesGiveAnEmptyCookie) {
    // Builds the three header fields by hand, each as four bytes with the lowest first, so that
    // each field can be wrong on its own.
    auto header = [](std::uint32_t fourcc, std::uint32_t version, std::uint32_t raw) {
        std::string h;
        for (std::uint32_t v : {fourcc, version, raw})
            for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(v >> (8 * i)));
        return h;
    };
    // This text is 80 bytes long: 24 for the root line, 34 for opening the cookie and 22 for the
    // value. The sizes 10 and 4096 used below are therefore both wrong, one on each side.
    const std::string good = FileOf(kRoot + kOpenC + "Cookies[\"c\"][\"x\"] = 1\n");
    const std::string payload = good.substr(CookieHeader::kSize);
    struct Case {
        const char* name;
        std::string file;
        const char* message;
    };
    // The header is checked before anything is unpacked. 0xFFFFFFF0 is -16 as a signed number and
    // 0x7FFFFFFF is far above the size limit, so both fail as format errors, while a plausible but
    // wrong size only fails in Inflate. The last three files unpack correctly and fail on their
    // text.
    const Case cases[] = {
        {"foreign", "NOPE" + good.substr(4), "CookieFile Format Error!"},
        {"short", "KOOC\x01", "cookie file size is less than CookieHeader's length  "},
        {"header only", header(0x434F4F4B, 1, 40), "cookie DataDeflate.Inflate failed"},
        {"newer version", header(0x434F4F4B, 2, 40) + payload, "CookieFile Need Update!"},
        {"negative size", header(0x434F4F4B, 1, 0xFFFFFFF0u) + payload, "CookieFile Format Error!"},
        {"huge size", header(0x434F4F4B, 1, 0x7FFFFFFFu) + payload, "CookieFile Format Error!"},
        {"size too small", header(0x434F4F4B, 1, 10) + payload, "cookie DataDeflate.Inflate failed"},
        {"size too large", header(0x434F4F4B, 1, 4096) + payload, "cookie DataDeflate.Inflate failed"},
        {"cut short", FileOf(kRoot + kOpenC + "Cookies[\"c\"][\"x\"] = 1"),
         "push cookie table to lua failed line 3: a last line without its line feed"},
        {"precompiled", FileOf("\x1bLua\x51 junk\n"),
         "push cookie table to lua failed line 1: a text that does not begin with \"Cookies = Cookies or {}\""},
        {"no cookie", FileOf(kRoot), "push cookie table to lua failed line 1: a text that names no cookie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(CookieDir());
        WriteFile(CookieDir() / "c.cfg", c.file);
        const std::size_t before = ClientLog().size();
        // A bad file without a backup still counts as success: the cookie exists afterwards, but
        // empty.
        EXPECT_TRUE(store().CreateCookie("c"));
        EXPECT_EQ(Eval("next(Cookies.c)"), "nil");
        EXPECT_NE(ClientLog().substr(before).find(std::string("Read cookie failed , error : ") + c.message),
                  std::string::npos)
            << ClientLog().substr(before);
        EXPECT_FALSE(fs::exists(CookieDir() / "c.cfg"));
        // An earlier case's .broken file is in the way here and has to be replaced by the new one.
        EXPECT_EQ(ReadFile(CookieDir() / "c.cfg.broken"), c.file);
    }
}

// Texts a file could hold instead of what the writer wrote: each is refused as a whole, before
// Cookies changes, and the backup is read in its place.
TEST_F(CookieStore, HostileTextsAreRefusedAndTheBackupRead) {
    const std::string open = kRoot + kOpenC;
    std::string inflating = open;
    const std::string grow = "Cookies[\"c\"][\"s\"] = Cookies[\"c\"][\"s\"] .. \"xxxxxxxxxxxxxxxxxxxxxxxx\"\n";
    while (inflating.size() + grow.size() <= static_cast<std::size_t>(CookieHeader::kMaxRawFileSize)) inflating += grow;
    struct Case {
        const char* name;
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"string comparison loop",
         "local s=\"x\" for i=1,21 do s=s..s end while true do if s < s then end end\n",
         "line 1: a text that does not begin"},
        {"concatenation loop", open + "local s = \"x\" while true do s = s .. s end\n",
         "line 3: a line that does not assign below Cookies"},
        {"guard walk",
         open + "local t = {} for i = 1, 200000 do t[i] = i end\n"
                "while true do Cookies[\"c\"][\"x\"] = nil Cookies[\"c\"][\"x\"] = t end\n",
         "line 3: a line that does not assign below Cookies"},
        {"inflates to 16 MiB", inflating, "line 16386: more entries than a cookie text may hold"},
        {"function through an existing key",
         open + "Cookies[\"c\"][\"v\"] = 1\nCookies[\"c\"][\"v\"] = function() end\n",
         "line 4: something that is neither a string, a number nor a boolean"},
        {"a key twice", open + "Cookies[\"c\"][\"v\"] = 1\nCookies[\"c\"][\"v\"] = 2\n",
         "line 4: a key written twice in one table"},
        {"another cookie's value", open + "Cookies[\"other\"][\"x\"] = 666\n",
         "line 3: a line below a table that is not open"},
        {"another cookie opened", open + "Cookies[\"other\"] = Cookies[\"other\"] or {}\n",
         "line 3: a line outside its cookie"},
        {"the cookie replaced", open + "Cookies[\"c\"] = 5\n", "line 3: a line outside its cookie"},
        {"a global", open + "leaked = true\n", "line 3: a line that does not assign below Cookies"},
        {"a table never opened", open + "Cookies[\"c\"][\"t\"][\"x\"] = 1\n",
         "line 3: a line below a table that was never opened"},
        {"an unknown escape", open + "Cookies[\"c\"][\"v\"] = \"\\065\"\n",
         "line 3: an escape the cookie writer never writes"},
        {"a NaN key", open + "Cookies[\"c\"][(0/0)] = 1\n", "line 3: a NaN key"},
        {"a comment", open + "-- nothing\n", "line 3: a line that does not assign below Cookies"},
        // Read, these would keep the main thread in Lua's string table for minutes.
        {"178,000 keys that collide in the string hash", CollidingText(178000, 1000),
         "line 16386: more entries than a cookie text may hold"},
        {"one table past its key cap", CollidingText(CookieText::kMaxKeysPerTable + 1, CookieText::kMaxKeysPerTable + 1),
         "line 8195: a table with more keys than a cookie may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes the .broken file of the case before, so the check at the end sees only this
        // one.
        fs::remove_all(CookieDir());
        // A second cookie beside the one being loaded, to show that a refused text changes nothing
        // outside its own cookie.
        mgr->DoString("Cookies.other = { x = 1 }");
        store().CreateCookie("c");
        mgr->DoString("Cookies.c.v = 3");
        ASSERT_TRUE(store().WriteSingleCookie("c", "c"));
        // The first save of a file has no predecessor to back up, so the backup is made by hand
        // and holds v = 3.
        ASSERT_TRUE(engine::CopyFileAtomic((CookieDir() / "c.cfg").string(), (CookieDir() / "c_bak.cfg").string()));
        const std::string file = FileOf(c.text);
        // Makes sure the encoder took the text; with an empty file the case would fail for its
        // size and not for its content.
        ASSERT_FALSE(file.empty());
        WriteFile(CookieDir() / "c.cfg", file);
        // Memory now differs from the backup, so finding 3 afterwards proves that the backup was
        // loaded and the old value did not just stay.
        mgr->DoString("Cookies.c.v = 4");

        const std::size_t before = ClientLog().size();
        EXPECT_TRUE(store().CreateCookie("c"));
        const std::string log = ClientLog().substr(before);
        EXPECT_NE(log.find(std::string("Read cookie failed , error : push cookie table to lua failed ") + c.why),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Cookie c was read from its backup file"), std::string::npos) << log;
        EXPECT_EQ(Eval("Cookies.c.v"), "3");
        EXPECT_EQ(Eval("Cookies.c.f"), "nil");
        EXPECT_EQ(Eval("Cookies.other.x"), "1");
        EXPECT_EQ(Eval("leaked"), "nil");
        EXPECT_EQ(ReadFile(CookieDir() / "c.cfg.broken"), file);
    }
}

TEST_F(CookieStore, WhatTheWriterWritesReadsBack) {
    // A table path below another cookie, a table nested to the deepest level a save keeps, and
    // many entries.
    mgr->DoString(R"(
        Cookies.a = { b = { c = 'x' }, d = 1 }
        Cookies.deep = { n = chain(49) }
        local big = {}
        for i = 1, 4000 do big[i] = i * 0.5 big["k" .. i] = { i, "v" .. i } end
        Cookies.big = {}
        for k, v in pairs(big) do Cookies.big[k] = v end
        local t = Cookies.deep.n
        for i = 1, 49 do t = t.x end
        for i = 1, 50 do t.x = {} t = t.x end
    )");
    // The first argument names the file and the second is the path of the table below Cookies.
    ASSERT_TRUE(store().WriteSingleCookie("part", "a.b"));
    ASSERT_TRUE(store().WriteSingleCookie("deep", "deep"));
    // The cookie has 8000 keys in one table and 16000 entries: 4000 numbers, and 4000 small tables
    // of one opening line and two values each. Both counts stay below the caps tested further
    // down. The entries were assigned one by one, as the guard refuses a value with more than 50
    // nested tables.
    ASSERT_TRUE(store().WriteSingleCookie("big", "big"));
    // Below the cookie, n is level 1 and its 99 tables named x reach level 100. This adds level
    // 101, again with a small assignment that the guard lets through, so the refusal comes from
    // the writer.
    mgr->DoString("local t = Cookies.deep.n for i = 1, 99 do t = t.x end t.x = {}");
    EXPECT_FALSE(store().WriteSingleCookie("deeper", "deep"));
    EXPECT_TRUE(LogHas("Cookie tables nested deeper than 100 levels"));

    Restart();
    mgr->DoString("function depth(t) local n = 0 while t.x do t = t.x n = n + 1 end return n end");
    EXPECT_TRUE(store().CreateCookie("part"));
    EXPECT_EQ(Eval("Cookies.a.b.c"), "x");
    EXPECT_EQ(Eval("Cookies.a.d"), "nil");  // only the saved path
    EXPECT_TRUE(store().CreateCookie("deep"));
    EXPECT_EQ(Eval("depth(Cookies.deep.n)"), "99");
    EXPECT_TRUE(store().CreateCookie("big"));
    EXPECT_EQ(Eval("Cookies.big[4000]"), "2000");
    EXPECT_EQ(Eval("Cookies.big.k777[2]"), "v777");
    mgr->DoString("n = 0 for k in pairs(Cookies.big) do n = n + 1 end");
    EXPECT_EQ(Eval("n"), "8000");
    // Every table read back carries the guard.
    mgr->DoString("Cookies.big.k1.f = print Cookies.deep.n.x.x.f = print");
    EXPECT_EQ(Eval("Cookies.big.k1.f"), "nil");
    EXPECT_EQ(Eval("Cookies.deep.n.x.x.f"), "nil");
}

// A cookie the reader would refuse is not saved at all: the last file that reads stays.
TEST_F(CookieStore, ACookiePastTheReadersCapsIsNotSaved) {
    const std::string keys = std::to_string(CookieText::kMaxKeysPerTable);
    // Each table { i, -i } costs three entries, one to open it and two values, so a third of the
    // cap plus one table always goes past the cap.
    const std::string tables = std::to_string(CookieText::kMaxEntries / 3 + 1);
    struct Case {
        const char* name;
        std::string fill;
        std::string logged;
    };
    // The first case breaks the limit for a single table, the second only the limit for the whole
    // cookie.
    const Case cases[] = {
        {"one key too many in a table", "for i = 1, " + keys + " + 1 do Cookies.c[i] = i end",
         "Cookie table with more than " + keys + " keys"},
        {"entries past the cap over many tables", "for i = 1, " + tables + " do Cookies.c[i] = { i, -i } end",
         "Cookie c has more than " + std::to_string(CookieText::kMaxEntries) + " entries; it is not saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mgr->DoString("Cookies.c = { kept = 'yes' }");
        ASSERT_TRUE(store().WriteSingleCookie("c", "c"));
        // The entries are added one at a time, because a single assignment with this many nested
        // tables would already be refused by the guard.
        mgr->DoString("Cookies.c = {} " + c.fill);
        EXPECT_FALSE(store().WriteSingleCookie("c", "c"));
        EXPECT_TRUE(LogHas(c.logged));
        // Drops the oversized table from memory, so that the value found below can only come from
        // the file.
        mgr->DoString("Cookies.c = nil");
        EXPECT_TRUE(store().CreateCookie("c"));
        EXPECT_EQ(Eval("Cookies.c.kept"), "yes");
    }
}

// The game's own finalizers run while a cookie loads, with every library and metatable as they
// always are; one that raises fails that read without costing the file.
TEST_F(CookieStore, CookiesLoadWhileFinalizersRun) {
    mgr->DoString(R"(
        Cookies.c = {}
        for i = 1, 3000 do Cookies.c["entry" .. i] = { i, ("v"):rep(i % 7) } end
    )");
    ASSERT_TRUE(store().WriteSingleCookie("c", "c"));
    // expected keeps the old inner tables alive while Cookies.c is removed, so the load has to
    // build new ones to compare with.
    mgr->DoString("expected = {} for k, v in pairs(Cookies.c) do expected[k] = v end Cookies.c = nil");
    lua_State* L = mgr->lua->L();
    // Leaves 2000 dead userdata whose finalizers are still to run. The collector is stopped while
    // they are made, so they cannot be finalized early, and the pause and step settings make it
    // work fast once it resumes. With raising set, the first finalizer to run fails and sets
    // raised, so the others do not.
    auto garbage = [&](bool raising) {
        mgr->DoString(std::string(R"(
            collectgarbage("collect")
            collectgarbage("stop")
            seen = {}
            phase = "load"
            for i = 1, 2000 do
                local u = newproxy(true)
                getmetatable(u).__gc = function()
                    local s = ("x"):rep(3) .. tostring(#Cookies)
                    seen[phase] = (seen[phase] or 0) + 1
                    if )") + (raising ? "true" : "false") + R"( and not raised then raised = true error("finalizer failed") end
                end
            end
            collectgarbage("setpause", 100)
            collectgarbage("setstepmul", 1000)
        )");
        // Restarted from C as the last step, so that collection resumes with the load that follows
        // and not inside the script above.
        lua_gc(L, LUA_GCRESTART, 0);
    };

    // Finalizers run during the load itself, read before any more Lua runs.
    auto ranDuringLoad = [&] {
        // Reads the counter through the C API, since running a script here could let more
        // finalizers run and count as part of the load. If none ran, the field is nil and converts
        // to 0.
        lua_getglobal(L, "seen");
        lua_getfield(L, -1, "load");
        const double n = lua_tonumber(L, -1);
        lua_pop(L, 2);
        return n;
    };

    garbage(false);
    EXPECT_TRUE(store().CreateCookie("c"));
    EXPECT_GT(ranDuringLoad(), 0);
    // Finalizers still waiting are counted under another phase and no longer add to the load.
    mgr->DoString("phase = 'after' collectgarbage('collect')");
    EXPECT_TRUE(Check("same(Cookies.c, expected)"));
    EXPECT_TRUE(fs::exists(CookieDir() / "c.cfg"));

    mgr->DoString("Cookies.c = nil");
    garbage(true);
    const std::size_t before = ClientLog().size();
    store().CreateCookie("c");
    mgr->DoString("phase = 'after' collectgarbage('collect')");
    EXPECT_NE(ClientLog().substr(before).find("finalizer failed"), std::string::npos);
    EXPECT_TRUE(fs::exists(CookieDir() / "c.cfg"));
    // The error came from a finalizer and not from the text, so the file must not be moved aside
    // as broken.
    EXPECT_FALSE(fs::exists(CookieDir() / "c.cfg.broken"));
}

TEST_F(CookieStore, EntriesOnlyInMemoryStayWhenTheFileLoads) {
    store().CreateCookie("s");
    mgr->DoString("Cookies.s.saved = 1");
    store().WriteSingleCookie("s", "s");
    // The file holds only saved = 1. Loading puts that back over the 7 and leaves memory, which
    // the file does not know, as it is.
    mgr->DoString("Cookies.s.memory = 2 Cookies.s.saved = 7");
    store().CreateCookie("s");
    EXPECT_EQ(Eval("Cookies.s.saved"), "1");
    EXPECT_EQ(Eval("Cookies.s.memory"), "2");
    // Without a file the cookie starts over.
    store().CreateCookie("nofile");
    mgr->DoString("Cookies.nofile.x = 1");
    store().CreateCookie("nofile");
    EXPECT_EQ(Eval("next(Cookies.nofile)"), "nil");
}

TEST_F(CookieStore, ANewStoreOnTheSameStateKeepsItsCookies) {
    store().CreateCookie("s");
    mgr->DoString("Cookies.s.v = 1");
    // Only the store goes; the Cookies table belongs to the Lua state, which keeps running. The
    // next call of store() makes a new store that must take over the existing table and not
    // replace it.
    CookieManager::DestroyInstance();
    EXPECT_TRUE(store().WriteSingleCookie("s", "s"));
    EXPECT_EQ(Eval("Cookies.s.v"), "1");
    EXPECT_TRUE(fs::exists(CookieDir() / "s.cfg"));
}

TEST_F(CookieStore, NamesAndFolders) {
    store().CreateCookie("ok");
    // A name must not lead out of the cookie folder: separators of both kinds, a colon, two dots
    // in a row and an empty name are refused for reading and for writing.
    const char* bad_names[] = {"../evil", "a/b", "a\\b", "c:x", "", "a..b"};
    for (const char* name : bad_names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(store().CreateCookie(name));
        EXPECT_FALSE(store().WriteSingleCookie(name, "ok"));
    }
    // Built with an explicit length, because a plain literal would end at the zero byte and arrive
    // as the valid name "a".
    EXPECT_FALSE(store().WriteSingleCookie(std::string("a\0b", 3), "ok"));

    struct Folder {
        std::string ext;
        bool accepted;
        fs::path where;
    };
    // A folder may be relative or absolute as long as it lies inside the test's folder, and
    // backslashes count as separators. The entry that appends "x/y" to the folder's own path names
    // a sibling that merely begins with the same characters, so comparing strings by prefix is not
    // enough.
    const Folder folders[] = {
        {"sub/dir", true, dir / "sub/dir/ok.cfg"},
        {"sub\\win\\", true, dir / "sub/win/ok.cfg"},
        {dir.str() + "/abs", true, dir / "abs/ok.cfg"},
        {"../outside", false, {}},
        {"sub/../../outside", false, {}},
        {"/tmp", false, {}},
        {dir.str() + "x/y", false, {}},
        {"c:/x", false, {}},
    };
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.ext);
        EXPECT_EQ(store().WriteSingleCookie("ok", "ok", f.ext), f.accepted);
        if (f.accepted) {
            EXPECT_TRUE(fs::exists(f.where));
            // Loading with the same folder argument has to find the file just written.
            EXPECT_TRUE(store().CreateCookie("ok", f.ext));
        }
    }
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "outside"));
    EXPECT_EQ(store().GetCookiePath(), dir.str() + "/./cookies/");
}

TEST_F(CookieStore, CapitalsAndWholeStoreWrites) {
    mgr->DoString(R"(
        Cookies.Settings = { v = 1 }
        Cookies.other = { w = "z" }
        Cookies[5] = { n = 1 }
        CookieManager.GetInstance():WriteAllCookie()
    )");
    // File names are written in small letters, although the key is "Settings".
    EXPECT_TRUE(fs::exists(CookieDir() / "settings.cfg"));
    EXPECT_TRUE(fs::exists(CookieDir() / "other.cfg"));
    EXPECT_FALSE(fs::exists(CookieDir() / "5.cfg"));  // "5" names no table
    // A missing table on the path saves nothing.
    EXPECT_FALSE(store().WriteSingleCookie("missing", "other.nothere"));
    EXPECT_FALSE(fs::exists(CookieDir() / "missing.cfg"));

    Restart();
    store().CreateCookie("Settings");
    EXPECT_EQ(Eval("Cookies.Settings.v"), "1");  // the text keeps the key as written

    // Capitals of every cased script name the same file as their small letters.
    mgr->DoString(R"(
        Cookies["ÄRGER"] = { v = 2 }
        Cookies["ΔΕΛΤΑ"] = { v = 3 }
        Cookies["Привет"] = { v = 4 }
        Cookies["背包"] = { v = 5 }
        CookieManager.GetInstance():WriteAllCookie()
    )");
    for (const char* file : {"ärger.cfg", "δελτα.cfg", "привет.cfg", "背包.cfg"})
        EXPECT_TRUE(fs::exists(CookieDir() / fs::u8path(file))) << file;
    Restart();
    // A third spelling, with one capital, still leads to the same file.
    store().CreateCookie("Ärger");  // the file of "ÄRGER", whose text keeps its key
    EXPECT_EQ(Eval("Cookies[\"ÄRGER\"].v"), "2");
}

TEST_F(CookieStore, ASubTableSavesUnderItsPath) {
    mgr->DoString("Cookies.a = { b = { c = 'x' }, d = 1 }");
    ASSERT_TRUE(store().WriteSingleCookie("part", "a.b"));
    std::string error;
    auto text = CookieHandler::DecodeCookieFile(Bytes(ReadFile(CookieDir() / "part.cfg")), &error);
    ASSERT_TRUE(text) << error;
    // Each table on the way is opened with "or {}", so loading the part keeps a parent that
    // already exists. The sibling d is not part of the path and is left out.
    EXPECT_EQ(*text,
              "Cookies = Cookies or {}\n"
              "Cookies[\"a\"] = Cookies[\"a\"] or {}\n"
              "Cookies[\"a\"][\"b\"] = Cookies[\"a\"][\"b\"] or {}\n"
              "Cookies[\"a\"][\"b\"][\"c\"] = \"x\"\n");
}

TEST_F(CookieStore, TheCipherSeedIsASetting) {
    const std::string text = "Cookies.c = Cookies.c or {}\n";
    const std::string file = FileOf(text);
    ::setenv(SeedSettings::kCookieFileSeedEnv, "0x12345678", 1);
    std::string error;
    // The file was written with the default seed and cannot be read with another one. The setting
    // is looked up on each call, so changing it takes effect without a restart.
    EXPECT_FALSE(CookieHandler::DecodeCookieFile(Bytes(file), &error));
    const std::string other = FileOf(text);
    // Writing and reading with the same changed seed works, so it is the mismatch that failed
    // above and not the seed itself.
    EXPECT_EQ(CookieHandler::DecodeCookieFile(Bytes(other), &error).value_or(""), text);
    ::unsetenv(SeedSettings::kCookieFileSeedEnv);
    EXPECT_NE(other, file);
    // With the variable gone the built-in value applies again, and later tests are not affected.
    EXPECT_EQ(SeedSettings::CookieFileSeed(), Define::CFGFILE_SEED);
}

TEST_F(CookieStore, SmallAndIncompressibleCookiesSave) {
    mgr->DoString("Cookies.t = {} Cookies.noise = { v = noise() }");
    // An empty table has no value lines; its text only opens the cookie, and that is enough to
    // bring the table back.
    EXPECT_TRUE(store().WriteSingleCookie("t", "t"));
    EXPECT_TRUE(store().WriteSingleCookie("noise", "noise"));
    Restart();
    store().CreateCookie("noise");
    store().CreateCookie("t");
    // noise() starts from a fixed number, so the new Lua state produces the same 2000 bytes to
    // compare with.
    EXPECT_TRUE(Check("Cookies.noise.v == noise()"));
    EXPECT_EQ(Eval("type(Cookies.t)"), "table");
}

}  // namespace
