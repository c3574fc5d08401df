// Views from Lua with the client's own registrations, on templates xpack built from the demo's
// view sources (and a small template of the test's own): loading through the UI asset service,
// the table's fields and binders, the order assets are restored in, root-view sorting orders,
// visibility and hits, the end-of-frame notice, and what closing gives back.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/client_lua.h"
#include "core/common_const.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/canvas_rasterizer.h"
#include "engine/event_system.h"
#include "engine/input.h"
#include "engine/layer_mask.h"
#include "engine/pixel_buffer.h"
#include "engine/rect_transform.h"
#include "engine/time.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/www_loader.h"
#include "tests/core/lua_host_test_support.h"
#include "tests/engine/engine_test_util.h"
#include "tests/resources/res_test_support.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_manager.h"
#include "ui/ui_profiler.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_view.h"
#include "ui/ui_widgets.h"

namespace {

namespace fs = std::filesystem;

// XC_SOURCE_DIR wins when it is set. Otherwise the root is found from the path this source was
// compiled under: the first parent_path gives tests/client, the second tests, and the third the
// source root. Moving this source to another depth means changing the number of steps.
fs::path SourceDir() {
    const char* s = std::getenv("XC_SOURCE_DIR");
    return s != nullptr ? fs::path(s) : fs::path(__FILE__).parent_path().parent_path().parent_path();
}

// A template of the test's own: the two font references (one on the engine's built-in font), a
// sprite, a texture, and a binder with an entry that lost its object.
constexpr const char* kExtraTemplate = R"({
  "name": "extra",
  "components": [{"type": "RectTransform", "fields": {"sizeDelta": [200, 200]}},
                 {"type": "UILib.UIViewer", "fields": {"binders": [{"ref": "panel"}]}}],
  "children": [
    {"name": "legacy", "components": [{"type": "RectTransform"}, {"type": "UILib.Text"},
      {"type": "UILib.DynamicFontReference", "fields": {"fontName": "LegacyRuntime"}}]},
    {"name": "static", "components": [{"type": "RectTransform"}, {"type": "UILib.Text"},
      {"type": "UILib.StaticFontReference", "fields": {"fontName": "title"}}]},
    {"name": "picture", "components": [{"type": "RectTransform"}, {"type": "UILib.RawImage"},
      {"type": "UILib.TextureReference", "fields": {"dirName": "demo", "textureName": "red"}}]},
    {"name": "icon", "components": [{"type": "RectTransform"}, {"type": "UILib.Image"},
      {"type": "UILib.SpriteReference", "fields": {"atlasName": "demo", "spriteName": "white"}}]},
    {"name": "dynamic", "components": [{"type": "RectTransform"}, {"type": "UILib.Text"},
      {"type": "UILib.DynamicFontReference", "fields": {"fontName": "mainfont"}}]},
    {"name": "panel", "components": [{"type": "RectTransform"},
      {"type": "UILib.UIViewBinder", "fields": {"fields": [{"ref": "icon"}, null, {"ref": "static", "component": "UILib.Text"}]}}]}
  ]
})";

// What the client tells whoever runs it (warnings for the developer, errors).
std::vector<std::string>& Told() {
    // A function-local static, so that the plain function RecordTold can reach the list without a
    // fixture. It outlives a single test, which is why a test clears it before it installs the
    // sink.
    static std::vector<std::string> told;
    return told;
}
void RecordTold(int, bool, const std::string& text) { Told().push_back(text); }

