// Stored settings: kept in the writable folder across runs, robust against damaged files.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "engine/player.h"
#include "engine/player_prefs.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/atomic_temps.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using engine_test::LogCapture;
using testing_support::TempDir;

namespace {

// The destructor body runs before the members are destroyed, so the path is reset while the folder
// object still exists and later tests do not inherit it. Tests declare the Player after the
// Fixture, so the Player ends first and can still save through that path.
struct Fixture {
    LogCapture log;
    TempDir dir;
    Fixture() { Application::SetPersistentDataPath(dir.str()); }
    ~Fixture() { Application::SetPersistentDataPath(""); }
    std::filesystem::path file() const { return dir / PlayerPrefs::kFileName; }
};

TEST(PlayerPrefs, ValuesSurviveARestart) {
    Fixture f;
    // The length is given because a plain literal would end at its zero byte; the value is the
    // four bytes a, 0, b, 0xff.
    const std::string binary("a\0b\xff", 4);
    {
        // The file is still absent on this block's last line and present right after it, so it is
        // the end of this Player that writes it.
        Player player;
        EXPECT_EQ(PlayerPrefs::GetInt("crc_/a/b"), 0) << "missing reads 0";
        EXPECT_EQ(PlayerPrefs::GetInt("missing", 7), 7);
        PlayerPrefs::SetInt("crc_/a/b", INT32_MIN);
        PlayerPrefs::SetInt("max", INT32_MAX);
        PlayerPrefs::SetInt("", -1);
        PlayerPrefs::SetString("name", binary);
        PlayerPrefs::SetString("gone", "x");
        PlayerPrefs::DeleteKey("gone");
        EXPECT_FALSE(std::filesystem::exists(f.file())) << "written on save, quit or pause";
    }
    EXPECT_TRUE(std::filesystem::exists(f.file()));
    EXPECT_EQ(testing_support::AtomicTempsIn(f.dir.path()), std::vector<std::string>{});
    // Stands for the next run: nothing calls Load here, so constructing the Player has to bring
    // the values back.
    Player player;
    EXPECT_EQ(PlayerPrefs::GetInt("crc_/a/b"), INT32_MIN);
    EXPECT_EQ(PlayerPrefs::GetInt("max"), INT32_MAX);
    EXPECT_EQ(PlayerPrefs::GetInt(""), -1);
    EXPECT_EQ(PlayerPrefs::GetString("name"), binary);
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    EXPECT_EQ(PlayerPrefs::GetString("max", "dflt"), "dflt") << "a key of the other type reads as the default";
    EXPECT_EQ(PlayerPrefs::GetInt("name", 3), 3);
    EXPECT_EQ(f.log.Count(LogType::Error), 0);
}

TEST(PlayerPrefs, PausingSavesBecauseThePhoneMayKillTheApp) {
    Fixture f;
    Player player;
    PlayerPrefs::SetInt("k", 5);
    // The Player is still alive when the file is looked for, so only the pause can have written
    // it.
    player.SetPaused(true);
    EXPECT_TRUE(std::filesystem::exists(f.file()));
    PlayerPrefs::Load();
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 5);
}

TEST(PlayerPrefs, DamagedFilesGiveEmptySettingsAndAreRepairedBySave) {
    std::string good;
    {
        Fixture f;
        {
            Player p;
            PlayerPrefs::SetInt("key", 1);
            PlayerPrefs::SetString("text", "value");
        }
        good = testing_support::ReadFile(f.file());
    }
    // Five cases edit a good file. Bytes 4 to 7 are its version, 8 to 11 its count and 13 to 16 a
    // key length; ff ff ff 7f is a count of 2147483647 in little-endian order, far beyond the
    // data.
    const std::pair<const char*, std::string> cases[] = {
        {"garbage", "not a settings file"},
        {"empty", ""},
        {"bad version", good.substr(0, 4) + std::string("\x02\0\0\0", 4) + good.substr(8)},
        {"truncated", good.substr(0, good.size() - 2)},
        {"count beyond data", good.substr(0, 8) + std::string("\xff\xff\xff\x7f", 4) + good.substr(12)},
        {"huge key length", good.substr(0, 13) + std::string("\xff\xff\xff\xff", 4) + good.substr(17)},
        {"trailing bytes", good + "x"},
    };
    for (const auto& [name, bytes] : cases) {
        Fixture f;
        // Written before the Player exists, because its construction reads the file and logs the
        // error.
        testing_support::WriteFile(f.file(), bytes);
        Player player;
        EXPECT_TRUE(f.log.Has(LogType::Error, "damaged settings file")) << name;
        EXPECT_FALSE(PlayerPrefs::HasKey("key")) << name;
        PlayerPrefs::SetInt("fresh", 2);
        EXPECT_TRUE(PlayerPrefs::Save()) << name;
        PlayerPrefs::Load();
        EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 2) << name;
    }
}

TEST(PlayerPrefs, SaveFailsCleanlyWithoutAWritableFolder) {
    LogCapture log;
    Application::SetPersistentDataPath("");
    {
        Player player;
        PlayerPrefs::SetInt("k", 1);
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_TRUE(log.Has(LogType::Error, "no writable folder"));
        EXPECT_EQ(PlayerPrefs::GetInt("k"), 1) << "kept in memory";
    }
    TempDir dir;
    Application::SetPersistentDataPath((dir / "missing" / "folder").string());
    // No Player is alive from here on, so the test itself loads the settings and unloads them at
    // the end.
    PlayerPrefs::Load();
    PlayerPrefs::SetInt("k", 1);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(log.Has(LogType::Error, "cannot write"));
    // A failed save must not have created the missing parent folders either.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    PlayerPrefs::Unload();
    Application::SetPersistentDataPath("");
}

}  // namespace
