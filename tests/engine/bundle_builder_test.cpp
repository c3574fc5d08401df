// Bundles built from a source folder and its JSON description, then read back.
#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "tests/engine/bundle_test_util.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using bundle_test::S;
using engine_test::LogCapture;
using nlohmann::json;

namespace {

// Byte i is v shifted right by 8 * i and narrowed to a char, so the lowest byte comes first, as
// RIFF stores its numbers. U32(16) gives 10 00 00 00 in hex.
std::string U32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}
// The braces pick the constructor that takes a list of chars. Parentheses would read the two
// values as a count and a fill character. A zero byte stays in the string, so U16(1) is the two
// bytes 01 00.
std::string U16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }

// Mono 16-bit PCM at 22050 Hz with 4 sample frames, and an odd-sized chunk before the data.
std::string Wav() {
    // The 16 is the size of the fields after it: 2 + 2 + 4 + 4 + 2 + 2. The byte rate 44100 is
    // 22050 frames of 2 bytes, and the fields must agree with each other if one of them changes.
    std::string fmt = "fmt " + U32(16) + U16(1) + U16(1) + U32(22050) + U32(44100) + U16(2) + U16(16);
    // The chunk declares 3 bytes but takes up 4, because RIFF pads odd chunks to an even length
    // without counting the pad. A parser that skips just 3 would land one byte before "data" and
    // miss the samples.
    std::string list = "LIST" + U32(3) + "abc" + std::string(1, '\0');
    // 8 bytes at 2 bytes per frame make the 4 sample frames that the load test expects.
    std::string data = "data" + U32(8) + std::string(8, '\x01');
    std::string body = "WAVE" + fmt + list + data;
    // The RIFF size counts what follows the size field: 4 for "WAVE", 24 for fmt, 12 for LIST with
    // its pad and 16 for data, 56 in total.
    return "RIFF" + U32(static_cast<std::uint32_t>(body.size())) + body;
}

// Fixture that pairs a folder of source files with the description that names them. GoogleTest
// creates a new fixture object for each test, so the files one test adds are not seen by the
// other.
class BundleSourceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Just the PNG signature is real, the rest is filler. The load test compares these bytes
        // unchanged, so a build has to carry the file through without decoding it.
        Write("images/bg.png", "\x89PNG\r\n\x1a\n-fake-");
        // The description gives no type for this file, so the upper-case extension has to be
        // recognised as well as a lower-case one.
        Write("images/photo.JPG", "\xff\xd8\xff-fake-jpeg");
        Write("sound/click.wav", Wav());
        Write("readme.txt", "read me");
        Write("lua/main.lua", "print('hi')");
        // Listed without a type, this JSON must end up as plain text with its spacing kept, unlike
        // mat.json and view.json, whose entries state a type and are parsed.
        Write("cfg.json", "{\"kept\": \"as text\"}");
        Write("font.ttf", "ttf");
        // The shader and the texture are given by asset name, not by file path. Renaming either
        // asset in the description breaks these links.
        Write("mat.json", R"({"shader": "UI/Default", "keywords": ["A"], "floats": {"_Cutoff": 0.5},
                               "colors": {"_Color": [1, 0, 0, 1]}, "textures": {"_MainTex": "bg"}})");
        // The root has no name, to exercise the fallback to the asset's name. The nesting gives a
        // grandchild followed by a second child, so the order in which the tree is flattened shows
        // in the node indices.
        Write("view.json", R"({"tag": "UI", "layer": 5,
                                "components": [{"type": "Label", "fields": {"text": "hi"}}],
                                "children": [{"name": "Button", "active": false,
                                              "children": [{"name": "Icon"}]},
                                             {"name": "Title"}]})");
    }

    // Parent folders are made first, so rel may name a subfolder that does not exist yet. For a
    // file at the top level the parent is the temp folder itself, and create_directories leaves an
    // existing folder alone.
    void Write(const std::string& rel, const std::string& bytes) {
        std::filesystem::create_directories((dir / rel).parent_path());
        testing_support::WriteFile(dir / rel, bytes);
    }

    // The order of the entries matters, because the load test compares the full name list in this
    // order. An entry without a name takes the file name without folder and extension, so
    // "images/bg.png" becomes "bg". The font refers to "mat" before that entry appears, which
    // covers a forward reference.
    json Description() const {
        return json::parse(R"({
          "name": "ui/login", "main": "view", "dependencies": ["shader/ui"],
          "assets": [
            {"file": "images/bg.png", "mipmap": false},
            {"file": "images/photo.JPG", "name": "photo"},
            {"file": "sound/click.wav"},
            {"file": "readme.txt"},
            {"file": "lua/main.lua", "name": "main.lua"},
            {"file": "cfg.json"},
            {"file": "font.ttf", "material": "mat"},
            {"type": "shader", "name": "UI/Default", "maximumLOD": 200},
            {"type": "material", "name": "mat", "file": "mat.json"},
            {"type": "material", "name": "inline", "data": {"vectors": {"_V": [1, 2, 3, 4]}}},
            {"type": "template", "name": "view", "file": "view.json"},
            {"type": "sprite", "name": "dot", "texture": "bg", "rect": [1, 2, 3, 4], "pivot": [0, 1]},
            {"type": "atlas", "name": "atlas", "texture": "bg",
             "sprites": [{"name": "a", "rect": [0, 0, 8, 8], "border": [1, 1, 1, 1]}]},
            {"type": "animation_clip", "name": "idle", "length": 2, "frameRate": 15},
            {"type": "animator_controller", "name": "ctl", "clips": ["idle"]}
          ]})");
    }

    testing_support::TempDir dir;
};

