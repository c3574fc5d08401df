// The kept model roots over real scene objects: which adds park and which keep the placement,
// that the roots outlive scene loads and come back for a new player, and the debug dumps.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation.h"
#include "engine/rendering.h"
#include "foundation/log_module.h"
#include "model/model_hierarchy_manager.h"
#include "tests/model/model_fixture.h"

using engine::SceneObject;

namespace {

// Runs on the model fixture's player and log folder and reaches the roots through the manager's
// singleton. The tests put objects under the roots, then check parent, position and active state,
// or read the dump back from the debug log.
class ModelRoots : public ModelFixture {
protected:
    ModelHierarchyManager* roots = ModelHierarchyManager::Instance();
};

TEST_F(ModelRoots, ParkedObjectsAreInactiveFarAwayAndLiveOnesKeepTheirPlacement) {
    SceneObject* live = SceneObject::Create("live");
    // A position away from the origin, so that a reset on reparenting would show.
    live->SetPosition({1, 2, 3});
    roots->AddToInstanceRoot(live);
    EXPECT_EQ(live->parent(), roots->GetModelInstanceRoot());
    engine_test::ExpectNear(live->position(), {1, 2, 3});
    EXPECT_TRUE(live->activeSelf());

    SceneObject* trail = SceneObject::Create("after-image");
    roots->AddtoTempSceneObjectRoot(trail);
    EXPECT_EQ(trail->parent(), roots->GetTempSceneObjectRoot());

    SceneObject* parked = SceneObject::Create("pooled");
    roots->AddToInstancePoolRoot(parked);
    // A parked object is switched off and also moved far away. The position is checked as a local
    // one, relative to the pool root.
    EXPECT_FALSE(parked->activeSelf());
    EXPECT_EQ(parked->parent(), roots->GetModelInstancePoolRoot());
    engine_test::ExpectNear(parked->localPosition(), {-10000, -10000, -10000});
    // A null object is accepted and ignored; the test only needs the call to return.
    roots->AddToBoneTemplateRoot(nullptr);

    // The roots must survive a scene change together with what hangs under them.
    player.LoadScene("next");
    player.Tick(0.02);
    EXPECT_NE(SceneObject::Find("ModelInstanceRoot"), nullptr);
    EXPECT_NE(SceneObject::Find("BoneTemplatePool"), nullptr);
    // Only "live" is counted here: the after-image hangs under the temporary root and the parked
    // object under the pool root.
    EXPECT_EQ(roots->GetModelInstanceRoot()->childCount(), 1);
}

TEST_F(ModelRoots, ARootTakenAwayIsMadeAgain) {
    // A client restarted in one process brings a new player; the old one took the roots with it.
    engine::Ref<SceneObject> before(roots->GetModelTemplateRoot());
    ASSERT_TRUE(before);
    // Destroyed at once and not at the end of the frame, so the next getter call already finds its
    // root gone and has to make another.
    engine::DestroyImmediate(before.Get());
    SceneObject* after = roots->GetModelTemplateRoot();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->name(), "ModelTemplatePool");
    // The replacement must carry the keep-across-scenes mark too, or it would vanish with the next
    // scene load.
    EXPECT_TRUE(after->keptAcrossScenes());
}

TEST_F(ModelRoots, TheDumpsListEachChildsRenderersMaterialsAndAnimation) {
    // The debug log flag and the log level are both opened up for the dump and set back below,
    // because they are global and would otherwise carry over into later tests.
    QLog::m_open_log_debug = true;
    LogModule::Instance().SetLogLevel(LogManagerInterface::LL_DEBUG);
    SceneObject* tmpl = SceneObject::Create("model/npc/guard");
    tmpl->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::make_shared<engine::Material>("skin"));
    tmpl->AddComponent<engine::Animation>();
    roots->AddToObjectTemplateRoot(tmpl);
    roots->GetModelTemplatePoolNodeAllInfo();
    roots->GetModelRootNodeAllInfo();
    // The log is closed before the file is read, so that the text is complete.
    QLog::QuitGame();
    QLog::m_open_log_debug = false;
    LogModule::Instance().SetLogLevel(LogManagerInterface::LL_INFO);
    const std::string log = testing_support::ReadFile(dir / "game_debug.log");
    EXPECT_NE(log.find("-----------ModelTemplatePoolNode All Info ------------"), std::string::npos);
    EXPECT_NE(log.find("---------------ModelRootNode All Info ----------------"), std::string::npos);
    EXPECT_NE(log.find("modelName    meshRenderExist    skinnedMeshRenderExist    matExist    animationExits"),
              std::string::npos);
    // The row follows the header's columns: a mesh renderer, no skinned one, a material and an
    // animation, just as the template was built above.
    EXPECT_NE(log.find("     model/npc/guard      True       False      True       True"), std::string::npos);
}

}  // namespace
