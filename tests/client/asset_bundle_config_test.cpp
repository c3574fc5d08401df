// The bundle-name map read from packages that the packaging tool built, and the descrambling
// that follows from it.
#include "client/client_install.h"
#include "core/asset_bundle_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/package_settings.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/debug.h"
#include "foundation/audit_manager.h"
#include "foundation/data_encrypt.h"
#include "foundation/qlog.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr const char* kId = "com.test.abc";
const std::string kPlatformLua = "PlatformTable = { common = { plat_name = \"demo\" } }\n";

std::vector<std::uint8_t> B(std::string_view s) { return {s.begin(), s.end()}; }

void ResetConfig() {
    AssetBundleConfig::Offset = 0;
    AssetBundleConfig::EncryptSeed = 0;
    AssetBundleConfig::EncryptSeedTXT = 0;
    AssetBundleConfig::nameMap.clear();
    AuditManager::Instance()->SetPackTime(0);
    AuditManager::Instance()->SetAuditState(AuditState::NotSure);
}

class AssetBundleConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConfig();
        engine::Debug::SetConsoleOutput(false);
        engine::Application::SetIdentifier(kId);
        engine::Application::SetStreamingAssetsPath(Package().string());
        PathRoots::m_streaming_assets_path = Package().string();
        PathRoots::m_persistent_data_path = Data().string();
        fs::create_directories(Data());
        QLog::OpenLog();
    }
    void TearDown() override {
        QLog::QuitGame();
        ResetConfig();
        ::unsetenv(PackageSettings::kMapFileSeedEnv);
        // A good read switches the engine log off for the rest of the process.
        engine::Debug::SetLogEnabled(true);
        engine::Debug::SetConsoleOutput(true);
        engine::Application::SetIdentifier(PackageSettings::kDefaultPackageId);
        engine::Application::SetStreamingAssetsPath("");
        PathRoots::m_streaming_assets_path.clear();
        PathRoots::m_persistent_data_path.clear();
    }

    fs::path Package() const { return dir / "package"; }
    fs::path Data() const { return dir / "data"; }

    xpack::PackageOptions Options() const {
        xpack::PackageOptions o;
        o.source = dir / "src";
        o.out = Package();
        o.id = kId;
        o.packTime = 1700000123;
        o.rawSeed = 0x5EED0001u;
        o.offset = 4096;
        o.text = {"platform/*.lua"};
        o.raw = {"assetbundle/**"};
        o.mapped = {"assetbundle/**"};
        return o;
    }
    void MakeSource() const {
        WriteFile(dir / "src/platform/platform.lua", kPlatformLua);
        WriteFile(dir / "src/assetbundle/android/ui/main", "bundle data of the main view");
        WriteFile(dir / "src/misc/readme.txt", "plain");
    }
    std::string Log() {
        QLog::QuitGame();
        std::string text = ReadFile(Data() / "client.log");
        QLog::OpenLog();
        return text;
    }
    TempDir dir;
};

