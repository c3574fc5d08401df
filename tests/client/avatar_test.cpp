// Render-texture avatars of real models, driven from Lua with the client's registrations: the
// texture sizes, the positions below the world, the camera, the pooled texture's return, the
// picture's drag, refusals and the collector; and the reflection calls of the utility facade.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "engine/assets/component_registry.h"
#include "core/common_const.h"
#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/camera.h"
#include "engine/event_system.h"
#include "engine/graphics.h"
#include "engine/layer_mask.h"
#include "engine/lua/lua.h"
#include "engine/render_texture.h"
#include "engine/rect_transform.h"
#include "engine/rendering.h"
#include "engine/water_reflection.h"
#include "fx/plane_reflection.h"
#include "model/avatar_manager.h"
#include "model/model_object_manager.h"
#include "resources/script_loader.h"
#include "screenfx/planar_reflection.h"
#include "tests/engine/engine_test_util.h"
#include "tests/model/model_package.h"
#include "ui/lua_event_listener.h"
#include "ui/ui_image.h"

namespace {

using namespace model_test;
using engine::SceneObject;
using engine::Vector3;
using Mode = AvatarManager::AvatarRenderSizeMode;

// The wanted size is the UI size times the scale. 300 at 1.5 gives 450: Best goes on to the power
// of two above the 1080 screen, 2048; ScreenHeight takes 1080; ParamHeightPOT rounds 450 up to
// 512. In the fourth case a height of 512 at a ratio of 6 would need 3072 pixels, so the width is
// held to 2048 and the height becomes 2048 / 6 = 341. The last case is held to 2048 high, and its
// 1 to 8 ratio gives the width 256.
TEST(AvatarSize, FromTheUIScaleTheScreenAndTheMode) {
    struct Case {
        float scale;
        int screenHeight, width, height;
        Mode mode;
        int wantW, wantH;
    };
    for (const Case& c : {Case{1.5f, 1080, 300, 300, Mode::Best, 2048, 2048},
                          Case{1.5f, 1080, 300, 300, Mode::ScreenHeight, 1080, 1080},
                          Case{1.5f, 1080, 300, 300, Mode::ParamHeightPOT, 512, 512},
                          Case{1.0f, 512, 600, 100, Mode::ScreenHeight, 2048, 341},  // 3072 wide, capped
                          Case{2.0f, 1080, 300, 600, Mode::Best, 600, 1200},  // at or above the screen: as is
                          Case{4.0f, 1080, 100, 800, Mode::ParamHeightPOT, 256, 2048}}) {
        const auto [w, h] = MyAvatar::RenderTextureSize(c.scale, c.screenHeight, c.width, c.height, c.mode);
        EXPECT_EQ(w, c.wantW) << c.width << "x" << c.height << " mode " << static_cast<int>(c.mode);
        EXPECT_EQ(h, c.wantH) << c.width << "x" << c.height << " mode " << static_cast<int>(c.mode);
    }
    // Zero still gives a usable texture side of 2, and one past a power goes up to the next: 513
    // to 1024.
    EXPECT_EQ(MyAvatar::RoundUpToPowerOf2(0), 2);
    EXPECT_EQ(MyAvatar::RoundUpToPowerOf2(513), 1024);
}

TEST(ReflectionComponents, TheClientRegistersThemAndATemplateMadeTileReflects) {
    client::RegisterComponentTypes();
    for (const char* type : {"WaterTile", "PlanarReflection", "AvatarReflectionCamHelper", "SceneWaterReflection",
                             "NoReflection", "Skybox", "PlaneReflection"})
        EXPECT_TRUE(engine::ComponentRegistry::IsRegistered(type)) << type;
    engine::Player player(engine::ClockKind::Manual);
    engine::Screen::SetSize(1280, 720);
    SceneObject* cam = SceneObject::Create("MainCam");
    cam->SetTag("MainCamera");
    cam->SetPosition({0, 3, -5});
    cam->AddComponent<engine::Camera>();
    SceneObject* lake = SceneObject::Create("lake");
    auto* r = static_cast<PlanarReflection*>(
        engine::ComponentRegistry::AddByName(*lake, "PlanarReflection", {{"clipPlaneOffset", 0.2}, {"reflectionSampler", "_Water"}}));
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->clipPlaneOffset, 0.2f);
    EXPECT_EQ(r->reflectionSampler, "_Water");
    ASSERT_NE(engine::ComponentRegistry::AddByName(*lake, "WaterTile", nlohmann::json::object()), nullptr);
    player.Tick(0.016);
    ASSERT_NE(r->reflectionCamera(), nullptr);
    // Mirroring keeps x and z and gives y = 2 * 0.2 - 3 = -2.6, with the lake at height 0 and the
    // offset added to it.
    engine_test::ExpectNear(r->reflectionCamera()->sceneObject()->position(), {0, -2.6f, -5});  // 3 mirrored in y = 0.2
}

