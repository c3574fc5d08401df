// The floor under the player: the mirror about the role's height, the texture's size rules, the
// floor materials it binds, and what switching it off releases.
#include <gtest/gtest.h>

#include <memory>

#include "core/common_const.h"
#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/layer_mask.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "engine/rendering.h"
#include "engine/system_info.h"
#include "fx/plane_reflection.h"
#include "tests/engine/engine_test_util.h"

namespace {

using engine::Camera;
using engine::SceneObject;
using engine::Vector3;

// The player is a member, so it is built before SetUp creates scene objects and torn down after
// TearDown has run. Tests drive frames by calling player.Tick themselves.
class PlaneReflectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The layer is named before InitLayer runs. The first test relies on the number 8 when it
        // expects the mirror's culling mask to be 1u << 8.
        engine::LayerMask::SetLayerName(8, "User");
        CommonConst::InitLayer();
        engine::Screen::SetSize(1280, 720);
        SceneObject* cam = SceneObject::Create("MainCam");
        cam->SetTag("MainCamera");
        cam->SetPosition({0, 8, -6});
        cam->SetEulerAngles({40, 10, 0});
        main = cam->AddComponent<Camera>();
        ground = SceneObject::Create("ground");
        // GetPlaneReflection depends on this tag: the last test swaps it for "Untagged" and gets
        // null.
        ground->SetTag("zudang01");
        // The position is static, so the (2, 3, 1) that the first test sets would otherwise carry
        // over into whichever test runs next.
        PlaneReflection::SetTransformPosition({0, 0, 0});
    }
    void TearDown() override {
        // The size test installs a device with a 4096 limit; this keeps it from reaching other
        // tests.
        engine::SystemInfo::Reset();
        engine::LayerMask::ResetToBuiltIn();
    }
    // A floor object whose renderer's first material is named `material`.
    std::shared_ptr<engine::Material> Floor(const std::string& object, const std::string& material, bool sampler = true) {
        auto m = std::make_shared<engine::Material>(material);
        // Passing sampler = false skips this, and the size test then expects the material to stay
        // without the property even after textures were bound to the others.
        if (sampler) m->SetTexture("_ReflectionTexture", nullptr);
        SceneObject::Create(object)->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(m);
        return m;
    }
    // Counts the recorded camera renders under the mirror camera's name. The tests expect 0 after
    // a tick with the mirror off, even when an earlier tick had a floor to render, so they read
    // the record as that of the latest tick.
    int MirrorRenders() {
        int n = 0;
        for (const auto& c : engine::Graphics::record().commands())
            n += c.type == engine::RenderCommandType::CameraRender && c.cameraName == "ReflectionCamera";
        return n;
    }

    engine::Player player{engine::ClockKind::Manual};
    Camera* main = nullptr;
    SceneObject* ground = nullptr;
};

TEST_F(PlaneReflectionTest, APointIsMirroredAboutTheRolesHeight) {
    PlaneReflection* p = PlaneReflection::GetPlaneReflection();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, PlaneReflection::GetPlaneReflection());  // one per ground
    Floor("floor", "floorMat");
    p->AddMaterial("floor");
    // Only the height may matter. With y = 3, a point at y = 5 goes to 2 * 3 - 5 = 1, while x and
    // z stay as they are despite the role's own 2 and 1.
    PlaneReflection::SetTransformPosition({2, 3, 1});
    player.Tick(0.016);
    EXPECT_EQ(MirrorRenders(), 1);
    SceneObject* camObject = p->reflectionCamera();
    ASSERT_NE(camObject, nullptr);
    Camera* mirror = camObject->GetComponent<Camera>();
    // The camera is disabled and yet one render was recorded, so the component asks for the render
    // itself instead of leaving it to the normal camera pass.
    EXPECT_FALSE(mirror->enabled());
    EXPECT_EQ(mirror->cullingMask(), 1u << 8);
    // The mirror view of (4, 5, 2) is the main camera's view of (4, 1, 2).
    engine_test::ExpectNear(mirror->worldToCameraMatrix().MultiplyPoint({4, 5, 2}),
                            main->worldToCameraMatrix().MultiplyPoint({4, 1, 2}));
    EXPECT_FLOAT_EQ(PlaneReflection::reflectionMat(1, 1), -1.0f);
    // The offset in the y row is twice the plane's height, 2 * 3 = 6, and goes with the -1 that
    // flips y.
    EXPECT_FLOAT_EQ(PlaneReflection::reflectionMat(1, 3), 6.0f);
    // A mirrored view reverses the winding of triangles, so culling is inverted while it is drawn.
    // If the flag stayed set, later cameras would draw back faces.
    EXPECT_FALSE(engine::Graphics::invertCulling());
}