TEST_F(AssetBundleConfigTest, APackageBuiltByTheToolLoads) {
    MakeSource();
    xpack::PackageOptions o = Options();
    o.packTime = (std::uint64_t{1} << 32) + 1700000123;  // only the low 32 bits count
    xpack::BuildPackage(o);

    AssetBundleConfig::Init();
    EXPECT_EQ(AssetBundleConfig::Offset, 4096u);
    EXPECT_EQ(AssetBundleConfig::EncryptSeed, 0x5EED0001u);
    EXPECT_EQ(AssetBundleConfig::EncryptSeedTXT, 1700000123u);
    EXPECT_EQ(AuditManager::Instance()->_packtime, 1700000123);
    EXPECT_EQ(AssetBundleConfig::nameMap.size(), 4u);  // three numbers and one mapped asset
    EXPECT_FALSE(engine::Debug::logEnabled());

    // Mapped names with and without the leading "/"; others come back as given.
    const std::string stored = xpack::StoredName("/assetbundle/android/ui/main");
    EXPECT_EQ(AssetBundleConfig::EncryptFunc("/assetbundle/android/ui/main"), stored);
    EXPECT_EQ(AssetBundleConfig::EncryptFunc("assetbundle/android/ui/main"), stored);
    EXPECT_EQ(AssetBundleConfig::EncryptFunc("misc/readme.txt"), "misc/readme.txt");
    EXPECT_EQ(AssetBundleConfig::EncryptFunc("/misc/readme.txt"), "/misc/readme.txt");
    EXPECT_EQ(AssetBundleConfig::EncryptFunc("t"), "t");

    // The packaged text reads back through the text seed, the bundle through the raw seed.
    EXPECT_EQ(AssetBundleConfig::DecryptByFile("platform/platform.lua"), kPlatformLua);
    std::vector<std::uint8_t> bundle = B(ReadFile(Package() / stored));
    EXPECT_NE(std::string(bundle.begin(), bundle.end()), "bundle data of the main view");
    AssetBundleConfig::DecryptDataRaw(bundle);
    EXPECT_EQ(std::string(bundle.begin(), bundle.end()), "bundle data of the main view");

    // A downloaded copy is plain and wins over the package.
    WriteFile(Data() / "platform/platform.lua", "-- downloaded");
    EXPECT_EQ(AssetBundleConfig::DecryptByFile("/platform/platform.lua"), "-- downloaded");
    EXPECT_THROW(AssetBundleConfig::DecryptByFile("platform/none.lua"), std::runtime_error);
    EXPECT_THROW(AssetBundleConfig::DecryptByFile("../platform.lua"), std::runtime_error);

    EXPECT_NE(Log().find(std::string("Load File abc ") + kId + ": 4 entries"), std::string::npos);
}

TEST_F(AssetBundleConfigTest, TheMapSeedIsASettingSharedWithTheTool) {
    MakeSource();
    xpack::PackageOptions o = Options();
    o.mapSeed = 0x01020304u;
    xpack::BuildPackage(o);

    AssetBundleConfig::Init();  // the built-in seed does not fit this package
    EXPECT_EQ(AuditManager::Instance()->_packtime, 1);
    EXPECT_EQ(AssetBundleConfig::EncryptSeed, 0u);

    ResetConfig();
    ::setenv(PackageSettings::kMapFileSeedEnv, "0x01020304", 1);
    AssetBundleConfig::Init();
    EXPECT_EQ(AuditManager::Instance()->_packtime, 1700000123);
    EXPECT_EQ(AssetBundleConfig::EncryptSeed, 0x5EED0001u);
}

