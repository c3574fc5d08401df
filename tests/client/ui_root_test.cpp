// The UI root as the client's start-up builds it, on the project's layers, and the UI root, depth
// and asset service from Lua with the client's own registrations.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_lua.h"
#include "core/common_const.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/event_system.h"
#include "engine/graphic_raycaster.h"
#include "engine/layer_mask.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "engine/rendering.h"
#include "tests/core/lua_host_test_support.h"
#include "tests/engine/engine_test_util.h"
#include "ui/ui_define.h"
#include "ui/ui_depth.h"
#include "ui/ui_manager.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_text.h"

namespace {

// Builds the UI root on the project's own layer names and checks it from C++ and from Lua. SetUp
// names the object and sorting layers, creates the player, then initialises the constants, the
// asset service and the UI manager. The first test reads the finished tree and its values
// directly. The others run chunks that reach the same singletons, and compare the text left in the
// global out or the C++ state afterwards. Layer names and sorting layers are static state, so
// TearDown resets them once the player has ended.
class UIRoot : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    // The layers must have their names before the UI manager's Init, because its nodes are
    // expected on layers that are looked up by name.
    void SetUp() override {
        LuaHostTest::SetUp();
        // The project's layers, as the player application declares them.
        const char* names[] = {"UILowest", "UIBottom", "UITop", "UIFullScreen", "UIHighest", "UIPopup", "UILoading", "UITips",
                               "UI_3D", "AttachEffect"};
        // Numbering starts above the built-in layers, so UILowest gets 8 and the tenth name,
        // AttachEffect, gets 17. The order of names therefore fixes the numbers.
        int layer = 8;
        for (const char* n : names) engine::LayerMask::SetLayerName(layer++, n);
        // Sorting layers are a separate list from the object layers above. It has UINormal and
        // UISystem, which are not object layers, and lacks UI_3D and AttachEffect.
        engine::SortingLayer::SetLayers({"UILowest", "UIBottom", "UINormal", "UITop", "UIFullScreen", "UIPopup", "UIHighest",
                                         "UILoading", "UITips", "UISystem", "Default"});
        engine::Screen::SetSize(1280, 720);
        player = std::make_unique<engine::Player>();
        CommonConst::Init();
        UI::UIResManager::Instance()->Init();
        ui = UI::UIManager::Instance();
        ui->Init();
    }
    // The player shuts down while the layers still have their names; both lists go back to their
    // initial state after it is gone, so later fixtures do not inherit them.
    void TearDown() override {
        player->Shutdown();
        player.reset();
        engine::LayerMask::ResetToBuiltIn();
        engine::SortingLayer::SetLayers({"Default"});
        LuaHostTest::TearDown();
    }
    // Clearing out first keeps the answer of an earlier chunk from passing for that of one that
    // failed. The extra line in front moves line numbers in Lua error messages up by one.
    std::string Run(const std::string& chunk) {
        mgr->DoString("out = nil\n" + chunk);
        return GlobalText("out");
    }
    void Frame() { player->Tick(1.0 / 60.0); }

    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
    // Points at the singleton and is not owned here.
    UI::UIManager* ui = nullptr;
};