class AvatarTest : public ModelPackageTest {
protected:
    // The old manager is dropped before Lua asks for one, so the avatars global holds a fresh
    // manager whose positions start from -2000. The bindings must be in place before that script
    // runs, and the package is written before StartUp.
    void SetUp() override {
        engine::LayerMask::SetLayerName(20, "Avatar");
        NameModelLayers();
        engine::Screen::SetSize(2160, 1080);  // 1.5 screen pixels per design pixel
        engine::Shader::Register(mask);
        AvatarManager::DestroyInstance();
        LuaCollector::Instance()->Init();
        lua.Start();
        BindAllLua(lua.L());
        lua.DoString("mgr = ModelObjectManager.GetInstance() avatars = AvatarManager.GetInstance()");
        Template("model/other/circleshadow", "circleshadow", {Node(-1, "circleshadow")});
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", ToBytes("aux")); });
        Template(kHero, "hero", {Node(-1, "hero"), Node(0, "fx", {})});
        bf::ManifestData m;
        m.bundles = {{kHero, {}}};
        Manifest(m);
        WritePackage();
        StartUp();
    }
    // The manager goes while the fixture's Lua state is still alive, as members are destroyed
    // after TearDown. Layer names are shared by the process, so the names given in SetUp are taken
    // back.
    void TearDown() override {
        AvatarManager::DestroyInstance();
        engine::LayerMask::ResetToBuiltIn();
    }
    // Creates the model from Lua and leaves it there as the global hero1 for key 1, which later
    // scripts pass to CreateAvatar. A failed load is reported here and returned as null; the
    // function returns a value, so ASSERT cannot be used inside it and each caller has to assert
    // on the result.
    ModelObject* Hero(int key) {
        lua.DoString("hero" + std::to_string(key) + " = mgr:CreateModelObject(" + std::to_string(key) +
                     ", EntityType.NPC, 'characters/hero', function() end)");
        ModelObject* m = ReadyModelOfKey(key);
        EXPECT_NE(m, nullptr);
        return m;
    }
    // Runs a script and returns the global out as text. It is set to nil first, so a script that
    // sets nothing cannot hand back the answer of the call before. Other globals, such as a, stay
    // for the next call.
    std::string Run(const std::string& code) {
        lua.DoString("out = nil\n" + code);
        return lua.GetTable("_G").Get("out").ToString();
    }
    // Returns the newest avatar, also when there are several. The list must not be empty, as
    // back() on an empty container is undefined; the shared pointer keeps the avatar usable after
    // the manager has let go of it.
    std::shared_ptr<MyAvatar> Only() { return AvatarManager::Instance()->avatars().back(); }

    const std::string kHero = "model/characters/hero";
    // The fixture's own reference keeps the shader registered; a test that resets it takes the
    // shader away from the avatars.
    std::shared_ptr<engine::Shader> mask = std::make_shared<engine::Shader>("Z9/UI/UIHeadMask");
    engine_test::LogCapture log;
    engine::lua::LuaState lua;
};

