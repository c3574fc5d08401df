// The test-scene tools on a real player: the function recorder and its table, the follow camera,
// the keyboard mover over terrain, and the overdraw view with and without its shader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>
#include <algorithm>

#include "diagnostics/developer_tools.h"
#include "diagnostics/hook_util.h"
#include "engine/animator.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/component_registry.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/layer_mask.h"
#include "engine/physics.h"
#include "engine/profiler.h"
#include "engine/render_settings.h"
#include "tests/model/model_fixture.h"

namespace {

class DeveloperTools : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        engine::Profiler::SetSource([this] {
            engine::MemoryFigures f;
            f.totalAllocatedMemory = allocated;
            return f;
        });
        HookUtil::Clear();
    }
    void TearDown() override {
        HookUtil::Clear();
        engine::Profiler::SetSource({});
        engine::Input::Reset();
        engine::LayerMask::ResetToBuiltIn();
        ModelFixture::TearDown();
    }
    // One recorded call taking `seconds` and allocating `bytes`.
    void Call(const char* name, double seconds, std::int64_t bytes) {
        HookUtil::Begin(name);
        allocated += bytes;
        player.Tick(seconds);
        HookUtil::End(name);
    }
    std::int64_t allocated = 64 << 20;
};

TEST_F(DeveloperTools, TheRecorderKeepsLastLargestAndTotalsOfAllocatingCallsOnly) {
    player.Tick(1.0);
    Call("idle", 0.5, 0);  // long but allocating nothing: no trace
    Call("Load", 0.003, 4096);
    Call("Load", 0.001, 2048);
    Call("Load", 0.002, 1024);
    Call("Other", 0.004, -512);
    Call("Tiny", 0.000001, 100);  // below the time filter

    ASSERT_EQ(HookUtil::StatisticaList.size(), 2u);
    const HookUtil::StatisticalData& d = HookUtil::StatisticaList[0];
    EXPECT_EQ(d.GetName(), "Load");
    EXPECT_NEAR(d.maxUseTime, 0.003, 1e-5);
    EXPECT_NEAR(d.newUseTime, 0.002, 1e-5);
    EXPECT_EQ(d.totalCall, 3u);
    EXPECT_NEAR(d.totalUseTime, 0.006, 1e-5);
    EXPECT_EQ(d.maxUseMemory, 4096);
    EXPECT_EQ(d.newUseMemory, 1024);
    EXPECT_EQ(d.totalUseMemory, 7168);
    EXPECT_EQ(d.newTotalAllocatedMemory, static_cast<std::uint32_t>((64 << 20) + 7168));
    EXPECT_EQ(HookUtil::StatisticaList[1].newUseMemory, -512);

    // Calls from another thread are ignored.
    std::thread([] {
        HookUtil::Begin("Load");
        HookUtil::End("Load");
    }).join();
    EXPECT_EQ(HookUtil::StatisticaList[0].totalCall, 3u);
}

TEST_F(DeveloperTools, TheTableIsWrittenWhollyIntoTheWritableFolder) {
    player.Tick(2.0);
    Call("Load", 0.003, 2048);
    ASSERT_TRUE(HookUtil::ExportStatisticalData());
    const std::string text = testing_support::ReadFile(dir / HookUtil::kExportFileName);
    const std::string header = std::string(HookUtil::kExportHeader) + "\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    // Name, seconds, MB, ms, KB, largest ms, largest KB, calls, total seconds, total MB; the
    // times are what float seconds give.
    EXPECT_EQ(text.substr(header.size()), "Load,2.003,64,3.000021,2,3.000021,2,1,0.003000021,0.001953125\n");
}

TEST_F(DeveloperTools, TheFollowCameraSitsBehindAndAboveTheRoleLookingAtItsHead) {
    engine::SceneObject* role = engine::SceneObject::Create("role");
    engine::SceneObject* cam = engine::SceneObject::Create("cam");
    auto* follow = cam->AddComponent<Engine::CameraFollow>();
    player.Tick(0.016);
    EXPECT_EQ(cam->position(), engine::Vector3{});  // no role: left alone

    follow->role = role;
    player.Tick(0.016);
    const engine::Vector3 p = cam->position();
    EXPECT_NEAR(p.x, -4.915, 1e-3);
    EXPECT_NEAR(p.y, 6.883, 1e-3);
    EXPECT_NEAR(p.z, -8.513, 1e-3);
    const engine::Vector3 want = (engine::Vector3{0, 1.39f, 0} - p).normalized();
    EXPECT_NEAR((cam->forward() - want).magnitude(), 0, 1e-4);

    role->SetPosition({10, 0, 5});
    player.Tick(0.016);
    EXPECT_NEAR(cam->position().x, 10 - 4.915, 1e-3);
    EXPECT_NEAR(follow->targetPos.z, 5 - 8.513, 1e-3);
}

