// The chain's look-up strip and model shadow as scripts drive them with the client's own
// registrations, over real model and UI texture bundles: the strip as it arrives, fails or is
// refused; the shadow camera, its map, its rate and the shadow globals; the shadow settings of
// Util; and arguments of the wrong kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "core/common_const.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/lua/lua.h"
#include "engine/physics.h"
#include "engine/system_info.h"
#include "model/model_object_manager.h"
#include "resources/shader_manager.h"
#include "screenfx/post_render_effect.h"
#include "screenfx/screen_effect_manager.h"
#include "tests/model/model_package.h"
#include "ui/ui_res_manager.h"

namespace {

using namespace model_test;
using engine::Graphics;
using engine::Matrix4x4;
using engine::RenderCommand;
using engine::RenderCommandType;
using engine::Vector3;

// Builds a small package with a hero, two boxes and a look-up strip, loads it through the real
// managers and drives the post effect chain from Lua. Each frame runs the engine and then the
// managers; the tests then read the recorded draw commands, the shader globals and the client log
// to see what the chain did. The chain, the shader list and the device description are shared
// state and are reset after each test. Models load over several frames, so a test has to wait for
// its model before it opens a shadow on it.
const std::string kHero = "model/characters/hero";
const std::string kBox1 = "model/characters/box1";
const std::string kBox6 = "model/characters/box6";
// Folder and texture name are joined by four underscores, so a script's 'lut' and 'strip' lead to
// lut____strip.
const std::string kStrip = "/assetbundle/android/ugui/uitexture/lut____strip";

// The pointers lead into the live record, which the tests read one frame at a time, so they have
// to be fetched anew after each Frame().
std::vector<const RenderCommand*> Of(RenderCommandType type) {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == type) out.push_back(&c);
    return out;
}

std::vector<const RenderCommand*> Renders(const std::string& camera) {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand* c : Of(RenderCommandType::CameraRender))
        if (c->cameraName == camera) out.push_back(c);
    return out;
}

// Compares element by element with a small tolerance, because the expected matrices are products
// computed here and may round differently.
void ExpectMatrix(const Matrix4x4& a, const Matrix4x4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), 1e-5f) << r << "," << c;
}

class PostShadowLua : public ModelPackageTest {
protected:
    // All files have to be described before WritePackage(), and StartUp() then loads from what was
    // written. The camera, the shaders and the Lua state come last, once the managers are running.
    void SetUp() override {
        NameModelLayers();
        const nlohmann::json skin = {{"localBounds", {{"center", {0, 0.5, 0}}, {"extents", {0.9, 1, 0.3}}}}};
        Template("model/other/circleshadow", "circleshadow", {Node(-1, "circleshadow")});
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", ToBytes("aux")); });
        // The first number of a node is its parent's index, with -1 for the root. The hero is thus
        // a root with one child that carries the skinned renderer and its bounds.
        Template(kHero, "hero", {Node(-1, "hero"), Node(0, "hero", {{"SkinnedMeshRenderer", skin}})});
        for (const auto& [bundle, name] : {std::pair{kBox1, "box1"}, std::pair{kBox6, "box6"}})
            Template(bundle, name, {Node(-1, name, {{"MeshRenderer", nlohmann::json::object()}})});
        bf::ManifestData m;
        m.bundles = {{kHero, {}}, {kBox1, {}}, {kBox6, {}}};
        Manifest(m);
        engine::BundleWriter strip(kStrip);
        // 32 slices of 32 by 32 texels side by side give 1024 by 32, with four bytes a texel.
        strip.AddTexture("strip", 1024, 32, engine::TextureFormat::RGBA32, false, Bytes(1024 * 32 * 4, 0x80));
        files[kStrip] = *strip.ToBytes();
        WritePackage();
        StartUp();

        engine::Screen::SetSize(1280, 720);
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        o->AddComponent<engine::Camera>();
        // Entered straight into the manager's list, so that the passes find their shaders by name
        // without a shader bundle.
        for (const char* name : {"Hidden/BloomFog", "Hidden/ShadowModel", "Hidden/Lutify_2D"})
            ShaderManager::Instance()->mShaderList[name] = std::make_shared<engine::Shader>(name);
        // The component types and the Lua state have to exist before the bindings go in.
        client::RegisterComponentTypes();
        lua.Start();
        BindAllLua(lua.L());
    }
    // The chain goes before the shader manager whose shaders it uses. The device description is
    // reset because the format test replaces it for the whole process.
    void TearDown() override {
        ScreenEffectManager::ClearPostEffect();
        ShaderManager::DestroyInstance();
        engine::SystemInfo::Reset();
    }

