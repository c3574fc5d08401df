// The UI asset service on real bundle files in a package folder, loaded through the loader
// batches: shared loads, answers in arrival order, pins per user, give-back and the cache's
// unload time, failed bundles, template paths, priorities, the setters' stale-request guard and
// the font preload.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/client_info.h"
#include "core/common_const.h"
#include "engine/assets/bundle_writer.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/rect_transform.h"
#include "foundation/audit_manager.h"
#include "foundation/singleton.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "tests/resources/res_test_support.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_image.h"
#include "ui/ui_lua.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_text.h"

using namespace res_test;

namespace {

// Gives a bundle's address as the bundle list spells it, with a leading slash: "uiatlas/common"
// becomes "/assetbundle/android/ugui/uiatlas/common". An asset's cache key is this address plus a
// slash and the asset's name.
std::string Url(const std::string& abPath) { return "/assetbundle/android/ugui/" + abPath; }

// RGBA32 takes four bytes a pixel, so a 4 x 4 texture needs 64 bytes.
Bytes Pixels(int w, int h) { return Bytes(static_cast<std::size_t>(w * h * 4), 0xff); }

// The atlas asset has the same name as its bundle, which is why its cache key ends in that name
// twice, as atlasKey does. The two 2 x 2 sprites lie at opposite corners of the 4 x 4 texture.
Bytes AtlasBundle(const std::string& name) {
    engine::BundleWriter w(Url("uiatlas/" + name));
    w.AddTexture(name + "_tex", 4, 4, engine::TextureFormat::RGBA32, false, Pixels(4, 4));
    engine::bundle_format::AtlasData atlas;
    atlas.texture = name + "_tex";
    atlas.sprites = {{"a", "", engine::Rect{0, 0, 2, 2}, {0.5f, 0.5f}, {}}, {"b", "", engine::Rect{2, 2, 2, 2}, {0.5f, 0.5f}, {}}};
    w.AddSpriteAtlas(name, atlas);
    w.SetMainAsset(name);
    return *w.ToBytes();
}

// Folder and name are joined by four underscores, the form GetUITextureABPath returns, while the
// texture inside keeps the bare name. The bare name is also the last part of the cache key.
Bytes TextureBundle(const std::string& dir, const std::string& name) {
    engine::BundleWriter w(Url("uitexture/" + dir + "____" + name));
    w.AddTexture(name, 2, 2, engine::TextureFormat::RGBA32, false, Pixels(2, 2));
    return *w.ToBytes();
}

// Templates keep a slash between folder and name, unlike textures, and hold a single root node
// here.
Bytes TemplateBundle(const std::string& dir, const std::string& name) {
    engine::BundleWriter w(Url("uiprefab/" + dir + "/" + name));
    engine::TemplateNode root;
    root.name = name;
    w.AddTemplate(name, {root});
    return *w.ToBytes();
}

// The font data is just a line of text, so tests using these bundles tell fonts apart by name and
// measure no glyphs. The folder argument selects the dynamic or the static font path.
Bytes FontBundle(const std::string& name, const std::string& folder = "dynamicfont/") {
    engine::BundleWriter w(Url(folder + name));
    w.AddFont(name, "", ToBytes("font bytes of " + name));
    return *w.ToBytes();
}

// One recorded callback. Holding the asset as shared_ptr<void> lets sprites, atlases, textures,
// templates and bundles share one list in arrival order; a test that needs the type casts back to
// the one it recorded.
struct Answer {
    std::string who;
    bool ok = false;
    std::shared_ptr<void> asset;
    std::string name;  // of the asset, "" for none
};

// Packages a fixed set of bundles and starts the service on them. A listed bundle that is not
// cached yet is answered only while the test runs frames, so checks made before the first Frame
// see the pending state.
class UIAssets : public testing::Test {
protected:
    UIAssets() {
        env.RunBundleLoadsOnTheTaskHost();
        // This static setting outlives the fixture, so the destructor puts it back to 1 for the
        // tests that follow.
        CommonConst::BatchCallBackCntEachFrame = 8;
        QLog::OpenLog();
        UIAtlasHolder::Register();
        // Package computes the MD5 from the bytes it is given, so the "broken" entry agrees with
        // its list entry and fails only because its content is no bundle.
        Package({{"uiatlas/common", AtlasBundle("common")},
                 {"uiatlas/slow", AtlasBundle("slow")},
                 {"uiatlas/broken", ToBytes("not a bundle")},
                 {"uitexture/icon____item_01", TextureBundle("icon", "item_01")},
                 {"uiprefab/common/login", TemplateBundle("common", "login")},
                 {"dynamicfont/mainfont", FontBundle("mainfont")},
                 {"dynamicfont/other", FontBundle("other")},
                 {"staticfont/title", FontBundle("title", "staticfont/")},
                 {"staticfont/late", FontBundle("late", "staticfont/")}});
        service = UI::UIResManager::Instance();
        service->Init();
    }
    ~UIAssets() override {
        // The static task runner is emptied first, then the player goes, then the singletons. The
        // service is one of those singletons, so its pointer is dead after DestroyAll.
        WWWLoader::SetTaskRunner({});
        env.player.reset();
        SingletonRegistry::DestroyAll();
        CommonConst::BatchCallBackCntEachFrame = 1;
    }

