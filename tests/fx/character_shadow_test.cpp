// The projector and plane shadows of a character and the UI particle clipper: how they size,
// what they switch on the scene, what they release, and what the screen effects get handed.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "core/common_const.h"
#include "core/hard_ware_quality.h"
#include "engine/assets/asset_types.h"
#include "engine/attachment_components.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/mesh.h"
#include "engine/particle_system.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "engine/render_texture.h"
#include "engine/rendering.h"
#include "engine/system_info.h"
#include "fx/character_plane_shadow.h"
#include "fx/character_shadow.h"
#include "fx/particle_system_clipper.h"
#include "engine/clone.h"
#include "model/model_object.h"
#include "model/model_object_manager.h"
#include "model/template_factory.h"
#include "resources/shader_manager.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::SceneObject;
using engine::Vector4;

// A model standing on a box of the given height and width-to-height aspect.
struct Model {
    // The box is half the given height tall, and the aspect divides its width: a height of 3 with
    // an aspect of 0.4 gives a box 3.75 wide and 1.5 high.
    Model(float height, float aspect) {
        SceneObject* o = SceneObject::Create("hero");
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->size = {height * 0.5f / aspect, height * 0.5f, 1};
        model.GetInstance().Cast(o, false);
        model.GetInstance().SetBoxcollider(box);
    }
    ModelObject model;
};

// The shadow classes, the shader globals and the quality switches are static, so whatever a test
// changes would reach the next one. SetUp gives each test its own log directory and shaders, and
// TearDown puts the statics back.
class CharacterShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path has to be set before the log opens, because Logged looks for client.log in this
        // temporary directory.
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(0);
        // Shaders are looked up by name in the manager's list, so the named ones are entered here
        // by hand instead of being loaded from a bundle.
        for (const char* name : {"Z9/ModelEffect/RawModel", "Z9/ModelEffect/ProjectorMultiply", "Z9/Scene/AlphaPixel",
                                 "Z9/ModelEffect/ScenePlaneShadow"})
            ShaderManager::Instance()->mShaderList[name] = std::make_shared<engine::Shader>(name);
    }
    void TearDown() override {
        // The player goes first, so that anything its shutdown runs still finds the log open and
        // the statics in place.
        player.Shutdown();
        QLog::QuitGame();
        PathRoots::m_persistent_data_path.clear();
        engine::SystemInfo::Reset();
        HardWareQuality::supportStencilBuffer = 1;
        CharacterPlaneShadow::EnabledShadow = false;
        CharacterPlaneShadow::PlaneShadowCam = nullptr;
        CharacterPlaneShadow::planeShadowObject = nullptr;
        CharacterShadow::ProjectorShadowObject = nullptr;
        engine::Shader::SetGlobalVector("_LightDirection", {});
    }
    // The camera gets a parent of its own, which lets a test check that the shadow camera is
    // placed beside it under the same parent. The tag is set before any shadow opens.
    engine::Camera* MainCamera() {
        SceneObject* o = SceneObject::Create("MainCam", SceneObject::Create("CamRoot"));
        o->SetTag("MainCamera");
        return o->AddComponent<engine::Camera>();
    }

    // Closes the log before reading the file and opens it again afterwards, so a test can go on
    // logging and ask again later.
    bool Logged(const std::string& part) {
        QLog::QuitGame();
        const std::string text = testing_support::ReadFile(dir / "client.log");
        QLog::OpenLog(0);
        return text.find(part) != std::string::npos;
    }

    // Members are destroyed in reverse order, so the directory outlives both the log capture and
    // the player declared after it.
    testing_support::TempDir dir;
    engine_test::LogCapture log;
    // On the manual clock time moves by the seconds handed to Tick and not by the wall clock,
    // which keeps frame counts and times exact.
    engine::Player player{engine::ClockKind::Manual};
};