// The values are compared as literals in nearly the whole test, so a change to the root's set-up
// has to be repeated here on purpose.
TEST_F(UIRoot, TheRootCameraCanvasAndLayersHaveTheirValues) {
    engine::SceneObject* root = ui->GetUIRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "UI");
    EXPECT_EQ(root->position(), (engine::Vector3{1000, 1000, 0}));
    EXPECT_TRUE(root->keptAcrossScenes());
    const int uiLayer = engine::LayerMask::NameToLayer("UI");
    EXPECT_EQ(root->layer(), uiLayer);

    engine::Camera* cam = ui->GetUICamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(ui->GetUICameraRoot()->name(), "UICamera");
    EXPECT_EQ(ui->GetUICameraRoot()->parent()->name(), "CameraRoot");
    EXPECT_EQ(cam->clearFlags(), engine::CameraClearFlags::Depth);
    EXPECT_EQ(cam->cullingMask(), UI::UIDefine::UILayerMask());
    EXPECT_TRUE(cam->orthographic());
    // 3.6 units is half of the 720 design height at 100 pixels per unit: 360 / 100.
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 3.6f);
    EXPECT_FLOAT_EQ(cam->nearClipPlane(), 0.01f);
    EXPECT_FLOAT_EQ(cam->farClipPlane(), 50.0f);
    EXPECT_FLOAT_EQ(cam->depth(), 100.0f);
    // The three flags are joined with or, so one set flag is enough to fail the check.
    EXPECT_FALSE(cam->useOcclusionCulling || cam->allowHDR || cam->allowMSAA);

    engine::Canvas* canvas = ui->GetUICanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sceneObject()->name(), "UICanvas");
    EXPECT_EQ(canvas->sceneObject()->parent()->name(), "UICanvasRoot");
    EXPECT_EQ(canvas->renderMode(), engine::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas->worldCamera(), cam);
    // The canvas plane lies at 10, between the near plane at 0.01 and the far plane at 50, and so
    // within what the UI camera can draw.
    EXPECT_FLOAT_EQ(canvas->planeDistance(), 10.0f);
    EXPECT_EQ(canvas->sortingLayerName(), "UILowest");
    EXPECT_EQ(canvas->sortingOrder(), 0);
    engine::CanvasScaler* scaler = ui->GetUICanvasScaler();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->uiScaleMode, engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution, (engine::Vector2{1440, 720}));
    // Expand keeps the whole reference area visible by scaling with the smaller ratio: min(1280 /
    // 1440, 720 / 720) = 0.889 on this screen.
    EXPECT_EQ(scaler->screenMatchMode, engine::CanvasScaler::ScreenMatchMode::Expand);
    EXPECT_FLOAT_EQ(scaler->referencePixelsPerUnit, 100.0f);
    auto* raycaster = canvas->sceneObject()->GetComponent<engine::GraphicRaycaster>();
    EXPECT_TRUE(raycaster->ignoreReversedGraphics);
    EXPECT_EQ(raycaster->blockingObjects, engine::GraphicRaycaster::BlockingObjects::All);
    engine::EventSystem* events = ui->GetEventSystem();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->sceneObject()->parent()->name(), "UICanvasRoot");
    EXPECT_TRUE(events->sendNavigationEvents);
    EXPECT_EQ(events->pixelDragThreshold, 5);
    // Init makes no 3D root, so callers have to expect null here; Lua sees it as nil in the next
    // test.
    EXPECT_EQ(ui->GetUI3DRoot(), nullptr);

    const char* layerNames[] = {"UILowest", "UIBottom", "UINormal", "UITop", "UIFullScreen",
                                "UIPopup",  "UIHighest", "UILoading", "UITips", "UISystem"};
    // The object layers match the sorting layers except at two places: index 2 is UI instead of
    // UINormal, and index 9 is Default instead of UISystem.
    const char* objectLayers[] = {"UILowest", "UIBottom", "UI", "UITop", "UIFullScreen",
                                  "UIPopup",  "UIHighest", "UILoading", "UITips", "Default"};
    for (int i = 0; i < 10; ++i) {
        engine::SceneObject* node = ui->GetUILayerParentNode(i);
        ASSERT_NE(node, nullptr) << i;
        // The index is part of the name: node 2 is called 2_UINormal.
        EXPECT_EQ(node->name(), std::to_string(i) + "_" + layerNames[i]);
        EXPECT_EQ(node->parent(), canvas->sceneObject());
        EXPECT_EQ(node->layer(), engine::LayerMask::NameToLayer(objectLayers[i])) << i;
        engine::Canvas* c = ui->GetUILayerParentNodeCanvas(i);
        EXPECT_TRUE(c->overrideSorting());
        EXPECT_EQ(c->sortingLayerName(), layerNames[i]);
        // Layers are 100 apart, so node 2 starts at 200 and has the orders up to 299 before node 3
        // begins.
        EXPECT_EQ(c->sortingOrder(), i * 100);
        EXPECT_EQ(node->rectTransform()->anchorMin(), (engine::Vector2{0, 0}));
        // Anchors from 0 to 1 stretch the node over its parent, so it follows the canvas size.
        EXPECT_EQ(node->rectTransform()->anchorMax(), (engine::Vector2{1, 1}));
        EXPECT_NE(node->GetComponent<engine::GraphicRaycaster>(), nullptr);
        // The next line dereferences the list, so a null pointer must stop the test. An unused
        // layer has an empty list, whereas an index out of range has none.
        ASSERT_NE(ui->GetLayerRootUIs(i), nullptr);
        EXPECT_TRUE(ui->GetLayerRootUIs(i)->empty());
    }
    // These are the first values outside 0 to 9 on either side; the getters answer null instead of
    // failing.
    for (int bad : {-1, 10}) {
        EXPECT_EQ(ui->GetUILayerParentNode(bad), nullptr);
        EXPECT_EQ(ui->GetUILayerParentNodeCanvas(bad), nullptr);
        EXPECT_EQ(ui->GetLayerRootUIs(bad), nullptr);
    }

    // Scenes come and go; the root stays.
    player->LoadScene("next");
    Frame();
    // The comparison is on the pointer, so a root that was destroyed and built again would not
    // pass.
    EXPECT_EQ(ui->GetUIRoot(), root);
    EXPECT_NE(UI::UIResManager::Instance(), nullptr);
}