// Gives each test a Lua host with the client's bindings, bundles packed into temporary folders,
// and a player that moves only when Frame is called. Layer names, sorting layers, the screen size
// and the loader's task runner are process-wide, so SetUp sets them afresh and a test must not
// count on what an earlier one left.
class Views : public LuaHostTest {
protected:
    // The declaration reads as a method that takes nothing and returns a pointer to a function
    // taking lua_State*. Through this override the host gets the client's whole set of
    // registrations, so the scripts see the same UI and UILib tables as in the client.
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        LuaHostTest::SetUp();
        const char* names[] = {"UILowest", "UIBottom", "UITop", "UIFullScreen", "UIHighest", "UIPopup", "UILoading", "UITips",
                               "UI_3D", "AttachEffect"};
        int layer = 8;
        for (const char* n : names) engine::LayerMask::SetLayerName(layer++, n);
        // Position matters here: the root-order test opens a view on layer 2 and expects the
        // sorting layer "UINormal", the third name counted from zero.
        engine::SortingLayer::SetLayers({"UILowest", "UIBottom", "UINormal", "UITop", "UIFullScreen", "UIPopup", "UIHighest",
                                         "UILoading", "UITips", "UISystem", "Default"});
        // The tests that tap or read pixels have this size worked into their sums: the centre is
        // (640, 360) and one canvas unit is 1280 / 1440 of a pixel.
        engine::Screen::SetSize(1280, 720);
        // The cache is made anew so that no template or pin of an earlier test remains. Several
        // tests need a first open to take frames and would fail if its template were cached
        // already.
        BundleCacheManager::DestroyInstance();
        BundleCacheManager::Instance()->Init();
        engine::Ref<res_test::TaskHost> host(env.host);
        // Both functions hold the host through their own copy of the reference and test it at each
        // call. Without a host, a start answers with an empty handle and a stop does nothing.
        WWWLoader::SetTaskRunner({[host](engine::Task t) { return host ? host->StartCoroutine(std::move(t)) : engine::TaskHandle{}; },
                                  [host](const engine::TaskHandle& h) {
                                      if (host) host->StopCoroutine(h);
                                  }});
        CommonConst::Init();
        UIAtlasHolder::Register();
        Package();
        UI::UIResManager::Instance()->Init();
        UI::UIManager::Instance()->Init();
        // These helpers are globals, so they live on for the chunks a test runs later. open stores
        // the view in the table before it calls OpenUI, because a cached template makes
        // _OnLoadedUI run inside that call, before open has returned the table to its caller.
        Run(R"(
log = {}
function note(s) log[#log + 1] = s end
function viewTable(path, name, root)
  local t = {assetPath = path, uiName = name, isRootUI = root, autoBindFields = {}}
  t._OnLoadedUI = function() note(name .. ' loaded') end
  t._OnLateFrameEvent = function() note(name .. ' late') end
  return t
end
function open(path, name, root)
  local t = viewTable(path, name, root)
  t.view = UI.UIView.New(t)
  UI.UIManager.Instance:OpenUI(t.view)
  return t
end
)");
    }
    void TearDown() override {
        // The runner goes first, so the loader can start nothing new on the host while the player
        // shuts down. The base class, set up first, is torn down last.
        WWWLoader::SetTaskRunner({});
        env.player->Shutdown();
        engine::LayerMask::ResetToBuiltIn();
        engine::SortingLayer::SetLayers({"Default"});
        LuaHostTest::TearDown();
    }

