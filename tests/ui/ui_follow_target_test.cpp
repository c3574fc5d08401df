// The follow target with a real perspective game camera: placement in design units for screens
// narrower and wider than the design, targets behind the camera and parked off the screen, the
// older rule's UI-camera world point, the distance rule with its band and growth, freezing, and
// removal once the target is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/player.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"
#include "ui/ui_follow_target.h"

using engine::Vector3;

namespace {

// Runs the follower inside a real player, one tick at a time, against a camera that turns chosen
// screen pixels into world points. Tests place a target, step a frame and read where the follower
// went. The follower keeps part of its state in static fields, so each test starts by resetting
// them.
class FollowTarget : public testing::Test {
protected:
    void SetUp() override {
        // The path must be in place before the log opens, so that client.log lands in the
        // temporary directory where the last test reads it.
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(0);
        // These statics outlive a test. One test widens the band to 3 and publishes a main role,
        // which would change the distances in whichever test came next.
        UIFollowTarget::mOutSize = 2;
        UIFollowTarget::mShowScaleSpeed = 0.1f;
        UIFollowTarget::main_role_pos_info = {};
        UIFollowTarget::frame = -1;
        player = std::make_unique<engine::Player>();
        engine::SceneObject* cam = engine::SceneObject::Create("Main Camera");
        // The tests never hand this camera to a follower; the tag is what marks it as the main
        // one.
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<engine::Camera>();
        Frame();
    }
    void TearDown() override {
        // The player goes first, while the singletons and the log that its objects may still use
        // exist. The screen is reset last because tests change its size.
        player->Shutdown();
        player.reset();
        SingletonRegistry::DestroyAll();
        QLog::QuitGame();
        engine::Screen::ResetForTests();
    }
    void Frame() { player->Tick(1.0 / 30.0); }
    engine::SceneObject* Target(Vector3 at) {
        engine::SceneObject* t = engine::SceneObject::Create("target");
        t->SetPosition(at);
        return t;
    }
    // A UI object following a new target, stepped once by its start.
    UIFollowTarget* Follow(engine::SceneObject* target, bool next = true, int showHeight = 0) {
        // Create only attaches the component. The frame that follows runs its start, so the
        // returned follower already has its first position.
        engine::SceneObject* ui = engine::SceneObject::Create("follower");
        UIFollowTarget::Create(ui, target, next, showHeight);
        Frame();
        return ui->GetComponent<UIFollowTarget>();
    }
    // The world point at a screen pixel, 10 units in front of the camera.
    Vector3 AtScreen(float x, float y) const { return camera->ScreenToWorldPoint({x, y, 10}); }

    // Members are destroyed in reverse order, so the directory outlives the player and the log
    // capture. The camera pointer owns nothing; the object belongs to the player's scene.
    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
    engine::Camera* camera = nullptr;
};

void ExpectNear(Vector3 got, Vector3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 0.05f) << what;
    EXPECT_NEAR(got.y, want.y, 0.05f) << what;
    EXPECT_NEAR(got.z, want.z, 0.05f) << what;
}

// On 1280 x 720 the scale is 1440 / 1280 = 1.125, so the height spans 810 units and the top edge
// lies at 405. On 2400 x 1080 it is 720 / 1080, so the width spans 1600 and a quarter of the way
// across is (0.25 - 0.5) * 1600 = -400.
TEST_F(FollowTarget, TheNewRulePlacesInDesignUnitsOfTheScreensShape) {
    struct Case {
        const char* what;
        int w, h;
        float sx, sy;  // screen fraction of the target's spot
        Vector3 want;
    };
    // Narrower than 2:1 the width spans 1440 units; wider, the height spans 720.
    const Case cases[] = {
        {"centre", 1280, 720, 0.5f, 0.5f, {0, 0, 0}},
        {"right edge of 16:9", 1280, 720, 1.0f, 0.5f, {720, 0, 0}},
        {"top edge of 16:9", 1280, 720, 0.5f, 1.0f, {0, 405, 0}},
        {"top right of 2400 x 1080", 2400, 1080, 1.0f, 1.0f, {800, 360, 0}},
        {"lower left quarter of 2400 x 1080", 2400, 1080, 0.25f, 0.25f, {-400, -180, 0}},
    };
    for (const Case& c : cases) {
        // The size is set before AtScreen is called, since the same pixel means another world
        // point on another screen.
        engine::Screen::SetSize(c.w, c.h);
        Frame();
        UIFollowTarget* f = Follow(Target(AtScreen(c.sx * c.w, c.sy * c.h)));
        ExpectNear(f->sceneObject()->localPosition(), c.want, c.what);
    }
}

