// The outline, the clipper, the effect materials and the UI profiler from Lua, with the client's
// own registrations: components added by name, their operations, the profiler's statics, and
// wrong-type arguments as script errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "client/client_lua.h"
#include "engine/application.h"
#include "engine/assets/game_object_template.h"
#include "engine/canvas_renderer.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "resources/shader_manager.h"
#include "tests/client/ui_lua_host_test.h"
#include "tests/engine/engine_test_util.h"
#include "ui/post_ui_material.h"
#include "ui/text_outline.h"
#include "ui/ui_clipper.h"
#include "ui/ui_image.h"
#include "ui/ui_manager.h"
#include "ui/ui_profiler.h"
#include "ui/ui_res_manager.h"

namespace {

// Adds outline, clipper and effect components by name, from Lua or from a template, and checks the
// values they leave in components, materials and canvas renderers. SetUp fills the shader registry
// and points the persistent data path at the test's folder, because the effects look up shaders by
// name and the profiler writes its snapshots there. Object makes an image and publishes it to Lua
// under the same name. Scripts then call the components, Frame lets them start and advance, and
// C++ reads the results. The grey and linear dodge effects keep a shared material, so a value read
// from it is not tied to one object.
class UIMaterialLua : public UILuaHostTest {
protected:
    void SetUp() override {
        UILuaHostTest::SetUp();
        // Snapshots land below this path, so the profiler test finds them in dir under ui_snaps.
        engine::Application::SetPersistentDataPath(dir.str());
        auto* shaders = ShaderManager::Instance();
        // The registry hands this shader out for names it does not hold, which the test of the
        // blur effect relies on.
        shaders->mDefaultShader = std::make_shared<engine::Shader>("Z9/Default");
        // UI/DefaultBlur is not in this list on purpose of the blur check: adding it would change
        // the shader name and the log line expected there.
        for (const char* name : {"UI/UITextOutline", "UI/DefaultGray", "UI/LinearDodge"})
            shaders->mShaderList[name] = std::make_shared<engine::Shader>(name);
    }
    // The player and its components end while the data path is still set; the path is cleared
    // after that because it is static and outlives the fixture.
    void TearDown() override {
        ShutdownPlayer();
        engine::Application::SetPersistentDataPath("");
        UILuaHostTest::TearDown();
    }
    // The same text names the scene object and the Lua global, so it has to be a valid Lua
    // identifier, and a repeated name replaces the earlier global. The image gives the object the
    // graphic whose material and clipping the tests read. The scene holds the object; the returned
    // pointer does not own it.
    engine::SceneObject* Object(const char* global, float w, float h) {
        engine::SceneObject* o = engine::SceneObject::Create(global, layer);
        o->AddComponent<UILib::Image>();
        o->rectTransform()->SetSizeDelta({w, h});
        engine::lua::Push(mgr->lua->L(), o);
        lua_setglobal(mgr->lua->L(), global);
        return o;
    }

    engine_test::LogCapture capture;
};

TEST_F(UIMaterialLua, ScriptsAddOutlinesAndClippersAndCallTheirOperations) {
    engine::SceneObject* label = Object("lbl", 200, 40);
    engine::SceneObject* area = Object("area", 50, 20);
    area->rectTransform()->SetAnchoredPosition({300, 0});
    // SetAlpha follows SetColor, whose table carries an alpha of 1. The 0.5 read back shows that
    // it changes the alpha, and the C++ check below shows that the red stays.
    EXPECT_EQ(Run("local o = lbl:AddComponent('UI.TextOutline')\n"
                  "o:SetColor({r = 1, g = 0, b = 0, a = 1}) o:SetAlpha(0.5) o:SetWidth(3)\n"
                  "local c = lbl:AddComponent('UI.UIClipper')\n"
                  "c:Begin(area.rectTransform)\n"
                  "out = o.OutlineWidth .. ' ' .. o.OutlineColor.a .. ' ' .. tostring(c.m_rectTrans == area.rectTransform)"),
              "3 0.5 true");
    auto* outline = label->GetComponent<UI::TextOutline>();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->OutlineColor, (engine::Color{1, 0, 0, 0.5f}));
    engine::CanvasRenderer* cr = label->GetComponent<UILib::Image>()->canvasRenderer();
    // No frame has run yet, so Begin itself has set the clipping.
    ASSERT_TRUE(cr->hasRectClipping());
    // The width is area's 50 in canvas units, not the 44.4 pixels it takes on this screen.
    EXPECT_FLOAT_EQ(cr->clipRect().width, 50);
    Frame();  // started: the material has the values
    EXPECT_EQ(label->GetComponent<UILib::Image>()->material()->shader()->name(), "UI/UITextOutline");
    EXPECT_EQ(label->GetComponent<UILib::Image>()->material()->GetFloat("_OutlineWidth"), 3);