    // Bundles below "ugui" as the demo packs them, and the packaged list that names them.
    void Package() {
        const fs::path views = SourceDir() / "examples/demo/ui/views";
        const fs::path fonts = SourceDir() / "examples/demo/ui/fonts";
        testing_support::WriteFile(own.path() / "extra_view.json", kExtraTemplate);
        testing_support::WriteFile(own.path() / "extra.json", R"({"name": "ugui/uiprefab/test/extra", "main": "extra",
            "assets": [{"type": "template", "name": "extra", "file": "extra_view.json"}]})");
        // The font is copied because title.json is packed with the temporary folder as its source,
        // and the file it names is looked up there.
        fs::copy_file(fonts / "DejaVuSans.ttf", own.path() / "DejaVuSans.ttf");
        testing_support::WriteFile(own.path() / "title.json", R"({"name": "ugui/staticfont/title", "main": "title",
            "assets": [{"file": "DejaVuSans.ttf", "name": "title"}]})");
        // Each row holds the source folder, the description file in it, and the bundle's path
        // below "ugui". A texture's folder and name are joined by four underscores: dirName "demo"
        // with textureName "red" gives "uitexture/demo____red".
        const std::vector<std::vector<std::string>> bundles = {
            {views.string(), "main.json", "uiprefab/demo/main"},  {views.string(), "atlas.json", "uiatlas/demo"},
            {views.string(), "texture.json", "uitexture/demo____red"}, {fonts.string(), "mainfont.json", "dynamicfont/mainfont"},
            {own.str(), "extra.json", "uiprefab/test/extra"},      {own.str(), "title.json", "staticfont/title"}};
        std::map<std::string, PathInfo> list;
        for (const auto& b : bundles) {
            const fs::path out = env.package / "assetbundle/android/ugui" / b[2];
            fs::create_directories(out.parent_path());
            std::ostringstream o, e;
            ASSERT_EQ(xpack::Run({"bundle", "--source", b[0], "--description", (fs::path(b[0]) / b[1]).string(), "--out",
                                  out.string()},
                                 o, e),
                      0)
                << e.str();
            // The hash is taken from the bundle just written, so the list agrees with the packed
            // bytes on each run. The key starts with a slash, unlike the relative path the file
            // was written to.
            list.emplace("/assetbundle/android/ugui/" + b[2], PathInfo(1, Md5::OfText(testing_support::ReadFile(out))));
        }
        env.PackagedList(list);
        env.Service()->Reset();
    }

    // Clearing "out" first keeps a chunk that sets nothing from handing back the result of the one
    // before. Each call is a chunk of its own: its locals are gone afterwards, so a value needed
    // by a later call or by a callback check has to be a global.
    std::string Run(const std::string& chunk) {
        mgr->DoString("out = nil\n" + chunk);
        return GlobalText("out");
    }
    // Reading also empties the log, so a test sees just what was noted since its last call. A bare
    // Log() is used to drop notes that the next check should not see.
    std::string Log() { return Run("out = table.concat(log, ', ') log = {}"); }
    // One step of the client's loop, driven by hand: the player ticks first, then the batch
    // manager's late update and the bundle cache's update run. Answers that need frames arrive
    // only through calls to this.
    void Frame() {
        env.player->Tick(0.1);
        BatchManager::Instance()->OnLateUpdate();
        BundleCacheManager::Instance()->OnUpdate();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Counts the users that hold the asset in the UI cache. An asset that is not cached and one
    // that is cached but unused both give 0, so a test that must tell them apart has to look the
    // entry up itself.
    int Pins(const std::string& abPath, const std::string& asset) const {
        const auto* e = BundleCacheManager::Instance()->UICache()->Find(UI::UIResManager::GetAssetCacheKey(abPath, asset));
        return e && e->userReferences ? static_cast<int>(e->userReferences->size()) : 0;
    }
    // The front-most object under the screen point, "" for none.
    std::string HitAt(engine::Vector2 at) {
        // Asks the event system directly instead of sending a touch, so it needs no frame and
        // triggers no listener. The first hit is taken as the front-most one.
        engine::PointerEventData d(UI::UIManager::Instance()->GetEventSystem());
        d.position = at;
        std::vector<engine::RaycastResult> hits;
        UI::UIManager::Instance()->GetEventSystem()->RaycastAll(d, hits);
        return hits.empty() ? "" : hits.front().gameObject->name();
    }

    res_test::ResEnv env;
    // Holds the template, descriptions and font copy that Package writes as input for xpack; the
    // packed bundles go to env.package instead.
    testing_support::TempDir own;
    engine_test::LogCapture capture;
};