TEST_F(AssetBundleConfigTest, UnreadableMapsLeavePackTimeOneAndTheEngineLogOn) {
    using NameMap = AssetBundleConfig::NameMap;
    const std::uint32_t seed = PackageSettings::kDefaultMapFileSeed;
    auto scrambled = [&](std::string text) {
        std::vector<std::uint8_t> b = B(text);
        DataEncrypt::EncryptDataSimplified(b, static_cast<std::uint32_t>(b.size()), seed);
        return std::string(b.begin(), b.end());
    };
    auto written = [&](const NameMap& m) {
        std::vector<std::uint8_t> b = AssetBundleConfig::WriteMapFile(m, seed);
        return std::string(b.begin(), b.end());
    };
    struct Case {
        const char* what;
        std::optional<std::string> file;  // none: no map file at all
        std::uint64_t offset;             // what was read before the failure
        std::uint32_t encryptSeed;
    };
    const Case cases[] = {
        {"missing file", std::nullopt, 0, 0},
        {"not scrambled", std::string(R"({"offset":"1","t":"2","seed":"3"})"), 0, 0},
        {"not JSON", scrambled("offset=1;t=2"), 0, 0},
        {"an array", scrambled(R"(["offset","1"])"), 0, 0},
        {"a number member", scrambled(R"({"offset":12,"t":"2","seed":"3"})"), 0, 0},
        {"no offset", written({{"t", "2"}, {"seed", "3"}}), 0, 0},
        {"no seed", written({{"offset", "12"}, {"t", "2"}}), 12, 0},
        {"negative t", written({{"offset", "12"}, {"t", "-2"}, {"seed", "3"}}), 12, 0},
        {"t with junk", written({{"offset", "12"}, {"t", "2x"}, {"seed", "3"}}), 12, 0},
        {"offset too large", written({{"offset", "18446744073709551616"}, {"t", "2"}, {"seed", "3"}}), 0, 0},
        {"empty seed", written({{"offset", "12"}, {"t", "2"}, {"seed", ""}}), 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetConfig();
        fs::remove_all(Package());
        if (c.file) WriteFile(Package() / kId, *c.file);
        AssetBundleConfig::Init();
        EXPECT_EQ(AuditManager::Instance()->_packtime, 1);
        EXPECT_EQ(AssetBundleConfig::Offset, c.offset);
        EXPECT_EQ(AssetBundleConfig::EncryptSeed, c.encryptSeed);
        EXPECT_EQ(AssetBundleConfig::EncryptSeedTXT, 0u);
        EXPECT_TRUE(engine::Debug::logEnabled());
    }
    const std::string log = Log();
    EXPECT_NE(log.find("Load File abc error: no packaged file \"com.test.abc\""), std::string::npos) << log;
    EXPECT_NE(log.find("Load File abc error: map member \"seed\" is missing"), std::string::npos) << log;
}

TEST_F(AssetBundleConfigTest, SeedsDecideWhatIsDescrambled) {
    // Without a map nothing is mapped or descrambled.
    EXPECT_EQ(AssetBundleConfig::EncryptFunc("ui/main"), "ui/main");
    EXPECT_EQ(AssetBundleConfig::EncryptFunc("/ui/main"), "/ui/main");
    std::vector<std::uint8_t> bytes = B("text \xe4\xb8\xad 1234");
    const std::vector<std::uint8_t> original = bytes;
    EXPECT_EQ(AssetBundleConfig::DecryptData(bytes), "text \xe4\xb8\xad 1234");
    AssetBundleConfig::DecryptDataRaw(bytes);
    EXPECT_EQ(bytes, original);

    AssetBundleConfig::EncryptSeedTXT = 0x11223344u;
    std::vector<std::uint8_t> text = original;
    DataEncrypt::EncryptDataSimplified(text, static_cast<std::uint32_t>(text.size()), 0x11223344u);
    EXPECT_EQ(AssetBundleConfig::DecryptData(text), std::string(original.begin(), original.end()));
    AssetBundleConfig::DecryptDataRaw(bytes);  // raw seed still 0
    EXPECT_EQ(bytes, original);

    struct Case {
        AuditState state;
        std::uint32_t seed;
        bool need;
    };
    const Case cases[] = {{AuditState::NoAudit, 7, false},
                          {AuditState::NotSure, 7, true},
                          {AuditState::AuditMethod3, 7, true},
                          {AuditState::NotSure, 0, false},
                          {AuditState::AuditMethod1, 0, false}};
    for (const Case& c : cases) {
        AuditManager::Instance()->SetAuditState(c.state);
        AssetBundleConfig::EncryptSeed = c.seed;
        EXPECT_EQ(AssetBundleConfig::NeedDecrypt(), c.need) << static_cast<int>(c.state) << " " << c.seed;
    }
    EXPECT_EQ(AssetBundleConfig::DecryptFunc("anything"), "");
}

TEST_F(AssetBundleConfigTest, MapFilesRoundTrip) {
    const AssetBundleConfig::NameMap m = {
        {"offset", "0"}, {"t", "5"}, {"seed", "0"}, {"/ui/\xe4\xb8\xad", "abc"}, {"/q\"uote", "x\\y"}};
    std::vector<std::uint8_t> bytes = AssetBundleConfig::WriteMapFile(m, 99);
    EXPECT_EQ(AssetBundleConfig::ReadMapFile(bytes, 99), m);
    EXPECT_EQ(AssetBundleConfig::MapNumber(m, "t"), 5u);
    EXPECT_THROW(AssetBundleConfig::MapNumber(m, "none"), std::runtime_error);
}

}  // namespace