TEST_F(AvatarTest, AvatarsStandBelowTheWorldFilmedByTheirOwnCameraIntoAPooledTexture) {
    ModelObject* hero = Hero(1);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(Run("a = avatars:CreateAvatar(hero1, 300, 300, 45, false, true, AvatarManager.AvatarRenderSizeMode.ParamHeightPOT)\n"
                  "out = tostring(a:GetCamera() ~= nil)"),
              "true");
    std::shared_ptr<MyAvatar> a = Only();
    // The position counter starts at -2000 and is lowered by 60 before use, so the first avatar
    // stands at -2060 and its model is moved there with it.
    EXPECT_EQ(a->position(), (Vector3{0, -2060, 0}));
    EXPECT_EQ(hero->GetInstanceObj()->position(), (Vector3{0, -2060, 0}));
    EXPECT_EQ(hero->GetInstanceObj()->layer(), CommonConst::AvatarLayer);
    engine::Camera* cam = a->GetCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->sceneObject()->name(), "FullAvatarCam");
    engine_test::ExpectNear(cam->sceneObject()->localEulerAngles(), {0, 180, 0});
    EXPECT_FLOAT_EQ(cam->farClipPlane(), 60.0f);
    EXPECT_FLOAT_EQ(cam->fieldOfView(), 45.0f);
    EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);
    EXPECT_EQ(cam->backgroundColor(), (engine::Color{0, 0, 0, 0}));
    EXPECT_FALSE(cam->allowHDR || cam->allowMSAA || cam->useOcclusionCulling);
    const auto texture = a->renderTexture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 512);
    EXPECT_EQ(texture->height(), 512);
    EXPECT_EQ(texture->depth(), 24);
    EXPECT_TRUE(texture->isTemporary());
    EXPECT_EQ(cam->targetTexture(), texture);

    // The next avatar stands 60 lower; past -200000 they start again at -2000.
    Run("b = avatars:CreateAvatar(hero1, 600, 300, 60, false, false, AvatarManager.AvatarRenderSizeMode.Best)");
    EXPECT_EQ(Only()->position(), (Vector3{0, -2120, 0}));
    EXPECT_FLOAT_EQ(Only()->GetCamera()->aspect(), 2.0f);
    // -2000 - 60 * 3299 is -199940, one step above the limit: the next avatar lands exactly on
    // -200000, which is still allowed, and the one after it starts over at -2000.
    AvatarManager::Instance()->mCurPos.y = -2000.0f - 60.0f * 3299;
    Run("c = avatars:CreateAvatar(hero1, 300, 300, 60, false, false, AvatarManager.AvatarRenderSizeMode.Best)");
    EXPECT_EQ(Only()->position(), (Vector3{0, -200000, 0}));
    Run("d = avatars:CreateAvatar(hero1, 300, 300, 60, false, false, AvatarManager.AvatarRenderSizeMode.Best)");
    EXPECT_EQ(Only()->position(), (Vector3{0, -2000, 0}));

    // A new size gives the old temporary back; Clear gives the last one back.
    const int inUse = engine::RenderTexture::temporariesInUse();
    // Halving the height makes the shape 300 x 150, so the refreshed texture is twice as wide as
    // high. The count of temporaries stays equal because one is returned for the one taken; it is
    // compared with an earlier count since b, c and d hold textures of their own.
    a->mHeight = 150;
    EXPECT_EQ(Run("out = tostring(a:RefreshAvatar())"), "true");
    EXPECT_NE(a->renderTexture(), texture);
    EXPECT_EQ(a->renderTexture()->width(), 2 * a->renderTexture()->height());
    EXPECT_EQ(engine::RenderTexture::temporariesInUse(), inUse);
    // The reference is taken before Clear because cam may not be used after it; it reads as null
    // once the object is gone, which is checked after a frame has run.
    engine::Ref<SceneObject> camObject(cam->sceneObject());
    Run("a:Clear()");
    EXPECT_EQ(engine::RenderTexture::temporariesInUse(), inUse - 1);
    EXPECT_EQ(a->GetCamera(), nullptr);
    ModelFrame();
    EXPECT_EQ(camObject.Get(), nullptr);
    EXPECT_NE(hero->GetInstanceObj(), nullptr);  // the model is not the avatar's

    // The collector and DestroyAvatar take an avatar out of the manager; an unknown one is ignored.
    const std::size_t before = AvatarManager::Instance()->avatars().size();
    Run("LuaCollector.GetInstance():Collector(a)");
    EXPECT_EQ(AvatarManager::Instance()->avatars().size(), before - 1);
    Run("avatars:DestroyAvatar(a)");
    EXPECT_EQ(AvatarManager::Instance()->avatars().size(), before - 1);
    Run("avatars:Clear()");
    EXPECT_TRUE(AvatarManager::Instance()->avatars().empty());
}