TEST_F(Views, AViewLoadsBindsAndRestoresItsAssetsInOrder) {
    // The order of the requests: dynamic fonts but the built-in one, sprites, textures, static
    // fonts; each widget's newest request number tells it while the answers are out.
    auto& guard = *UI::UIResManager::Instance()->uiAsyncRequestProtector;
    // The counter belongs to the shared manager, so numbers are compared relative to this start:
    // if it stood at 5, the view's first request would be 6 and count as 1.
    const int before = guard.currentAsyncRequestIndex;
    Told().clear();
    QLog::SetConsoleErrorSink(&RecordTold);
    Run("extra = open('test/extra', 'extra', false)");
    // Stops at the first frame in which the view has its object, and gives up after 20. Running on
    // would let the asset answers come in, and the request numbers checked below are there to read
    // only while those are out.
    for (int i = 0; i < 20 && Run("out = tostring(extra.gameObject ~= nil)") != "true"; ++i) Frame();
    engine::SceneObject* extra = nullptr;
    {
        // Two values are pushed, the table and its field, and both are popped again, so the Lua
        // stack is left as it was found.
        lua_State* L = mgr->lua->L();
        lua_getglobal(L, "extra");
        lua_getfield(L, -1, "gameObject");
        extra = engine::lua::Read<engine::SceneObject*>(L, -1);
        lua_pop(L, 2);
    }
    ASSERT_NE(extra, nullptr);
    // Requests are filed under the instance ID of the widget component, not of its object, so the
    // child's components are tried in turn. With no entry for any of them the result is 0, which
    // cannot be mistaken for a request since those start at 1. The child must exist.
    auto number = [&](const char* child) -> int {
        engine::SceneObject* o = extra->FindByPath(child);
        for (int i = 0; i < o->componentCount(); ++i) {
            auto it = guard.objectCurrentAsyncRequestIndexMap.find(o->GetComponentAt(i)->GetInstanceID());
            if (it != guard.objectCurrentAsyncRequestIndexMap.end()) return it->second - before;
        }
        return 0;
    };
    // The template lists these four children in exactly the opposite order. Going through them as
    // they stand would give static 1, picture 2, icon 3 and dynamic 4, so these numbers show that
    // requests are grouped by kind.
    EXPECT_EQ(number("dynamic"), 1);
    EXPECT_EQ(number("icon"), 2);
    EXPECT_EQ(number("picture"), 3);
    EXPECT_EQ(number("static"), 4);
    EXPECT_EQ(number("legacy"), 0) << "the engine's own font is not asked for";
    EXPECT_EQ(guard.currentAsyncRequestIndex - before, 4);
    EXPECT_EQ(Log(), "extra loaded");
    Run("main = open('demo/main', 'main', true) out = tostring(main.gameObject)");
    EXPECT_EQ(Log(), "") << "the template comes from its bundle, frames later";
    Frames(10);
    EXPECT_EQ(Log(), "main loaded");
    QLog::SetConsoleErrorSink(nullptr);
    // "legacy" names the built-in font but was given none: one line for its view; the demo's
    // main view has a font for every text.
    EXPECT_EQ(std::count(Told().begin(), Told().end(), "UIView extra: 1 text(s) without a font draw nothing: legacy"), 1)
        << testing::PrintToString(Told());
    for (const std::string& t : Told()) EXPECT_EQ(t.find("UIView main"), std::string::npos) << t;
    // The view was opened as a root view but never passed to InitRootUI, so its order is still -1
    // and its layer 99. The user identifier is "UIView_" followed by uiName.
    EXPECT_EQ(Run("out = tostring(main.uiView == main.view) .. ' ' .. main.gameObject.name .. ' ' .. "
                  "tostring(main.rectTransform ~= nil) .. ' ' .. main.view.ResourceUserIdentifier .. ' ' .. "
                  "main.view:GetSortingOder() .. ' ' .. main.view.uiLayer"),
              "true main true UIView_main -1 99");
    // Binders: "ui" binds without prefix, "bag" with its name.
    EXPECT_EQ(Run("UI.UIManager.Instance:AutoBindField(main.view) local f = main.autoBindFields\n"
                  "out = f.go.name .. ' ' .. f.button.name .. ' ' .. f.title.text .. ' ' .. f.bag_go.name .. ' ' .. "
                  "tostring(f.bag_rtf ~= nil) .. ' ' .. f.bag_slot.name .. ' ' .. tostring(f.rtf ~= nil) .. ' ' .. tostring(f.slot)"),
              "ui button main view bag true slot true nil");
    Frames(10);
    // Every reference was restored: the sprite, the texture and the font arrived.
    EXPECT_EQ(Run("local f = main.autoBindFields\n"
                  "out = f.button:GetComponent('UILib.Image').sprite.name .. ' ' .. "
                  "f.bag_slot:GetComponent('UILib.RawImage').texture.name .. ' ' .. f.title.font.name"),
              "white red mainfont");

    // A binder entry without its object is reported; the others are bound.
    capture.entries.clear();
    // The entry for "static" names a component, so the field holds the Text itself, while "icon"
    // without one gives the object. The two closing false values show that binding switches off
    // both the binder and the viewer component.
    EXPECT_EQ(Run("UI.UIManager.Instance:AutoBindField(extra.view) local f = extra.autoBindFields\n"
                  "out = f.panel_go.name .. ' ' .. f.panel_icon.name .. ' ' .. f.panel_static.text .. ' ' .. "
                  "tostring(f.panel_go:GetComponent('UILib.UIViewBinder').enabled) .. ' ' .. "
                  "tostring(extra.gameObject:GetComponent('UILib.UIViewer').enabled)"),
              "panel icon  false false");
    EXPECT_TRUE(capture.Has(engine::LogType::Error, "[UIView]Error: panel UIView Binder Has Null Field!"));
}

TEST_F(Views, ACachedTemplateAnswersInsideOpenAndTheLateNoticeComesOncePerCall) {
    Run("a = open('demo/main', 'a', false)");
    Frames(10);
    EXPECT_EQ(Log(), "a loaded");
    // The log is read within the same chunk as the open, with no frame between, so the notice must
    // have come inside OpenUI. This read does not empty the log, hence the Log() after it.
    EXPECT_EQ(Run("b = open('demo/main', 'b', false) out = table.concat(log, ', ')"), "b loaded");
    Log();
    // The same view is registered twice on purpose. The calls are not merged, so the next frame
    // brings two notices, and they are used up by it: the frame after brings none.
    Run("UI.UIManager.Instance:AddUILateFrameEvent(b.view) UI.UIManager.Instance:AddUILateFrameEvent(b.view)");
    EXPECT_EQ(Log(), "");
    Frame();
    EXPECT_EQ(Log(), "b late, b late");
    Frame();
    EXPECT_EQ(Log(), "");
    // A function the table lacks is logged; one it has gets the arguments.
    capture.entries.clear();
    // The Lua function itself sets "out", so the result shows that both arguments arrived: 'p'
    // joined with 7 gives "p7".
    EXPECT_EQ(Run("b.echo = function(x, y) out = x .. y end b.view:CallLuaFunc('echo', 'p', 7) b.view:CallLuaFunc('nope')"),
              "p7");
    EXPECT_TRUE(capture.Has(engine::LogType::Error, "UIView b call lua function: nope failed."));
}