// Takes the whole path: folder and description to writer, writer to file, file to bundle, then
// each kind of asset is read back and compared with its source.
TEST_F(BundleSourceFolder, BuildsABundleThatLoadsWithEveryAsset) {
    std::string error;
    auto writer = BuildBundleFromFolder(dir.path(), Description(), &error);
    ASSERT_TRUE(writer) << error;
    const auto out = dir / "out" / "login.ab";
    // The "out" folder is not among those SetUp creates, so it is made before the writer opens its
    // file there.
    std::filesystem::create_directories(out.parent_path());
    ASSERT_TRUE(writer->WriteToFile(out)) << writer->error();

    // Capturing starts after the build and stays active to the end, so the final count covers the
    // open and the asset loads below.
    LogCapture log;
    auto b = AssetBundle::LoadFromFile(out.string());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name(), "ui/login");
    EXPECT_EQ(b->dependencies(), std::vector<std::string>{"shader/ui"});
    EXPECT_EQ(b->GetAllAssetNames(),
              (std::vector<std::string>{"bg", "photo", "click", "readme", "main.lua", "cfg", "font", "UI/Default", "mat",
                                        "inline", "view", "dot", "atlas", "idle", "ctl"}));

    auto bg = b->LoadAsset<Texture2D>("bg");
    ASSERT_TRUE(bg);
    EXPECT_EQ(S(bg->encodedBytes()), "\x89PNG\r\n\x1a\n-fake-");
    EXPECT_FALSE(bg->mipChain());
    EXPECT_EQ(S(b->LoadAsset<Texture2D>("photo")->encodedBytes()), "\xff\xd8\xff-fake-jpeg");

    auto click = b->LoadAsset<AudioClip>("click");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->channels(), 1);
    EXPECT_EQ(click->frequency(), 22050);
    EXPECT_EQ(click->samples(), 4);
    // The complete file comes back, including the LIST chunk that plays no part in the format or
    // sample count.
    EXPECT_EQ(S(click->wavBytes()), Wav());

    EXPECT_EQ(b->LoadAsset<TextAsset>("readme")->text(), "read me");
    EXPECT_EQ(b->LoadAsset<TextAsset>("main.lua")->text(), "print('hi')");
    EXPECT_EQ(b->LoadAsset<TextAsset>("cfg")->text(), "{\"kept\": \"as text\"}");

    auto mat = b->LoadAsset<Material>("mat");
    ASSERT_TRUE(mat);
    ASSERT_TRUE(mat->shader());
    // The 200 comes from the shader's own entry, which shows that the material was linked to that
    // asset and did not just keep its name.
    EXPECT_EQ(mat->shader()->maximumLOD(), 200);
    EXPECT_TRUE(mat->IsKeywordEnabled("A"));
    EXPECT_FLOAT_EQ(mat->GetFloat("_Cutoff"), 0.5f);
    EXPECT_EQ(mat->color(), (Color{1, 0, 0, 1}));
    // This compares pointers: the material must share the texture object already loaded as "bg",
    // not hold a second copy with equal contents.
    EXPECT_EQ(mat->mainTexture(), bg);
    EXPECT_EQ(b->LoadAsset<Material>("inline")->GetVector("_V"), (Vector4{1, 2, 3, 4}));
    EXPECT_EQ(b->LoadAsset<Font>("font")->material(), mat);

    // The main asset comes back as a general asset pointer, so the cast also checks its kind and
    // gives null if "main" led to something other than a template.
    auto view = std::dynamic_pointer_cast<GameObjectTemplate>(b->mainAsset());
    ASSERT_TRUE(view);
    const auto& nodes = view->nodes();
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].name, "view");  // named after the asset when the file gives no name
    EXPECT_EQ(nodes[0].tag, "UI");
    EXPECT_EQ(nodes[0].layer, 5);
    ASSERT_EQ(nodes[0].components.size(), 1u);
    EXPECT_EQ(nodes[0].components[0].type, "Label");
    EXPECT_EQ(nodes[0].components[0].fields, (json{{"text", "hi"}}));
    EXPECT_EQ(nodes[1].name, "Button");
    EXPECT_FALSE(nodes[1].active);
    EXPECT_EQ(nodes[2].name, "Icon");
    // Nodes are stored depth first, each child holding its parent's index: view 0, Button 1, Icon
    // 2, Title 3. Icon therefore points to 1, while Title goes back to 0.
    EXPECT_EQ(nodes[2].parent, 1);
    EXPECT_EQ(nodes[3].name, "Title");
    EXPECT_EQ(nodes[3].parent, 0);

    auto dot = b->LoadAsset<Sprite>("dot");
    EXPECT_EQ(dot->rect(), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(dot->pivot(), (Vector2{0, 1}));
    auto atlas = b->LoadAsset<SpriteAtlasHolder>("atlas");
    ASSERT_EQ(atlas->sprites().size(), 1u);
    EXPECT_EQ(atlas->sprites()[0]->border(), (Vector4{1, 1, 1, 1}));
    EXPECT_EQ(atlas->sprites()[0]->texture(), bg);
    EXPECT_EQ(b->LoadAsset<AnimatorController>("ctl")->animationClips().at(0)->length(), 2.0f);
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Warning), 0);
    b->Unload(true);
}

