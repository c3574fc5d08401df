#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/code_update_marker.h"
#include "core/main_start.h"
#include "core/seed_settings.h"
#include "engine/application.h"
#include "engine/object.h"
#include "engine/player.h"
#include "foundation/data_deflate.h"
#include "foundation/data_encrypt.h"
#include "foundation/md5.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/atomic_temps.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using CodeUpdateMarker::DllStatus;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// A logic module file as the publishing build makes it: deflated, then enciphered.
std::string ModuleFile(const std::string& module) {
    std::vector<std::uint8_t> packed(module.size() + 64);
    const int n = DataDeflate::Deflate(packed, std::span(reinterpret_cast<const std::uint8_t*>(module.data()), module.size()));
    packed.resize(static_cast<std::size_t>(n));
    DataEncrypt().EncryptHashTableData(packed, SeedSettings::LogicFileSeed());
    return {packed.begin(), packed.end()};
}

class CodeUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetPersistentDataPath(dir.str() + "/data");
        engine::Application::SetStreamingAssetsPath(dir.str() + "/package");
        fs::create_directories(dir / "data");
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        WriteFile(dir / "package/misc/android/vyr.bytes", ModuleFile(kPackaged));
    }
    void TearDown() override {
        MainStart::remoteMd5Of = nullptr;
        player->Shutdown();
        player.reset();
    }

    // A fresh entry component, as at the next start; it is never stepped, so it attaches nothing.
    MainStart* Entry() { return engine::SceneObject::Create("Main")->AddComponent<MainStart>(); }

    void Stage(const std::string& file) { WriteFile(dir / "data/misc/android/vyr.bytes.new", file); }
    void Mark(const std::string& text) { WriteFile(dir / "data/dll_status.txt", text); }
    std::string Marker() const { return ReadFile(dir / "data/dll_status.txt"); }

    // The module text at the front of a loaded buffer, which is ten times the stored length.
    static std::string Front(const std::vector<std::uint8_t>& buffer, std::size_t n) {
        return std::string(buffer.begin(), buffer.begin() + static_cast<long>(std::min(n, buffer.size())));
    }

    static constexpr const char* kPackaged = "packaged logic module";
    static constexpr const char* kStaged = "staged logic module, newer";

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
};