    // One turn of the client's loop by hand: the engine first, then the managers' updates, then
    // their late updates. What the managers change in one call is therefore seen by the engine in
    // the next.
    void Frame(double seconds = 1.0 / 60.0) {
        env.Frame(1, seconds);
        ModelObjectManager::Instance()->OnUpdate();
        TemplateFactoryManager::GetInstance()->OnUpdate();
        ModelObjectManager::Instance()->OnLateUpdate();
        BatchManager::Instance()->OnLateUpdate();
    }
    // Gives up after 300 frames of 0.1 s, thirty simulated seconds. The condition is checked
    // before each frame and once more at the end, so it must not change anything; if it already
    // holds, no frame is run.
    bool FramesUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i) Frame(0.1);
        return done();
    }
    // The model of bundle `res` ("model/..."), as the global `global`, once its real object is bound.
    ModelObject* Ready(const std::string& global, int key, const std::string& res) {
        // The script side wants the name without "model/", which is six characters:
        // "model/characters/hero" becomes "characters/hero".
        lua.DoString(global + " = ModelObjectManager.GetInstance():CreateModelObject(" + std::to_string(key) +
                     ", EntityType.MainRole, '" + res.substr(6) + "', function() end)");
        // The model is found again by its scene key, so each call in a test needs a key of its
        // own.
        ModelObject* m = nullptr;
        for (const auto& [id, model] : ModelObjectManager::Instance()->GetModelMap())
            if (model->GetSceneKey() == key) m = model.get();
        EXPECT_NE(m, nullptr);
        // Null stands both for a model that was not created and for one not bound in time; callers
        // have to assert on the result.
        if (m == nullptr || !FramesUntil([m] { return m->IsCompleteCreateRealObject(); })) return nullptr;
        return m;
    }
    // The global out is cleared first, so code that fails to set it cannot return the result of
    // the run before.
    std::string Run(const std::string& code) {
        lua.DoString("out = nil\n" + code);
        return lua.GetTable("_G").Get("out").ToString();
    }
    // Logging is ended for the reading and then opened again, so a test can look at the log
    // several times.
    std::string ClientLog() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog(0);
        return text;
    }
    // Null until an effect has been opened. ClearPostEffect() removes the chain, so a pointer
    // fetched before it must not be used to reach into the chain afterwards.
    PostRenderEffect* Chain() { return ScreenEffectManager::chain(); }

    engine::lua::LuaState lua;
};