TEST_F(FollowTarget, BehindTheCameraIsLowerLeftOutsideAndParkedObjectsStayPut) {
    engine::SceneObject* target = Target({0, 0, -10});
    UIFollowTarget* f = Follow(target);
    // lastPos counts half screens from the centre, so -1 to 1 is in view. Behind the camera it is
    // fixed at -2, which gives -2 * 720 = -1440 and -2 * 405 = -810.
    EXPECT_EQ(f->lastPos, (Vector3{-2, -2, 0}));
    ExpectNear(f->sceneObject()->localPosition(), {-1440, -810, 0}, "behind");

    // Out of view in front: moved once (the last place was not far off), then parked.
    target->SetPosition(AtScreen(1280 * 3.0f, 360));  // p.x = 5
    Frame();
    EXPECT_NEAR(f->lastPos.x, 5.0f, 1e-3f);
    const Vector3 parked = f->sceneObject()->localPosition();
    target->SetPosition(AtScreen(1280 * 4.0f, 360));
    Frame();
    EXPECT_EQ(f->sceneObject()->localPosition(), parked);
    // Back in view: followed again.
    target->SetPosition(AtScreen(640, 360));
    Frame();
    ExpectNear(f->sceneObject()->localPosition(), {0, 0, 0}, "back in view");
}

TEST_F(FollowTarget, TheOlderRulePutsTheObjectOnTheSameScreenSpotOfTheUICamera) {
    engine::SceneObject* uiCam = engine::SceneObject::Create("UICamera");
    uiCam->SetPosition({1000, 1000, 0});
    auto* ui = uiCam->AddComponent<engine::Camera>();
    ui->SetOrthographic(true);
    ui->SetOrthographicSize(3.6f);
    engine::SceneObject* target = Target(AtScreen(1000, 200));
    engine::SceneObject* o = engine::SceneObject::Create("follower");
    UIFollowTarget::Create(o, target);
    // The UI camera is set between Create and the first frame, because the start already places
    // the object. That is why Follow, which steps a frame itself, is not used here.
    o->GetComponent<UIFollowTarget>()->uiCamera = ui;
    Frame();
    // The result is projected back through the UI camera, so the check holds wherever that camera
    // stands: the pixel must again be 1000, 200.
    const Vector3 onUi = ui->WorldToScreenPoint(o->position());
    EXPECT_NEAR(onUi.x, 1000, 0.05f);
    EXPECT_NEAR(onUi.y, 200, 0.05f);
}