TEST_F(Views, RootOrdersFollowTheLastRootViewOfTheLayer) {
    Run(R"(
function root(name, layer, reserve)
  local t = open('', name, 'True')
  UI.UIManager.Instance:InitRootUI(t.view, layer, reserve or 0)
  return t
end
function order(t) return t.view:GetSortingOder() end
)");
    // An empty asset path needs no template: the view gets a bare object named after uiName at
    // once, which lets this test do without frames.
    EXPECT_EQ(Run("local e = open('', 'empty', false) out = e.gameObject.name .. ' ' .. tostring(e.rectTransform ~= nil)"),
              "empty true");
    EXPECT_EQ(Log(), "empty loaded");
    // Layer 2 starts at 200 and each new root goes one above the last. The 4 that v3 reserves does
    // not move v3 itself, only what comes after it. InitRootUI leaves the object inactive, so a
    // caller has to activate it.
    EXPECT_EQ(Run("v1 = root('v1', 2) v2 = root('v2', 2) v3 = root('v3', 2, 4) out = order(v1) .. ' ' .. order(v2) .. ' ' .. "
                  "order(v3) .. ' ' .. tostring(v1.gameObject.activeSelf) .. ' ' .. v1.view.uiCanvas.sortingLayerName"),
              "200 201 202 false UINormal");
    // The closed middle view leaves its gap; the next goes above the last one's reserve.
    EXPECT_EQ(Run("UI.UIManager.Instance:CloseUI(v2.view) v4 = root('v4', 2) out = order(v4) .. ' ' .. "
                  "#UI.UIManager.Instance:GetLayerRootUIs(2)"),
              "207 3");
    // Closing the last and opening one reuses its order when the reserves are equal.
    EXPECT_EQ(Run("UI.UIManager.Instance:CloseUI(v4.view) v5 = root('v5', 2) out = order(v5)"), "207");
    // Another layer is not affected, and a layer's orders run past the next layer's base.
    EXPECT_EQ(Run("local last for i = 1, 101 do last = root('low' .. i, 0) end out = order(last) .. ' ' .. order(root('b', 1))"),
              "100 100");
    capture.entries.clear();
    Run("UI.UIManager.Instance:CloseUI(nil)");
    EXPECT_TRUE(capture.Has(engine::LogType::Error, "[UIManager]Error: Close uiView is null !"));
}

TEST_F(Views, AHiddenViewTakesNoHitsAndAClickReachesItsButtonListener) {
    // _OnLoadedUI is replaced after open has returned, which works only because the template is
    // not cached yet and arrives frames later. Inside it the order counts: the fields must be
    // bound before the button can be given a listener, and the object is activated after
    // InitRootUI, which leaves it inactive.
    Run(R"(
main = open('demo/main', 'main', true)
main._OnLoadedUI = function()
  local m = UI.UIManager.Instance
  -- Placed under its layer first: a canvas at the scene root would be sized to the screen.
  UI.UIObjUtil.SetParent(main.gameObject, m:GetUILayerParentNode(2))
  m:InitRootUI(main.uiView, 2, 0)
  m:AutoBindField(main.uiView)
  UI.ClickLuaListener.Get(main.autoBindFields.button).onClick = function(d) note('clicked ' .. d.clickCount) end
  UI.UIObjUtil.SetActive(main.gameObject, true)
  main.uiView:OnVisible()
end
)");
    Frames(10);
    // The button sits 400 canvas units left of the centre and 30 up; the canvas is 1440 x 810.
    const engine::Vector2 button{640 - 400 * 1280.0f / 1440, 360 + 30 * 1280.0f / 1440};
    EXPECT_EQ(HitAt(button), "button");
    // Press and release go into separate frames so that the event system handles each in its own
    // tick; the click is noted at the release.
    engine::Input::InjectTouchDown(0, button);
    Frame();
    engine::Input::InjectTouchUp(0, button);
    Frame();
    EXPECT_EQ(Log(), "clicked 1");
    // No frame runs between this call and the check, so hiding has to stop the hits at once.
    Run("main.view:OnInvisible()");
    EXPECT_EQ(HitAt(button), "");
    Run("main.view:OnVisible()");
    EXPECT_EQ(HitAt(button), "button") << "shown again, its raycast targets take hits again";
}