TEST_F(AvatarTest, RefusalsWrongTypesAndAMissingMaskShader) {
    ModelObject* hero = Hero(1);
    ASSERT_NE(hero, nullptr);
    // A size that is not positive gives the script nil and a log line, without a script error. The
    // refusal also leaves the list empty and the position counter at -2000, so no place below the
    // world is used up.
    for (const char* size : {"0, 300", "300, 0", "-5, 300"}) {
        EXPECT_EQ(Run(std::string("out = tostring(avatars:CreateAvatar(hero1, ") + size +
                      ", 60, false, true, AvatarManager.AvatarRenderSizeMode.Best))"),
                  "nil")
            << size;
    }
    EXPECT_NE(ClientLog().find("avatar size 0 x 300 is not positive"), std::string::npos);
    EXPECT_TRUE(AvatarManager::Instance()->avatars().empty());
    EXPECT_EQ(AvatarManager::Instance()->mCurPos.y, -2000.0f);
    // Wrong argument types, unlike bad sizes, raise a script error. tostring takes the first
    // result of pcall, so the text is false and the error message is dropped.
    for (const char* bad : {"avatars:CreateAvatar('hero', 300, 300, 60, false, true, 0)",
                            "avatars:CreateAvatar(hero1, 'wide', 300, 60, false, true, 0)", "avatars:DestroyAvatar(5)",
                            "MyAvatar.SetActive(5, true)"})
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() return ") + bad + " end))"), "false") << bad;

    mask.reset();  // the registry forgets a shader nobody holds
    Run("a = avatars:CreateAvatar(hero1, 300, 300, 60, false, true, AvatarManager.AvatarRenderSizeMode.Best)");
    // Without the mask shader the avatar is still created and listed, but has neither camera nor
    // texture, so users of GetCamera must allow for null.
    ASSERT_EQ(AvatarManager::Instance()->avatars().size(), 1u);
    EXPECT_EQ(Only()->GetCamera(), nullptr);
    EXPECT_FALSE(Only()->renderTexture());
}

TEST_F(AvatarTest, APictureTurnsTheModelOnlyWhenAskedToDrag) {
    ASSERT_NE(Hero(1), nullptr);
    auto* picture = SceneObject::Create("picture")->AddComponent<UILib::RawImage>();
    engine::lua::Push(lua.L(), picture);
    lua_setglobal(lua.L(), "picture");
    Run("a = avatars:CreateAvatar(hero1, 320, 200, 60, false, true, AvatarManager.AvatarRenderSizeMode.Best)\n"
        "a:SetUiSprite(picture, false)");
    std::shared_ptr<MyAvatar> a = Only();
    EXPECT_EQ(picture->texture(), a->renderTexture());
    EXPECT_EQ(picture->rectTransform()->sizeDelta(), (engine::Vector2{320, 200}));
    UI::DragLuaListener* l = a->GetEventListener();
    ASSERT_NE(l, nullptr);
    engine::PointerEventData drag;
    drag.delta = {30, 0};
    const float yaw = a->shownObject()->eulerAngles().y;
    l->OnBeginDrag(drag);
    l->OnDrag(drag);
    EXPECT_FLOAT_EQ(a->shownObject()->eulerAngles().y, yaw);

    Run("a:SetUiSprite(picture, true)");
    EXPECT_EQ(a->GetEventListener(), l);  // one listener
    l->OnBeginDrag(drag);
    l->OnDrag(drag);
    l->OnEndDrag(drag);
    // A drag of 30 to the right turns the model by -30 degrees. Adding 360 before fmod keeps the
    // expected angle in 0 to 360: a yaw of 0 gives 330, a yaw of 180 gives 150.
    EXPECT_NEAR(a->shownObject()->eulerAngles().y, std::fmod(yaw - 30 + 360, 360.0f), 1e-3f);
    l->OnDrag(drag);  // after the press ends nothing turns
    EXPECT_NEAR(a->shownObject()->eulerAngles().y, std::fmod(yaw - 30 + 360, 360.0f), 1e-3f);
    Run("a:SetUiSprite(nil, true)");
    EXPECT_NE(ClientLog().find("Create avatar failed, uiSprite is null"), std::string::npos);
}

