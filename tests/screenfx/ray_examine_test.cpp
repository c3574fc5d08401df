// Occluders between a camera and a character, on real box colliders: hidden on the first look,
// shown again once out of the way, the widened search from inside a building, and what stays.
#include <gtest/gtest.h>

#include <string>

#include "core/util.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"
#include "screenfx/ray_examine.h"
#include "tests/support/app_folders.h"

namespace {

constexpr int kOccluderLayer = 9;
constexpr int kMask = 1 << kOccluderLayer;

class RayExamineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        cameraObject = engine::SceneObject::Create("camera");
        ray = cameraObject->AddComponent<RayExamine>();
        role = engine::SceneObject::Create("role");
        role->SetLocalPosition({0, 0, 10});
        ray->SetRoleTransform(role);
        ray->SetLayerMask(kMask);
    }
    void TearDown() override { QLog::QuitGame(); }

    // A box of the given size at the position, with a renderer of its own, a child and a grandchild.
    engine::SceneObject* Box(const char* name, engine::Vector3 at, engine::Vector3 size, int layer = kOccluderLayer) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->SetLayer(layer);
        o->SetLocalPosition(at);
        o->AddComponent<engine::BoxCollider>()->size = size;
        o->AddComponent<engine::MeshRenderer>();
        engine::SceneObject* child = engine::SceneObject::Create(std::string(name) + "/child", o);
        engine::SceneObject::Create(std::string(name) + "/grandchild", child);
        return o;
    }
    static bool Shown(engine::SceneObject* o) {
        return o->GetComponent<engine::MeshRenderer>()->enabled() && o->GetChild(0)->activeSelf();
    }
    std::string ClientLog() const { return testing_support::ReadFile(folders.data() / "client.log"); }

    testing_support::AppFolders folders;
    engine::Player player{engine::ClockKind::Manual};
    engine::SceneObject* cameraObject = nullptr;
    engine::SceneObject* role = nullptr;
    RayExamine* ray = nullptr;
};

TEST_F(RayExamineTest, AWallInTheWayIsHiddenAndShownAgainOnceTheViewIsClear) {
    engine::SceneObject* wall = Box("wall", {0, 0, 5}, {4, 4, 1});
    engine::SceneObject* grandchild = wall->GetChild(0)->GetChild(0);
    ray->UpdateRay();
    EXPECT_FALSE(wall->GetComponent<engine::MeshRenderer>()->enabled());
    EXPECT_FALSE(wall->GetChild(0)->activeSelf());
    EXPECT_TRUE(grandchild->activeSelf());  // only direct children are switched
    EXPECT_FALSE(grandchild->activeInHierarchy());
    ray->UpdateRay();  // still in the way: stays hidden
    EXPECT_FALSE(Shown(wall));

    cameraObject->SetLocalPosition({20, 0, 10});  // a clear line of sight along x
    ray->UpdateRay();
    EXPECT_TRUE(Shown(wall));
    EXPECT_TRUE(ray->hidden().empty());
}

TEST_F(RayExamineTest, ObjectsOffTheMaskAndWithoutACharacterStayAsTheyAre) {
    engine::SceneObject* other = Box("other", {0, 0, 5}, {4, 4, 1}, 3);
    engine::SceneObject* wall = Box("wall", {0, 0, 6}, {4, 4, 1});
    ray->SetRoleTransform(nullptr);
    ray->UpdateRay();
    EXPECT_TRUE(Shown(wall));
    ray->SetRoleTransform(role);
    ray->UpdateRay();
    EXPECT_TRUE(Shown(other));
    EXPECT_FALSE(Shown(wall));
}

TEST_F(RayExamineTest, FromInsideAColliderEverythingOnTheMaskNearTheCharacterIsHidden) {
    engine::SceneObject* house = Box("house", {0, 0, 0}, {3, 3, 3});  // the camera stands inside
    engine::SceneObject* near = Box("near", {0, 15, 10}, {1, 1, 1});    // off the ray, within 2d = 20
    engine::SceneObject* far = Box("far", {0, 40, 10}, {1, 1, 1});
    engine::SceneObject* offMask = Box("offMask", {0, 5, 10}, {1, 1, 1}, 3);
    ray->UpdateRay();
    EXPECT_FALSE(Shown(house));
    EXPECT_FALSE(Shown(near));
    EXPECT_TRUE(Shown(far));
    EXPECT_TRUE(Shown(offMask));

    // ClearGoList forgets them without showing them; a later look does not show them either.
    ray->ClearGoList();
    EXPECT_NE(ClientLog().find("ClearGoList goSet.Count:2"), std::string::npos);
    EXPECT_TRUE(ray->hidden().empty());
    cameraObject->SetLocalPosition({20, 0, 10});
    ray->UpdateRay();
    EXPECT_FALSE(Shown(house));
    EXPECT_FALSE(Shown(near));
}

}  // namespace