TEST_F(PostShadowLua, TheStripGradesOnceItArrivesAndOnlyThen) {
    Run("ScreenEffectManager.OpenLut(true, 'lut', 'strip', 0.8)");
    PostRenderEffect* chain = Chain();
    ASSERT_NE(chain, nullptr);
    EXPECT_NE(ClientLog().find("Open Lut"), std::string::npos);
    // Until it arrives the pass copies.
    Frame();
    auto lutBlits = [] {
        std::vector<const RenderCommand*> out;
        for (const RenderCommand* c : Of(RenderCommandType::Blit))
            if (c->shaderName == "Hidden/Lutify_2D") out.push_back(c);
        return out;
    };
    // The strip may arrive within this first frame already, so the copying is checked just when it
    // has not.
    if (!chain->lutLookupTexture()) {
        EXPECT_TRUE(lutBlits().empty());
        EXPECT_EQ(Of(RenderCommandType::Blit).size(), 1u);
    }
    // Loading takes an unknown number of frames; the further Frame() below records a pass drawn
    // with the strip in place.
    ASSERT_TRUE(FramesUntil([chain] { return chain->lutLookupTexture() != nullptr; }));
    Frame();
    auto lut = lutBlits();
    ASSERT_EQ(lut.size(), 1u);
    EXPECT_EQ(lut[0]->pass, 0);
    EXPECT_EQ(lut[0]->target, nullptr);
    // The parameters are one over the width, one over the height, the height less one and the
    // blend: 1/1024, 1/32, 31 and the 0.8 from the script.
    const engine::Vector4 params = lut[0]->GetVector("_Params");
    EXPECT_FLOAT_EQ(params.x, 1.0f / 1024);
    EXPECT_FLOAT_EQ(params.y, 1.0f / 32);
    EXPECT_FLOAT_EQ(params.z, 31);
    EXPECT_FLOAT_EQ(params.w, 0.8f);
    ASSERT_NE(lut[0]->Find("_LookupTex2D"), nullptr);
    EXPECT_EQ(lut[0]->Find("_LookupTex2D")->texture, chain->lutLookupTexture().get());
    EXPECT_EQ(chain->lutLookupTexture()->filterMode(), engine::FilterMode::Bilinear);

    // A blend of 0 copies; closing drops the strip, and opening again copies until a new request.
    chain->mLutBlend = 0;
    Frame();
    EXPECT_TRUE(lutBlits().empty());
    Run("ScreenEffectManager.OpenLut(false, '', '', 1)");
    EXPECT_EQ(chain->lutLookupTexture(), nullptr);
    // Called on the chain itself, this opens the pass without naming a strip, so nothing is
    // requested and the pass has nothing to grade with.
    chain->OpenLut(true);
    Frame();
    EXPECT_TRUE(lutBlits().empty());
    EXPECT_EQ(Of(RenderCommandType::Blit).size(), 1u);

    // Missing, climbing and absolute names: a warning each, and the pass keeps copying.
    for (const char* bad : {"'lut', 'missing'", "'../lut', 'strip'", "'lut', '../../strip'", "'/lut', 'strip'"})
        Run(std::string("ScreenEffectManager.OpenLut(true, ") + bad + ", 1)");
    // Two simulated seconds, so that a strip wrongly accepted would have time to arrive.
    for (int i = 0; i < 20; ++i) Frame(0.1);
    EXPECT_EQ(chain->lutLookupTexture(), nullptr);
    EXPECT_TRUE(lutBlits().empty());
    const std::string log = ClientLog();
    // The warning joins the two names as the script gave them, with nothing between: 'lut' and
    // 'missing' give "lutmissing".
    for (const char* line : {"Texture Not Found！lutmissing", "Texture Not Found！../lutstrip",
                             "Texture Not Found！lut../../strip", "Texture Not Found！/lutstrip"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The refusal names the path as built, "uitexture/" plus folder, underscores and texture, so
    // '/lut' shows up with a double slash.
    EXPECT_NE(log.find("UIResManager refused the bundle path uitexture/../lut____strip"), std::string::npos);
    EXPECT_NE(log.find("UIResManager refused the bundle path uitexture//lut____strip"), std::string::npos);

    // The chain holds the strip until it goes.
    const std::string key = UI::UIResManager::GetAssetCacheKey("uitexture/lut____strip", "strip");
    // Looks for the chain among the users of the cached strip. It compares addresses and does not
    // reach into the chain, so it can still be asked after the chain has been removed.
    auto holds = [&] {
        const auto* entry = BundleCacheManager::Instance()->UICache()->Find(key);
        if (entry == nullptr || entry->userReferences == nullptr) return false;
        const auto& users = *entry->userReferences;
        return std::find(users.begin(), users.end(), chain) != users.end();
    };
    // Closing emptied the chain's own texture, yet the cache still lists the chain as a user;
    // removing the chain ends that.
    EXPECT_TRUE(holds());
    ScreenEffectManager::ClearPostEffect();
    EXPECT_FALSE(holds());
}

TEST_F(PostShadowLua, TheShadowCameraFollowsTheModelAndPublishesItsMatrices) {
    ModelObject* hero = Ready("hero", 1, kHero);
    ASSERT_NE(hero, nullptr);
    // Away from the origin, so that a camera which ignored the model's position would be noticed.
    hero->SetPosition(2, 0, 5);
    EXPECT_EQ(Run("out = tostring(Util.IsFunExist('PostRenderEffect.SetShadowMapFormat')) .. "
                  "tostring(Util.IsFunExist('PostRenderEffect.SetShadowMapTargetFPS'))"),
              "truetrue");
    // Bare function names are accepted too, not just names with their class in front as above.
    for (const char* name : {"OpenLut", "SetColourScreenEffect", "OpenScreenWaveEffect", "OpenRapidBlurEffect"})
        EXPECT_EQ(Run(std::string("out = tostring(Util.IsFunExist('") + name + "'))"), "true") << name;

    // Util's settings before any chain do nothing; before any shadow camera the rate is only stored.
    Run("Util.SetShadowMapTargetFPS(20) Util.SetShadowMapFormat(true, true)");
    EXPECT_EQ(Chain(), nullptr);
    // The arguments are the model, the light's offset, the shadow colour, the map's size and the
    // camera's orthographic size.
    Run("ScreenEffectManager.OpenShadow(hero, {x = 3, y = 4, z = 0}, {r = 0.6, g = 0, b = 0, a = 1}, 512, 4)\n"
        "Util.SetShadowMapTargetFPS(30)");
    PostRenderEffect* chain = Chain();
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(chain->mFastShadowIsOpen);
    EXPECT_EQ(chain->mShadowMapRenderTargetFPS, 30);
    // Opening just stores the request and sets globals; the camera is made in the next frame.
    EXPECT_EQ(chain->shadowCamera(), nullptr);
    EXPECT_FLOAT_EQ(engine::Shader::GetGlobalFloat("_gShadowBias"), 0.003f);
    // The strength is taken from the red part of the colour, 0.6 here.
    EXPECT_FLOAT_EQ(engine::Shader::GetGlobalFloat("_gShadowStrength"), 0.6f);

    Frame();
    engine::Camera* camera = chain->shadowCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->sceneObject()->name(), "ShadowCamera");
    EXPECT_TRUE(camera->orthographic());
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 4);
    EXPECT_FLOAT_EQ(camera->nearClipPlane(), 0.1f);
    EXPECT_FLOAT_EQ(camera->farClipPlane(), 20);
    // Shaders get the inverse of the far plane, so the two have to change together: 20 gives 0.05.
    EXPECT_FLOAT_EQ(engine::Shader::GetGlobalFloat("_gShadowFarScale"), 1.0f / 20);
    // The mask holds the single bit of layer 8, so the shadow map shows the user layer and nothing
    // else.
    EXPECT_EQ(camera->cullingMask(), 1u << CommonConst::UserLayer);
    EXPECT_EQ(CommonConst::UserLayer, 8);
    EXPECT_FALSE(camera->enabled());  // rendered on demand
    EXPECT_FALSE(camera->allowHDR || camera->allowMSAA || camera->useOcclusionCulling);
    // The light sits at the offset from half the model's height and looks there.
    const Vector3 look{2, 0.9f, 5};
    // The expected place is (2, 0.9, 5) plus (3, 4, 0), which is (5, 4.9, 5).
    EXPECT_NEAR((camera->sceneObject()->position() - (look + Vector3{3, 4, 0})).magnitude(), 0, 1e-4f);
    // Two unit vectors have a dot product of 1 just when they point the same way, here against the
    // offset, along (-0.6, -0.8, 0).
    EXPECT_NEAR(Vector3::Dot(camera->sceneObject()->forward(), Vector3{-3, -4, 0}.normalized()), 1, 1e-4f);

    const auto renders = Renders("ShadowCamera");
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0]->shaderName, "Hidden/ShadowModel");
    EXPECT_EQ(renders[0]->color, (engine::Color{1, 1, 1, 1}));
    EXPECT_EQ(renders[0]->target, chain->shadowMap().get());
    // Before the main camera's own render.
    const auto all = Of(RenderCommandType::CameraRender);
    // The shadow camera has to come first, so that the main view reads a map drawn in the same
    // frame.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], renders[0]);

    const Matrix4x4 v = camera->worldToCameraMatrix();
    // Takes clip coordinates from -1 to 1 into texture coordinates from 0 to 1 by halving and
    // adding a half: -1 becomes 0 and 1 becomes 1.
    Matrix4x4 b = Matrix4x4::identity();
    for (int i = 0; i < 3; ++i) {
        b(i, i) = 0.5f;
        b(i, 3) = 0.5f;
    }
    ExpectMatrix(engine::Shader::GetGlobalMatrix("_gWorldToShadowVMatrix"), v);
    // The factors apply from right to left: view, projection, then the shift into texture range.
    // Another order gives a different matrix.
    ExpectMatrix(engine::Shader::GetGlobalMatrix("_gWorldToShadowVPMatrix"), b * camera->projectionMatrix() * v);
    EXPECT_EQ(engine::Shader::GetGlobalTexture("_gShadowMapTexture"), chain->shadowMap());

    // Scene shadow matrix: eleven values change nothing, twelve set rows 0 to 2.
    const Matrix4x4 before = engine::Shader::GetGlobalMatrix("_gWorldToShadow");
    // One value short of three rows of four, so the whole list is refused and no part of it is
    // written.
    Run("ScreenEffectManager.ChangeSceneInfo({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})");
    EXPECT_EQ(engine::Shader::GetGlobalMatrix("_gWorldToShadow"), before);
    Run("ScreenEffectManager.ChangeSceneInfo({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})");
    const Matrix4x4 scene = engine::Shader::GetGlobalMatrix("_gWorldToShadow");
    // The values fill the matrix row by row: the sixth lands at (1, 1) and the twelfth at (2, 3).
    // The last row is not passed and stays 0, 0, 0, 1.
    EXPECT_FLOAT_EQ(scene(0, 0), 1);
    EXPECT_FLOAT_EQ(scene(1, 1), 6);
    EXPECT_FLOAT_EQ(scene(2, 3), 12);
    EXPECT_FLOAT_EQ(scene(3, 3), 1);
    EXPECT_FLOAT_EQ(scene(3, 0), 0);

    // Closing: far scale 1, camera off, the map stays.
    const auto map = chain->shadowMap();
    Run("ScreenEffectManager.CloseShadow(hero)");
    EXPECT_FLOAT_EQ(engine::Shader::GetGlobalFloat("_gShadowFarScale"), 1);
    EXPECT_FALSE(camera->enabled());
    Frame();
    EXPECT_TRUE(Renders("ShadowCamera").empty());
    // The map is kept across closing, so opening again with the same settings need not make a new
    // one.
    EXPECT_EQ(chain->shadowMap(), map);
}