TEST_F(DeveloperTools, TheMoverWalksTurnsRunsAndStandsOnTheTerrain) {
    constexpr int kTerrain = 8;
    engine::LayerMask::SetLayerName(kTerrain, "Terrain");
    engine::SceneObject* ground = engine::SceneObject::Create("ground");
    ground->SetLayer(kTerrain);
    ground->SetPosition({-50, 0, -50});
    ground->AddComponent<engine::TerrainCollider>()->SetHeights(2, 2, 100, {3, 3, 3, 3});
    engine::SceneObject* wall = engine::SceneObject::Create("not terrain");  // on another layer
    wall->SetPosition({-50, 0, -50});
    wall->AddComponent<engine::TerrainCollider>()->SetHeights(2, 2, 100, {9, 9, 9, 9});

    engine::SceneObject* walker = engine::SceneObject::Create("walker");
    auto* move = walker->AddComponent<Move>();
    player.Tick(0.1);
    EXPECT_NEAR(walker->position().y, 3, 1e-4);  // put on the terrain, not the other ground
    EXPECT_NEAR(walker->position().z, 0, 1e-4);

    engine::Input::InjectKeyDown(engine::KeyCode::W);
    player.Tick(0.1);
    EXPECT_NEAR(walker->position().z, 0.5, 1e-4);  // speed 5 along its forward axis

    engine::Input::InjectKeyDown(engine::KeyCode::LeftShift);
    player.Tick(0.1);  // still walking: the run speed is used from the next frame
    EXPECT_NEAR(walker->position().z, 1.0, 1e-4);
    EXPECT_EQ(move->MoveSpeed, Move::kRunSpeed);
    player.Tick(0.1);
    EXPECT_NEAR(walker->position().z, 2.0, 1e-4);

    engine::Input::InjectKeyUp(engine::KeyCode::W);
    engine::Input::InjectKeyUp(engine::KeyCode::LeftShift);
    engine::Input::InjectKeyDown(engine::KeyCode::D);
    player.Tick(0.1);  // turns 0.1 * 10 * 10 degrees
    EXPECT_NEAR(walker->forward().x, std::sin(10.0 * 3.14159265 / 180.0), 1e-4);
    EXPECT_NEAR(walker->position().z, 2.0, 1e-4);
}

TEST_F(DeveloperTools, TheMoverPlaysRunWhileWalkingAndStandOtherwise) {
    engine::SceneObject* walker = engine::SceneObject::Create("walker");
    auto* animator = walker->AddComponent<engine::Animator>();
    animator->SetRuntimeAnimatorController(std::make_shared<engine::AnimatorController>(
        "c", std::vector<std::shared_ptr<engine::AnimationClip>>{std::make_shared<engine::AnimationClip>("run", 1.0f),
                                                                 std::make_shared<engine::AnimationClip>("stand", 1.0f)}));
    walker->AddComponent<Move>();
    player.Tick(0.1);
    EXPECT_TRUE(animator->GetBool("loopPlay"));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, engine::Animator::StringToHash("stand"));
    engine::Input::InjectKeyDown(engine::KeyCode::S);
    player.Tick(0.1);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, engine::Animator::StringToHash("run"));
}

TEST_F(DeveloperTools, TheOverdrawViewNeedsItsShaderAndRestoresTheCamera) {
    engine::RenderSettings::SetFog(true);
    engine::SceneObject* o = engine::SceneObject::Create("cam");
    auto* camera = o->AddComponent<engine::Camera>();
    camera->SetClearFlags(engine::CameraClearFlags::Depth);
    camera->SetBackgroundColor({0.5f, 0.5f, 0.5f, 1});

    // No "Custom/Overdraw": enabling changes nothing.
    auto* view = o->AddComponent<DebugOverdrawMode>();
    player.Tick(0.016);
    view->ChangeMode();
    EXPECT_TRUE(engine::RenderSettings::fog());
    EXPECT_EQ(camera->clearFlags(), engine::CameraClearFlags::Depth);
    EXPECT_EQ(camera->replacementShader(), nullptr);
    EXPECT_FALSE(view->bChanged);
    view->SetEnabled(false);
    EXPECT_TRUE(engine::RenderSettings::fog());
    engine::Destroy(view);
    player.Tick(0.016);

    auto shader = std::make_shared<engine::Shader>(DebugOverdrawMode::kShaderName);
    engine::Shader::Register(shader);
    view = o->AddComponent<DebugOverdrawMode>();  // enabled on creation: the view is on
    EXPECT_FALSE(engine::RenderSettings::fog());
    EXPECT_EQ(camera->clearFlags(), engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->backgroundColor(), (engine::Color{0, 0, 0, 1}));
    EXPECT_EQ(camera->replacementShader(), shader);
    EXPECT_EQ(camera->replacementTag(), "");

    view->ChangeMode();
    EXPECT_TRUE(engine::RenderSettings::fog());
    EXPECT_EQ(camera->clearFlags(), engine::CameraClearFlags::Depth);
    EXPECT_EQ(camera->backgroundColor(), (engine::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(camera->replacementShader(), nullptr);
    view->ChangeMode();
    EXPECT_EQ(camera->replacementShader(), shader);
    view->SetEnabled(false);
    EXPECT_TRUE(engine::RenderSettings::fog());
    EXPECT_EQ(camera->replacementShader(), nullptr);
}

TEST_F(DeveloperTools, TemplatesMakeTheToolsByName) {
    RegisterDeveloperToolComponents();
    engine::SceneObject* o = engine::SceneObject::Create("o");
    auto* follow = static_cast<Engine::CameraFollow*>(
        engine::ComponentRegistry::AddByName(*o, "CameraFollow", {{"initialDistance", 6.0}, {"horizontalAngle", 90.0}}));
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->initialDistance, 6.0f);
    EXPECT_EQ(follow->initialAngle, 35.0f);
    for (const char* name : {"Move", "DebugOverdrawMode", "SyncSceneView", "DrawGizmosRaycastEditor"})
        EXPECT_NE(engine::ComponentRegistry::AddByName(*o, name, {}), nullptr) << name;
}

}  // namespace