TEST_F(AvatarTest, TheReflectionCallsOfTheFacadeReachTheirComponents) {
    // No ground object: the plane reflection is not made.
    Run("Util.OpenPlaneReflection(true, 256, 'floor')");
    SceneObject* ground = SceneObject::Create("ground");
    EXPECT_EQ(ground->GetComponent<PlaneReflection>(), nullptr);
    // The component is put on the object with this tag, so the same call that did nothing before
    // now finds a place for it.
    ground->SetTag("zudang01");
    auto floorMat = std::make_shared<engine::Material>("floorMat");
    floorMat->SetTexture("_ReflectionTexture", nullptr);
    SceneObject::Create("floor")->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(floorMat);
    Run("Util.OpenPlaneReflection(true, 256, 'floor')");
    auto* p = ground->GetComponent<PlaneReflection>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->enabled());
    EXPECT_EQ(p->m_TextureSize, 256);
    EXPECT_EQ(p->materials().count("floorMat"), 1u);
    Run("Util.OpenPlaneReflection(false, 0, '')");
    EXPECT_FALSE(p->enabled());
    EXPECT_TRUE(p->materials().empty());

    // The scene water: offset and layers change its next mirrored render; nothing without one.
    Run("Util.SetSceneWaterReflectionOffset(1) Util.SetSceneWaterReflectionLayers(3)");
    SceneObject* cam = SceneObject::Create("MainCam");
    cam->SetTag("MainCamera");
    cam->SetPosition({0, 5, -10});
    cam->AddComponent<engine::Camera>();
    auto* lake = SceneObject::Create("lake")->AddComponent<engine::SceneWaterReflection>();
    // The default 0.07 shows that the offset of 1 sent before the lake existed was not kept for
    // later.
    EXPECT_FLOAT_EQ(lake->clipPlaneOffset, 0.07f);
    // The mask sent is 1 + 16 + 256 = 273; the mirrored render below carries 257.
    Run("Util.SetSceneWaterReflectionOffset(0.5) Util.SetSceneWaterReflectionLayers(" +
        std::to_string((1 << 0) | (1 << 4) | (1 << 8)) + ")");
    ModelFrame();
    const engine::RenderCommand* mirrored = nullptr;
    for (const auto& c : engine::Graphics::record().commands())
        if (c.type == engine::RenderCommandType::CameraRender && c.camera == lake->reflectionCamera()) mirrored = &c;
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(mirrored->cullingMask, (1u << 0) | (1u << 8));  // "Water" (4) left out
    // y = 2 * 0.5 - 5 = -4, the same mirroring rule as for PlanarReflection.
    engine_test::ExpectNear(lake->reflectionCamera()->sceneObject()->position(), {0, -4, -10});

    // The water material from Lua; the names the facade answers for.
    auto* planar = SceneObject::Create("pool")->AddComponent<PlanarReflection>();
    engine::lua::Push(lua.L(), planar);
    lua_setglobal(lua.L(), "planar");
    auto waterMat = std::make_shared<engine::Material>("waterMat");
    engine::lua::Push(lua.L(), waterMat);
    lua_setglobal(lua.L(), "waterMat");
    // The property works in both directions: Lua's assignment must land in the C++ field, and nil
    // must empty it again rather than raise an error; a number raises one.
    EXPECT_EQ(Run("planar.sharedMaterial = waterMat out = planar.sharedMaterial.name"), "waterMat");
    EXPECT_EQ(planar->sharedMaterial, waterMat);
    EXPECT_EQ(Run("planar.sharedMaterial = nil out = tostring(planar.sharedMaterial)"), "nil");
    EXPECT_EQ(Run("out = tostring(pcall(function() planar.sharedMaterial = 5 end))"), "false");
    for (const char* name : {"SetSceneWaterReflectionOffset", "SetSceneWaterReflectionLayers", "OpenPlaneReflectionThi",
                             "AvatarManager.RenderSizeMode"})
        EXPECT_EQ(Run(std::string("out = tostring(Util.IsFunExist('") + name + "'))"), "true") << name;
    EXPECT_EQ(Run("out = tostring(pcall(function() Util.OpenPlaneReflection(true, 'big', 'floor') end))"), "false");
}

}  // namespace
