// The artists' effect check over real scene objects, renderers and materials: which roots it
// lists as missing a material or texture or holding inactive objects, and the two files it writes
// into the writable folder once its list is done.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "diagnostics/effect_check_test.h"
#include "engine/assets/asset_types.h"
#include "engine/rendering.h"
#include "tests/model/model_fixture.h"

namespace {

class EffectCheck : public ModelFixture {
protected:
    void TearDown() override {
        EffectCheckTest::miss_mat_template_list.clear();
        EffectCheckTest::active_template_list.clear();
        EffectCheckTest::DestroyInstance();
        ModelFixture::TearDown();
    }
    static std::shared_ptr<engine::Material> Mat(const char* shader, bool withMainTex, bool texSet) {
        auto m = std::make_shared<engine::Material>("m", std::make_shared<engine::Shader>(shader));
        if (withMainTex)
            m->SetTexture("_MainTex", texSet ? std::make_shared<engine::Texture2D>("t", 2, 2) : nullptr);
        return m;
    }
};

TEST_F(EffectCheck, RootsWithAnUndrawableRendererOrAnInactivePartAreListedOnceUnderTheirShortName) {
    EffectCheckTest* check = EffectCheckTest::Instance();
    engine::SceneObject* a = engine::SceneObject::Create("fx_a (clone)");
    a->AddComponent<engine::MeshRenderer>();  // no material
    engine::SceneObject* off = engine::SceneObject::Create("off");
    off->SetParent(a);
    off->SetActive(false);
    off->AddComponent<engine::LineRenderer>()->SetSharedMaterial(Mat("Z9/Particles/Add", true, false));
    check->process(a, a);

    // Drawable: the rim shader without a main texture, one with its texture, one that samples none.
    engine::SceneObject* b = engine::SceneObject::Create("fx_b");
    b->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(Mat("Z9/Particles/TransparentRim", true, false));
    engine::SceneObject* b1 = engine::SceneObject::Create("b1");
    b1->SetParent(b);
    b1->AddComponent<engine::TrailRenderer>()->SetSharedMaterial(Mat("Z9/Particles/Add", true, true));
    b1->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(Mat("Z9/Solid", false, false));
    check->process(b, b);

    engine::SceneObject* c = engine::SceneObject::Create("fx_c");
    c->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(Mat("Hidden/InternalErrorShader", false, false));
    check->process(c, c);

    EXPECT_EQ(EffectCheckTest::miss_mat_template_list, (std::vector<std::string>{"fx_a (clone)", "fx_c"}));
    EXPECT_EQ(EffectCheckTest::active_template_list, (std::vector<std::string>{"fx_a (clone)"}));

    check->OnUpdate();  // nothing left to play: the files
    EXPECT_EQ(testing_support::ReadFile(dir / "effect_check_file" / "playing_miss_mat_prefab.log"),
              "fx_a   丢失了材质或贴图\nfx_c   丢失了材质或贴图\n");
    EXPECT_EQ(testing_support::ReadFile(dir / "effect_check_file" / "playing_active_prefab.log"),
              "fx_a   存在active为false\n");
    EXPECT_FALSE(std::filesystem::exists("effect_check_file"));  // nothing beside the working folder
    EXPECT_NE(Log().find("检测成功，文件生成在effect_check_file/playing_miss_mat_prefab.log！！！"), std::string::npos);
}

}  // namespace