TEST_F(Views, ATappedDropdownListsItsOptionsOverTheViewAndATapOnOneChoosesIt) {
    // The dropdown's object is kept in the global "pick" so that the C++ side can read it from the
    // Lua state once the view has loaded.
    Run(R"(
main = open('demo/main', 'main', true)
main._OnLoadedUI = function()
  local m = UI.UIManager.Instance
  UI.UIObjUtil.SetParent(main.gameObject, m:GetUILayerParentNode(2))
  m:InitRootUI(main.uiView, 2, 0)
  m:AutoBindField(main.uiView)
  pick = main.autoBindFields.pick
  UI.DropdownLuaListener.Get(pick).onValueChanged = function(i) note('chose ' .. i) end
  UI.UIObjUtil.SetActive(main.gameObject, true)
  main.uiView:OnVisible()
end
)");
    Frames(10);
    engine::SceneObject* pick = nullptr;
    {
        lua_State* L = mgr->lua->L();
        lua_getglobal(L, "pick");
        pick = engine::lua::Read<engine::SceneObject*>(L, -1);
        lua_pop(L, 1);
    }
    ASSERT_NE(pick, nullptr);
    auto* dropdown = pick->GetComponent<UILib::Dropdown>();
    ASSERT_NE(dropdown, nullptr);
    Log();
    // Canvas units (1440 x 810 on a 1280 x 720 screen, from the centre) to screen pixels.
    auto screen = [](float x, float y) { return engine::Vector2{640 + x * 1280.0f / 1440, 360 + y * 1280.0f / 1440}; };
    auto tap = [&](engine::Vector2 at) {
        engine::Input::InjectTouchDown(0, at);
        Frame();
        engine::Input::InjectTouchUp(0, at);
        Frame();
    };
    engine::PixelBuffer picture;
    // Reads from the picture of the last Render call. After a change the canvas has to be rendered
    // again, or the old image is checked.
    auto pixel = [&](float x, float y) {
        const engine::Vector2 at = screen(x, y);
        return picture.GetPixel(static_cast<int>(at.x), static_cast<int>(at.y));
    };
    const engine::Color32 item{217, 217, 230, 255}, check{230, 26, 26, 255}, button{255, 204, 51, 255};
    // Allows 3 steps per channel for rounding in the drawing and leaves alpha out of the
    // comparison.
    auto near = [](engine::Color32 a, engine::Color32 b) {
        return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
    };
    // The dropdown is 200 x 40 at (-400, 160); the list hangs below it, 36 units an item.
    auto itemY = [](int i) { return 140.0f - 36.0f * static_cast<float>(i) - 17.0f; };

    tap(screen(-400, 160));
    ASSERT_TRUE(dropdown->IsExpanded());
    // These pointers belong to the list that is open now. The list's object is gone after a
    // choice, so the later checks ask for items() again.
    const std::vector<engine::Toggle*> items = dropdown->items();
    ASSERT_EQ(items.size(), 3u);
    std::vector<std::string> shown;
    for (engine::Toggle* t : items)
        shown.push_back(t->sceneObject()->name() + (t->isOn() ? "*" : "") + "=" +
                        t->sceneObject()->FindByPath("label")->GetComponent<UILib::Text>()->text());
    EXPECT_EQ(shown, (std::vector<std::string>{"Item 0: sword*=sword", "Item 1: shield=shield", "Item 2: bow=bow"}));
    Frame();
    engine::CanvasRasterizer::Render(picture);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(near(pixel(-490, itemY(i)), item)) << "item " << i << " is drawn, over the view's button below it";
        EXPECT_EQ(near(pixel(-318, itemY(i)), check), i == 0) << "only the chosen item is marked";
    }
    EXPECT_TRUE(near(pixel(-490, itemY(3)), button)) << "three items, no more";
    EXPECT_EQ(Log(), "");

    // The listener gets the index counted from zero, so the third item, "bow", reports 2.
    tap(screen(-450, itemY(2)));
    EXPECT_EQ(Log(), "chose 2");
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(pick->FindByPath("label")->GetComponent<UILib::Text>()->text(), "bow");
    Frame();
    engine::CanvasRasterizer::Render(picture);
    EXPECT_TRUE(near(pixel(-490, itemY(2)), button)) << "the list is gone from the picture";
    EXPECT_EQ(pick->FindByPath("Dropdown List"), nullptr);

    // Opened again, the chosen item is marked; a tap beside the list closes it with no change, and
    // so does a tap on the item already chosen.
    tap(screen(-400, 160));
    ASSERT_TRUE(dropdown->IsExpanded());
    EXPECT_TRUE(dropdown->items()[2]->isOn());
    EXPECT_FALSE(dropdown->items()[0]->isOn());
    tap(screen(300, -200));
    EXPECT_FALSE(dropdown->IsExpanded());
    tap(screen(-400, 160));
    tap(screen(-450, itemY(2)));
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(capture.Count(engine::LogType::Error) + capture.Count(engine::LogType::Exception), 0);
}