    // The list built here names only the bundles passed in this call. List keys keep the leading
    // slash and file paths drop it, so both are derived from the same Url.
    void Package(const std::map<std::string, Bytes>& bundles) {
        std::map<std::string, PathInfo> list;
        for (const auto& [path, bytes] : bundles) {
            list.emplace(Url(path), PathInfo(1, Md5::OfText(std::string(bytes.begin(), bytes.end()))));
            env.PackageBytes(Util::StripFirstSplash(Url(path)), bytes);
        }
        env.PackagedList(list);
        // Reset comes last, once the files and the list that describes them are both written.
        env.Service()->Reset();
    }

    // One frame of the main loop as far as the service needs it: tasks and the late step, then
    // the cache sweep.
    void Frame(double seconds = 0.1) {
        env.player->Tick(seconds);
        BatchManager::Instance()->OnLateUpdate();
        BundleCacheManager::Instance()->OnUpdate();
    }
    // The condition is tested before each frame, so one that already holds costs no frame. The
    // default limit is 40 frames of 0.1 s, 4 s of game time, which is too short for an unpinned
    // asset to leave the cache.
    bool FrameUntil(const std::function<bool()>& done, int frames = 40) {
        for (int i = 0; i < frames && !done(); ++i) Frame();
        return done();
    }
    // Steps of half a second add up exactly in binary, so Seconds(2.5) is five frames and the
    // cache-time checks do not drift.
    void Seconds(double s) {
        for (double t = 0; t < s; t += 0.5) Frame(0.5);
    }

    // The name is copied while the asset is known to be usable, since the asset may be unloaded
    // before the test looks at it. The callback writes into the fixture, so the fixture has to
    // outlive the request.
    template <class T>
    UI::UIResManager::AssetRequestCallback<T> Record(const std::string& who) {
        return [this, who](bool ok, std::shared_ptr<T> asset) {
            answers.push_back({who, ok, asset, asset ? std::string(asset->name()) : std::string()});
        };
    }
    // Joining name and result in one string lets a single comparison check both the order and the
    // outcome, as in "a:ok".
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        for (const Answer& a : answers) out.push_back(a.who + (a.ok ? ":ok" : ":fail"));
        return out;
    }
    // Looks in the cache without making a request, so the lookup itself pins nothing. Null means
    // the asset is not cached.
    const bundle_cache::Cache<engine::Asset>* Entry(const std::string& key) const {
        return BundleCacheManager::Instance()->UICache()->Find(key);
    }
    // The result -1 means there is no cache entry, while 0 means an entry that nobody pins and
    // that is waiting for its unload time.
    int Pins(const std::string& key) const {
        const auto* e = Entry(key);
        return e ? static_cast<int>(e->userReferences->size()) : -1;
    }
    // The log is closed through QuitGame before its file is read and opened again afterwards, so
    // messages written after this call are recorded too.
    std::string Log() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog();
        return text;
    }

    // Declared first and therefore destroyed last, after the users and the answers below.
    ResEnv env;
    UI::UIResManager* service = nullptr;
    // The service's maps are keyed by the address of a user, while the identifier is the text that
    // shows up in log messages and sprite events.
    UI::UIResourceUser a{"viewA"}, b{"viewB"};
    std::vector<Answer> answers;
    const std::string atlasKey = Url("uiatlas/common/common");
};