TEST_F(PostShadowLua, FarPlaneOrthoSizeAndOneCameraAcrossChains) {
    ModelObject* hero = Ready("hero", 1, kHero);
    ModelObject* box1 = Ready("box1", 2, kBox1);
    ModelObject* box6 = Ready("box6", 3, kBox6);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(box1, nullptr);
    ASSERT_NE(box6, nullptr);
    // Boxes of bounds size 1 and 6: their pick colliders, which a mesh without bounds leaves empty.
    ASSERT_NE(box1->GetInstance().Boxcollider(), nullptr);
    ASSERT_NE(box6->GetInstance().Boxcollider(), nullptr);
    // Set by hand, since the shadow camera's size is derived from the model's bounds when the
    // script passes 0 as the last argument. A size above 0, such as the 4 used for the hero, is
    // taken as it is.
    box1->GetInstance().Boxcollider()->size = {1, 1, 1};
    box6->GetInstance().Boxcollider()->size = {6, 1, 1};

    // A zero offset makes the camera with far plane 30, and keeps an existing camera's far plane.
    Run("ScreenEffectManager.OpenShadow(box1, {x = 0, y = 0, z = 0}, {r = 1, g = 1, b = 1, a = 1}, 512, 0)");
    Frame();
    engine::Camera* camera = Chain()->shadowCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->farClipPlane(), 30);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 5);  // max(1 + 2, 5)
    // A shadow opened on another model while the camera exists changes that camera at once,
    // without waiting for a frame.
    Run("ScreenEffectManager.OpenShadow(box6, {x = 1, y = 1, z = 1}, {r = 1, g = 1, b = 1, a = 1}, 512, 0)");
    EXPECT_FLOAT_EQ(camera->farClipPlane(), 16);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 8);  // 6 + 2
    Run("ScreenEffectManager.OpenShadow(hero, {x = 0, y = 0, z = 0}, {r = 1, g = 1, b = 1, a = 1}, 512, 0)");
    EXPECT_FLOAT_EQ(camera->farClipPlane(), 16);

    // A model without a single renderer, and things that are no model.
    Run("ScreenEffectManager.CloseShadow(hero)");
    // A new model object without a renderer is no script error: the call returns, logs a message
    // and leaves the shadow closed.
    Run("ScreenEffectManager.OpenShadow(ModelObject.New(), {x = 3, y = 4, z = 0}, {r = 1, g = 1, b = 1, a = 1}, 512, 4)");
    EXPECT_FALSE(Chain()->mFastShadowIsOpen);
    EXPECT_NE(ClientLog().find("PostRenderEffect:OpenShadow mTargetInstanceRender is null"), std::string::npos);
    // Values that are no model at all do raise a script error, which pcall turns into false.
    for (const char* bad : {"5", "'hero'", "{}"})
        EXPECT_EQ(Run(std::string("out = tostring(pcall(ScreenEffectManager.OpenShadow, ") + bad +
                      ", {x = 3, y = 4, z = 0}, {r = 1, g = 1, b = 1, a = 1}, 512, 4))"),
                  "false")
            << bad;
    EXPECT_FALSE(Chain()->mFastShadowIsOpen);

    // The chain removed and put back finds the camera it left, disabled.
    engine::SceneObject* object = camera->sceneObject();
    Run("ScreenEffectManager.ClearPostEffect()");
    EXPECT_FALSE(camera->enabled());
    // From here on the chain is fetched anew, because clearing removed the one that opened the
    // earlier shadows.
    Run("ScreenEffectManager.OpenShadow(hero, {x = 3, y = 4, z = 0}, {r = 1, g = 1, b = 1, a = 1}, 512, 4)");
    Frame();
    ASSERT_NE(Chain()->shadowCamera(), nullptr);
    EXPECT_EQ(Chain()->shadowCamera()->sceneObject(), object);
    EXPECT_EQ(Chain()->shadowCamera(), camera);
    // The far plane follows the new offset again, 20 for (3, 4, 0), although the camera was left
    // at 16.
    EXPECT_EQ(Run("out = SceneObject.Find('ShadowCamera'):GetComponent('Camera').farClipPlane"), "20");
}