// Each row breaks one rule of the description, and the build must return nothing and explain why.
TEST_F(BundleSourceFolder, BadDescriptionsAreRefusedWithAReason) {
    // The RIFF size of 4 is correct for "WAVE" alone, so what makes the file unusable is the lack
    // of format and data chunks.
    Write("bad.wav", "RIFF" + U32(4) + "WAVE");
    Write("broken.json", "{\"name\": ");
    Write("notes.md", "x");
    struct Case {
        const char* what;
        json entry;
        const char* reason;
    };
    // A braced list of pairs that start with a string becomes a JSON object, while a list of
    // numbers becomes an array. In the mesh index row one position is given, so 0 is the sole
    // valid index and 3 is out of range.
    const Case cases[] = {
        {"climbing out", {{"file", "../outside.txt"}}, "'..' segment"},
        {"dot segment", {{"file", "./readme.txt"}}, "'.' segment"},
        {"absolute", {{"file", "/etc/hostname"}}, "absolute"},
        {"empty segment", {{"file", "images//bg.png"}}, "empty segment"},
        {"backslash", {{"file", "images\\bg.png"}}, "backslash"},
        {"drive letter", {{"file", "C:readme.txt"}}, "drive letter"},
        {"missing file", {{"file", "nope.txt"}}, "missing"},
        {"unknown extension", {{"file", "notes.md"}}, "cannot tell the type"},
        {"unknown type", {{"type", "cubemap"}, {"name", "m"}}, "unknown asset type"},
        {"mesh position cut short", {{"type", "mesh"}, {"name", "m"}, {"positions", {0, 1}}}, "x y z triples"},
        {"mesh index past its positions", {{"type", "mesh"}, {"name", "m"}, {"positions", {0, 0, 0}}, {"triangles", {0, 0, 3}}},
         "a position the mesh lacks"},
        {"not a WAV file", {{"file", "bad.wav"}}, "not a usable WAV file"},
        {"broken template JSON", {{"type", "template"}, {"name", "t"}, {"file", "broken.json"}}, "not valid JSON"},
        {"colour of three numbers", {{"type", "material"}, {"name", "m"}, {"data", {{"colors", {{"_C", {1, 2, 3}}}}}}},
         "needs 4 numbers"},
        {"a number where text belongs", {{"type", "shader"}, {"name", 5}}, "wrong kind"},
        {"a duplicate", {{"file", "readme.txt"}, {"name", "bg"}, {"type", "texture"}}, "added twice"},
        {"fields that are not an object",
         {{"type", "template"}, {"name", "t"}, {"data", {{"components", {{{"type", "X"}, {"fields", 3}}}}}}},
         "without a type or fields"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad entry follows a good one, so the error has to say "asset 1", counting from zero.
        // The good "bg" is also what the duplicate row collides with.
        json d = {{"name", "b"}, {"assets", {{{"file", "images/bg.png"}, {"name", "bg"}}, c.entry}}};
        std::string error;
        EXPECT_FALSE(BuildBundleFromFolder(dir.path(), d, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find("asset 1"), std::string::npos) << error;
    }

    std::string error;
    // Faults of the description as a whole belong to no entry, so they are checked apart from the
    // table: no bundle name, a main asset that is not in the bundle, and a top level that is not
    // an object.
    EXPECT_FALSE(BuildBundleFromFolder(dir.path(), json{{"assets", json::array()}}, &error));
    EXPECT_NE(error.find("bundle \"name\""), std::string::npos);
    EXPECT_FALSE(BuildBundleFromFolder(dir.path(), json{{"name", "b"}, {"main", "ghost"}}, &error));
    EXPECT_NE(error.find("ghost"), std::string::npos);
    EXPECT_FALSE(BuildBundleFromFolder(dir.path(), json::array(), &error));
}

}  // namespace
