// The UI resource profiler fed by the real asset setters, its snapshot file, and the dissolve
// effect's map, on a package of real bundle files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/client_info.h"
#include "core/common_const.h"
#include "engine/assets/bundle_writer.h"
#include "engine/lua/lua.h"
#include "engine/rect_transform.h"
#include "foundation/audit_manager.h"
#include "foundation/singleton.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/shader_manager.h"
#include "tests/resources/res_test_support.h"
#include "ui/post_ui_material.h"
#include "ui/ui_image.h"
#include "ui/ui_profiler.h"
#include "ui/ui_res_manager.h"

using namespace res_test;

namespace {

// Drives UIProfiler through the real sprite and texture setters of UIResManager and checks what it
// records, reports and writes out. Nothing is recorded until EnableProfile is called; after that a
// request is noted at once, by bundle and by view, without waiting for a load. Small Lua functions
// stand in for the warning and snapshot callbacks, and the tests read their results back through
// Lua globals. The profiler's maps and threshold are static, so they are shared by every view in a
// test. The last test uses the same fixture for the dissolve effect, whose map is loaded through
// the same service.
std::string Url(const std::string& abPath) { return "/assetbundle/android/ugui/" + abPath; }

// Makes a bundle for a single texture, named by folder and texture joined with four underscores,
// the form the service asks for. The 16 bytes are 2 x 2 pixels of 4 bytes each.
Bytes TextureBundle(const std::string& dir, const std::string& name) {
    engine::BundleWriter w(Url("uitexture/" + dir + "____" + name));
    w.AddTexture(name, 2, 2, engine::TextureFormat::RGBA32, false, Bytes(16, 0xff));
    return *w.ToBytes();
}

// Only the "noise" texture is really packaged. The atlases and "bg" textures named in the tests
// have no bundle, which is enough because usage is recorded on the request.
class Profiler : public testing::Test {
protected:
    Profiler() {
        env.RunBundleLoadsOnTheTaskHost();
        CommonConst::BatchCallBackCntEachFrame = 8;
        QLog::OpenLog();
        const Bytes noise = TextureBundle("fx", "noise");
        env.PackageBytes(Util::StripFirstSplash(Url("uitexture/fx____noise")), noise);
        env.PackagedList({{Url("uitexture/fx____noise"), PathInfo(1, Md5::OfText(std::string(noise.begin(), noise.end())))}});
        env.Service()->Reset();
        service = UI::UIResManager::Instance();
        service->Init();
        lua.Start();
        // warn appends one line per report, "view count bundles", so both the number and the order
        // of reports can be checked; snapped keeps only its latest arguments.
        lua.DoString("calls = {} function warn(view, n, bundles) calls[#calls + 1] = view .. ' ' .. n .. ' ' .. bundles end "
                     "function snapped(name, path) snapName, snapPath = name, path end");
        canvas = engine::SceneObject::Create("canvas");
        canvas->AddComponent<engine::RectTransform>();
        image = engine::SceneObject::Create("image", canvas)->AddComponent<UILib::Image>();
        raw = engine::SceneObject::Create("raw", canvas)->AddComponent<UILib::RawImage>();
    }
    // The Lua state is a member and outlives this body, so it is still there while the singletons
    // are destroyed.
    ~Profiler() override {
        WWWLoader::SetTaskRunner({});
        env.player.reset();
        SingletonRegistry::DestroyAll();
        CommonConst::BatchCallBackCntEachFrame = 1;
    }
    // Loads and their callbacks move on only here: the player's tick first, then the batched
    // callbacks, then the cache.
    void Frame() {
        env.player->Tick(0.1);
        BatchManager::Instance()->OnLateUpdate();
        BundleCacheManager::Instance()->OnUpdate();
    }
    // Requests a sprite for the shared image, on behalf of the fixture's view unless another user
    // is passed.
    void Sprite(const std::string& atlas, const std::string& sprite, UI::IUIResourceUser* user = nullptr) {
        service->SetSprite(user ? user : &view, image, atlas, sprite, {});
    }
    // Copies the Lua list out through the globals n and probe, counting from 1 as Lua does. Each
    // value is popped after it is read, so the stack is left as it was found.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        lua.DoString("n = #calls");
        lua.PushPath("n");
        const int n = static_cast<int>(lua_tonumber(lua.L(), -1));
        lua_pop(lua.L(), 1);
        for (int i = 1; i <= n; ++i) {
            lua.DoString("probe = calls[" + std::to_string(i) + "]");
            lua.PushPath("probe");
            // The string is copied before the pop, since Lua guarantees the pointer only while the
            // value is on the stack.
            out.push_back(lua_tostring(lua.L(), -1));
            lua_pop(lua.L(), 1);
        }
        return out;
    }
    // A global that was never set comes back as an empty string, so a callback that did not run
    // fails the comparison instead of crashing.
    std::string Global(const char* name) {
        lua.PushPath(name);
        const char* s = lua_tostring(lua.L(), -1);
        std::string out = s ? s : "";
        lua_pop(lua.L(), 1);
        return out;
    }
    std::string Log() {
        // The log is closed before the file is read, then opened again for the rest of the test.
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog();
        return text;
    }