// An ortho argument of 0 leaves the size to be worked out from the model: height 3 gives 5 and
// height 10 gives 11. A non-zero argument, 2.5 in the last case, is taken as it is, while the
// aspect still comes from the box.
TEST_F(CharacterShadowTest, OpenShadowSizesTheLightFromTheModel) {
    const struct {
        float height, aspect, ortho, expectOrtho, expectAspect;
    } cases[] = {{3, 1, 0, 5, 1}, {10, 1, 0, 11, 1}, {3, 0.4f, 2.5f, 2.5f, 0.6f}};
    for (const auto& c : cases) {
        Model m(c.height, c.aspect);
        CharacterShadow* s = CharacterShadow::CreateProjectShadow();
        player.Tick(0.016);
        s->OpenShadow(&m.model, 10, 512, -0.01f, 0.005f, c.ortho);
        EXPECT_FLOAT_EQ(s->m_orthoSize, c.expectOrtho) << c.height;
        EXPECT_FLOAT_EQ(s->m_aspect, c.expectAspect) << c.height;
        // The light camera and the projector must get the same numbers as the fields, or the
        // shadow would be drawn with one shape and projected with another.
        EXPECT_FLOAT_EQ(s->shadowCamera->orthographicSize(), c.expectOrtho);
        EXPECT_FLOAT_EQ(s->m_projectCom->aspectRatio, c.expectAspect);
        // The projector object is held in a static, so it is destroyed and a frame is run to
        // complete that. The next case then starts with a projector of its own.
        engine::Destroy(CharacterShadow::ProjectorShadowObject.Get());
        player.Tick(0.016);
    }
}

TEST_F(CharacterShadowTest, ShadowMapFollowsAspectFormatAndClampedSizes) {
    Model m(3, 0.4f);
    CharacterShadow* s = CharacterShadow::CreateProjectShadow();
    // As masks, -1 has every bit set, so before any call no layer is left out.
    EXPECT_EQ(s->ProjectIgnoreLayer(), -1);
    EXPECT_EQ(s->ShadowCullingMask(), -1);
    player.Tick(0.016);
    s->SetProjectIgnoreLayer(1 << 8);
    // The getter returns the complement of the layers passed in: 1 << 8 is 256, and ~256 is -257,
    // every bit but the eighth.
    EXPECT_EQ(s->ProjectIgnoreLayer(), -257);
    s->OpenShadow(&m.model, 10, 512, -0.01f, 0.005f, 0);
    player.Tick(0.016);
    ASSERT_TRUE(s->m_shadowmap);
    EXPECT_EQ(s->m_shadowmap->width(), 512);
    // The height is the width divided by the light's aspect. A box aspect of 0.4 becomes 0.6, as
    // in the sizing test, and 512 / 0.6 = 853.3 is cut to 853.
    EXPECT_EQ(s->m_shadowmap->height(), 853);
    // RGB565 has not yet been added to the supported formats, so the map falls back to ARGB32. The
    // second half of the test adds it and expects the other outcome.
    EXPECT_EQ(s->m_shadowmap->format(), engine::RenderTextureFormat::ARGB32);
    EXPECT_EQ(s->shadowCamera->targetTexture(), s->m_shadowmap);
    // The texture the light camera draws into is the very one the projector material reads. Two
    // different textures would leave the projected shadow empty.
    EXPECT_EQ(s->m_ProjectorMaterial->GetAnyTexture("_ShadowTex"), s->m_shadowmap);
    // Without "textures/fadeout.png" the fall-off stays empty and the shadow still opens.
    EXPECT_EQ(s->m_ProjectorMaterial->GetAnyTexture("_FalloffTex"), nullptr);

    // Disabling releases the map; enabling makes one at the size then current.
    s->SetEnabled(false);
    EXPECT_FALSE(s->m_shadowmap);
    // The camera has to let go of the map as well, or it would go on pointing at a texture that
    // was given back.
    EXPECT_EQ(s->shadowCamera->targetTexture(), nullptr);
    // A copy of the current info is changed and set again, so the other capabilities stay as they
    // were. TearDown resets the whole record.
    auto info = engine::SystemInfo::Current();
    info.renderTextureFormats.insert(engine::RenderTextureFormat::RGB565);
    info.maxTextureSize = 2048;
    engine::SystemInfo::Set(info);
    // Pairs of the size asked for and the width expected: 0 is raised to 1, and 100000 is cut to
    // the 2048 set as the largest texture size.
    const std::pair<int, int> sizes[] = {{0, 1}, {100000, 2048}};
    for (auto [asked, got] : sizes) {
        s->OpenShadow(&m.model, 10, asked, -0.01f, 0.005f, 0);
        s->SetEnabled(false);
        s->SetEnabled(true);
        player.Tick(0.016);
        ASSERT_TRUE(s->m_shadowmap);
        EXPECT_EQ(s->m_shadowmap->width(), got);
        EXPECT_GE(s->m_shadowmap->height(), 1);
        // The height needs its own clamp after the division by the aspect: 2048 / 0.6 would be
        // 3413, beyond the largest texture size.
        EXPECT_LE(s->m_shadowmap->height(), 2048);
        EXPECT_EQ(s->m_shadowmap->format(), engine::RenderTextureFormat::RGB565);
    }
    EXPECT_TRUE(Logged("RGB565"));
}

