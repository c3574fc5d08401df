// Stored scenes: a scene asset from a bundle replaces the loaded root objects after the frames a
// load takes (objects kept across scenes stay), unknown names fail at once, the scene components
// read their fields, and static batching records what was combined when.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/camera.h"
#include "engine/layer_mask.h"
#include "engine/model_components.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace engine;

// The parent is an index into the scene's node list, with -1 for the top node, so the order of the
// nodes matters.
TemplateNode Node(int parent, std::string name, std::vector<TemplateComponent> components = {}) {
    TemplateNode n;
    n.parent = parent;
    n.name = std::move(name);
    n.components = std::move(components);
    return n;
}

// The destructor's body runs before the members are destroyed, so the bundle is unloaded while the
// player still exists. A test that loads no bundle leaves the pointer null.
class SceneManagerTest : public ::testing::Test {
protected:
    SceneManagerTest() {
        // Scenes name their components by text, such as "Camera", so the types are registered
        // before a test loads one.
        RegisterModelComponents();
        RegisterSceneComponents();
    }
    ~SceneManagerTest() override {
        if (bundle) bundle->Unload(true);
    }
    // "hill": a camera, ground of height 3 over x 0..4, z 0..4, and a root "hill" with two groups.
    void LoadHillBundle() {
        BundleWriter w("map/scene/hill");
        // Five points a side with cells of 1 span 0 to 4, and 5 x 5 points need exactly 25
        // heights.
        const nlohmann::json ground = {{"resolutionX", 5}, {"resolutionZ", 5}, {"cellSize", 1}, {"heights", std::vector<float>(25, 3.0f)}};
        // The indices are 0 top node, 1 camera, 2 ground, 3 inner "hill", 4 a, 5 a-child, 6 b; so
        // parent 3 puts a and b under the inner "hill", and parent 4 puts a-child under a.
        ASSERT_TRUE(w.AddScene("hill", {Node(-1, "hill"), Node(0, "Main Camera", {{"Camera", {{"fieldOfView", 50}}}}),
                                        Node(0, "ground", {{"TerrainCollider", ground}}), Node(0, "hill"), Node(3, "a"),
                                        Node(4, "a-child"), Node(3, "b")}))
            << w.error();
        auto bytes = w.ToBytes();
        ASSERT_TRUE(bytes);
        bundle = AssetBundle::LoadFromMemory(*bytes);
        ASSERT_TRUE(bundle);
    }

    Player player;
    std::shared_ptr<AssetBundle> bundle;
};

TEST_F(SceneManagerTest, ASceneFromABundleReplacesTheLoadedRootsAfterItsFrames) {
    LoadHillBundle();
    SceneObject* kept = SceneObject::Create("kept");
    DontDestroyOnLoad(kept);
    SceneObject::Create("old");
    // A shared setting, so it is put back to 1 after the loop for the tests that expect a load to
    // take one tick.
    SceneManager::loadFrames = 3;
    std::shared_ptr<SceneLoadOperation> op = SceneManager::LoadSceneAsync("hill");
    const int asked = Time::frameCount();
    while (!op->isDone()) {
        // The old scene has to stay complete until the load is done, not vanish when it is
        // requested.
        ASSERT_NE(SceneObject::Find("old"), nullptr);
        player.Tick(0.016);
        // Also ends the loop: a load that never finishes fails here instead of hanging the test.
        ASSERT_LE(Time::frameCount() - asked, 3);
    }
    SceneManager::loadFrames = 1;
    EXPECT_EQ(Time::frameCount() - asked, 3);
    EXPECT_FALSE(op->failed());
    EXPECT_EQ(player.activeSceneName(), "hill");
    EXPECT_EQ(SceneObject::Find("old"), nullptr);
    EXPECT_EQ(SceneObject::Find("kept"), kept);
    SceneObject* root = SceneObject::Find("hill");
    ASSERT_NE(root, nullptr);
    // Two children show that this is the inner "hill": the scene's top node is not created itself,
    // and its children become the root objects.
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->GetChild(0)->GetChild(0)->name(), "a-child");
    ASSERT_NE(SceneObject::Find("Main Camera"), nullptr);
    EXPECT_FLOAT_EQ(SceneObject::Find("Main Camera")->GetComponent<Camera>()->fieldOfView(), 50.0f);
    RaycastHit hit;
    // The line drops through x 2, z 2 and meets the ground at its height of 3; the one at x 9
    // passes beyond the edge at 4.
    EXPECT_TRUE(Physics::Linecast({2, 100, 2}, {2, -100, 2}, hit, Physics::kAllLayers));
    EXPECT_FLOAT_EQ(hit.point.y, 3.0f);
    EXPECT_FALSE(Physics::Linecast({9, 100, 2}, {9, -100, 2}, hit, Physics::kAllLayers));

    // Batching records the frame of each combined hierarchy.
    StaticBatchingUtility::ClearRecord();
    StaticBatchingUtility::Combine(root->GetChild(0));
    // One frame passes between the two calls, so their recorded frames must differ by exactly one.
    player.Tick(0.016);
    StaticBatchingUtility::Combine(root->GetChild(1));
    ASSERT_EQ(StaticBatchingUtility::combined().size(), 2u);
    EXPECT_EQ(StaticBatchingUtility::combined()[0].name, "a");
    EXPECT_EQ(StaticBatchingUtility::combined()[1].frame, StaticBatchingUtility::combined()[0].frame + 1);
}

TEST_F(SceneManagerTest, UnknownScenesFailAtOnceAndBuiltInScenesNeedNoBundle) {
    engine_test::LogCapture log;
    SceneObject::Create("old");
    std::shared_ptr<SceneLoadOperation> op = SceneManager::LoadSceneAsync("nowhere");
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_TRUE(log.Has(LogType::Error, "'nowhere' is neither built in nor in a loaded bundle"));
    // A tick is given to show that the failed request left no replacement waiting.
    player.Tick(0.016);
    EXPECT_NE(SceneObject::Find("old"), nullptr);

    SceneManager::AddBuiltinScene(std::make_shared<SceneAsset>("Empty", std::vector<TemplateNode>{Node(-1, "Empty")}));
    op = SceneManager::LoadSceneAsync("Empty");
    player.Tick(0.016);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_EQ(SceneObject::Find("old"), nullptr);
    // The scene holds only its top node, which makes no object, so the old root is gone and
    // nothing takes its place.
    EXPECT_EQ(player.rootCount(), 0);
    // The list of built-in scenes is not tied to this fixture, so the entry is removed by hand.
    SceneManager::RemoveBuiltinScene("Empty");

    // A terrain whose heights do not fill its grid stays empty rather than half there.
    BundleWriter w("map/scene/broken");
    // A 3 x 3 grid needs 9 heights and gets 2.
    ASSERT_TRUE(w.AddScene("broken", {Node(-1, "broken"),
                                      Node(0, "ground", {{"TerrainCollider", {{"resolutionX", 3}, {"resolutionZ", 3}, {"heights", {1, 2}}}}})}));
    bundle = AssetBundle::LoadFromMemory(*w.ToBytes());
    ASSERT_TRUE(bundle);
    ASSERT_TRUE(SceneManager::LoadScene("broken"));
    player.Tick(0.016);
    RaycastHit hit;
    // The object itself is still created; only its collider is left without ground to hit.
    EXPECT_NE(SceneObject::Find("ground"), nullptr);
    EXPECT_FALSE(Physics::Linecast({1, 100, 1}, {1, -100, 1}, hit, Physics::kAllLayers));
}

}  // namespace
