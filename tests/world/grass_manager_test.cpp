// Flowers: planting (the quad, its channels, the cell key, the shared material), the bend step
// and what it writes, scene changes and the quit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/mesh.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "tests/support/app_folders.h"
#include "world/grass_manager.h"

namespace {

using engine::Vector2;
using engine::Vector4;

// Drives the flower manager by hand: each test plants with CreateGrass, reads the result back from
// the flowers() map and the scene objects, and calls Update, ChangeNewScene or OnDestroy itself in
// place of a running game. SetUp replaces the singleton so that no flower of an earlier test is
// left. TearDown destroys the flowers, ticks the player and then drops the singletons. The tests
// tick the player wherever destroyed objects have to be gone before the next check.
class GrassTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLog::OpenLog(0);
        // A fixed seed makes the random offsets and sizes repeat from run to run; the checks still
        // use ranges rather than the drawn values.
        engine::Random::InitState(66);
        GrassManager::DestroyInstance();
        grass = GrassManager::GetInstance();
    }
    void TearDown() override {
        // The quit comes before the tick so that the objects it destroys are gone before the
        // singletons and the player are taken down. After a test that has already called OnDestroy
        // this is a second call, so a repeat has to do no harm.
        grass->OnDestroy();
        player.Tick(0.016);
        GrassManager::DestroyInstance();
        ShaderManager::DestroyInstance();
        player.Shutdown();
        QLog::QuitGame();
    }
    int RootsNamed(const std::string& name) const {
        int n = 0;
        for (int i = 0; i < player.rootCount(); ++i) n += player.GetRoot(i)->name() == name ? 1 : 0;
        return n;
    }
    // Hands out a reference into the manager's own list, so a test can watch the forces change
    // across Update calls without a new lookup. A key with no entry makes at() throw.
    const GrassManager::FlowersInfo& Only(const char* key) {
        const auto& list = grass->flowers().at(key);
        EXPECT_EQ(list.size(), 1u);
        return list.front();
    }

    testing_support::AppFolders folders;
    engine::Player player;
    GrassManager* grass = nullptr;
};