// The ground starts with a collider and no filter or renderer, so there is nothing on it that a
// projector could draw on. Opening the shadow finds it by its tag, moves it to the terrain layer
// and adds both components.
TEST_F(CharacterShadowTest, GroundTaggedForTheShadowGetsASurfaceFromItsCollider) {
    Model m(3, 1);
    SceneObject* ground = SceneObject::Create("ground");
    ground->SetTag("zudang01");
    auto mesh = std::make_shared<engine::Mesh>("ground");
    ground->AddComponent<engine::MeshCollider>()->SetSharedMesh(mesh);
    // TearDown does not touch this static, so the test sets it back to 0 at its end.
    CommonConst::TerrainLayer = 9;
    CharacterShadow* s = CharacterShadow::CreateProjectShadow();
    player.Tick(0.016);
    s->OpenShadow(&m.model, 10, 512, 0, 0, 0);
    EXPECT_EQ(ground->layer(), 9);
    ASSERT_NE(ground->GetComponent<engine::MeshFilter>(), nullptr);
    // The filter shares the collider's mesh and makes no copy, so the drawn surface matches the
    // one collided with.
    EXPECT_EQ(ground->GetComponent<engine::MeshFilter>()->sharedMesh(), mesh);
    ASSERT_NE(ground->GetComponent<engine::MeshRenderer>(), nullptr);
    CommonConst::TerrainLayer = 0;
}

TEST_F(CharacterShadowTest, PlaneShadowNeedsStencilAndNormalisesTheLight) {
    CharacterPlaneShadow* p = CharacterPlaneShadow::CreatePlaneShadow();
    // Without a stencil buffer the call must be refused before it changes anything, which is why
    // the enabled flag is checked as well as the result.
    HardWareQuality::supportStencilBuffer = 0;
    EXPECT_FALSE(p->OpenPlaneShadow(true, {0, 0, 0, 0.5f}, {0, -2, 0, 0}, 1, nullptr));
    EXPECT_FALSE(CharacterPlaneShadow::EnabledShadow);
    HardWareQuality::supportStencilBuffer = 1;

    // No main camera exists in this test. Opening still returns true and sets the light; the
    // missing camera shows up as a log line further down.
    EXPECT_TRUE(p->OpenPlaneShadow(true, {0, 0, 0, 0.5f}, {0, -2, 0, 0}, 1, nullptr));
    // This local hides the fixture's directory of the same name. Logged is a member function, so
    // it still reads from the directory. The light (0, -2, 0) has length 2 and comes out as (0,
    // -1, 0).
    const Vector4 dir = engine::Shader::GetGlobalVector("_LightDirection");
    EXPECT_FLOAT_EQ(dir.y, -1.0f);
    EXPECT_FLOAT_EQ(dir.x, 0.0f);
    EXPECT_TRUE(Logged("Open scene plane shadow failed, main camera is null."));
    // A light of zero length cannot be normalised by dividing by its length. It has to stay zero,
    // and a NaN in any component would make the sum below NaN and fail the comparison.
    EXPECT_TRUE(p->OpenPlaneShadow(true, {0, 0, 0, 0.5f}, {0, 0, 0, 0}, 1, nullptr));
    const Vector4 zero = engine::Shader::GetGlobalVector("_LightDirection");
    EXPECT_EQ(zero.x + zero.y + zero.z + zero.w, 0.0f);
}