TEST_F(PostShadowLua, TheMapsFormatAndTheRenderRate) {
    ModelObject* hero = Ready("hero", 1, kHero);
    ASSERT_NE(hero, nullptr);
    Run("ScreenEffectManager.OpenShadow(hero, {x = 3, y = 4, z = 0}, {r = 1, g = 1, b = 1, a = 1}, 512, 4)");
    Frame();
    PostRenderEffect* chain = Chain();
    auto map = chain->shadowMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->width(), 512);
    EXPECT_EQ(map->height(), 512);
    EXPECT_EQ(map->depth(), 0);
    EXPECT_EQ(map->format(), engine::RenderTextureFormat::ARGB32);  // this device has no RFloat
    EXPECT_EQ(map->filterMode(), engine::FilterMode::Point);
    EXPECT_EQ(map->wrapMode(), engine::TextureWrapMode::Clamp);
    EXPECT_TRUE(map->isPowerOfTwo());
    EXPECT_FALSE(map->autoGenerateMips());

    // Unchanged settings rebuild nothing; a change rebuilds on the next open frame.
    Run("Util.SetShadowMapFormat(false, false)");
    // A frame is run before the comparison, because a rebuild would happen there and not in the
    // setting call.
    Frame();
    EXPECT_EQ(chain->shadowMap(), map);
    Run("Util.SetShadowMapFormat(true, true)");
    // Still the old map, since the setting call just notes the change.
    EXPECT_EQ(chain->shadowMap(), map);
    Frame();
    ASSERT_NE(chain->shadowMap(), map);
    // The first setting asks for the half format and the second for mipmaps; this device offers
    // RHalf, so no fallback is needed.
    EXPECT_EQ(chain->shadowMap()->format(), engine::RenderTextureFormat::RHalf);
    EXPECT_TRUE(chain->shadowMap()->autoGenerateMips());

    struct Case {
        bool halfRes;
        std::set<engine::RenderTextureFormat> formats;
        engine::RenderTextureFormat expected;
    };
    using F = engine::RenderTextureFormat;
    // If the wanted format is not supported, the map falls back to ARGB32 and not to the other
    // shadow format: full precision without RFloat gives ARGB32 even where RHalf exists.
    const Case cases[] = {
        {true, {F::ARGB32, F::RFloat, F::Depth}, F::ARGB32},
        {false, {F::ARGB32, F::RFloat, F::Depth}, F::RFloat},
        {false, {F::ARGB32, F::RHalf, F::Depth}, F::ARGB32},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        engine::SystemInfo info;
        info.renderTextureFormats = c.formats;
        engine::SystemInfo::Set(info);
        // Unchanged settings rebuild nothing, and the new device's formats would then go
        // unnoticed. From (true, true) the pairs run (true, false), (false, true) and (false,
        // false), so each differs from the one before.
        chain->SetShadowMapFormat(c.halfRes, i % 2 == 1);  // a change every time
        Frame();
        EXPECT_EQ(chain->shadowMap()->format(), c.expected) << c.halfRes;
    }

    // Rate 30 at 60 frames a second: about every second frame, once the slow frames of the
    // loading (which the rate makes up for) are a second behind.
    for (int i = 0; i < 90; ++i) Frame();
    // Counted over 60 frames, one second, where a rate of 30 gives 30 renders; one more or less
    // depends on where in its interval the count starts.
    int renders = 0;
    for (int i = 0; i < 60; ++i) {
        Frame();
        renders += static_cast<int>(Renders("ShadowCamera").size());
    }
    EXPECT_GE(renders, 29);
    EXPECT_LE(renders, 31);
    // Rate 0: the camera stays enabled and renders with the main view every frame.
    Run("Util.SetShadowMapTargetFPS(0)");
    EXPECT_TRUE(chain->shadowCamera()->enabled());
    for (int i = 0; i < 5; ++i) {
        Frame();
        EXPECT_EQ(Renders("ShadowCamera").size(), 1u);
        EXPECT_TRUE(chain->shadowCamera()->enabled());
    }
}

}  // namespace