TEST_F(PlaneReflectionTest, SizesBelowOneAreIgnoredAndLargeOnesClampedAndANewSizeRebindsEveryMaterial) {
    engine::SystemInfo device = engine::SystemInfo::Current();
    // A known device limit gives the request for 100000 below a definite result.
    device.maxTextureSize = 4096;
    engine::SystemInfo::Set(device);
    PlaneReflection* p = PlaneReflection::GetPlaneReflection();
    auto a = Floor("floorA", "matA");
    auto b = Floor("floorB", "matB");
    auto none = Floor("floorC", "matC", false);
    // floorA is given twice but counted once. floorC counts too, although its material has no
    // sampler for the texture.
    for (const char* o : {"floorA", "floorB", "floorC", "floorA"}) p->AddMaterial(o);
    EXPECT_EQ(p->materials().size(), 3u);
    player.Tick(0.016);
    auto first = p->reflectionTexture();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 512);
    EXPECT_EQ(first->name(), "planeReflectionRT");
    EXPECT_EQ(first->depth(), 16);
    EXPECT_TRUE(first->isPowerOfTwo());
    EXPECT_EQ(a->GetAnyTexture("_ReflectionTexture"), first);

    for (int ignored : {0, -5}) {
        p->ChangeTextureSize(ignored);
        EXPECT_EQ(p->m_TextureSize, 512);
    }
    p->ChangeTextureSize(100000);
    EXPECT_EQ(p->m_TextureSize, 4096);
    // The new size is followed by a tick before the texture is read again; the handle in first is
    // held so that the old texture can still be asked whether it was destroyed.
    p->ChangeTextureSize(256);
    player.Tick(0.016);
    auto second = p->reflectionTexture();
    ASSERT_NE(second, first);
    EXPECT_TRUE(first->destroyed());
    EXPECT_EQ(second->width(), 256);
    EXPECT_EQ(p->reflectionCamera()->GetComponent<Camera>()->targetTexture(), second);
    EXPECT_EQ(a->GetAnyTexture("_ReflectionTexture"), second);
    EXPECT_EQ(b->GetAnyTexture("_ReflectionTexture"), second);
    EXPECT_FALSE(none->HasProperty("_ReflectionTexture"));
}

TEST_F(PlaneReflectionTest, NothingIsMadeWithoutMaterialsAndADisableReleasesEverythingAtOnce) {
    PlaneReflection* p = PlaneReflection::GetPlaneReflection();
    SceneObject::Create("bare");  // no renderer: nothing registered
    p->AddMaterial("bare");
    p->AddMaterial("missing");
    player.Tick(0.016);
    EXPECT_TRUE(p->materials().empty());
    EXPECT_EQ(SceneObject::Find("ReflectionCamera"), nullptr);
    EXPECT_EQ(MirrorRenders(), 0);

    Floor("floor", "floorMat");
    p->AddMaterial("floor");
    player.Tick(0.016);
    auto texture = p->reflectionTexture();
    // A Ref reads as null once its object is destroyed, where a plain pointer would dangle.
    engine::Ref<SceneObject> camObject(p->reflectionCamera());
    ASSERT_TRUE(texture);
    // No tick runs between this call and the checks below it, so the release has to happen inside
    // ChangeState.
    p->ChangeState(false);
    EXPECT_TRUE(p->materials().empty());
    EXPECT_TRUE(texture->destroyed());
    EXPECT_EQ(camObject.Get(), nullptr);
    // A further frame shows that the mirror is not built again after the switch-off.
    player.Tick(0.016);
    EXPECT_EQ(MirrorRenders(), 0);
}

TEST_F(PlaneReflectionTest, NoGroundNoComponent) {
    ground->SetTag("Untagged");
    EXPECT_EQ(PlaneReflection::GetPlaneReflection(), nullptr);
}

}  // namespace