// Follows the plane shadow camera from its creation beside the main camera, through one render by
// hand for the screen effects, to its closing.
TEST_F(CharacterShadowTest, PlaneShadowCameraCopiesTheMainCameraAndServesTheScreenEffects) {
    engine::Camera* main = MainCamera();
    // The main camera is moved before the shadow opens, so the position found on the shadow camera
    // can only have been copied during opening.
    main->sceneObject()->SetPosition({1, 5, -3});
    Model m(2, 1);
    CharacterPlaneShadow* p = CharacterPlaneShadow::CreatePlaneShadow();
    ASSERT_TRUE(p->OpenPlaneShadow(true, {0, 0, 0, 0.5f}, {0, -1, 0, 0}, 1 << 8, &m.model));
    engine::Camera* cam = CharacterPlaneShadow::PlaneShadowCam.Get();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(CharacterPlaneShadow::GetPlaneShadowCamera(), cam);
    EXPECT_EQ(cam->depth(), 1.0f);
    // Clearing nothing keeps the picture already in the target, so the shadows are added on top of
    // it.
    EXPECT_EQ(cam->clearFlags(), engine::CameraClearFlags::Nothing);
    // The layer mask passed to OpenPlaneShadow becomes the culling mask unchanged, so this camera
    // draws layer 8 alone.
    EXPECT_EQ(cam->cullingMask(), 1u << 8);
    ASSERT_NE(cam->replacementShader(), nullptr);
    EXPECT_EQ(cam->replacementShader()->name(), ShaderManager::Instance()->FindShader("Z9/ModelEffect/ScenePlaneShadow", true)->name());
    EXPECT_EQ(cam->sceneObject()->parent(), main->sceneObject()->parent());
    EXPECT_EQ(cam->sceneObject()->position(), (engine::Vector3{1, 5, -3}));

    auto target = engine::RenderTexture::GetTemporary(64, 64, 24);
    // The graphics record may already hold commands, so its length is noted and the count below
    // starts from there.
    const std::size_t before = engine::Graphics::record().commands().size();
    CharacterPlaneShadow::HandlePlaneShadowCamForPostEffect(target);
    // After the hand-made render the camera is left disabled and without a target. If it stayed
    // enabled it would draw the shadows a second time in the normal frame.
    EXPECT_FALSE(cam->enabled());
    EXPECT_EQ(cam->targetTexture(), nullptr);
    int renders = 0;
    const auto& commands = engine::Graphics::record().commands();
    for (std::size_t i = before; i < commands.size(); ++i)
        renders += commands[i].type == engine::RenderCommandType::CameraRender && commands[i].target == target.get();
    EXPECT_EQ(renders, 1);
    engine::RenderTexture::ReleaseTemporary(target);

    EXPECT_TRUE(p->OpenPlaneShadow(false, {}, {}, 0, nullptr));
    // Closing switches the object off and does not destroy it, so the static reference can still
    // be used here. The empty light, mask and model arguments do no harm when closing.
    EXPECT_FALSE(CharacterPlaneShadow::planeShadowObject->activeSelf());
}