TEST_F(GrassTest, APlantedFlowerIsTheBendableQuadUnderTheRoot) {
    EXPECT_EQ(GrassManager::flowerRoot(), nullptr);
    grass->CreateGrass(10.5f, 2, -3.5f);  // before any scene change: the root is made
    engine::SceneObject* root = GrassManager::flowerRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "flower_root");
    EXPECT_TRUE(root->keptAcrossScenes());
    ASSERT_EQ(root->childCount(), 1);

    // The key joins the rounded x and the rounded z without its minus sign: 10.5 goes to 10 and
    // -3.5 to -4, which gives 10:4.
    const GrassManager::FlowersInfo& f = Only("10:4");  // both halves to the even neighbour
    EXPECT_FLOAT_EQ(f.realForces, -0.01f);
    EXPECT_EQ(f.targetForce, GrassManager::kNoTarget);
    engine::SceneObject* go = f.go.Get();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name(), "tarn_flower");
    EXPECT_EQ(go->parent(), root);
    // Placed within a unit, the y jitter mirrored in z, leaning 60 degrees.
    const engine::Vector3 at = go->position();
    EXPECT_LE(std::abs(at.x - 10.5f), 1.0f);
    EXPECT_LE(std::abs(at.y - 2), 1.0f);
    EXPECT_NEAR(at.y - 2, -(at.z + 3.5f), 1e-5f);
    const engine::Vector3 up = go->rotation() * engine::Vector3::up();
    // The y of the turned up vector is the cosine of the lean, and the cosine of 60 degrees is
    // 0.5.
    EXPECT_NEAR(up.y, 0.5f, 1e-4f);

    const engine::Mesh& mesh = *f.goMesh;
    EXPECT_EQ(go->GetComponent<engine::MeshFilter>()->sharedMesh().get(), &mesh);
    EXPECT_EQ(mesh.name(), "ScriptedMesh");
    ASSERT_EQ(mesh.vertexCount(), 4);
    // Vertex 1 holds half the width, as the quad is centred on x, and vertex 2 holds the height.
    const float w = mesh.vertices()[1].x * 2, h = mesh.vertices()[2].y;
    EXPECT_GE(w, 1.5f);
    EXPECT_LE(w, 2.0f);
    EXPECT_GE(h, 1.0f);
    EXPECT_LE(h, 2.5f);
    EXPECT_EQ(mesh.vertices()[3], (engine::Vector3{-w / 2, h, 0}));
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(mesh.uv(), (std::vector<Vector2>{{0.01f, 0.01f}, {0.1875f, 0.01f}, {0.1875f, 0.1875f}, {0.01f, 0.1875f}}));
    EXPECT_EQ(mesh.GetUVDimension(1), 4);
    EXPECT_EQ(mesh.GetUVs(1)[0], (Vector4{0, 0.93f, 1.01f, 0}));
    const Vector4 top = mesh.GetUVs(1)[2];
    EXPECT_EQ(top.x, 1.0f);
    // The value follows the height, 0.2 * h / 2.5, times a factor from 0.8 to 1.2: a flower 2.5
    // high gets 0.16 to 0.24, one 1 high 0.064 to 0.096. The 1e-6 takes up float rounding.
    EXPECT_GE(top.y, 0.8f * 0.2f * h / 2.5f - 1e-6f);
    EXPECT_LE(top.y, 1.2f * 0.2f * h / 2.5f + 1e-6f);
    // 90 with a fifth either way.
    EXPECT_GE(top.z, 72.0f);
    EXPECT_LE(top.z, 108.0f);
    EXPECT_EQ(mesh.GetUVDimension(2), 2);
    for (const Vector4& b : mesh.GetUVs(2)) EXPECT_EQ(b, (Vector4{1, 161, 0, 0}));
    EXPECT_EQ(mesh.tangents()[2], (Vector4{1, 0.77f, 60.5f, 0}));
    EXPECT_EQ(mesh.tangents()[1], (Vector4{0, 0.93f, 1.01f, 0}));
    for (const engine::Vector3& n : mesh.normals()) EXPECT_NEAR(std::abs(n.z), 1.0f, 1e-6f);

    // Every flower shares the one material, made with its texture on the first planting.
    grass->CreateGrass(-0.5f, 0, 0.5f);
    // -0.5 and 0.5 both round to zero, and the key must not keep a minus sign from the negative
    // zero.
    ASSERT_EQ(grass->flowers().at("0:0").size(), 1u);
    const auto mat = grass->material();
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->name(), "Z9/Scene/Flower");
    for (const auto& [key, list] : grass->flowers())
        EXPECT_EQ(list.front().go->GetComponent<engine::MeshRenderer>()->sharedMaterial(), mat) << key;
    grass->CreateGrass(10.4f, 0, -4.4f);
    // 10.4 and -4.4 round to the cell of the first flower, so the two share one list.
    EXPECT_EQ(grass->flowers().at("10:4").size(), 2u);
    EXPECT_EQ(grass->material(), mat);

    // Nowhere to plant: logged, nothing made.
    grass->CreateGrass(std::nanf(""), 0, 0);
    grass->CreateGrass(0, 0, 1e30f);
    EXPECT_EQ(root->childCount(), 3);
}