TEST_F(UIRoot, ScriptsReachTheRootTheDepthAndTheAssetService) {
    // The null results reach Lua as nil, while the empty root list of layer 0 arrives as a table
    // of length 0. uiCameraGo names the same object as GetUICameraRoot.
    EXPECT_EQ(Run("local m = UI.UIManager.Instance\n"
                  "out = m:GetUICameraRoot().name .. ' ' .. m:GetUILayerParentNode(9).name .. ' ' .. "
                  "tostring(m:GetUILayerParentNode(10)) .. ' ' .. tostring(m:GetUI3DRoot()) .. ' ' .. "
                  "#m:GetLayerRootUIs(0) .. ' ' .. tostring(m:GetLayerRootUIs(-1)) .. ' ' .. "
                  "m:GetUILayerParentNodeCanvas(2).sortingOrder .. ' ' .. m:GetUICanvas().planeDistance .. ' ' .. "
                  "m:GetUICanvasScaler().referencePixelsPerUnit .. ' ' .. m.uiCameraGo.name\n"
                  "m:AddStaticCacheUIAsset('uiprefab/common/login')"),
              "UICamera 9_UISystem nil nil 0 nil 200 10 100 UICamera");

    engine::SceneObject* fx = engine::SceneObject::Create("fx", ui->GetUILayerParentNode(2));
    auto* r1 = fx->AddComponent<engine::MeshRenderer>();
    auto* r2 = engine::SceneObject::Create("child", fx)->AddComponent<engine::ParticleSystemRenderer>();
    auto* off = engine::SceneObject::Create("off", fx)->AddComponent<engine::MeshRenderer>();
    // The object is switched off before SetDepth runs, so that the search for renderers meets it
    // as inactive.
    off->sceneObject()->SetActive(false);
    engine::SceneObject* panel = engine::SceneObject::Create("panel", ui->GetUILayerParentNode(2));
    panel->AddComponent<engine::RectTransform>();
    mgr->DoString("");
    lua_State* L = mgr->lua->L();
    engine::lua::Push(L, fx);
    lua_setglobal(L, "fx");
    engine::lua::Push(L, panel);
    lua_setglobal(L, "panel");
    // The type is read before the first SetDepth, so the leading 1 is the default. An Effect
    // target passes layer and order to the renderers on the object and below it; a UI target
    // applies them to a canvas. Assigning sortingOrder = 7 afterwards changes the field alone.
    EXPECT_EQ(Run("local d = fx:AddComponent('UI.UIDepth') local t = d.type\n"
                  "d:SetDepth(UI.UIDepth.TargetType.Effect, 'UITop', 305)\n"
                  "local p = panel:AddComponent('UI.UIDepth') p:SetDepth(UI.UIDepth.TargetType.UI, 'UIPopup', 512)\n"
                  "p.sortingOrder = 7\n"
                  "out = t .. ' ' .. d.layerName .. ' ' .. d.sortingOrder .. ' ' .. p.sortingOrder"),
              "1 UITop 305 7");
    // The two renderers have different types, so they are cast to their common base to share one
    // list.
    for (engine::Renderer* r : {static_cast<engine::Renderer*>(r1), static_cast<engine::Renderer*>(r2)}) {
        EXPECT_EQ(r->sortingLayerName(), "UITop");
        EXPECT_EQ(r->sortingOrder(), 305);
    }
    EXPECT_EQ(off->sortingLayerName(), "Default") << "inactive renderers are left alone";
    engine::Canvas* pc = panel->GetComponent<engine::Canvas>();
    // The test added just a RectTransform to panel, so the canvas comes from UIDepth.
    ASSERT_NE(pc, nullptr);
    EXPECT_TRUE(pc->overrideSorting());
    EXPECT_EQ(pc->sortingLayerName(), "UIPopup");
    EXPECT_EQ(pc->sortingOrder(), 512) << "writing the field applies nothing";

    // The asset service: an invalid template path is answered inside the call; fonts before the
    // preload are none; users need an identifier; arguments are checked.
    EXPECT_EQ(Run("local m = UI.UIResManager.Instance local u = UI.UIResManager.CreateUIResourceUser('panel')\n"
                  "local got = 'none'\n"
                  "m:RequestUIPrefab(u, 'login', function(ok, p) got = tostring(ok) .. ' ' .. tostring(p) end, 3)\n"
                  "m:ReturnAllRequestedAssets(u)\n"
                  "out = got .. ' ' .. u.ResourceUserIdentifier .. ' ' .. m.ResourceUserIdentifier .. ' ' .. "
                  "tostring(m:GetDynamicsFont('mainfont')) .. ' ' .. tostring(m:IsPreloadComplete()) .. ' ' .. "
                  "tostring(m:IsAdditionDynamicFontsPreloaded()) .. ' ' .. UI.UIResManager.GetUITextureABPath('icon', 'item_01') "
                  ".. ' ' .. table.concat(UI.UIResManager.PreloadDynamicFontNames, ',')"),
              "false nil panel UIResManager nil false true uitexture/icon____item_01 mainfont,simhei,simkai");
    // The empty name is refused with a fixed message, which is compared in full; the nil below
    // fails as well, and there the flag is enough.
    EXPECT_EQ(Run("local ok, e = pcall(UI.UIResManager.CreateUIResourceUser, '') out = tostring(ok) .. ' ' .. e"),
              "false invalid identifier for ResourceUser.");
    EXPECT_EQ(Run("local ok = pcall(UI.UIResManager.CreateUIResourceUser, nil) out = tostring(ok)"), "false");
    // The methods are taken with a dot, so m is passed by hand as the object. Where m comes a
    // second time it stands as the resource user, which the asset service itself can be. In c the
    // panel is a scene object where an image is due, and in d the index is a word.
    EXPECT_EQ(Run("local m = UI.UIResManager.Instance\n"
                  "local a = pcall(m.RequestSprite, m, 'not a user', 'common', 'a', function() end, 6)\n"
                  "local b = pcall(m.RequestSprite, m, m, 'common', 'a', 'not a function', 6)\n"
                  "local c = pcall(m.SetSprite, m, m, panel, 'common', 'a', nil)\n"
                  "local d = pcall(UI.UIManager.Instance.GetUILayerParentNode, UI.UIManager.Instance, 'two')\n"
                  "out = tostring(a) .. tostring(b) .. tostring(c) .. tostring(d)"),
              "falsefalsefalsefalse");
    // Registering a font puts it on the list of additional fonts, so the length is 1, and the
    // preload that follows the Lua start is reported as not complete.
    EXPECT_EQ(Run("UI.UIResManager.RegisterRequireDynamicFont('title') out = #UI.UIResManager.AdditionDynamicFonts .. ' ' .. "
                  "tostring(UI.UIResManager.Instance:IsPreloadAfterLuaLoadedComplete())"),
              "1 false");
}