// Uses a model made by the real manager, because the shadow follows the model's root object and
// that exists after the template has been cloned.
TEST_F(CharacterShadowTest, PlaneShadowFollowsTheMainCameraAndTheModelsRoot) {
    engine::Camera* main = MainCamera();
    SceneObject* look = SceneObject::Create("monster/look");
    look->AddComponent<engine::BoxCollider>();
    // The factory is registered under the key the model will ask for, so the model finds this
    // template and needs no asset file.
    TemplateFactory* f =
        TemplateFactoryManager::GetInstance()->CreateTemplateFactory(ModelObject::TemplateKeyOf("model/monster/look", ""));
    // The template object goes in first, then the load is marked finished, and then the factory is
    // asked to become ready, since by that point it has both.
    f->SetTemplateSceneObject(engine::Instantiate(look));
    f->SetFinishedLoadAsset(true);
    f->TrySetFactoryReady();
    ModelObject* m = ModelObjectManager::Instance()->CreateModelObject(1, EntityType::Monster, "monster/look", {}, false, "",
                                                                      {}, {}, {});
    // Creation takes several update rounds of both managers. The limit of 10 lets a model that
    // never completes fail at the assertion below instead of looping forever.
    for (int i = 0; i < 10 && !m->IsCompleteCreateRealObject(); ++i) {
        TemplateFactoryManager::GetInstance()->OnUpdate();
        ModelObjectManager::Instance()->OnLateUpdate();
    }
    ASSERT_NE(m->GetRootObj(), nullptr);
    CharacterPlaneShadow* p = CharacterPlaneShadow::CreatePlaneShadow();
    ASSERT_TRUE(p->OpenPlaneShadow(true, {0, 0, 0, 0.5f}, {0, -1, 0, 0}, 1, m));
    engine::Camera* cam = CharacterPlaneShadow::PlaneShadowCam.Get();
    ASSERT_NE(cam, nullptr);

    SceneObject* root = m->GetRootObj();
    // Both the root and the main camera move. The camera's change is what sets off the following,
    // as the second half of the test shows.
    root->SetPosition({4, 0, 2});
    main->sceneObject()->SetPosition({2, 6, -3});
    player.Tick(0.016);
    EXPECT_EQ(cam->sceneObject()->position(), (engine::Vector3{2, 6, -3}));
    // The matrix takes world space to the receiver's space around the model's root, so the root's
    // own position (4, 0, 2) must land on the origin.
    engine_test::ExpectNear(engine::Shader::GetGlobalMatrix("_World2Receiver").MultiplyPoint3x4({4, 0, 2}), {0, 0, 0});
    EXPECT_TRUE(root->hasChanged()) << "the late step leaves the flags to their owners";

    // Unmoved main camera: nothing followed.
    main->sceneObject()->SetHasChanged(false);
    root->SetPosition({9, 0, 0});
    player.Tick(0.016);
    // The root is now at (9, 0, 0), yet the old position still maps to the origin, which proves
    // that the matrix was left as it was.
    engine_test::ExpectNear(engine::Shader::GetGlobalMatrix("_World2Receiver").MultiplyPoint3x4({4, 0, 2}), {0, 0, 0});
    // The manager is a singleton that made the model, and the fixture's TearDown does not destroy
    // it, so the test does.
    ModelObjectManager::DestroyInstance();
}

class ClipperTest : public CharacterShadowTest {
protected:
    // Returns the shader it enters, so a test can compare pointers and tell a switched material
    // from one that kept its shader.
    std::shared_ptr<engine::Shader> Registered(const std::string& name) {
        auto s = std::make_shared<engine::Shader>(name);
        ShaderManager::Instance()->mShaderList[name] = s;
        return s;
    }
    // Only the variants a test registers exist.
    void SetUp() override {
        // The base SetUp registers its own shaders, so it has to run before the list is cleared.
        // In the other order those names would still be there.
        CharacterShadowTest::SetUp();
        ShaderManager::Instance()->mShaderList.clear();
        ShaderManager::Instance()->mDefaultShader = Registered("Z9/Default");
    }
};