    // lbl is a scene object where Begin needs a RectTransform, and the last entry uses a dot so
    // that nil takes the place of the component itself.
    for (const char* bad : {"o:SetWidth('wide')", "o:SetColor(3)", "o:SetAlpha({})", "c:Begin(5)",
                            "c:Begin(lbl)", "o.SetWidth(nil, 2)"}) {
        // o and c were locals of the earlier chunk and are gone, so they are fetched again each
        // time. tostring uses the flag alone and drops the error text.
        EXPECT_EQ(Run(std::string("local o = lbl:GetComponent('UI.TextOutline') local c = lbl:GetComponent('UI.UIClipper') "
                                  "out = tostring(pcall(function() ") +
                      bad + " end))"),
                  "false")
            << bad;
    }
}

TEST_F(UIMaterialLua, ScriptsDriveTheEffectsTheyReachAndNotTheOthers) {
    engine::SceneObject* a = Object("a", 10, 10);
    engine::SceneObject* b = Object("b", 10, 10);
    // Two objects carry the grey effect so that switching it off on b can be told apart from a.
    // The type checks show which effects scripts can reach: blur and luminance have no table in
    // Lua, while the other three expose their methods.
    EXPECT_EQ(Run("local ga = a:AddComponent('UI.PostUIGrayMaterial')\n"
                  "local gb = b:AddComponent('UI.PostUIGrayMaterial')\n"
                  "ga:SetLuminance(9)\n"
                  "gb:SetMaterialEnable(false)\n"
                  "local d = a:AddComponent('UI.PostUILinearDodgeMaterial')\n"
                  "d:SetColor({r = 0, g = 1, b = 0}) d:SetWeight(0.25) d:Shine(1, 0.8)\n"
                  "out = type(UI.PostUIBlurMaterial) .. ' ' .. type(UI.PostUILuminanceMaterial) .. ' ' .. "
                  "type(UI.PostUIDiscolorMaterial.SetValue) .. ' ' .. type(UI.PostUIFrostedGlassMaterial.SetMaterialEnable) .. ' ' .. "
                  "type(UI.PostUIDissolveMaterial.SetDissolveMap)"),
              "nil nil function function function");
    const auto& grey = UI::PostUIGrayMaterial::SharedMaterial();
    ASSERT_TRUE(grey);
    // The script asked for 9 and the component holds 5, so the luminance is limited at the top.
    EXPECT_FLOAT_EQ(a->GetComponent<UI::PostUIGrayMaterial>()->luminance, 5);
    // Disabling the effect puts the image on the engine's default material rather than leaving it
    // without one.
    EXPECT_EQ(b->GetComponent<UILib::Image>()->material(), engine::Graphic::defaultGraphicMaterial());
    // Added by name for templates, though scripts cannot call them.
    EXPECT_EQ(Run("local ok = pcall(function() a:AddComponent('UI.PostUIBlurMaterial') end) out = tostring(ok)"), "true");
    // Adding by name works although the type itself is nil in Lua; the two go through separate
    // registrations.
    EXPECT_NE(a->GetComponent<UI::PostUIBlurMaterial>(), nullptr);
    // Its shader is not registered: the registry's default stands in, with the registry's line.
    EXPECT_EQ(a->GetComponent<UI::PostUIBlurMaterial>()->Shader()->name(), "Z9/Default");
    EXPECT_NE(ClientLog().find("cann't find UI/DefaultBlur ! use defaultshader !"), std::string::npos);

    for (int i = 0; i < 30; ++i) Frame();  // 0.5 s: the flash at its peak
    // Shine(1, 0.8) lasts one second and peaks halfway: 30 frames of 1/60 s are 0.5 s. The shared
    // material then holds the peak 0.8 and not the 0.25 given to SetWeight.
    EXPECT_FLOAT_EQ(UI::PostUILinearDodgeMaterial::SharedMaterial()->GetFloat("_Weight"), 0.8f);
    for (const char* bad : {"g:SetLuminance('bright')", "g:SetMaterialEnable({})", "d:Shine('long', 1)", "d:SetColor(1)",
                            "d:SetWeight({})"}) {
        EXPECT_EQ(Run(std::string("local g = a:GetComponent('UI.PostUIGrayMaterial') "
                                  "local d = a:GetComponent('UI.PostUILinearDodgeMaterial') "
                                  "out = tostring(pcall(function() ") +
                      bad + " end))"),
                  "false")
            << bad;
    }
}