TEST_F(CodeUpdate, MarkerTextHasBothMembersInOrder) {
    struct Case {
        DllStatus status;
        const char* text;
    };
    const Case cases[] = {{{false, false}, R"({"Replace":false,"Update":false})"},
                          {{true, false}, R"({"Replace":true,"Update":false})"},
                          {{false, true}, R"({"Replace":false,"Update":true})"},
                          {{true, true}, R"({"Replace":true,"Update":true})"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Entry()->SetDllStatus(c.status.Replace, c.status.Update);
        EXPECT_EQ(Marker(), c.text);
        EXPECT_EQ(Entry()->dllStatus(), c.status);
        EXPECT_EQ(testing_support::AtomicTempsIn(dir / "data"), std::vector<std::string>{});
    }
}

TEST_F(CodeUpdate, MarkerReadsLeniently) {
    struct Case {
        std::optional<std::string> file;
        DllStatus status;
    };
    const Case cases[] = {
        {std::nullopt, {false, false}},
        {R"({"Update":true,"Replace":true})", {true, true}},
        {R"({ "Replace" : true })", {true, false}},
        {R"({"Replace":"yes","Update":1})", {false, false}},
        {"not json", {false, false}},
        {"[true,true]", {false, false}},
        {"", {false, false}},
        // A huge file that begins like a marker is not read.
        {R"({"Replace":true,"Update":false})" + std::string(8192, ' '), {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.value_or("<no file>"));
        fs::remove(dir / "data/dll_status.txt");
        if (c.file) Mark(*c.file);
        EXPECT_EQ(Entry()->dllStatus(), c.status);
    }
    // Read once: a later change of the file is not seen by the same component.
    MainStart* entry = Entry();
    Mark(R"({"Replace":false,"Update":false})");
    ASSERT_FALSE(entry->dllStatus().Replace);
    Mark(R"({"Replace":true,"Update":false})");
    EXPECT_FALSE(entry->dllStatus().Replace);
}

TEST_F(CodeUpdate, TheStagedFileIsTakenOnlyWhenMarkedAndItsDigestMatches) {
    const std::string staged = ModuleFile(kStaged);
    const std::string md5 = Md5::OfText(staged);
    std::string upper = md5;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Case {
        const char* name;
        const char* marker;  // nullptr: no marker file
        bool staged_present;
        std::optional<std::string> listed_md5;  // none: no entry in the remote list
        bool uses_staged;
        const char* marker_after;
    };
    const Case cases[] = {
        {"replace once", R"({"Replace":true,"Update":false})", true, md5, true, R"({"Replace":false,"Update":false})"},
        {"in use", R"({"Replace":false,"Update":true})", true, upper, true, R"({"Replace":false,"Update":true})"},
        {"both set", R"({"Replace":true,"Update":true})", true, md5, false, R"({"Replace":true,"Update":true})"},
        {"none set", R"({"Replace":false,"Update":false})", true, md5, false, R"({"Replace":false,"Update":false})"},
        {"no marker", nullptr, true, md5, false, nullptr},
        {"not staged", R"({"Replace":true,"Update":false})", false, md5, false, R"({"Replace":true,"Update":false})"},
        {"digest differs", R"({"Replace":false,"Update":true})", true, std::string(32, '0'), false,
         R"({"Replace":false,"Update":true})"},
        {"not listed", R"({"Replace":false,"Update":true})", true, std::nullopt, false,
         R"({"Replace":false,"Update":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "data/dll_status.txt");
        fs::remove(dir / "data/misc/android/vyr.bytes.new");
        if (c.marker) Mark(c.marker);
        if (c.staged_present) Stage(staged);
        std::vector<std::string> asked;
        MainStart::remoteMd5Of = [&](std::string_view path) {
            asked.emplace_back(path);
            return c.listed_md5.value_or("");
        };

        const std::vector<std::uint8_t> buffer = Entry()->loadBuffer();
        const std::string want = c.uses_staged ? kStaged : kPackaged;
        const std::string stored = c.uses_staged ? staged : ModuleFile(kPackaged);
        EXPECT_EQ(buffer.size(), stored.size() * 10);
        EXPECT_EQ(Front(buffer, want.size()), want);
        EXPECT_FALSE(capture.Has(engine::LogType::Error, "Inflate dll error"));
        if (c.marker_after) {
            EXPECT_EQ(Marker(), c.marker_after);
        } else {
            EXPECT_FALSE(fs::exists(dir / "data/dll_status.txt"));
        }
        if (c.uses_staged) {
            EXPECT_EQ(asked, std::vector<std::string>{"/misc/android/vyr.bytes"});
        }
    }
}

TEST_F(CodeUpdate, ABrokenModuleIsReported) {
    WriteFile(dir / "package/misc/android/vyr.bytes", "not a module at all");
    const std::vector<std::uint8_t> buffer = Entry()->loadBuffer();
    EXPECT_TRUE(capture.Has(engine::LogType::Error, "Inflate dll error"));
    EXPECT_EQ(buffer.size(), std::string("not a module at all").size() * 10);

    fs::remove(dir / "package/misc/android/vyr.bytes");
    EXPECT_TRUE(Entry()->loadOriginBuffer().empty());
    EXPECT_TRUE(Entry()->loadBuffer().empty());
}

TEST_F(CodeUpdate, PathsOfTheEntryComponent) {
    WriteFile(dir / "package/only_packaged.txt", "p");
    WriteFile(dir / "package/both.txt", "p");
    WriteFile(dir / "data/both.txt", "w");
    EXPECT_EQ(MainStart::GetDownStreamPath("only_packaged.txt"), dir.str() + "/package/only_packaged.txt");
    EXPECT_EQ(MainStart::GetDownStreamPath("both.txt"), dir.str() + "/data/both.txt");
    EXPECT_EQ(MainStart::readBytesFromAssets("both.txt"), std::vector<std::uint8_t>{'p'});
    EXPECT_FALSE(MainStart::readBytesFromAssets("missing.txt"));
    EXPECT_EQ(CodeUpdateMarker::StagedFileName("ios"), "misc/ios/vyr.bytes.new");
    EXPECT_EQ(CodeUpdateMarker::DownloadedFileName("android"), "misc/android/vyr.bytes");
}

}  // namespace