TEST_F(GrassTest, APushRisesFastSettlesSlowlyAndRewritesOnlyChangedFrames) {
    grass->ChangeNewScene();
    grass->CreateGrass(3, 0, -7);
    const GrassManager::FlowersInfo& f = Only("3:7");
    const engine::Mesh& mesh = *f.goMesh;

    // At rest nothing changes and nothing is written.
    auto version = mesh.version();
    grass->Update();
    EXPECT_EQ(mesh.version(), version);

    grass->AddForce(3, 7, 1.0f);
    grass->AddForce(4, 7, 1.0f);  // no flowers there
    std::vector<float> bends;
    for (int frame = 0; frame < 40; ++frame) {
        version = mesh.version();
        grass->Update();
        const bool changed = mesh.version() != version;
        // The first frame without a write ends the settling; the limit of 40 frames stops the loop
        // if that frame never comes.
        if (!changed) {
            EXPECT_LE(f.realForces, 0.0f);
            break;
        }
        bends.push_back(f.realForces);
        const auto& bend = mesh.GetUVs(2);
        EXPECT_EQ(bend[0], (Vector4{1, 161, 0, 0}));
        EXPECT_EQ(bend[1], (Vector4{1, 161, 0, 0}));
        // The foot keeps its rest value while the two top vertices move: a force of 0.39 is
        // written as 1.39.
        EXPECT_FLOAT_EQ(bend[2].x, 1 + f.realForces);
        EXPECT_EQ(bend[3], bend[2]);
        EXPECT_EQ(bend[2].y, 161.0f);
    }
    ASSERT_GE(bends.size(), 5u);
    // A frame below the target adds 0.4 and any other takes off 0.04. From -0.01 the bend reaches
    // 1.19 in three frames, which passes the target of 1.0, so the target is dropped and the fall
    // begins.
    const float expected[] = {0.39f, 0.79f, 1.19f, 1.15f, 1.11f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(bends[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(bends.size(), 3u + 30u);  // 1.19 down by 0.04 to about -0.01
    EXPECT_EQ(f.targetForce, GrassManager::kNoTarget);
    version = mesh.version();
    grass->Update();
    EXPECT_EQ(mesh.version(), version);

    // A push below the bend: it falls until below, then rises once and the target goes.
    grass->AddForce(3, 7, 2.0f);
    // Five rises from about -0.01 give 1.99, still under 2.0, so a sixth follows.
    for (int i = 0; i < 6; ++i) grass->Update();  // 2.39 at the sixth frame
    EXPECT_NEAR(f.realForces, 2.39f, 1e-4f);
    // 2.39 lies above the new target, so the bend falls to 2.35, 2.31 and 2.27. The next frame
    // finds it below 2.3 and adds 0.4, which passes the target and clears it.
    grass->AddForce(3, 7, 2.3f);
    grass->Update();
    grass->Update();
    grass->Update();
    EXPECT_NEAR(f.realForces, 2.27f, 1e-4f);
    grass->Update();
    EXPECT_NEAR(f.realForces, 2.67f, 1e-4f);
    EXPECT_EQ(f.targetForce, GrassManager::kNoTarget);
}

TEST_F(GrassTest, SceneChangesLeaveOneEmptyRootAndTheQuitTakesIt) {
    grass->ChangeNewScene();
    grass->CreateGrass(0, 0, 0);
    grass->CreateGrass(5, 0, 5);
    engine::SceneObject* root = GrassManager::flowerRoot();
    ASSERT_NE(root, nullptr);
    // Two changes with no tick between them must neither make a second root nor replace the first;
    // the pointer and the count by name check both.
    grass->ChangeNewScene();
    grass->ChangeNewScene();
    player.Tick(0.016);
    EXPECT_EQ(GrassManager::flowerRoot(), root);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_TRUE(grass->flowers().empty());
    EXPECT_EQ(RootsNamed("flower_root"), 1);

    grass->CreateGrass(1, 0, 1);
    // The Ref reads as null once its object is destroyed, so it can be asked after the quit, when
    // the manager's list can no longer be used for that.
    const engine::Ref<engine::SceneObject> flower = grass->flowers().begin()->second.front().go;
    grass->OnDestroy();
    player.Tick(0.016);
    EXPECT_EQ(flower.Get(), nullptr);
    EXPECT_EQ(GrassManager::flowerRoot(), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("flower_root"), nullptr);
    // The material lives for the run.
    EXPECT_NE(grass->material(), nullptr);
}

}  // namespace