TEST_F(FollowTarget, TheChildShowsNearTheMainRoleStaysInTheBandAndGrowsIn) {
    // A follower with a show height publishes its target as the main role, with the height as the
    // radius in w. The others measure their distance from that point.
    Follow(Target({0, 0, 10}), true, 10);  // the main role publishes radius 10
    ASSERT_EQ(UIFollowTarget::main_role_pos_info.w, 10.0f);
    engine::SceneObject* target = Target({20, 0, 10});
    engine::SceneObject* ui = engine::SceneObject::Create("name plate");
    engine::SceneObject* child = engine::SceneObject::Create("bar", ui);
    // The child is shown and hidden by its local z alone: 0 when shown, kHiddenZ when hidden.
    child->SetLocalPosition({0, 0, UIFollowTarget::kHiddenZ});
    UIFollowTarget::Create(ui, target, true);
    ui->GetComponent<UIFollowTarget>()->SetControlShow(child);
    Frame();
    EXPECT_EQ(child->localPosition().z, UIFollowTarget::kHiddenZ);
    target->SetPosition({9, 0, 10});
    Frame();
    // Revealed: at its place with 0.1, not squared.
    EXPECT_EQ(child->localPosition(), (Vector3{0, 0, 0}));
    EXPECT_FLOAT_EQ(child->localScale().x, 0.1f);
    EXPECT_EQ(child->localScale().z, 1.0f);
    std::vector<float> grown;
    for (int i = 0; i < 12; ++i) {
        Frame();
        grown.push_back(child->localScale().x);
    }
    // The factor grows by 0.1 a frame and the scale is its square: 0.2 gives 0.04, 0.3 gives 0.09,
    // and so on up to 1. The first growth frame is therefore smaller than the 0.1 of the reveal.
    const float want[] = {0.04f, 0.09f, 0.16f, 0.25f, 0.36f, 0.49f, 0.64f, 0.81f, 1.0f};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(grown[i], want[i], 1e-5f) << i;
    EXPECT_EQ(grown[9], grown[8]);  // nine growth frames, then the factor is past 1
    EXPECT_GT(ui->GetComponent<UIFollowTarget>()->mShowScale, 1.0f);

    target->SetPosition({11, 0, 10});
    Frame();
    EXPECT_EQ(child->localPosition().z, 0.0f) << "inside the band it stays shown";
    // The band reaches to 10 + 2 = 12. At 11 the child stayed shown, while at 12.5 it is hidden.
    target->SetPosition({0, -12.5f, 10});
    Frame();
    EXPECT_EQ(child->localPosition().z, UIFollowTarget::kHiddenZ);
    // The distance is now exactly 10, which still counts as near. Being revealed again restarts
    // the growth at 0.1.
    target->SetPosition({0, 0, 20});
    Frame();
    EXPECT_EQ(child->localPosition().z, 0.0f);
    EXPECT_FLOAT_EQ(child->localScale().x, 0.1f);

    // A wider band keeps 12.5 shown; a speed of 0 keeps the speed.
    UIFollowTarget::ChangeShowScaleSpeed(0, 3);
    EXPECT_EQ(UIFollowTarget::mOutSize, 3.0f);
    EXPECT_EQ(UIFollowTarget::mShowScaleSpeed, 0.1f);
    // The band now ends at 13, so the child shown at distance 10 stays shown at 12.5.
    target->SetPosition({12.5f, 0, 10});
    Frame();
    EXPECT_EQ(child->localPosition().z, 0.0f);
}

TEST_F(FollowTarget, FrozenWhileInvisibleAndRemovedOnTheSecondFrameAfterTheTargetGoes) {
    engine::SceneObject* target = Target(AtScreen(640, 360));
    UIFollowTarget* f = Follow(target);
    // Passing true stops the following and false resumes it. On resuming, the follower goes
    // straight to where the target is now.
    f->SetVisible(true);
    target->SetPosition(AtScreen(1280, 360));
    Frame();
    ExpectNear(f->sceneObject()->localPosition(), {0, 0, 0}, "frozen");
    f->SetVisible(false);
    Frame();
    ExpectNear(f->sceneObject()->localPosition(), {720, 0, 0}, "resumed");

    // The reference is taken while the object lives and turns false once it is destroyed. The
    // follower's pointer must not be used after that, because the whole object goes, not just the
    // component.
    engine::Ref<engine::SceneObject> own(f->sceneObject());
    f->clearTarget();
    Frame();
    EXPECT_TRUE(own);
    Frame();
    EXPECT_FALSE(own);
}

TEST_F(FollowTarget, StartingWithoutATargetIsAnErrorAndDisablesTheComponent) {
    engine::SceneObject* o = engine::SceneObject::Create("lonely");
    // Create with no target adds no component at all. To reach the error in the start, the
    // component has to be added directly.
    UIFollowTarget::Create(o, nullptr);
    EXPECT_EQ(o->GetComponent<UIFollowTarget>(), nullptr);
    auto* f = o->AddComponent<UIFollowTarget>();
    Frame();
    EXPECT_FALSE(f->enabled());
    // The log is closed before its file is read, then opened again so that TearDown finds it as
    // SetUp left it.
    QLog::QuitGame();
    EXPECT_NE(testing_support::ReadFile(dir / "client.log").find("Expected to have 'target' set to a valid transform"),
              std::string::npos);
    QLog::OpenLog(0);
}

}  // namespace