TEST_F(Views, AnOpenedViewReportsItsLoadTimeAndTheProfilerWritesIt) {
    std::vector<std::tuple<std::string, float, double>> raised;  // view, time, clock when raised
    // Set before profiling is switched on. The checks below need both this function and the
    // profiler to receive each time, so enabling the profiler must not push it out.
    UI::UIResManager::OnLoadedUIUseTime = [&](const std::string& view, float useTime) {
        raised.emplace_back(view, useTime, engine::Time::realtimeSinceStartup());
    };
    Run("UI.UIProfiler.EnableProfile() UI.UIProfiler.EnableProfile()");
    EXPECT_EQ(nlohmann::json::parse(Run("out = UI.UIProfiler.GenerateSnapJsonString()"))["ViewOnLoadedUseTime"], nullptr);
    // Read with no frame between it and the open, so the reported time can be compared with the
    // difference of the two clock readings and not merely with a range.
    const double asked = engine::Time::realtimeSinceStartup();
    Run("a = open('demo/main', 'a', false)");
    for (int i = 0; i < 20 && raised.empty(); ++i) Frame();
    ASSERT_EQ(raised.size(), 1u);
    const auto [view, useTime, at] = raised[0];
    EXPECT_EQ(view, "UIView_a");
    EXPECT_GT(useTime, 0.0f);
    EXPECT_FLOAT_EQ(useTime, static_cast<float>(at - asked));
    // From the cache the view opens inside the call; a view without a template loads nothing.
    Run("b = open('demo/main', 'b', false) e = open('', 'empty', false)");
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(std::get<0>(raised[1]), "UIView_b");
    EXPECT_EQ(std::get<1>(raised[1]), 0.0f);
    Frames(3);
    EXPECT_EQ(raised.size(), 2u) << "once per opening";

    const nlohmann::json snap = nlohmann::json::parse(Run("out = UI.UIProfiler.GenerateSnapJsonString()"));
    const nlohmann::json& times = snap["ViewOnLoadedUseTime"];
    ASSERT_TRUE(times.is_object()) << times;
    EXPECT_EQ(times.size(), 2u);
    ASSERT_EQ(times["UIView_a"].size(), 1u) << "recorded once, however often profiling was switched on";
    EXPECT_FLOAT_EQ(times["UIView_a"][0].get<float>(), useTime);
    EXPECT_EQ(times["UIView_b"], nlohmann::json::array({0.0}));
}

TEST_F(Views, ClosingGivesEveryAssetBackOnceAndALateTemplateIsGivenBackToo) {
    Run("a = open('demo/main', 'a', false)");
    Frames(10);
    Run("b = open('demo/main', 'b', false)");
    Frames(10);
    // A user is counted once per view, so two open views give 2, and closing one must take away
    // exactly its own pin.
    EXPECT_EQ(Pins("uiatlas/demo", "demo"), 2);
    EXPECT_EQ(Pins("uiprefab/demo/main", "main"), 2);
    Run("UI.UIManager.Instance:CloseUI(a.view)");
    EXPECT_EQ(Pins("uiatlas/demo", "demo"), 1) << "the other view keeps the shared atlas";
    EXPECT_EQ(Pins("uiprefab/demo/main", "main"), 1);
    EXPECT_EQ(Run("out = tostring(a.uiView.gameObject)"), "nil");
    Run("UI.UIManager.Instance:CloseUI(b.view)");
    EXPECT_EQ(Pins("uiatlas/demo", "demo"), 0);
    EXPECT_EQ(Pins("uitexture/demo____red", "red"), 0);
    EXPECT_EQ(Pins("uiprefab/demo/main", "main"), 0);
    Log();

    // Closed before its template arrives: no object, no "_OnLoadedUI", and the pin the late answer
    // made for it is given back.
    Run("c = open('test/extra', 'c', false) UI.UIManager.Instance:CloseUI(c.view)");
    Frames(15);
    EXPECT_EQ(Log(), "");
    // Needed beside the pin count: without this entry, a count of 0 would also result if the
    // template had never been loaded.
    EXPECT_NE(BundleCacheManager::Instance()->UICache()->Find(UI::UIResManager::GetAssetCacheKey("uiprefab/test/extra", "extra")),
              nullptr)
        << "the template did arrive";
    EXPECT_EQ(Pins("uiprefab/test/extra", "extra"), 0);
}