TEST_F(UIMaterialLua, ScriptsSwitchTheProfilerOnAndSnapIt) {
    // The base fixture initialises the UI manager but not the asset service, which the chunk below
    // needs for its user and its sprites.
    UI::UIResManager::Instance()->Init();
    Object("img", 10, 10);
    // The threshold is 1 and uiatlas/common is registered as common, so it does not count. bag
    // brings the view to 1 bundle, which is within the limit; shop brings it to 2, and the
    // callback fires once with both names. warned and snapped are globals because the callbacks
    // fill them and later lines read them.
    EXPECT_EQ(Run("UI.UIProfiler.EnableProfile()\n"
                  "warned = {}\n"
                  "UI.UIProfiler.RegisterCommonAssetBundles({'uiatlas/common'}, function(view, n, list) warned[#warned + 1] = n .. ':' .. list end)\n"
                  "UI.UIProfiler.ABWarningThreadHold = 1\n"
                  "local user = UI.UIResManager.CreateUIResourceUser('UIView_test')\n"
                  "local image = img:GetComponent('UILib.Image')\n"
                  "for _, atlas in ipairs({'common', 'bag', 'shop'}) do UI.UIResManager.Instance:SetSprite(user, image, atlas, 'x', nil) end\n"
                  "UI.UIProfiler.Snap('ui', false, function(name, path) snapped = name .. ' ' .. path end)\n"
                  "out = UI.UIProfiler.ABWarningThreadHold .. ' ' .. table.concat(warned, ';')"),
              "1 2:uiatlas/bag,uiatlas/shop");
    const std::filesystem::path file = dir.path() / "ui_snaps" / "ui";
    // The callback has run by the time the chunk ends, and it receives the full path. The file
    // carries the bare snapshot name, with no extension.
    EXPECT_EQ(GlobalText("snapped"), "ui " + file.string());
    // Malformed text makes parse throw, which fails the test here.
    const auto json = nlohmann::json::parse(testing_support::ReadFile(file));
    EXPECT_TRUE(json["ViewABUsedInfo"].contains("UIView_test"));
    // Nothing is loaded or released since Snap, so the string has to match the file byte for byte.
    EXPECT_EQ(Run("out = UI.UIProfiler.GenerateSnapJsonString()"), testing_support::ReadFile(file));

    // In the first entry the name is at fault, as it would lead out of the snapshot folder; the
    // others have a value of the wrong type.
    for (const char* bad : {"UI.UIProfiler.Snap('../up', false, nil)", "UI.UIProfiler.Snap({}, false, nil)",
                            "UI.UIProfiler.RegisterCommonAssetBundles(5, nil)",
                            "UI.UIProfiler.RegisterCommonAssetBundles({}, 'not a function')", "UI.UIProfiler.ABWarningThreadHold = 'x'"}) {
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() ") + bad + " end))"), "false") << bad;
    }
    // A folder that cannot be made reaches the script as an error.
    std::filesystem::remove_all(dir.path() / "ui_snaps");
    // A plain file now holds the folder's name, so the folder cannot be created. The old folder
    // has to be removed first, as a file cannot be written over it.
    testing_support::WriteFile(dir.path() / "ui_snaps", "not a folder");
    // The error text may come from the system, so the comparison covers the six characters of
    // "false " and leaves the rest open.
    EXPECT_EQ(Run("local ok, err = pcall(UI.UIProfiler.Snap, 'ui', false, nil) out = tostring(ok) .. ' ' .. tostring(err)")
                  .substr(0, 6),
              "false ");
}

