/*
 * Exercises the client's utility facade both by direct C++ calls and through the Lua bindings,
 * comparing return values, the text of the client log and the state of scene objects, bundles and
 * textures. The fixture builds a manually clocked player and routes the coroutine slot of
 * CommonProxy to a component in its scene, so delayed work advances when a test calls Tick. Lua is
 * created on first use, and Eval turns a Lua expression into text that C++ can compare. Several of
 * the settings touched are static and outlive a test, so TearDown or the test itself puts them
 * back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <openssl/evp.h>

#include "client/client_lua.h"
#include "client/util_passthrough.h"
#include "core/common_proxy.h"
#include "core/lua_object_stats.h"
#include "core/lua_script_mgr.h"
#include "core/xclient_proxy.h"
#include "core/util.h"
#include "core/util_function_list.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "foundation/qlog.h"
#include "resources/sync_res_loader.h"
#include "services/video_behaviour.h"
#include "tests/support/images.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One grey value in every channel.
Bytes EncodePng(int w, int h) { return testing_support::EncodePng(w, h, std::uint8_t{200}); }

// MD5 of zero bytes of input, expected both for an empty file and for an empty buffer.
constexpr const char* kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

// EVP_EncodeBlock writes four characters for every started group of three bytes and then a
// terminating NUL, which is why the buffer has one extra place. For 5 bytes the buffer holds 4 * 2
// + 1 = 9 characters, the call returns 8, and the resize drops the NUL so that it does not become
// part of the string.
std::string Base64(const Bytes& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Adds nothing to Component; it exists so that the fixture has an object in the scene on which
// coroutines can be started.
class TaskHost : public engine::Component {};

// A player with a task host behind the coroutine slot, a package folder and the client log.
class UtilFacadeTest : public ::testing::Test {
protected:
    // The path roots and the package folder are set before the log is opened, because ClientLog()
    // expects client.log inside the temporary folder. The player comes before the scene object
    // that carries the task host.
    void SetUp() override {
        PathRoots::m_persistent_data_path = dir.str();
        PathRoots::m_streaming_assets_path = (dir / "package").string();
        engine::Application::SetPersistentDataPath(dir.str());
        engine::Application::SetStreamingAssetsPath((dir / "package").string());
        std::filesystem::create_directories(dir / "package");
        QLog::OpenLog(0);
        // With the manual clock, time moves by the seconds handed to Tick, so frame counts and
        // tween positions do not depend on the speed of the machine.
        player.emplace(engine::ClockKind::Manual);
        host = engine::SceneObject::Create("root")->AddComponent<TaskHost>();
        // The two lambdas capture a Ref instead of the raw pointer and test it before use. When it
        // no longer refers to a live host, starting a task gives an empty handle and stopping one
        // does nothing.
        engine::Ref<TaskHost> h(host);
        CommonProxy::StartCoroutineFuncFun = [h](engine::Task t) {
            return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{};
        };
        CommonProxy::StopCoroutineFuncFun = [h](const engine::TaskHandle& t) {
            if (h) h->StopCoroutine(t);
        };
    }
    // The order matters: the delegates and the quit hooks live in static storage and may refer to
    // the host or to Lua functions, so they are cleared while the player and the Lua state still
    // exist. The log is closed last, after everything that could still write to it.
    void TearDown() override {
        CommonProxy::ClearDelegates();
        CommonAssetTables::Clear();
        Util::ClearWantsToQuit();
        lua.reset();
        player.reset();
        QLog::QuitGame();
    }
    // Creates and binds the state on the first call and returns the same one afterwards. The small
    // Texture2D class is registered here so that a Lua callback can read the name and width of a
    // texture it receives. Code that uses the lua member directly must have called this once
    // before.
    engine::lua::LuaState& Lua() {
        if (!lua) {
            lua = std::make_unique<engine::lua::LuaState>();
            lua->Start();
            BindAllLua(lua->L());
            engine::lua::ClassBuilder<engine::Texture2D>(lua->L(), "Texture2D")
                .Method("GetName", [](engine::Texture2D& t) { return t.name(); })
                .Method("GetWidth", [](engine::Texture2D& t) { return t.width(); });
        }
        return *lua;
    }
    // Stores the expression's text in the global __r and reads it back. Because of tostring,
    // results compare as text: a boolean gives "true" or "false", and nil gives "nil". The
    // characters are copied into the std::string before the pop, as the pointer belongs to Lua and
    // is guaranteed only while the value stays on the stack.
    std::string Eval(const std::string& expr) {
        Lua().DoString("__r = tostring(" + expr + ")");
        lua_getglobal(lua->L(), "__r");
        std::string s = lua_tostring(lua->L(), -1);
        lua_pop(lua->L(), 1);
        return s;
    }
    // Reads the whole file anew on every call, so the result also contains what earlier steps of
    // the same test wrote. A string kept from an earlier call does not grow.
    std::string ClientLog() const { return testing_support::ReadFile(dir / "client.log"); }

    // Declared first and therefore destroyed last, after the player and the Lua state that may
    // still use files in it.
    testing_support::TempDir dir;
    std::optional<engine::Player> player;
    // Not owned here: the component belongs to the scene object created in SetUp.
    TaskHost* host = nullptr;
    std::unique_ptr<engine::lua::LuaState> lua;
};

}  // namespace

TEST_F(UtilFacadeTest, FeatureListMatchesTheSharedVocabulary) {
    // The fixture file is found through this environment variable, which must name the root of the
    // source tree; without it the test stops here.
    const char* root = std::getenv("XC_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::string text = testing_support::ReadFile(std::filesystem::path(root) / "tests/core/fixtures/function_list.txt");
    std::vector<std::string> expected;
    // Collects the text between each pair of double quotes, without support for escaped quotes.
    // For "a", "b" the first pair is at 0 and 2, the search resumes at 3 and finds the next
    // opening quote at 5. Stepping past the closing quote keeps it from being taken as an opening
    // one.
    for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at)) {
        const std::size_t end = text.find('"', at + 1);
        ASSERT_NE(end, std::string::npos);
        expected.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    // The fixed count notices when the fixture and the table lose the same entry. Comparing the
    // sizes next keeps the indexed loop inside both arrays.
    ASSERT_EQ(expected.size(), 137u);
    ASSERT_EQ(util_function_list::kNames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(util_function_list::kNames[i], expected[i]) << i;

    // Listed is not enough: the feature must be there in the scripts' state, with its service.
    struct Case {
        const char* name;
        // Listed and existing are separate answers: getOAId is a listed word without a member
        // behind it, while DoPath has a member but is not listed. IsFunExist is true only when
        // both hold.
        bool listed;
        bool exists;
    };
    const Case cases[] = {
        {"funcName", true, true},                  // the list's own word
        {"GetEngineVersion", true, true},          // an operation of Util
        {"Protocal.EncodeSupported", true, true},  // Class.Member
        {"NetManagerSetPaused", true, true},       // a word shown by another member
        {"TweenDoPath", true, true},
        {"DoPhotography", true, true},
        {"Photography.BeforePhotography", true, true},
        {"getOAId", true, false},
        {"PlayVideo", true, true},
        {"SetVideoStand", true, true},
        {"SetWetSetting", true, true},
        {"DoPath", false, false},                  // present, but not a listed word
        {"GETOAID", false, false},
        {"FuncName", false, false},
        {"", false, false},
        {"getOAId ", false, false},
    };
    // Asks in C++ and again through the Lua binding, which must agree. Names match whole and with
    // their case: neither GETOAID nor getOAId with a trailing space is accepted.
    for (const Case& c : cases) {
        EXPECT_EQ(Util::IsListed(c.name), c.listed) << c.name;
        EXPECT_EQ(Util::IsFunExist(Lua().L(), c.name), c.exists) << c.name;
        EXPECT_EQ(Eval(std::string("Util.IsFunExist('") + c.name + "')"), c.exists ? "true" : "false") << c.name;
    }
    // A feature a script adds itself counts, as the member is there.
    EXPECT_EQ(Eval("Util.IsFunExist('getOAId')"), "false");
    // The answer changes from false to true within one state, so the lookup has to see the current
    // Util table and not a result remembered from the earlier question.
    Lua().DoString("function Util.getOAId() return '' end");
    EXPECT_EQ(Eval("Util.IsFunExist('getOAId')"), "true");
    EXPECT_EQ(Eval("Util.GetEngineVersion()"), "55184");
}

TEST_F(UtilFacadeTest, Digests) {
    testing_support::WriteFile(dir / "empty.bin", "");
    testing_support::WriteFile(dir / "abc.bin", "abc");
    EXPECT_EQ(Util::md5file((dir / "empty.bin").string()), kEmptyMd5);
    EXPECT_EQ(Util::md5file((dir / "abc.bin").string()), "900150983cd24fb0d6963f7d28e17f72");
    // Written as try and catch because the message is checked as well as the throw. Calling rfind
    // with position 0 tests for a prefix: it returns 0 only if the text starts with it.
    try {
        Util::md5file((dir / "missing.bin").string());
        ADD_FAILURE() << "no error for a missing file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
    }
    // Raised to Lua as an error with the same prefix.
    Lua().DoString("ok, err = pcall(Util.md5file, '" + (dir / "missing.bin").string() + "')");
    EXPECT_EQ(Eval("ok"), "false");
    // The fourth argument switches string.find to plain text. As a pattern, the empty parentheses
    // would be a position capture, matching no characters, and the search would miss the literal
    // "()" in the message.
    EXPECT_EQ(Eval("string.find(err, 'md5file() fail, error:', 1, true) ~= nil"), "true");
    EXPECT_EQ(Eval("Util.MD5Buffer('abc')"), "900150983cd24fb0d6963f7d28e17f72");

    // The stream is read from its position and stays usable.
    std::istringstream stream("xxabc");
    // Skips the two leading characters, so only "abc" is digested and the result equals that of
    // abc.bin. good() is false while the end-of-file flag is set, so the check below also requires
    // that reading to the end leaves no such flag behind.
    stream.seekg(2);
    EXPECT_EQ(Util::MD5Stream(stream), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(stream.good());

    // Starts with old text to show that the digest replaces the buffer's content instead of being
    // appended to it.
    std::string buffer = "left over";
    const Bytes abc{'a', 'b', 'c'};
    EXPECT_EQ(Util::MD5BufferThreadSafe(buffer, abc), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(buffer, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Util::MD5Buffer(Bytes{}), kEmptyMd5);
}

TEST_F(UtilFacadeTest, Measurements) {
    struct Case {
        engine::Vector2 a, b;
        float degrees;
    };
    // The angle is measured against the x axis and has no sign, so the segments to (1, 1) and (1,
    // -1) both give 45. A segment of zero length gives 90.
    const Case cases[] = {{{0, 0}, {1, 1}, 45.0f}, {{0, 0}, {1, -1}, 45.0f}, {{0, 0}, {-1, 0}, 180.0f},
                          {{3, 3}, {3, 3}, 90.0f}, {{0, 0}, {5, 0}, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(Util::GetRotFromSeg(c.a, c.b), c.degrees, 1e-3f);
    // Points can be passed as plain tables with x and y. Adding 0.5 before floor rounds the float,
    // so a result slightly under 180 still compares equal as text.
    EXPECT_EQ(Eval("math.floor(Util.GetRotFromSeg({x=0,y=0},{x=-1,y=0}) + 0.5)"), "180");

    engine::Screen::SetSize(1080, 1920);
    // The diagonal of 1080 by 1920 is about 2202.9 pixels. A density of 0 must not divide by zero:
    // the expected 22.03 is the diagonal divided by 100. With 440 the result is about 5.01.
    engine::Screen::SetDpi(0);
    EXPECT_NEAR(Util::GetDeviceScreenSize(), 22.03f, 0.01f);
    engine::Screen::SetDpi(440);
    EXPECT_NEAR(Util::GetDeviceScreenSize(), 2202.9f / 440.0f, 0.01f);
}

// The tree is hero with the children body and hand, and body has a hand of its own. Two objects
// share a name and one branch is inactive, so the order and the reach of the search can be told
// apart.
TEST_F(UtilFacadeTest, SceneObjectHelpers) {
    engine::SceneObject* root = engine::SceneObject::Create("hero");
    engine::SceneObject* body = engine::SceneObject::Create("body", root);
    engine::SceneObject* hand = engine::SceneObject::Create("hand", body);
    engine::SceneObject* other = engine::SceneObject::Create("hand", root);
    body->SetActive(false);
    root->SetPosition({1, 2, 3});
    root->SetRotation(engine::Quaternion::AngleAxis(90, engine::Vector3::up()));

    // The search includes the object it starts from, so asking hero for "hero" returns hero
    // itself.
    EXPECT_EQ(Util::GetChild(root, "hero", false), root);
    EXPECT_EQ(Util::GetChild(root, "hand", true), hand);  // depth first, inactive included
    EXPECT_EQ(Util::GetChild(other, "hand", false), other);
    EXPECT_EQ(Util::GetChild(root, "", true), nullptr);
    EXPECT_EQ(Util::GetChild(nullptr, "hand", true), nullptr);

    Util::SetObjectAndChildrenLayer(root, 5);
    EXPECT_EQ(hand->layer(), 5);
    EXPECT_EQ(other->layer(), 5);
    // Has no result to compare; the call only has to return when given null.
    Util::SetObjectAndChildrenLayer(nullptr, 5);

    // The root stands at (1, 2, 3) and is turned 90 degrees about y, which carries its local x
    // axis to world -z. The local offset (1, 0, 0) therefore ends at (1, 2, 3 - 1) = (1, 2, 2).
    Util::SetLocalPositionXYZ(hand, 1, 0, 0);
    auto [x, y, z] = Util::GetPositionXYZ(hand);
    EXPECT_NEAR(x, 1, 1e-4f);
    EXPECT_NEAR(y, 2, 1e-4f);
    EXPECT_NEAR(z, 2, 1e-4f);  // turned a quarter about y
    // The opposite direction: (7, 8, 9) minus the root's position is (6, 6, 6), and undoing the
    // quarter turn gives (-6, 6, 6).
    Util::SetPositionXYZ(hand, 7, 8, 9);
    auto [lx, ly, lz] = Util::GetLocalPositionXYZ(hand);
    EXPECT_NEAR(lx, -6, 1e-4f);
    EXPECT_NEAR(ly, 6, 1e-4f);
    EXPECT_NEAR(lz, 6, 1e-4f);

    // For null the rotation is four zeros, which is not the identity rotation (0, 0, 0, 1), so a
    // caller should not use it as one.
    EXPECT_EQ(Util::GetRotationXYZ(nullptr), std::make_tuple(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Util::GetPositionXYZ(nullptr), std::make_tuple(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Util::GetLocalPositionXYZ(nullptr), std::make_tuple(0.0f, 0.0f, 0.0f));
    Util::SetPositionXYZ(nullptr, 1, 1, 1);
    auto [qx, qy, qz, qw] = Util::GetRotationXYZ(root);
    // A quaternion holds the half angle: for 90 degrees both the sine and the cosine of 45 degrees
    // are the square root of 0.5.
    EXPECT_NEAR(qy, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(qw, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(qx, 0, 1e-6f);
    EXPECT_NEAR(qz, 0, 1e-6f);
}

TEST_F(UtilFacadeTest, LinecastAndPathTween) {
    engine::SceneObject* wall = engine::SceneObject::Create("wall");
    wall->SetPosition({0, 0, 10});
    // The box is 2 deep around z = 10, so its near face is at z = 9, where the line from the
    // origin must hit.
    wall->AddComponent<engine::BoxCollider>()->size = {4, 4, 2};
    wall->SetLayer(8);

    const engine::Vector3 hit = Util::PhysicsLinecast({0, 0, 0}, {0, 0, 20}, 1 << 8);
    EXPECT_NEAR(hit.z, 9, 1e-3f);
    // The first miss comes from the mask, as the wall is on layer 8 and only bit 9 is set. The
    // second comes from length: all layers are asked, but the line ends at z = 5. A miss is
    // reported as the zero vector, so callers cannot tell it from a hit exactly at the origin.
    EXPECT_EQ(Util::PhysicsLinecast({0, 0, 0}, {0, 0, 20}, 1 << 9), engine::Vector3::zero());
    EXPECT_EQ(Util::PhysicsLinecast({0, 0, 0}, {0, 0, 5}, -1), engine::Vector3::zero());

    // The callback is a Lua function; codes arrive as numbers and are truncated.
    engine::SceneObject* mover = engine::SceneObject::Create("mover");
    Lua().DoString("done = 0; function onDone() done = done + 1 end");
    // The codes 0.9 and 1.7 become 0 and 1. After 0.25 of the 1.0 second the mover has covered a
    // quarter of the 4 units, hence z = 1.
    Util::DoPath(mover, {{0, 0, 4}}, 1.0f, 0.9, 1.7, Lua().GetFunction("onDone"));
    player->Tick(0.25);
    EXPECT_NEAR(mover->position().z, 1.0f, 1e-3f);  // straight and linear
    // Brings the total to 1.25 seconds, past the end of the tween, to show that the callback runs
    // once and the mover stays at the end point.
    for (int i = 0; i < 4; ++i) player->Tick(0.25);
    EXPECT_EQ(Eval("done"), "1");
    EXPECT_NEAR(mover->position().z, 4.0f, 1e-3f);
}

TEST_F(UtilFacadeTest, BundleUnloadsTwoFramesLater) {
    engine::BundleWriter w("misc/icons");
    w.AddTexture("icon", 1, 1, engine::TextureFormat::RGBA32, false, Bytes(4, 9));
    auto bytes = w.ToBytes();
    ASSERT_TRUE(bytes);
    auto bundle = engine::AssetBundle::LoadFromMemory(*bytes);
    ASSERT_TRUE(bundle);
    auto icon = bundle->LoadAsset<engine::Texture2D>("icon");

    // The false argument asks to keep objects already loaded from the bundle, which is why the
    // icon must still be alive after the unload. The wait runs as a coroutine on the fixture's
    // task host.
    Util::AsyncUnloadAssetBundle(bundle, false);
    EXPECT_FALSE(bundle->isUnloaded());  // the frame of the call
    player->Tick(0.016);
    EXPECT_FALSE(bundle->isUnloaded());  // the next frame
    player->Tick(0.016);
    EXPECT_TRUE(bundle->isUnloaded());   // the one after
    EXPECT_TRUE(engine::IsAlive(icon));  // loaded objects are kept

    // Without a root component the bundle is not left open.
    CommonProxy::StartCoroutineFuncFun = {};
    auto again = engine::AssetBundle::LoadFromMemory(*bytes);
    ASSERT_TRUE(again);
    Util::AsyncUnloadAssetBundle(again, true);
    EXPECT_TRUE(again->isUnloaded());
}

TEST_F(UtilFacadeTest, PackageAndBase64Textures) {
    const Bytes png = EncodePng(3, 2);
    testing_support::WriteFile(dir / "package/ui/logo.png", ToString(png));
    testing_support::WriteFile(dir / "package/ui/notes.txt", "not an image");
    testing_support::WriteFile(dir / "package/ui/empty.png", "");

    // The path is relative to the package folder and becomes the texture's name in full.
    // LoadRawTexture further down names its texture by the file name alone.
    auto logo = UtilPassThrough::GetPlatformTexture("ui/logo.png");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->name(), "ui/logo.png");
    EXPECT_EQ(logo->width(), 3);
    EXPECT_EQ(logo->format(), engine::TextureFormat::RGB565);
    EXPECT_FALSE(logo->isReadable());
    // A missing file, an empty one and one that is no image all end in null rather than an
    // exception.
    EXPECT_EQ(UtilPassThrough::GetPlatformTexture("ui/missing.png"), nullptr);
    EXPECT_EQ(UtilPassThrough::GetPlatformTexture("ui/empty.png"), nullptr);
    EXPECT_EQ(UtilPassThrough::GetPlatformTexture("ui/notes.txt"), nullptr);
    EXPECT_NE(ClientLog().find("GetPlatformTexture: Load Texture Failed. filePath = ui/missing.png"), std::string::npos);

    auto decoded = Util::Base64StringToTexture(Base64(png));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 3);
    EXPECT_EQ(decoded->height(), 2);
    // The rejected inputs fail at different stages: no string, an empty string, valid Base64 whose
    // bytes are no image, a character outside the alphabet, and a length that is not a multiple of
    // four. The log is read once after all of them.
    EXPECT_EQ(Util::Base64StringToTexture(std::nullopt), nullptr);
    EXPECT_EQ(Util::Base64StringToTexture(std::string()), nullptr);
    EXPECT_EQ(Util::Base64StringToTexture(std::string("aGVsbG8=")), nullptr);  // "hello": no image
    EXPECT_EQ(Util::Base64StringToTexture(std::string("a$b=")), nullptr);
    EXPECT_EQ(Util::Base64StringToTexture(std::string("abc")), nullptr);
    const std::string log = ClientLog();
    EXPECT_NE(log.find("Base64StringToTextture string is null or empty"), std::string::npos);
    EXPECT_NE(log.find("Base64StringToTexture fail to convert base64 string to texture. error message: "), std::string::npos);
    EXPECT_NE(log.find("Base64StringToTexture: the bytes are no image"), std::string::npos);

    // LoadRawTexture hands the texture to Lua, named after the file name; a missing file never calls.
    Lua().DoString("calls = 0; function got(t) calls = calls + 1; name = t:GetName(); width = t:GetWidth() end");
    UtilPassThrough::LoadRawTexture("ui/logo.png", Lua().GetFunction("got"));
    // No Tick comes between the call and this check, so the callback has to run before
    // LoadRawTexture returns.
    EXPECT_EQ(Eval("calls"), "1");
    EXPECT_EQ(Eval("name"), "logo.png");
    EXPECT_EQ(Eval("width"), "3");
    // A missing file, an empty path and an empty callback must all leave the counter at 1.
    Lua().DoString("Util.LoadRawTexture('ui/missing.png', got)");
    UtilPassThrough::LoadRawTexture("", Lua().GetFunction("got"));
    UtilPassThrough::LoadRawTexture("ui/logo.png", {});
    EXPECT_EQ(Eval("calls"), "1");
    EXPECT_NE(ClientLog().find("Load Texture Failed. texPath = ui/missing.png"), std::string::npos);

    // A texture inside a packaged bundle; the bundle closes two frames later.
    engine::BundleWriter w("misc/pack");
    w.AddTexture("tex", 2, 2, engine::TextureFormat::RGBA32, false, Bytes(16, 1));
    w.AddText("text", Bytes{'x'});
    ASSERT_TRUE(w.WriteToFile(dir / "package/pack.ab"));
    auto tex = UtilPassThrough::GetPlatformBundleTexture("pack.ab", "tex");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 2);
    // The bundle is still open on return and closes after two ticks through the coroutine slot,
    // while the texture taken from it survives.
    EXPECT_TRUE(engine::AssetBundle::FindLoaded("misc/pack"));
    player->Tick(0.016);
    player->Tick(0.016);
    EXPECT_FALSE(engine::AssetBundle::FindLoaded("misc/pack"));
    EXPECT_TRUE(engine::IsAlive(tex));
    player->Tick(0.016);
    // The asset exists in the bundle but is a text, not a texture. The next call names a file that
    // is a PNG and no bundle. Both give null.
    EXPECT_EQ(UtilPassThrough::GetPlatformBundleTexture("pack.ab", "text"), nullptr);
    EXPECT_EQ(UtilPassThrough::GetPlatformBundleTexture("ui/logo.png", "tex"), nullptr);
}

TEST_F(UtilFacadeTest, HooksAndSwitches) {
    // Both functions count their calls, so the test can see how many hooks were asked and not only
    // the combined answer.
    Lua().DoString("asked = 0; function allow() asked = asked + 1; return true end; function deny() asked = asked + 1; return false end");
    EXPECT_TRUE(Util::WantsToQuit());
    Lua().DoString("Util.SetWantsToQuit(allow)");
    EXPECT_TRUE(Util::WantsToQuit());
    Lua().DoString("Util.SetWantsToQuit(deny)");
    EXPECT_FALSE(Util::WantsToQuit());
    // SetWantsToQuit adds a hook instead of replacing the earlier one. The first question reaches
    // allow, the second reaches allow and deny, which makes 1 + 2 = 3; the single refusal decides
    // the result.
    EXPECT_EQ(Eval("asked"), "3");

    // The client asks them when it is asked to quit: a refusal keeps the loop running.
    struct Quitter : engine::Component {
        // Asks to quit in its second and fifth update, which gives the hook one request to refuse
        // and one to let through.
        int frames = 0;
        void Update() override {
            if (++frames == 2 || frames == 5) engine::Application::Quit();
        }
    };
    engine::SceneObject::Create("quitter")->AddComponent<Quitter>();
    Lua().DoString("refusals = 1; function once() if refusals > 0 then refusals = refusals - 1; return false end return true end");
    // Without this, deny would stay registered and refuse the second request too.
    Util::ClearWantsToQuit();
    Lua().DoString("Util.SetWantsToQuit(once)");
    // Run is limited to 20 frames but must return 5: the refusal at frame 2 uses up the single
    // refusal, and the request at frame 5 is granted.
    EXPECT_EQ(player->Run(20), 5);  // the first request is refused, the second goes on
    EXPECT_TRUE(engine::Application::isQuitRequested());
    // The request is kept in Application and not in the player, so it is cleared here before it
    // can reach later code.
    engine::Application::ClearQuitRequest();

    Lua().DoString("Util.Iflog(true, 'shown {0} and {1}', 7, 'x'); Util.Iflog(false, 'hidden {0}', 1)");
    Lua().DoString("Util.SetMobileKeyboardSupport(true)");
    const std::string log = ClientLog();
    EXPECT_NE(log.find("shown 7 and x"), std::string::npos);
    EXPECT_EQ(log.find("hidden"), std::string::npos);
    EXPECT_NE(log.find("Util.SetMobileKeyboardSupport True"), std::string::npos);

    // The getter answers false although the setter was called with true above; that call shows up
    // in the log only.
    EXPECT_EQ(Eval("Util.GetMobileKeyboardSupport()"), "false");
    EXPECT_EQ(Eval("Util.HasMobileKeyboardSupportBug()"), "true");
    EXPECT_EQ(Eval("Util.debugUILog"), "false");
    // The Lua name and the C++ static are the same variable. It is set back by hand, since
    // TearDown does not touch it.
    Lua().DoString("Util.debugUILog = true");
    EXPECT_TRUE(Util::debugUILog);
    Util::debugUILog = false;
    EXPECT_NE(Eval("Util.StackTrace()").find("stack traceback"), std::string::npos);
    EXPECT_FALSE(Util::GetCommandLine().empty());
}

TEST_F(UtilFacadeTest, PassThroughsReachTheirServices) {
    // Lua host figures come from the host's translator.
    Lua();
    // Set by hand to the fixture's own translator. It is cleared again below, so it does not point
    // into a state that TearDown destroys.
    LuaScriptMgr::_translator = lua->translator();
    engine::SceneObject* obj = engine::SceneObject::Create("seen");
    // The global keeps a Lua reference to the object. It is counted while alive, and once
    // DestroyImmediate has run the same reference counts as a null object.
    engine::lua::Push(lua->L(), obj);
    lua_setglobal(lua->L(), "seen");
    EXPECT_EQ(Util::GetLuaObjectCount(), LuaObjectStats::GetObjCnt(lua->translator()));
    EXPECT_GE(Util::GetLuaObjectCount(), 1);
    engine::DestroyImmediate(obj);
    EXPECT_EQ(Util::GetLuaNullObjectCount(), LuaObjectStats::GetNullObjCnt(lua->translator()));
    EXPECT_GE(Util::GetLuaNullObjectCount(), 1);
    LuaScriptMgr::_translator = nullptr;
    EXPECT_EQ(Util::GetLuaObjectCount(), 0);
    EXPECT_EQ(Util::GetLuaNullObjectCount(), 0);
    Util::PrintLuaObject();  // no translator: nothing

    // Memory settings forward to the main loop's policy.
    const double delay = xClientProxy::mGCDelayTime;
    Lua().DoString("Util.SetGCDelayTime(120)");
    EXPECT_DOUBLE_EQ(xClientProxy::mGCDelayTime, 120.0);
    xClientProxy::mGCDelayTime = delay;
    // Through the bridge as the client fills it: the full collection, and the device's free
    // memory as the host reports it.
    CommonProxy::SetDelegate();
    Lua().DoString("Util.DoGCCollect()");
    EXPECT_NE(ClientLog().find("KeyPath: xClientProxy DoGCCollect begin"), std::string::npos);
    // The amount depends on the machine, so only its being above zero is tested.
    EXPECT_GT(std::stod(Eval("Util.GetMemoryVail()")), 0.0);

    // Video: each entry reaches the video component on the object it names.
    engine::SceneObject* screen = engine::SceneObject::Create("screen");
    EXPECT_FALSE(UtilPassThrough::SetVideoStand(screen, "intro.mp4", true));  // nothing plays there yet
    engine::lua::Push(Lua().L(), screen);
    lua_setglobal(Lua().L(), "screen");
    // The order of the entries matters: SetVideoStand was refused on this object before, and
    // succeeds here because PlayVideo has run on it first.
    for (const char* call : {"Util.PlayVideo(screen, 'intro.mp4', true, false)", "Util.SetVideoStand(screen, 'stand.mp4', true)",
                             "Util.PreloadVideo('intro.mp4', 640, 360, true)"})
        EXPECT_EQ(Eval(call), "true") << call;
    EXPECT_EQ(Eval("Util.PreloadVideo('', 640, 360, true)"), "false");
    EXPECT_EQ(Eval("Util.SetVideoStand(nil, 'stand.mp4', true)"), "false");
    Lua().DoString("Util.ClearPreloadedVideo()");
    EXPECT_EQ(screen->GetComponent<VideoBehaviour>()->standUrl, "stand.mp4");
    // The count is compared after both calls to show that neither adds a component to the screen
    // object.
    const int before = screen->componentCount();
    Lua().DoString("Util.ForceSetWeatherState(true, true); Util.OpenPlaneReflection(true, 512, 'lake')");
    // No wet-weather component and no ground object in this scene: nothing happens.
    EXPECT_EQ(screen->componentCount(), before);
}