TEST_F(Views, ScriptsAskForMoreAssetsForAViewAndCloseGivesThemBack) {
    Run("main = open('demo/main', 'main', false)");
    Frames(10);
    Log();
    // The bound fields are also stored in a global because the static font's callback runs frames
    // later. It reads the name back from the label, so "static title" shows that the font is
    // already in place when the callback is called.
    Run(R"(
local f = {}
UILib.UIViewer.InitUIViewBinder(main.gameObject, f)
bound = f
local v = main.view
v:LoadUIPrefab('test/extra', function(ok, p) note('prefab ' .. tostring(ok) .. ' ' .. p.name) end, 9)
v:SetTexture(f.bag_slot:GetComponent('UILib.RawImage'), 'demo', 'red', function(r) note('texture') end)
v:SetStaticFont(f.title, 'title', function() note('static ' .. bound.title.font.name) end)
v:SetSprite(f.button:GetComponent('UILib.Image'), 'demo', 'white', function(i) note('sprite') end)
v:SetDynamicsFont(f.title, 'mainfont', function(t) note('dynamic') end)
)");
    Frames(10);
    // The texture and sprite are cached for the view already; the static font comes later.
    EXPECT_EQ(Log(), "texture, sprite, dynamic, prefab true extra, static title");
    EXPECT_EQ(Pins("uiprefab/test/extra", "extra"), 1);
    EXPECT_EQ(Pins("staticfont/title", "title"), 1);
    // A string in place of the Image raises a Lua error that pcall catches; the request is not
    // quietly dropped.
    EXPECT_EQ(Run("local ok = pcall(main.view.SetSprite, main.view, 'no image', 'demo', 'white', nil) out = tostring(ok)"),
              "false");
    Run("UI.UIManager.Instance:CloseUI(main.view)");
    EXPECT_EQ(Pins("uiprefab/test/extra", "extra"), 0);
    EXPECT_EQ(Pins("staticfont/title", "title"), 0);
    // A closed view asks for nothing more.
    Run("main.view:LoadUIPrefab('test/extra', function() note('late') end, 3)");
    Frames(3);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Pins("uiprefab/test/extra", "extra"), 0);
}

TEST_F(Views, BadTablesAndMissingTemplates) {
    // In turn: no assetPath, no uiName, no isRootUI, a string that is not a truth value, a number,
    // no table at all, and a string in place of the table. Each must raise an error in New, before
    // a view exists.
    for (const char* table : {"{uiName = 'x', isRootUI = true}", "{assetPath = 'a/b', isRootUI = true}",
                              "{assetPath = 'a/b', uiName = 'x'}", "{assetPath = 'a/b', uiName = 'x', isRootUI = 'yes'}",
                              "{assetPath = 'a/b', uiName = 'x', isRootUI = 1}", "nil", "'a table'"}) {
        EXPECT_EQ(Run(std::string("local ok = pcall(UI.UIView.New, ") + table + ") out = tostring(ok)"), "false") << table;
    }
    // isRootUI may also be a string, compared without regard to case, and it reads back as a
    // boolean.
    EXPECT_EQ(Run("local t = UI.UIView.New({assetPath = '', uiName = 'x', isRootUI = 'tRuE'}) out = tostring(t.isRootUI)"),
              "true");
    EXPECT_EQ(Run("local ok = pcall(UI.UIManager.Instance.OpenUI, UI.UIManager.Instance, 'view') out = tostring(ok)"), "false");
    capture.entries.clear();
    // The table is valid but no bundle was packed for this path. The failed load ends with a
    // warning and no _OnLoadedUI; the view has no object, and isLoading is false again, so it does
    // not look busy for good.
    Run("m = open('demo/missing', 'm', false)");
    Frames(10);
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(capture.Has(engine::LogType::Warning, "UIView:OnPrefabLoaded gameObject is null"));
    EXPECT_EQ(Run("out = tostring(m.gameObject) .. ' ' .. tostring(m.view.isLoading)"), "nil false");
}

}  // namespace