TEST_F(UIRoot, ScriptsPutFontsOnTexts) {
    engine::SceneObject* label = engine::SceneObject::Create("label", ui->GetUILayerParentNode(2));
    label->AddComponent<engine::RectTransform>();
    auto* text = label->AddComponent<UILib::Text>();
    // The font has a name but no data. That is enough here, since the calls below are decided by
    // the font's name and no text is drawn.
    text->SetFont(std::make_shared<engine::Font>("mainfont", nullptr, engine::Bytes{}));
    mgr->DoString("");
    engine::lua::Push(mgr->lua->L(), text);
    lua_setglobal(mgr->lua->L(), "label");
    // The guard numbers the requests, and the checks below read its counter to tell whether a call
    // was answered without one.
    UI::UIAsyncRequestProtector& guard = *UI::UIResManager::Instance()->uiAsyncRequestProtector;

    // The shown font: answered inside the call, with the text, and no request is numbered.
    EXPECT_EQ(Run("local m = UI.UIResManager.Instance\n"
                  "m:SetDynamicsFont(m, label, 'mainfont', function(t) out = 'at once ' .. tostring(t == label) end)"),
              "at once true");
    // The text already shows mainfont, so the counter has not moved.
    EXPECT_EQ(guard.currentAsyncRequestIndex, 0);
    // Another font is numbered and asked for; no bundle list holds it, so the failure is
    // answered inside the call: the text keeps its font and Lua hears of it without arguments.
    EXPECT_EQ(Run("local m = UI.UIResManager.Instance\n"
                  "m:SetStaticFont(m, label, 'title', function(...) out = 'answered ' .. select('#', ...) end)"),
              "answered 0");
    EXPECT_EQ(guard.currentAsyncRequestIndex, 1);
    // The failed request has taken number 1, but its entry for the text is gone once it is
    // answered, so nothing is left pending.
    EXPECT_TRUE(guard.objectCurrentAsyncRequestIndexMap.empty());
    EXPECT_EQ(text->font()->name(), "mainfont");
    // One call fails on the text argument and the other on the callback; both must raise an error
    // and not start a request with a bad value.
    EXPECT_EQ(Run("local m = UI.UIResManager.Instance\n"
                  "local a = pcall(m.SetDynamicsFont, m, m, 'not a text', 'mainfont', nil)\n"
                  "local b = pcall(m.SetStaticFont, m, m, label, 7, 'not a function')\n"
                  "out = tostring(a) .. tostring(b)"),
              "falsefalse");
}

}  // namespace
