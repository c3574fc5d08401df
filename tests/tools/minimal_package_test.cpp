// The smallest game package (examples/minimal), built by its own script with xpack and run by
// xclient: its Lua starts, its view is drawn and its button takes the scripted tap; the same
// package with a broken main.lua ends the run at once with the exit code of its cause and says why
// on stderr; a template naming a component type the client does not know is refused by xpack.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/math.h"
#include "tests/support/images.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"

namespace {

namespace fs = std::filesystem;
using engine::Color32;

fs::path BuildTree() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

fs::path Example() {
    const char* root = std::getenv("XC_SOURCE_DIR");
    return fs::path(root != nullptr ? root : ".") / "examples" / "minimal";
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// The exit status of a shell command, or -1 when it did not exit by itself.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Packs the example into dir/package.
void Build(const fs::path& dir) {
    const fs::path log = dir / "build.txt";
    ASSERT_EQ(Shell(Quote(Example() / "build.sh") + " " + Quote(BuildTree() / "tools/xpack/xpack") + " " + Quote(dir) + " > " +
                  Quote(log) + " 2>&1"),
              0)
        << testing_support::ReadFile(log);
}

// The example with `scripts` as its script packs, written without the compile check that xpack
// scripts makes, and packed again as build.sh packs it.
void BuildWith(const fs::path& dir, const fs::path& scripts) {
    Build(dir);
    xpack::ScriptPackOptions packs;
    packs.source = scripts;
    packs.out = dir / "src";
    packs.compileCheck = false;
    xpack::BuildScriptPacks(packs);
    fs::remove_all(dir / "package");
    std::ostringstream out, err;
    ASSERT_EQ(xpack::Run({"package", "--id", "com.example.minimal", "--source", (dir / "src").string(), "--out", (dir / "package").string(), "--text",
                          "platform/platform.lua", "--text", "scriptspak/*.lua", "--text", "pack/rawpack/local_res.json",
                          "--text", "misc/loading.lua"},
                         out, err),
              0)
        << err.str();
}

// Runs the package; the frame budget only bounds a run that fails to end by itself.
int Play(const fs::path& dir, const std::string& options) {
    return Shell(Quote(BuildTree() / "app/xclient/xclient") + " --id com.example.minimal --package " + Quote(dir / "package") + " --data " +
               Quote(dir / "data") + " --quiet --fps 120 --frames 6000 " + options + " > " + Quote(dir / "out.txt") + " 2> " +
               Quote(dir / "err.txt"));
}

TEST(MinimalPackage, StartsShowsItsViewAndEndsOnTheTappedButton) {
    testing_support::TempDir dir;
    Build(dir.path());
    const fs::path picture = dir.path() / "ui.png";
    ASSERT_EQ(Play(dir.path(), "--exit-on-lua-error --input " + Quote(Example() / "input.txt") + " --snapshot-ui " +
                                   Quote(picture)),
              0)
        << testing_support::ReadFile(dir.path() / "err.txt");
    const std::string out = testing_support::ReadFile(dir.path() / "out.txt");
    EXPECT_NE(out.find("quit by the client"), std::string::npos) << out;
    const std::string log = testing_support::ReadFile(dir.path() / "data/client.log");
    EXPECT_NE(log.find("minimal: the view is open, its text says Hello"), std::string::npos);
    EXPECT_NE(log.find("minimal: the button was tapped"), std::string::npos);
    // The log's place is named on stderr.
    EXPECT_NE(testing_support::ReadFile(dir.path() / "err.txt").find((dir.path() / "data/client.log").string()),
              std::string::npos);

    std::string why;
    const std::optional<testing_support::Picture> shot = testing_support::ReadPicture(picture, &why);
    ASSERT_TRUE(shot) << why;
    ASSERT_EQ(shot->w, 1280);
    ASSERT_EQ(shot->h, 720);
    auto at = [&](int x, int yFromTop) { return shot->At(x, yFromTop); };
    EXPECT_EQ(at(20, 20), (Color32{0, 0, 0, 255}));      // outside the view
    EXPECT_EQ(at(470, 360), (Color32{26, 51, 128, 255}));  // the panel
    EXPECT_EQ(at(640, 320), (Color32{255, 204, 51, 255}));  // the button
    // The text's glyphs, white on the panel below the button.
    int ink = 0;
    for (int y = 390; y < 420; ++y)
        for (int x = 600; x < 680; ++x) ink += at(x, y).r > 200;
    EXPECT_GT(ink, 30);
}

// Each broken main.lua ends the run at once with the code of its cause and says why on stderr.
TEST(MinimalPackage, ABrokenMainEndsTheRunWithTheCodeOfItsCause) {
    struct Case {
        const char* name;
        const char* main;
        const char* options;
        int code;
        std::vector<const char*> stderrHas;
    };
    const Case cases[] = {
        {"syntax error", "function start()\n    print('never'\nend\n", "", 3,
         {"xclient: Lua error: main.lua:3:", "xclient: the game cannot start: main.lua cannot be loaded"}},
        {"no start", "function update(dt) end\nfunction OnLateUpdate(dt) end\n", "", 4,
         {"xclient: the game cannot start: main.lua defines no function \"start\""}},
        {"error in update", "function start() end\nfunction update(dt) error('boom') end\nfunction OnLateUpdate(dt) end\n",
         "--exit-on-lua-error", 6, {"xclient: Lua error: ", "boom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path scripts = dir.path() / "scripts";
        fs::copy(Example() / "scripts", scripts, fs::copy_options::recursive);
        testing_support::WriteFile(scripts / "game.pak/main.lua", c.main);
        BuildWith(dir.path(), scripts);
        EXPECT_EQ(Play(dir.path(), c.options), c.code);
        const std::string err = testing_support::ReadFile(dir.path() / "err.txt");
        for (const char* text : c.stderrHas) EXPECT_NE(err.find(text), std::string::npos) << text << "\n" << err;
        EXPECT_NE(testing_support::ReadFile(dir.path() / "out.txt").find("ended by an error"), std::string::npos);
    }
}

// The xpack program checks templates against the client's own component types and built-in
// assets, the bundle's own sprites, atlases and fonts, and the atlases packed already.
TEST(MinimalPackage, ABrokenTemplateIsRefusedWithItsFileObjectAndReason) {
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"\"UILib.Button\"", "\"UILib.Buton\"", "object \"main/ui/button\": unknown component type \"UILib.Buton\""},
        {"\"fontSize\"", "\"fontsize\"", "object \"main/ui/label\": unknown field \"fontsize\" of component \"UILib.Text\""},
        {"{\"type\": \"UILib.UIPrefab\"}", "{\"type\": \"UILib.UIPrefab\", \"fields\": {\"name\": \"x\"}}",
         "object \"main\": component \"UILib.UIPrefab\" takes no fields, not \"name\""},
        {"\"LegacyRuntime\"", "\"Arial\"", "object \"main/ui/label\": font \"Arial\" is neither in the bundle nor built in"},
        {"\"spriteName\": \"white\"", "\"spriteName\": \"whte\"", "object \"main/ui\": sprite \"whte\" is not in atlas \"minimal\""},
        {"\"color\": [1, 0.8, 0.2, 1]", "\"color\": [1, 0.8, 0.2, 1], \"sprite\": {\"atlas\": \"minimal\", \"sprite\": \"white\"}",
         "object \"main/ui/button\": atlas \"minimal\" is not in the bundle"},
        {"\"color\": [1, 0.8, 0.2, 1]", "\"color\": [1, 0.8, 0.2, 1], \"sprite\": \"white\"",
         "object \"main/ui/button\": sprite \"white\" is not in the bundle"},
    };
    const std::string xpack = Quote(BuildTree() / "tools/xpack/xpack");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        testing_support::TempDir dir;
        const fs::path ui = dir.path() / "ui", src = dir.path() / "src", list = src / "pack/rawpack/local_res.json";
        fs::copy(Example() / "ui", ui, fs::copy_options::recursive);
        std::string view = testing_support::ReadFile(ui / "main_view.json");
        const std::size_t at = view.find(c.from);
        ASSERT_NE(at, std::string::npos);
        view.replace(at, std::string(c.from).size(), c.to);
        testing_support::WriteFile(ui / "main_view.json", view);
        // The atlas is packed first, below the package source the template is packed into.
        fs::create_directories(src / "assetbundle/android/ugui/uiatlas");
        ASSERT_EQ(Shell(xpack + " bundle --source " + Quote(ui) + " --description " + Quote(ui / "atlas.json") + " --out " +
                        Quote(src / "assetbundle/android/ugui/uiatlas/minimal") + " --root " + Quote(src) +
                        " --version-list " + Quote(list) + " > /dev/null"),
                  0);
        const fs::path err = dir.path() / "err.txt", out = src / "assetbundle/android/ugui/uiprefab/minimal/main";
        fs::create_directories(out.parent_path());
        EXPECT_EQ(Shell(xpack + " bundle --source " + Quote(ui) + " --description " + Quote(ui / "main.json") + " --out " +
                        Quote(out) + " --root " + Quote(src) + " --version-list " + Quote(list) + " 2> " + Quote(err)),
                  2);
        EXPECT_NE(testing_support::ReadFile(err).find("template \"" + (ui / "main_view.json").string() + "\": " + c.message),
                  std::string::npos)
            << testing_support::ReadFile(err);
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