// Each mesh stands for one rule of the switch: a plain shader with a clipping variant, a name that
// opts out, a shader that clips already, and one with no variant at all. A particle renderer joins
// them to show it is treated like the meshes.
TEST_F(ClipperTest, PanelAreaAndClippingVariants) {
    auto plain = Registered("Z9/Effect/Add");
    auto clip = Registered("Z9/Effect/AddClip");
    auto already = Registered("Z9/Effect/AlphaClip");
    SceneObject* canvas = SceneObject::Create("UICanvasRoot");
    // The panel is not a child of this canvas, so its scale must be read from the object named
    // UICanvasRoot. A 200 by 100 panel then spans 2 by 1 in the world, which gives the area from
    // (-1, -0.5) to (1, 0.5).
    canvas->SetLocalScale({0.01f, 0.01f, 0.01f});
    SceneObject* parent = SceneObject::Create("panelParent");
    SceneObject* panelObject = SceneObject::Create("panel", parent);
    auto* panel = panelObject->AddComponent<engine::RectTransform>();
    panel->SetSizeDelta({200, 100});

    SceneObject* fx = SceneObject::Create("fx");
    auto mesh = [&](const std::string& name, std::shared_ptr<engine::Shader> shader) {
        auto m = std::make_shared<engine::Material>(name, std::move(shader));
        // The queue is set by hand so that the check below can show it survives the change of
        // shader.
        m->SetRenderQueue(3100);
        SceneObject::Create(name, fx)->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(m);
        return m;
    };
    auto switched = mesh("spark", plain);
    // The ending "_no_cilp", spelt this way, keeps a mesh out: it keeps its shader and gets no
    // area.
    auto kept = mesh("spark_no_cilp", plain);
    auto stays = mesh("ring", already);
    auto missing = mesh("smoke", std::make_shared<engine::Shader>("Z9/Effect/Unknown"));
    SceneObject* ps = SceneObject::Create("burst", fx);
    ps->AddComponent<engine::ParticleSystem>();
    auto psMat = std::make_shared<engine::Material>("burst", plain);
    ps->AddComponent<engine::ParticleSystemRenderer>()->SetSharedMaterial(psMat);

    auto* clipper = fx->AddComponent<ParticleSystemClipper>();
    clipper->Begin(panel, true, 0.25f);
    const Vector4 area = switched->GetVector("_Area");
    EXPECT_FLOAT_EQ(area.x, -1.0f);
    EXPECT_FLOAT_EQ(area.y, -0.5f);
    EXPECT_FLOAT_EQ(area.z, 1.0f);
    EXPECT_FLOAT_EQ(area.w, 0.5f);
    // The variant's name is the shader's name with "Clip" added, so "Z9/Effect/Add" turns into
    // "Z9/Effect/AddClip".
    EXPECT_EQ(switched->shader(), clip);
    EXPECT_EQ(switched->renderQueue(), 3100);
    EXPECT_EQ(psMat->shader(), clip);
    EXPECT_EQ(switched->GetFloat("_AreaRadiusFactor"), 0.25f);
    EXPECT_EQ(kept->shader(), plain);
    EXPECT_FALSE(kept->HasProperty("_Area"));
    EXPECT_EQ(stays->shader(), already);
    // A shader whose name already ends in "Clip" is not switched again, but it still needs the
    // area to clip against.
    EXPECT_FLOAT_EQ(stays->GetVector("_Area").z, 1.0f);
    EXPECT_EQ(missing->shader(), ShaderManager::Instance()->GetDefaultShader());
    EXPECT_TRUE(Logged("cann't find Z9/Effect/UnknownClip ! use defaultshader !"));

    clipper->ResetCliperSize();
    const float big = std::numeric_limits<float>::max();
    // Resetting widens the area to the limits of float in all directions, so nothing is cut, and
    // leaves the clipping shader in place.
    EXPECT_EQ(switched->GetVector("_Area").x, -big);
    EXPECT_EQ(switched->GetVector("_Area").w, big);
    EXPECT_EQ(switched->shader(), clip);
}

TEST_F(ClipperTest, WithoutTheCanvasRootNothingIsSwitched) {
    auto plain = Registered("Z9/Effect/Add");
    // The variant is registered, so the missing canvas root is the one reason left for the
    // material to keep its plain shader.
    Registered("Z9/Effect/AddClip");
    SceneObject* fx = SceneObject::Create("fx");
    auto m = std::make_shared<engine::Material>("spark", plain);
    SceneObject::Create("spark", fx)->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(m);
    auto* panel = SceneObject::Create("panel")->AddComponent<engine::RectTransform>();
    fx->AddComponent<ParticleSystemClipper>()->Begin(panel, true, 0);
    EXPECT_EQ(m->shader(), plain);
    EXPECT_TRUE(Logged("UICanvasRoot"));
}

}  // namespace
