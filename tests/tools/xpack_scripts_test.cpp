// xpack's script packs, shader bundles and sound bundles, read back with the engine's bundle reader, and the
// input it turns down.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/audio/wav_codec.h"
#include "foundation/md5.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Returns the exit code that the command would give; err, when passed, receives just this run's
// error text.
int RunTool(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::ostringstream out, e;
    const int code = xpack::Run(args, out, e);
    if (err) *err = e.str();
    return code;
}

// Each folder below the source is named after the pack it fills. The files are written by the
// tool, then opened with the engine's reader, so names, contents and list entries are checked as a
// client would see them.
TEST(XpackScripts, WritesEveryPackWithLowerCasedScriptNamesAndListsThem) {
    TempDir dir;
    WriteFile(dir.path() / "src/game.pak/Main.lua", "print('main')");
    WriteFile(dir.path() / "src/gameplay.pak/UI/Login.lua", "login = 1");
    const fs::path list = dir.path() / "out/pack/rawpack/local_res.json";
    ASSERT_EQ(RunTool({"scripts", "--source", (dir.path() / "src").string(), "--out", (dir.path() / "out").string(),
                       "--version-list", list.string()}),
              0);
    // Without --bits and --v2 the packs land in the plain "64bit" folder.
    const fs::path folder = dir.path() / "out/scriptspak/android/bytes/64bit";
    // Only two packs have a source folder here, yet a file is expected for every default pack.
    for (const std::string& pack : xpack::kDefaultScriptPacks) EXPECT_TRUE(fs::exists(folder / pack)) << pack;

    auto game = engine::AssetBundle::LoadFromFile((folder / "game.pak").string());
    ASSERT_TRUE(game);
    EXPECT_EQ(game->name(), "/scriptspak/android/bytes/64bit/game.pak");
    // The asset name is a fixed prefix plus the lower-cased path inside the pack folder, so
    // game.pak/Main.lua ends in "main.lua" and the pack's own name does not appear in it.
    EXPECT_EQ(game->GetAllAssetNames(),
              std::vector<std::string>{"assets/_resource/scripts/lua_bytes/64bit/lua_source/main.lua"});
    EXPECT_EQ(game->LoadAsset<engine::TextAsset>(game->GetAllAssetNames()[0])->text(), "print('main')");
    // config.pak has no source folder. It must still be a bundle that loads, with no assets, and
    // not a file of zero bytes.
    auto empty = engine::AssetBundle::LoadFromFile((folder / "config.pak").string());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->GetAllAssetNames().empty());

    const nlohmann::json doc = nlohmann::json::parse(ReadFile(list));
    // The list did not exist before, so its eight entries all come from this run.
    ASSERT_EQ(doc.size(), 8u);
    EXPECT_EQ(doc["/scriptspak/android/bytes/64bit/game.pak"]["version"], 1);
    // The hash is that of the finished file on disk, so it can only be taken once the pack has its
    // final bytes.
    EXPECT_EQ(doc["/scriptspak/android/bytes/64bit/game.pak"]["md5"], *Md5::OfFile((folder / "game.pak").string()));
    game->Unload(true);
    empty->Unload(true);

    // A server list's packs go to the "v2" folder; only the named packs are written.
    ASSERT_EQ(RunTool({"scripts", "--source", (dir.path() / "src").string(), "--out", (dir.path() / "v2").string(),
                       "--v2", "--bits", "32bit", "--pack", "game.pak", "--pack", "gameplay.pak"}),
              0);
    // The folder name joins the bitness and the suffix: "32bit" with --v2 gives "32bitv2".
    EXPECT_TRUE(fs::exists(dir.path() / "v2/scriptspak/android/bytes/32bitv2/gameplay.pak"));
    EXPECT_FALSE(fs::exists(dir.path() / "v2/scriptspak/android/bytes/32bitv2/config.pak"));
}

TEST(XpackScripts, TurnsDownInputTheClientCouldNotLoad) {
    // Files are pairs of a path below the source and its text; extra holds further arguments;
    // message is a part of the expected error text.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> extra;
        const char* message;
    };
    const Case cases[] = {
        {"script outside a pack", {{"loose.lua", "x"}}, {}, "is not a pack folder"},
        {"unknown pack folder", {{"other.pak/a.lua", "x"}}, {}, "is not one of the packs written"},
        {"not a Lua file", {{"game.pak/a.txt", "x"}}, {}, "is not a .lua file"},
        {"one script in two packs", {{"game.pak/a.lua", "x = 1"}, {"ui.pak/A.lua", "y = 1"}},
         {"--pack", "game.pak", "--pack", "ui.pak"}, "is in two packs"},
        {"script that does not compile", {{"game.pak/ok.lua", "x = 1"}, {"game.pak/game/bad.lua", "x = 1\nif x then\n"}}, {},
         "script does not compile: game.pak/game/bad.lua:3: 'end' expected"},
        {"pack name with a folder", {{"game.pak/a.lua", "x"}}, {"--pack", "../game.pak"}, "not a plain file name"},
        {"bad bitness", {{"game.pak/a.lua", "x"}}, {"--bits", "16bit"}, "--bits must be"},
    };
    // A new folder for each case keeps one case's files from causing the error of the next.
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directories(dir.path() / "src");
        for (const auto& [rel, text] : c.files) WriteFile(dir.path() / "src" / rel, text);
        std::vector<std::string> args = {"scripts", "--source", (dir.path() / "src").string(), "--out",
                                         (dir.path() / "out").string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string err;
        EXPECT_EQ(RunTool(args, &err), 2) << c.what;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }
    // A script that does not compile is found before any pack is written.
    TempDir dir;
    // This valid script sits in another pack, whose name sorts before game.pak. A tool that
    // compiled and wrote pack by pack could leave config.pak behind, which the last check here
    // would notice.
    WriteFile(dir.path() / "src/config.pak/a.lua", "a = 1");
    WriteFile(dir.path() / "src/game.pak/main.lua", "function start(");
    std::string err;
    EXPECT_EQ(RunTool({"scripts", "--source", (dir.path() / "src").string(), "--out", (dir.path() / "out").string()}, &err), 2);
    EXPECT_NE(err.find("script does not compile: game.pak/main.lua:1:"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir.path() / "out/scriptspak"));
}