TEST_F(UIAssets, TwoUsersShareOneLoadAndAreAnsweredInArrivalOrder) {
    service->RequestSprite(&a, "common", "a", Record<engine::Sprite>("a"), AssetPRI::DownloadPRI_UICommonAtlas);
    service->RequestSprite(&b, "common", "b", Record<engine::Sprite>("b"), AssetPRI::DownloadPRI_UICommonAtlas);
    // Nothing is cached yet, so neither request is answered inside its call.
    EXPECT_TRUE(answers.empty());
    // The second request joined the first: one bundle request and one loader serve both users.
    EXPECT_EQ(service->loadAssetBundleRequestMap.size(), 1u);
    EXPECT_EQ(BatchManager::Instance()->loaderCount(), 1);
    ASSERT_TRUE(FrameUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(Order(), (std::vector<std::string>{"a:ok", "b:ok"}));
    EXPECT_EQ(answers[0].name, "a");
    EXPECT_EQ(answers[1].name, "b");
    // Both sprites come from one atlas asset, so there is one asset request, and the two pins
    // belong to the two users.
    EXPECT_EQ(service->abLoadAssetRequestMap.size(), 1u);
    EXPECT_EQ(Pins(atlasKey), 2);

    // A hit is answered inside the call, and a user pins an asset once however often it asks.
    answers.clear();
    for (int i = 0; i < 3; ++i) service->RequestSprite(&a, "common", "a", Record<engine::Sprite>("hit"), AssetPRI::DownloadPRI_UICommonAtlas);
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_EQ(Pins(atlasKey), 2);
    // The set holds the single atlas key although user a has now asked for it four times.
    EXPECT_EQ(service->AssetUserCacheKeysMap.at(&a)->size(), 1u);

    // A sprite the atlas lacks is the atlas's transparent sprite, as a success.
    answers.clear();
    service->RequestSprite(&a, "common", "nope", Record<engine::Sprite>("missing"), AssetPRI::DownloadPRI_UICommonAtlas);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
    // Compared by pointer, because the very same shared default sprite has to come back.
    EXPECT_EQ(answers[0].asset.get(), UILib::Image::DefaultTransparentSprite().get());
}

TEST_F(UIAssets, GiveBackUnloadsAfterTheCacheTimeOnlyOnceNobodyHoldsIt) {
    UI::UIResourceUser idle("idle");
    service->ReturnAllRequestedAssets(&idle);  // holds nothing: changes nothing
    service->RequestUIAtlasHolder(&a, "common", Record<UIAtlasHolder>("a"), AssetPRI::DownloadPRI_UICommonAtlas);
    service->RequestUIAtlasHolder(&b, "common", Record<UIAtlasHolder>("b"), AssetPRI::DownloadPRI_UICommonAtlas);
    ASSERT_TRUE(FrameUntil([&] { return answers.size() == 2; }));
    // The cast is valid because this answer was recorded from a shared_ptr<UIAtlasHolder>.
    auto atlas = std::static_pointer_cast<UIAtlasHolder>(answers[0].asset);
    EXPECT_TRUE(atlas->isInitialized());

    service->ReturnAllRequestedAssets(&a);
    EXPECT_EQ(Pins(atlasKey), 1);
    EXPECT_EQ(service->loadAssetBundleRequestMap.size(), 1u) << "b still holds the bundle";
    // Twenty seconds is longer than the unload time bracketed below, so only b's pin explains why
    // the entry is still there.
    Seconds(20);
    ASSERT_NE(Entry(atlasKey), nullptr) << "b still holds the atlas";

    service->ReturnAllRequestedAssets(&b);
    EXPECT_EQ(Pins(atlasKey), 0);
    // The bundle request goes at once with its last user, while the atlas made from it stays
    // cached for a while with no pins.
    EXPECT_TRUE(service->loadAssetBundleRequestMap.empty());
    EXPECT_TRUE(service->AssetUserCacheKeysMap.empty());
    // The two waits bracket the unload time: the atlas is still cached after 14 s and gone after
    // 16.5 s.
    Seconds(14);
    EXPECT_NE(Entry(atlasKey), nullptr);
    Seconds(2.5);
    EXPECT_EQ(Entry(atlasKey), nullptr);
    // The test still owns a shared_ptr to the holder, so this checks that unloading ends the
    // asset's engine life whoever keeps a reference.
    EXPECT_FALSE(engine::IsAlive(atlas));
}

TEST_F(UIAssets, AFailedBundleAnswersEveryWaiterAndALaterRequestLoadsAgain) {
    // This texture is in no bundle list, so the test covers a bundle that cannot be found as well
    // as one that cannot be read.
    service->RequestTexture(&a, "x", "y", Record<engine::Texture2D>("unlisted"), AssetPRI::DownloadPRI_UICommonTexture);
    service->RequestSprite(&a, "broken", "a", Record<engine::Sprite>("a"), AssetPRI::DownloadPRI_UICommonAtlas);
    service->RequestSprite(&b, "broken", "a", Record<engine::Sprite>("b"), AssetPRI::DownloadPRI_UICommonAtlas);
    ASSERT_TRUE(FrameUntil([&] { return answers.size() == 3; }));
    for (const Answer& r : answers) {
        EXPECT_FALSE(r.ok) << r.who;
        EXPECT_EQ(r.asset, nullptr) << r.who;
    }
    // A failed request must leave no entry behind, or the later request would join the dead one
    // instead of loading again.
    EXPECT_TRUE(service->loadAssetBundleRequestMap.empty());
    const std::string log = Log();
    EXPECT_NE(log.find("UIResManager OnABWWWLoaderBatchComplete loader.assetbundle is null, abName: uiatlas/broken"),
              std::string::npos);
    EXPECT_NE(log.find("fail to get atlas, atlas: broken"), std::string::npos);

    // The bundle is mended on disk; the next request starts a new load.
    Frame();
    // Packaging again also gives the list the MD5 of the new bytes; the old entry would no longer
    // match the file.
    Package({{"uiatlas/broken", AtlasBundle("broken")}});
    answers.clear();
    service->RequestSprite(&a, "broken", "b", Record<engine::Sprite>("again"), AssetPRI::DownloadPRI_UICommonAtlas);
    ASSERT_TRUE(FrameUntil([&] { return !answers.empty(); }));
    EXPECT_TRUE(answers[0].ok);
}

TEST_F(UIAssets, NamesAndTemplatePaths) {
    EXPECT_EQ(UI::UIResManager::GetUITextureABPath("icon", "item_01"), "uitexture/icon____item_01");
    // The key repeats the texture name: once in the bundle's path after the underscores and once
    // as the asset.
    EXPECT_EQ(UI::UIResManager::GetAssetCacheKey(UI::UIResManager::GetUITextureABPath("icon", "item_01"), "item_01"),
              "/assetbundle/android/ugui/uitexture/icon____item_01/item_01");
    EXPECT_EQ(UI::UIResManager::GetUIPrefabABPath("common", "login"), "uiprefab/common/login");
    EXPECT_EQ(UI::UIResManager::GetABLoaderUrl("uiatlas/common"), "/assetbundle/android/ugui/uiatlas/common");

    // A template path needs exactly one slash, between folder and name. The first of these has
    // none and the second has two.
    for (const char* bad : {"login", "a/b/c"}) {
        service->RequestUIPrefab(&a, bad, Record<engine::GameObjectTemplate>(bad), AssetPRI::DownloadPRI_UIPrefab);
        ASSERT_EQ(answers.size(), 1u) << bad << " is answered inside the call";
        EXPECT_FALSE(answers[0].ok);
        EXPECT_NE(Log().find(std::string("invalid prefab path: ") + bad), std::string::npos);
        answers.clear();
    }
    service->RequestUIPrefab(&a, "common/login", Record<engine::GameObjectTemplate>("login"), AssetPRI::DownloadPRI_UIPrefab);
    service->RequestTexture(&a, "icon", "item_01", Record<engine::Texture2D>("icon"), AssetPRI::DownloadPRI_UICommonTexture);
    service->RequestAB(&b, "uiatlas/common", Record<engine::AssetBundle>("bundle"), AssetPRI::DownloadPRI_UICommon);
    ASSERT_TRUE(FrameUntil([&] { return answers.size() == 3; }));
    std::map<std::string, std::string> names;
    for (const Answer& r : answers) names[r.who] = r.ok && r.asset ? r.name : "none";
    EXPECT_EQ(names["login"], "login");
    EXPECT_EQ(names["icon"], "item_01");
    EXPECT_NE(Entry(Url("uitexture/icon____item_01/item_01")), nullptr);
    // User b asked for the bundle itself, not for an asset in it, and that is what this map
    // records.
    EXPECT_EQ(service->ABBatchLoaderUserMap.at(Url("uiatlas/common")).size(), 1u);
}

TEST_F(UIAssets, NamesThatWouldLeaveTheBundleFolderAreRefusedAtOnce) {
    // Parent steps, an absolute path, a backslash, a doubled slash and a "." step are each refused
    // inside the call, before any loader is made.
    for (const char* atlas : {"../../secret", "/etc/passwd", "a\\b", "a//b", "./a", ""}) {
        answers.clear();
        service->RequestSprite(&a, atlas, "a", Record<engine::Sprite>(atlas), AssetPRI::DownloadPRI_UICommonAtlas);
        ASSERT_EQ(answers.size(), 1u) << atlas;
        EXPECT_FALSE(answers[0].ok) << atlas;
        EXPECT_EQ(answers[0].asset, nullptr) << atlas;
        EXPECT_NE(Log().find("UIResManager refused the bundle path uiatlas/" + std::string(atlas)), std::string::npos)
            << atlas;
    }
    answers.clear();
    // Written out, this path leads back to a listed bundle, yet it is refused: the form of the
    // path decides, not where it ends up.
    service->RequestAB(&a, "../ugui/uiatlas/common", Record<engine::AssetBundle>("ab"), AssetPRI::DownloadPRI_UICommon);
    // This one has the single slash that a template path needs, so counting slashes would not
    // reject it.
    service->RequestUIPrefab(&a, "../login", Record<engine::GameObjectTemplate>("prefab"), AssetPRI::DownloadPRI_UIPrefab);
    EXPECT_EQ(Order(), (std::vector<std::string>{"ab:fail", "prefab:fail"}));
    EXPECT_TRUE(service->loadAssetBundleRequestMap.empty()) << "nothing was loaded";
}

TEST_F(UIAssets, TheLastJoinerSetsThePriorityOfAPendingLoad) {
    // Every load slot busy, so the atlas's loader waits.
    BatchManager::Instance()->SetMaxParaCount(0);
    service->RequestSprite(&a, "slow", "a", Record<engine::Sprite>("a"), AssetPRI::DownloadPRI_UIPrefab);
    WWWLoader* loader = BatchManager::Instance()->FindLoader(Url("uiatlas/slow"));
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->assetPRIType(), AssetPRI::DownloadPRI_UIPrefab);
    // The joiner's value replaces the first one even though it differs, so the loader does not
    // keep the stronger of the two.
    service->RequestSprite(&b, "slow", "b", Record<engine::Sprite>("b"), AssetPRI::DownloadPRI_UIVeryLow);
    EXPECT_EQ(loader->assetPRIType(), AssetPRI::DownloadPRI_UIVeryLow);
    // The slots must be opened again before the frames run, or the loader would keep waiting. The
    // answers keep arrival order whatever the priority became.
    BatchManager::Instance()->SetMaxParaCount(6);
    ASSERT_TRUE(FrameUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(Order(), (std::vector<std::string>{"a:ok", "b:ok"}));
}

// Adds a Lua state and a small scene, so that a setter can be judged by what the component shows,
// which Lua callbacks ran and which sprite events were raised.
class UISetters : public UIAssets {
protected:
    UISetters() {
        BindEngineLua(lua.L());
        BindUILua(lua.L());
        // The function mark returns a new closure for each tag that appends the tag when called,
        // so the list shows which callbacks ran and in what order.
        lua.DoString("calls = {} function mark(tag) return function(w) calls[#calls + 1] = tag end end");
        canvas = engine::SceneObject::Create("canvas");
        canvas->AddComponent<engine::RectTransform>();
        image = engine::SceneObject::Create("image", canvas)->AddComponent<UILib::Image>();
        UI::UIResManager::OnSetSprite = [this](const std::string& v, const std::string& atlas, const std::string& s) {
            events.push_back(v + " " + atlas + " " + s);
        };
    }
    engine::lua::LuaFunction Mark(const std::string& tag) {
        return lua.GetFunction("mark").Invoke<engine::lua::LuaFunction>(tag);
    }
    // The C++ string is built before the pop because the pointer from lua_tostring is only sure to
    // be valid while the value is on the stack.
    std::string Calls() {
        lua.DoString("out = table.concat(calls, ',')");
        lua.PushPath("out");
        std::string s = lua_tostring(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return s;
    }
    // Loads the common atlas for another user, so later requests for it are cache hits.
    void Warm() {
        service->RequestUIAtlasHolder(&b, "common", Record<UIAtlasHolder>("warm"), AssetPRI::DownloadPRI_UICommonAtlas);
        // Waits for the first answer of any kind, so the list of answers has to be empty when Warm
        // is called.
        ASSERT_TRUE(FrameUntil([&] { return !answers.empty(); }));
    }

    engine::lua::LuaState lua;
    engine::SceneObject* canvas = nullptr;
    UILib::Image* image = nullptr;
    std::vector<std::string> events;
};

TEST_F(UISetters, OnlyTheNewerSpriteIsShownInEitherArrivalOrder) {
    // Older request still loading, newer one answered from the cache at once.
    Warm();
    service->SetSprite(&a, image, "slow", "a", Mark("first"));
    service->SetSprite(&a, image, "common", "b", Mark("second"));
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_EQ(image->sprite()->name(), "b");
    // Waits until the slow atlas has finished loading, so that the older answer has had its chance
    // to overwrite the newer sprite.
    EXPECT_TRUE(FrameUntil([&] { return service->abLoadAssetRequestMap.count(Url("uiatlas/slow/slow")) == 1 &&
                                        service->abLoadAssetRequestMap.at(Url("uiatlas/slow/slow")).finished(); }));
    Frame();
    EXPECT_EQ(image->sprite()->name(), "b");
    EXPECT_EQ(Calls(), "second");

    // Both waiting on one load: the older answer arrives first and is dropped.
    lua.DoString("calls = {}");
    UILib::Image* other = engine::SceneObject::Create("other", canvas)->AddComponent<UILib::Image>();
    // Both users give the atlas back, and 17 s is past its unload time. Without this the next two
    // requests would be cache hits and never wait together.
    service->ReturnAllRequestedAssets(&a);
    service->ReturnAllRequestedAssets(&b);
    Seconds(17);
    ASSERT_EQ(Entry(atlasKey), nullptr);
    service->SetSprite(&a, other, "common", "a", Mark("old"));
    service->SetSprite(&a, other, "common", "b", Mark("new"));
    EXPECT_EQ(other->sprite(), nullptr);
    ASSERT_TRUE(FrameUntil([&] { return other->sprite() != nullptr; }));
    EXPECT_EQ(other->sprite()->name(), "b");
    EXPECT_EQ(Calls(), "new");
    EXPECT_TRUE(service->uiAsyncRequestProtector->objectCurrentAsyncRequestIndexMap.empty());
    // The event is raised for every request, including the ones whose sprite is never shown.
    EXPECT_EQ(events, (std::vector<std::string>{"viewA slow a", "viewA common b", "viewA common a", "viewA common b"}));
}

TEST_F(UISetters, DestroyedTargetsAndFailedAtlases) {
    service->SetSprite(&a, image, "common", "a", Mark("gone"));
    // The atlas is not cached here, so the image is destroyed while its request is still pending.
    engine::DestroyImmediate(image->sceneObject());
    UILib::Image* failing = engine::SceneObject::Create("failing", canvas)->AddComponent<UILib::Image>();
    service->SetSprite(&a, failing, "missing", "a", Mark("failed"));
    ASSERT_TRUE(FrameUntil([&] { return failing->sprite() != nullptr; }));
    // The failure for an unlisted atlas may already have ended the wait above, so these frames
    // give the common atlas time to arrive for the destroyed image.
    Frame(); Frame();
    EXPECT_EQ(failing->sprite(), UILib::Image::DefaultTransparentSprite());
    EXPECT_EQ(Calls(), "failed");
    EXPECT_TRUE(service->uiAsyncRequestProtector->objectCurrentAsyncRequestIndexMap.empty())
        << "the gone image's entry is dropped when its answer arrives";
    EXPECT_NE(Log().find("UIResManager SetSprite fail to get sprite, uiName: viewA atlas name: missing, sprite name: a."),
              std::string::npos);

    // Without its guard (before Init, or after its object went) a setter does nothing.
    service->uiAsyncRequestProtector.reset();
    UILib::Image* idle = engine::SceneObject::Create("idle", canvas)->AddComponent<UILib::Image>();
    service->SetSprite(&a, idle, "common", "a", Mark("never"));
    // Still the two events from the requests above: without the guard the setter returns before it
    // raises one.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(UISetters, FontsTakeTheNewestRequestAndTheShownFontAnswersAtOnce) {
    // The suffix ":text" appears only if the callback received an argument, which separates a
    // loaded font's answer from the immediate one.
    lua.DoString("function fmark(tag) return function(w) calls[#calls + 1] = tag .. (w and ':text' or '') end end");
    auto fmark = [&](const std::string& tag) { return lua.GetFunction("fmark").Invoke<engine::lua::LuaFunction>(tag); };
    auto* text = engine::SceneObject::Create("label", canvas)->AddComponent<UILib::Text>();
    UI::UIAsyncRequestProtector& guard = *service->uiAsyncRequestProtector;

    service->SetDynamicsFont(&a, text, "mainfont", fmark("loaded"));
    EXPECT_EQ(text->font(), nullptr);
    ASSERT_TRUE(FrameUntil([&] { return text->font() != nullptr; }));
    EXPECT_EQ(text->font()->name(), "mainfont");
    EXPECT_EQ(Calls(), "loaded") << "font answers call Lua without arguments";

    // A pending request for another font is not superseded by asking for the shown one.
    service->SetStaticFont(&a, text, "title", fmark("title"));
    // Asking for the font already shown must take no new number. If it did, the pending "title"
    // request would count as stale and be dropped.
    const int numbered = guard.currentAsyncRequestIndex;
    service->SetDynamicsFont(&a, text, "mainfont", fmark("shown"));
    EXPECT_EQ(Calls(), "loaded,shown:text");
    EXPECT_EQ(guard.currentAsyncRequestIndex, numbered);
    ASSERT_TRUE(FrameUntil([&] { return text->font()->name() == "title"; }));
    EXPECT_EQ(Calls(), "loaded,shown:text,title");

    // An older request still loading loses to a newer one answered from the cache (a name in no
    // bundle list would be answered inside the call).
    lua.DoString("calls = {}");
    auto* other = engine::SceneObject::Create("other", canvas)->AddComponent<UILib::Text>();
    service->SetDynamicsFont(&a, other, "other", fmark("old"));
    service->SetDynamicsFont(&a, other, "mainfont", fmark("new"));
    ASSERT_NE(other->font(), nullptr);
    EXPECT_EQ(other->font()->name(), "mainfont");
    // A fixed number of frames, because the expected result is that nothing changes when the older
    // font arrives.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(other->font()->name(), "mainfont");
    EXPECT_EQ(Calls(), "new");

    // Failures keep the font, warn and still call Lua; a gone text gets nothing and is forgotten.
    lua.DoString("calls = {}");
    service->SetStaticFont(&a, text, "missing", fmark("static"));
    service->SetDynamicsFont(&a, other, "missing", fmark("dynamic"));
    auto* gone = engine::SceneObject::Create("gone", canvas)->AddComponent<UILib::Text>();
    // This font is listed, so its request is still pending when the text is destroyed; an unlisted
    // one would be answered too early.
    service->SetStaticFont(&a, gone, "late", fmark("gone"));
    engine::DestroyImmediate(gone->sceneObject());
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(text->font()->name(), "title");
    EXPECT_EQ(other->font()->name(), "mainfont");
    EXPECT_EQ(Calls(), "static,dynamic");
    EXPECT_TRUE(guard.objectCurrentAsyncRequestIndexMap.empty());
    const std::string log = Log();
    EXPECT_NE(log.find("UIResManager SetStaticFontCB fail to get font, uiName: viewA staticFontName: missing"), std::string::npos);
    EXPECT_NE(log.find("UIResManager SetDynamicsFontCB fail to get font, uiName: viewA dynamicFontName: missing"),
              std::string::npos);
    EXPECT_TRUE(events.empty()) << "fonts raise no sprite event";
}

TEST_F(UIAssets, ThePreloadCompletesWithMissingFontsStoredAsNone) {
    EXPECT_EQ(service->GetDynamicsFont("mainfont"), nullptr);
    EXPECT_NE(Log().find("try to get dynamic font while preload is not complete"), std::string::npos);
    // No additional font has been registered yet, so there is nothing to wait for.
    EXPECT_TRUE(service->IsAdditionDynamicFontsPreloaded());
    service->PreLoad();
    EXPECT_FALSE(service->IsPreloadComplete());
    ASSERT_TRUE(FrameUntil([&] { return service->IsPreloadComplete(); }));
    ASSERT_NE(service->GetDynamicsFont("mainfont"), nullptr);
    EXPECT_EQ(service->GetDynamicsFont("mainfont")->name(), "mainfont");
    EXPECT_EQ(service->GetDynamicsFont("simhei"), nullptr);
    // The font has an entry that holds null. That lets the preload count a missing font as done
    // instead of waiting for it.
    EXPECT_EQ(service->dynamicFontCache.count("simkai"), 1u);
    EXPECT_EQ(Pins(Url("dynamicfont/mainfont/mainfont")), 1) << "held by the service itself";

    UI::UIResManager::RegisterRequireDynamicFont("mainfont");
    UI::UIResManager::RegisterRequireDynamicFont("extra");
    UI::UIResManager::RegisterRequireDynamicFont("extra");
    // Three registrations leave two names, because "extra" was registered twice.
    EXPECT_EQ(UI::UIResManager::AdditionDynamicFonts.size(), 2u);
    EXPECT_FALSE(service->IsPreloadAfterLuaLoadedComplete());
    service->PreloadAfterLuaLoaded();
    ASSERT_TRUE(FrameUntil([&] { return service->IsPreloadAfterLuaLoadedComplete(); }));
    EXPECT_EQ(service->GetDynamicsFont("extra"), nullptr);
}

TEST(UIResourceUserTest, AnEmptyIdentifierIsRefused) {
    EXPECT_THROW(UI::UIResourceUser(""), std::invalid_argument);
    EXPECT_EQ(UI::UIResManager::CreateUIResourceUser("panel")->ResourceUserIdentifier(), "panel");
    UI::UIAsyncRequestProtector guard;
    engine::Player player;
    engine::SceneObject* x = engine::SceneObject::Create("x");
    engine::SceneObject* y = engine::SceneObject::Create("y");
    // One counter serves all objects, so x takes 1 and 2 and y takes 3. A number is current only
    // while it is the latest one given to its object.
    const int first = guard.BeginAsyncRequest(x);
    const int second = guard.BeginAsyncRequest(x);
    const int third = guard.BeginAsyncRequest(y);
    EXPECT_EQ(third, 3);
    // The stale number is turned down without removing the newer entry, which is why the next call
    // still succeeds.
    EXPECT_FALSE(guard.EndAsyncRequest(x, first));
    EXPECT_TRUE(guard.EndAsyncRequest(x, second));
    EXPECT_FALSE(guard.EndAsyncRequest(x, second)) << "a number is consumed once";
    EXPECT_TRUE(guard.EndAsyncRequest(y, third));
}

}  // namespace
