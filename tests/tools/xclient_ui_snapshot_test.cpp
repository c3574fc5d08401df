// The headless client's picture of the UI: a package with a UI template, `xclient --preview-ui
// ... --frames 3 --snapshot-ui ui.png`, and the colours of the written PNG where the template
// draws, masks, clips and blends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/bundle_writer.h"
#include "engine/math.h"
#include "tests/support/images.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kChineseFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
using engine::Color32;
using nlohmann::json;

// The client next to this test's build tree: <tree>/app/xclient/xclient.
fs::path Client() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "app" / "xclient" / "xclient";
}

json Rect(std::vector<float> anchorMin, std::vector<float> anchorMax, std::vector<float> pivot, std::vector<float> at,
          std::vector<float> size) {
    return {{"anchorMin", anchorMin}, {"anchorMax", anchorMax}, {"pivot", pivot}, {"anchoredPosition", at}, {"sizeDelta", size}};
}

engine::TemplateNode Node(int parent, std::string name, std::vector<engine::TemplateComponent> components) {
    engine::TemplateNode n;
    n.parent = parent;
    n.name = std::move(name);
    n.components = std::move(components);
    return n;
}

// A red raw image over the whole screen; a blue sliced image of half its size in the middle; a
// green bar that runs out of its mask on the left; a yellow bar that runs out of a clip mask with
// soft edges on the right; along the top, a white Latin text in the built-in font and a white
// Chinese text in a font of the bundle. Positions are in design units (1440 x 810 on a 1280 x 720
// screen).
void WriteProbe(const fs::path& file) {
    engine::BundleWriter w("ui/probe");
    std::vector<std::uint8_t> red(4 * 4 * 4, 0);
    for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    w.AddEncodedTexture("red", testing_support::EncodePng(4, 4, red));
    w.AddEncodedTexture("white", testing_support::EncodePng(16, 16, std::uint8_t{255}));
    engine::bundle_format::SpriteData frame;
    frame.texture = "white";
    frame.rect = {0, 0, 16, 16};
    frame.border = {4, 4, 4, 4};
    w.AddSprite("frame", frame);
    const std::string font = testing_support::ReadFile(kChineseFont);
    ASSERT_FALSE(font.empty());
    ASSERT_TRUE(w.AddFont("wqy", "", engine::Bytes(font.begin(), font.end())));
    const json white = "frame";
    std::vector<engine::TemplateNode> nodes = {
        Node(-1, "Probe",
             {{"RectTransform", Rect({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})},
              {"UILib.RawImage", {{"texture", "red"}}}}),
        Node(0, "Blue",
             {{"RectTransform", Rect({0.25f, 0.25f}, {0.75f, 0.75f}, {0.5f, 0.5f}, {0, 0}, {0, 0})},
              {"UILib.Image", {{"sprite", white}, {"type", "Sliced"}, {"color", {0, 0, 1, 1}}}}}),
        Node(0, "Window",
             {{"RectTransform", Rect({0, 0}, {0, 0}, {0, 0}, {40, 40}, {200, 100})},
              {"UILib.Image", {{"sprite", white}}},
              {"UILib.Mask", {{"showMaskGraphic", false}}}}),
        Node(2, "Inside",
             {{"RectTransform", Rect({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {100, 0}, {300, 40})},
              {"UILib.Image", {{"sprite", white}, {"color", {0, 1, 0, 1}}}}}),
        Node(0, "Clip",
             {{"RectTransform", Rect({1, 0}, {1, 0}, {1, 0}, {-40, 40}, {200, 100})},
              {"UILib.RectMask2D", {{"softness", {20, 0}}}}}),
        Node(4, "Bar",
             {{"RectTransform", Rect({1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {100, 0}, {300, 40})},
              {"UILib.Image", {{"sprite", white}, {"color", {1, 1, 0, 1}}}}}),
        Node(0, "Latin",
             {{"RectTransform", Rect({0, 1}, {0, 1}, {0, 1}, {40, -10}, {600, 60})},
              {"UILib.Text", {{"text", "Hello, world"}, {"font", "LegacyRuntime"}, {"fontSize", 40}, {"color", {1, 1, 1, 1}}}}}),
        Node(0, "Chinese",
             {{"RectTransform", Rect({1, 1}, {1, 1}, {1, 1}, {-40, -10}, {600, 60})},
              {"UILib.Text",
               {{"text", "你好，世界"}, {"font", "wqy"}, {"fontSize", 40}, {"alignment", "UpperRight"}, {"color", {1, 1, 1, 1}}}}}),
    };
    ASSERT_TRUE(w.AddTemplate("Probe", nodes)) << w.error();
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(w.WriteToFile(file)) << w.error();
}

TEST(XclientUISnapshot, TheWrittenPictureShowsTheTemplateItPreviews) {
    const fs::path client = Client();
    ASSERT_TRUE(fs::exists(client)) << client;
    testing_support::TempDir dir;
    const fs::path src = dir.path() / "src";
    testing_support::WriteFile(src / "platform/platform.lua",
                               "PlatformTable = { common = { plat_name = \"test\", skip_update = 1 } }\n"
                               "function DeleteTable(name) _G[name] = nil end\n");
    testing_support::WriteFile(src / "scriptspak/engineconfig.lua", "ConfigTable = { log_by_agent_write = 1 }\n");
    WriteProbe(src / "assetbundle/android/ui/probe");
    xpack::AddToVersionList(src / "pack/rawpack/local_res.json", src, {"/assetbundle/android/ui/probe"});
    std::ostringstream out, err;
    ASSERT_EQ(xpack::Run({"package", "--id", "com.xc.demo", "--source", src.string(), "--out", (dir.path() / "package").string(), "--time", "0"},
                         out, err),
              0)
        << err.str();

    const fs::path picture = dir.path() / "ui.png";
    const std::string command = "'" + client.string() + "' --package '" + (dir.path() / "package").string() + "' --data '" +
                                (dir.path() / "data").string() + "' --cache '" + (dir.path() / "cache").string() +
                                "' --quiet --frames 3 --preview-ui ui/probe:Probe --snapshot-ui '" + picture.string() +
                                "' > '" + (dir.path() / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << testing_support::ReadFile(dir.path() / "out.txt");
    ASSERT_TRUE(fs::exists(picture)) << testing_support::ReadFile(dir.path() / "out.txt");

    std::string why;
    const std::optional<testing_support::Picture> shot = testing_support::ReadPicture(picture, &why);
    ASSERT_TRUE(shot) << why;
    const int w = shot->w, h = shot->h;
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    // Design units to the file's pixels: 1280 / 1440 per unit, the file's first row at the top.
    auto at = [&](float ux, float uy) {
        const int x = static_cast<int>(ux * 1280.0f / 1440.0f), y = static_cast<int>(uy * 1280.0f / 1440.0f);
        return shot->At(x, h - 1 - y);
    };
    EXPECT_EQ(at(100, 700), (Color32{255, 0, 0, 255}));  // the raw image
    EXPECT_EQ(at(720, 405), (Color32{0, 0, 255, 255}));  // the sliced image in the middle
    EXPECT_EQ(at(190, 90), (Color32{0, 255, 0, 255}));   // the bar inside its mask
    EXPECT_EQ(at(340, 90), (Color32{255, 0, 0, 255}));   // the bar outside its mask: not drawn
    EXPECT_EQ(at(1420, 90), (Color32{255, 0, 0, 255}));  // the bar clipped beyond its clip mask
    const Color32 edge = at(1390, 90);                    // half way into the soft edge
    EXPECT_EQ(edge.r, 255);
    EXPECT_GT(edge.g, 60);
    EXPECT_LT(edge.g, 200);
    EXPECT_EQ(at(1300, 90), (Color32{255, 255, 0, 255}));
    // The texts: glyph ink (white, green above 0) over the red background in their boxes, and the
    // background still showing between the glyphs.
    auto ink = [&](float x0, float x1) {
        int inked = 0, background = 0;
        for (float uy = 740; uy < 800; uy += 1)
            for (float ux = x0; ux < x1; ux += 1) {
                const Color32 c = at(ux, uy);
                inked += c.g > 128;
                background += c == Color32{255, 0, 0, 255};
            }
        return std::pair{inked, background};
    };
    const auto [latinInk, latinBack] = ink(40, 640);
    EXPECT_GT(latinInk, 300);
    EXPECT_GT(latinBack, latinInk);
    const auto [chineseInk, chineseBack] = ink(800, 1400);
    EXPECT_GT(chineseInk, 300);
    EXPECT_GT(chineseBack, chineseInk);
    // Nothing outside them.
    EXPECT_EQ(ink(660, 780).first, 0);
}

}  // namespace