// Each key of the list becomes the path of one bundle below assetbundle/android, and its array
// becomes the shaders inside. The optional "supported" and "lod" values must survive the trip into
// the loaded Shader.
TEST(XpackShaders, WritesOneBundleOfShadersPerResourceName) {
    TempDir dir;
    WriteFile(dir.path() / "shaders.json",
              R"({"shader/shaderex": [{"name": "Z9/Default"}, {"name": "Z9/Old", "supported": false, "lod": 200}],
                  "map/sceneshader": [{"name": "Z9/Scene"}]})");
    const fs::path list = dir.path() / "list.json";
    ASSERT_EQ(RunTool({"shaders", "--list", (dir.path() / "shaders.json").string(), "--out", (dir.path() / "out").string(),
                       "--version-list", list.string()}),
              0);
    auto ex = engine::AssetBundle::LoadFromFile((dir.path() / "out/assetbundle/android/shader/shaderex").string());
    ASSERT_TRUE(ex);
    // Shader names keep their capitals, unlike script names.
    EXPECT_EQ(ex->GetAllAssetNames(), (std::vector<std::string>{"Z9/Default", "Z9/Old"}));
    auto old = ex->LoadAsset<engine::Shader>("Z9/Old");
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->isSupported());
    EXPECT_EQ(old->maximumLOD(), 200);
    // Two resource names in the input make two entries in the version list.
    EXPECT_EQ(nlohmann::json::parse(ReadFile(list)).size(), 2u);
    ex->Unload(true);

    // In turn: an array where an object is needed, a resource name that climbs out of the folder,
    // a shader without a "name", and text that does not parse.
    for (const char* bad : {R"([1])", R"({"../x": []})", R"({"a": [{"nom": "x"}]})", "not json"}) {
        WriteFile(dir.path() / "bad.json", bad);
        EXPECT_EQ(RunTool({"shaders", "--list", (dir.path() / "bad.json").string(), "--out", (dir.path() / "o2").string()}),
                  2)
            << bad;
    }
}

TEST(XpackSounds, WritesOneBundleOfItsClipPerWavFile) {
    TempDir dir;
    // Mono at 16000 samples a second, so 160 values last 10 ms.
    const std::vector<std::uint8_t> click = engine::wav::Encode16(std::vector<float>(160, 0.5f), 1, 16000);
    WriteFile(dir.path() / "src/ui/click.wav", std::string(click.begin(), click.end()));
    const std::vector<std::uint8_t> music = engine::wav::Encode16(std::vector<float>(800, -0.25f), 2, 8000);
    WriteFile(dir.path() / "src/scene/loading_music.wav", std::string(music.begin(), music.end()));
    const fs::path list = dir.path() / "list.json";
    ASSERT_EQ(RunTool({"sounds", "--source", (dir.path() / "src").string(), "--out", (dir.path() / "out").string(),
                       "--version-list", list.string()}),
              0);
    auto b = engine::AssetBundle::LoadFromFile((dir.path() / "out/assetbundle/android/sound/ui/click").string());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name(), "/assetbundle/android/sound/ui/click");
    // The clip is named after the file without folder or extension, and the same object is the
    // bundle's main asset.
    auto clip = b->LoadAsset<engine::AudioClip>("click");
    ASSERT_TRUE(clip);
    EXPECT_EQ(b->mainAsset(), clip);
    EXPECT_EQ(clip->samples(), 160);
    EXPECT_EQ(clip->frequency(), 16000);
    ASSERT_TRUE(clip->LoadAudioData());
    // Encoding to 16 bits rounds the value. One step is about 1/32768, or 0.00003, which stays
    // within the tolerance of 0.0001.
    EXPECT_NEAR(clip->data().at(7), 0.5f, 1e-4);
    b->Unload(true);
    auto m = engine::AssetBundle::LoadFromFile((dir.path() / "out/assetbundle/android/sound/scene/loading_music").string());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->LoadAsset<engine::AudioClip>("loading_music")->channels(), 2);
    m->Unload(true);
    const nlohmann::json doc = nlohmann::json::parse(ReadFile(list));
    EXPECT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc["/assetbundle/android/sound/ui/click"]["version"], 1);

    struct Case {
        const char* what;
        std::string file, bytes, message;
    };
    // The upper-case entry carries the bytes of a good WAV file, so its name alone is refused:
    // sound names are not lower-cased for the caller as script names are. The last entry has a
    // good name but stops after the four letters "RIFF".
    const Case cases[] = {
        {"not a WAV file name", "ui/readme.txt", "x", "is not a .wav file"},
        {"upper case", "UI/Click.wav", std::string(click.begin(), click.end()), "lower-case relative name"},
        {"not a WAV file inside", "ui/bad.wav", "RIFF", "is not a usable WAV file: no RIFF/WAVE header"},
    };
    // Each case has its own source with a single file, so the expected message can only be about
    // that file.
    for (const Case& c : cases) {
        TempDir bad;
        WriteFile(bad.path() / "src" / c.file, c.bytes);
        std::string err;
        EXPECT_EQ(RunTool({"sounds", "--source", (bad.path() / "src").string(), "--out", (bad.path() / "out").string()}, &err), 2)
            << c.what;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }
}

}  // namespace