    ResEnv env;
    UI::UIResManager* service = nullptr;
    engine::lua::LuaState lua;
    engine::SceneObject* canvas = nullptr;
    UILib::Image* image = nullptr;
    UILib::RawImage* raw = nullptr;
    UI::UIResourceUser view{"UIView_bag"};
};

TEST_F(Profiler, AViewOverTheThresholdIsReportedForEachFurtherAtlasBundleButNeverForTextures) {
    UI::UIProfiler::EnableProfile();
    UI::UIProfiler::EnableProfile();  // subscribed twice: still one listing and one report per bundle
    UI::UIProfiler::RegisterCommonAssetBundles({}, lua.GetFunction("warn"));
    // A hundred requests for one sprite must leave one "icon" in the listing and count as one
    // bundle.
    for (int i = 0; i < 100; ++i) Sprite("a1", "icon");
    // Six texture bundles are recorded for the view but do not count towards the warning.
    for (int i = 1; i <= 6; ++i) service->SetTexture(&view, raw, "bg", "t" + std::to_string(i), {});
    Sprite("a2", "x");
    Sprite("a3", "x");
    // Three atlas bundles, a1 to a3, are still within the threshold; the fourth sets off the first
    // report.
    EXPECT_TRUE(Calls().empty());
    Sprite("a4", "x");
    // Another sprite from a4 is added to the listing but brings no report, as the bundle is
    // already counted.
    Sprite("a4", "y");
    Sprite("a5", "x");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"UIView_bag 4 uiatlas/a1,uiatlas/a2,uiatlas/a3,uiatlas/a4",
                                                 "UIView_bag 5 uiatlas/a1,uiatlas/a2,uiatlas/a3,uiatlas/a4,uiatlas/a5"}));
    EXPECT_EQ(UI::UIProfiler::allABUsedInfoMap["uiatlas/a1"].atlasUsedInfo["a1"], std::vector<std::string>{"icon"});
    EXPECT_EQ(UI::UIProfiler::viewABUsedInfo["UIView_bag"]["uiatlas/a4"].atlasUsedInfo["a4"],
              (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(UI::UIProfiler::viewABUsedInfo["UIView_bag"]["uitexture/bg____t3"].textureUsedInfo["bg"],
              std::vector<std::string>{"t3"});

    // Another view counts its own bundles; a common bundle never counts.
    UI::UIProfiler::RegisterCommonAssetBundles({"uiatlas/a2"}, lua.GetFunction("warn"));
    UI::UIResourceUser other("UIView_shop");
    // With a2 common, these four requests count as three bundles, so the two earlier reports stay
    // the only ones. Adding a5 makes four.
    for (const char* atlas : {"a1", "a2", "a3", "a4"}) Sprite(atlas, "x", &other);
    EXPECT_EQ(Calls().size(), 2u);
    Sprite("a5", "x", &other);
    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls()[2], "UIView_shop 4 uiatlas/a1,uiatlas/a3,uiatlas/a4,uiatlas/a5");

    // A raised threshold quiets it.
    UI::UIProfiler::ABWarningThreadHold = 10;
    // This is the fifth counted bundle for the view, which would be reported but for the threshold
    // of 10.
    Sprite("a6", "x", &other);
    EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(Profiler, EmptyEventArgumentsAreWarnedAndNothingIsRecordedAndWithoutEnablingNothingIs) {
    Sprite("a1", "icon");  // not enabled yet
    EXPECT_EQ(UI::UIProfiler::allABUsedInfoMap.size(), 0u);
    UI::UIProfiler::EnableProfile();
    // Each of these calls has exactly one empty argument, so view, atlas and texture name are each
    // tried alone.
    UI::UIProfiler::OnSetSprite("UIView_bag", "", "icon");
    UI::UIProfiler::OnSetSprite("", "a1", "icon");
    UI::UIProfiler::OnSetTexture("UIView_bag", "bg", "");
    // Raised through the asset manager rather than on the profiler, so it also shows that
    // EnableProfile subscribed to this event.
    UI::UIResManager::OnLoadedUIUseTime("", 0.25f);
    EXPECT_EQ(UI::UIProfiler::allABUsedInfoMap.size(), 0u);
    EXPECT_EQ(UI::UIProfiler::viewABUsedInfo.size(), 0u);
    EXPECT_EQ(UI::UIProfiler::OnLoadUIUsedTime.size(), 0u);
    const std::string log = Log();
    EXPECT_NE(log.find("UIProfiler OnSetSprite invalid parameters"), std::string::npos);
    EXPECT_NE(log.find("UIProfiler OnSetTexture invalid parameters"), std::string::npos);
    EXPECT_NE(log.find("UIProfiler OnLoadedUIUseTime invalid parameters"), std::string::npos);
}

TEST_F(Profiler, TheSnapshotIsWrittenWithItsMembersInOrderAndTheFunctionGetsNameAndPath) {
    UI::UIProfiler::EnableProfile();
    // a2 is used before a1 so that order of first use can be told from alphabetical order.
    Sprite("a2", "x");
    Sprite("a1", "y");
    service->SetTexture(&view, raw, "fx", "noise", {});
    // Waiting for the texture to show puts it in the cache, which the CacheInfo check below needs.
    for (int i = 0; i < 20 && raw->texture() == nullptr; ++i) Frame();
    UI::UIProfiler::Snap("ui", false, lua.GetFunction("snapped"));
    const std::filesystem::path file = env.writable / "ui_snaps" / "ui";
    EXPECT_EQ(Global("snapName"), "ui");
    EXPECT_EQ(Global("snapPath"), file.string());
    // The ordered type keeps members as they stand in the file; the plain json type would sort
    // them and hide a wrong order.
    const auto json = nlohmann::ordered_json::parse(testing_support::ReadFile(file));
    std::vector<std::string> members;
    for (const auto& [k, v] : json.items()) members.push_back(k);
    EXPECT_EQ(members, (std::vector<std::string>{"AllABUsedInfo", "ViewABUsedInfo", "CacheInfo", "ViewOnLoadedUseTime"}));
    // No view has reported a load time in this test, so the member is present but null.
    EXPECT_TRUE(json["ViewOnLoadedUseTime"].is_null());
    std::vector<std::string> bundles;
    for (const auto& [k, v] : json["AllABUsedInfo"].items()) bundles.push_back(k);
    EXPECT_EQ(bundles, (std::vector<std::string>{"uiatlas/a2", "uiatlas/a1", "uitexture/fx____noise"}));
    EXPECT_EQ(json["ViewABUsedInfo"]["UIView_bag"]["uiatlas/a1"]["atlasUsedInfo"]["a1"], nlohmann::json::array({"y"}));
    EXPECT_EQ(json["AllABUsedInfo"]["uitexture/fx____noise"]["textureUsedInfo"]["fx"], nlohmann::json::array({"noise"}));
    // a2 was used only for a sprite, yet its texture listing must still be an object and not null.
    EXPECT_TRUE(json["AllABUsedInfo"]["uiatlas/a2"]["textureUsedInfo"].is_object());
    ASSERT_TRUE(json["CacheInfo"].is_array());
    bool cached = false;
    for (const auto& key : json["CacheInfo"]) cached |= key.get<std::string>().find("noise") != std::string::npos;
    EXPECT_TRUE(cached);
    // Nothing was requested since the snapshot, so generating it again must give the same text, in
    // compact form and the same member order.
    EXPECT_EQ(UI::UIProfiler::GenerateSnapJsonString(), json.dump());

    // With the time appended; the function is optional.
    UI::UIProfiler::Snap("ui", true, {});
    int stamped = 0;
    for (const auto& e : std::filesystem::directory_iterator(env.writable / "ui_snaps")) {
        const std::string name = e.path().filename().string();
        // "ui_" and 14 characters of time make 17; the earlier file, plain "ui", does not match.
        if (name.rfind("ui_", 0) == 0 && name.size() == 3 + 14) ++stamped;
    }
    EXPECT_EQ(stamped, 1);

    // A name that would leave the folder, and a folder that cannot be made, are errors.
    for (const char* bad : {"../escape", "a/b", ""}) EXPECT_THROW(UI::UIProfiler::Snap(bad, false, {}), std::runtime_error) << bad;
    EXPECT_FALSE(std::filesystem::exists(env.writable / "escape"));
    // A plain file takes the folder's place, so the folder cannot be created and the snapshot has
    // to fail.
    std::filesystem::remove_all(env.writable / "ui_snaps");
    testing_support::WriteFile(env.writable / "ui_snaps", "a file where the folder should be");
    EXPECT_THROW(UI::UIProfiler::Snap("ui", false, lua.GetFunction("snapped")), std::runtime_error);
}

TEST_F(Profiler, TheDissolveMapComesFromTheUIAssetServiceAndAMissingOneKeepsThePrevious) {
    // Registered before the component is added, so that the shared material can find its shader.
    ShaderManager::Instance()->mShaderList["Z9/ModelEffect/ModelBurn"] = std::make_shared<engine::Shader>("Z9/ModelEffect/ModelBurn");
    auto* dissolve = image->sceneObject()->AddComponent<UI::PostUIDissolveMaterial>();
    const auto& m = UI::PostUIDissolveMaterial::SharedMaterial();
    ASSERT_TRUE(m);
    EXPECT_EQ(dissolve->ResourceUserIdentifier(), "PostUIDissolveMaterial");
    dissolve->SetDissolveMap("fx", "noise");
    for (int i = 0; i < 20 && !m->GetTexture("_DissolveMap"); ++i) Frame();
    ASSERT_TRUE(m->GetTexture("_DissolveMap"));
    EXPECT_EQ(m->GetTexture("_DissolveMap")->name(), "noise");
    // The cache key is built from the bundle path and the asset name, the same way the service
    // builds it.
    const std::string key = UI::UIResManager::GetAssetCacheKey("uitexture/fx____noise", "noise");
    const auto* entry = BundleCacheManager::Instance()->UICache()->Find(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->userReferences->size(), 1u);

    dissolve->SetDissolveMap("fx", "missing");
    // A failed load gives no state to wait for, so all 20 frames are run before checking that the
    // old map is still there.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(m->GetTexture("_DissolveMap")->name(), "noise");
    EXPECT_NE(Log().find("Texture Not Found！fxmissing"), std::string::npos);

    // Its requests go back with it; the graphic keeps the material.
    engine::Destroy(dissolve);
    Frame();
    // The entry may already have been dropped or may remain without users; both mean the request
    // was given back. The null test comes first so that the second lookup is never used on a
    // missing entry.
    EXPECT_TRUE(BundleCacheManager::Instance()->UICache()->Find(key) == nullptr ||
                BundleCacheManager::Instance()->UICache()->Find(key)->userReferences->empty());
    // Only the component was destroyed, so the image is still there to ask.
    EXPECT_EQ(image->material(), m);
}

}  // namespace