TEST_F(UIMaterialLua, TemplatesBringOutlinesAndEffectsWithTheirFieldsBeforeTheyWake) {
    using nlohmann::json;
    // parent is an index into the node list, with -1 for the root; the four children below all use
    // 0, the Panel.
    auto node = [](int parent, const char* name, std::vector<engine::TemplateComponent> cs) {
        engine::TemplateNode n;
        n.parent = parent;
        n.name = name;
        n.components = std::move(cs);
        return n;
    };
    const json size = {{"sizeDelta", {40, 40}}};
    // Each component is a type name with a JSON object of fields, and json::object() gives none,
    // so the component keeps its defaults. The Clip node has no graphic at all, yet its clipper
    // and blur are still expected to be there.
    auto tmpl = std::make_shared<engine::GameObjectTemplate>(
        "Panel",
        std::vector<engine::TemplateNode>{
            node(-1, "Panel", {{"RectTransform", {{"sizeDelta", {300, 200}}}}}),
            node(0, "Label", {{"RectTransform", size}, {"UILib.Text", {{"text", "Hi"}, {"font", "LegacyRuntime"}}},
                              {"UI.TextOutline", {{"OutlineColor", {0, 0, 1, 1}}, {"OutlineWidth", 1.5}}}}),
            node(0, "Grey", {{"RectTransform", size}, {"UILib.Image", json::object()}, {"UI.PostUIGrayMaterial", {{"luminance", 2.5}}}}),
            node(0, "Dodge", {{"RectTransform", size}, {"UILib.Image", json::object()},
                              {"UI.PostUILinearDodgeMaterial", {{"color", {1, 0, 0, 1}}, {"weight", 0.4}}}}),
            node(0, "Clip", {{"RectTransform", size}, {"UI.UIClipper", json::object()}, {"UI.PostUIBlurMaterial", {{"IsFastBlur", false}}}}),
        });
    engine::SceneObject* panel = engine::Instantiate(tmpl, layer);
    ASSERT_NE(panel, nullptr);
    // The outline's material is read after a frame, as in the script test above, because it gets
    // its values when the component starts.
    Frame();
    auto* outline = panel->FindByPath("Label")->GetComponent<UI::TextOutline>();
    ASSERT_NE(outline, nullptr);
    EXPECT_FLOAT_EQ(outline->OutlineWidth, 1.5f);
    const auto label = panel->FindByPath("Label")->GetComponent<engine::Graphic>()->material();
    EXPECT_EQ(label->shader()->name(), "UI/UITextOutline");
    EXPECT_EQ(label->GetColor("_OutlineColor"), (engine::Color{0, 0, 1, 1}));
    // The grey material was made by an instance that had its template value already.
    ASSERT_TRUE(UI::PostUIGrayMaterial::SharedMaterial());
    EXPECT_FLOAT_EQ(UI::PostUIGrayMaterial::SharedMaterial()->GetFloat("_Luminance"), 2.5f);
    // The image must use the shared material itself; an equal copy would fail this pointer
    // comparison.
    EXPECT_EQ(panel->FindByPath("Grey")->GetComponent<engine::Graphic>()->material(), UI::PostUIGrayMaterial::SharedMaterial());
    EXPECT_EQ(panel->FindByPath("Dodge")->GetComponent<UI::PostUILinearDodgeMaterial>()->color, (engine::Color{1, 0, 0, 1}));
    EXPECT_FALSE(panel->FindByPath("Clip")->GetComponent<UI::PostUIBlurMaterial>()->IsFastBlur);
    EXPECT_NE(panel->FindByPath("Clip")->GetComponent<UI::UIClipper>(), nullptr);
}

}  // namespace
