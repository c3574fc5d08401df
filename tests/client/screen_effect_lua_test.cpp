// The post-effect switchboard as scripts drive it, in the Lua host started with the client's own
// binder: the chain put on the main camera, the bloom-scale switch of Util, the features it
// offers, and arguments of the wrong kind.
#include <gtest/gtest.h>

#include <string>

#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "engine/camera.h"
#include "engine/lua/lua.h"
#include "engine/player.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "screenfx/post_render_effect.h"
#include "screenfx/screen_effect_manager.h"
#include "tests/support/app_folders.h"

namespace {

// Each test runs script text in a live Lua host and then checks the result from C++, on the
// component that ScreenEffectManager::chain() returns. SetUp puts a tagged camera and a shader
// list entry in place before the host starts, and scripts then open effects on that camera. Eval
// brings script values back as text. TearDown clears the chain first, while the Lua host and the
// shader manager still exist.
class ScreenEffectLua : public ::testing::Test {
protected:
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        o->AddComponent<engine::Camera>();
        ShaderManager::Instance()->mShaderList["Hidden/BloomFog"] = std::make_shared<engine::Shader>("Hidden/BloomFog");
        mgr = LuaScriptMgr::Instance();
        mgr->Start();
    }
    void TearDown() override {
        ScreenEffectManager::ClearPostEffect();
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        ShaderManager::DestroyInstance();
        QLog::QuitGame();
    }
    // Stores the text in the global __r, reads it from the Lua stack and pops it to keep the stack
    // level. tostring uses just its first argument, so a failed pcall gives "false" without its
    // message. An expression that raises never reaches the assignment, so expected errors have to
    // go through pcall.
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        lua_getglobal(mgr->lua->L(), "__r");
        std::string s = lua_isstring(mgr->lua->L(), -1) ? lua_tostring(mgr->lua->L(), -1) : "";
        lua_pop(mgr->lua->L(), 1);
        return s;
    }

    testing_support::AppFolders folders;
    engine::Player player{engine::ClockKind::Manual};
    LuaScriptMgr* mgr = nullptr;
};

TEST_F(ScreenEffectLua, ScriptsOpenTheChainOnTheMainCamera) {
    EXPECT_EQ(Eval("Util.IsFunExist('PostRenderEffect.SetBloomScale')"), "true");
    for (const char* name : {"OpenChannelMixer", "OpenAntiAliasing", "ClearPostEffect"})
        EXPECT_EQ(Eval(std::string("Util.IsFunExist('") + name + "')"), "true") << name;
    EXPECT_EQ(Eval("ScreenEffectManager.Init"), "nil");

    // The numbers differ from one another so that a swapped argument shows up below: 1.5 must land
    // in the intensity and 0.25 in the anamorphic ratio. Colours are plain tables with r, g, b and
    // a.
    mgr->DoString(R"lua(
        ScreenEffectManager.OpenBloom(true, 1.5, 0.8, 0.5, 0.25, 6, {r = 0.1, g = 0.2, b = 0.3, a = 1}, true)
        ScreenEffectManager.OpenFog(true, 4, 100, 10, 30, 2, {r = 1, g = 1, b = 1}, true, false)
        ScreenEffectManager.OpenChannelMixer(true, {100, 0, 0, 0, 100, 0, 0, 0, 100})
        ScreenEffectManager.OpenAntiAliasing(true)
        ScreenEffectManager.TestBloom(3)
        ScreenEffectManager.TestFog(1)
        ScreenEffectManager.OpenFastScene(true)
        ScreenEffectManager.CheckFastScene()
        Util.SetBloomScale(false)
    )lua");
    PostRenderEffect* chain = ScreenEffectManager::chain();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->sceneObject(), engine::Camera::main()->sceneObject());
    EXPECT_TRUE(chain->mBloomIsOpen);
    EXPECT_FLOAT_EQ(chain->mBloomIntensity, 1.5f);
    EXPECT_FLOAT_EQ(chain->mBloomAnamorphicRatio, 0.25f);
    EXPECT_TRUE(chain->mBloomFastMode);
    EXPECT_FLOAT_EQ(chain->mBloomAddColor.b, 0.3f);
    EXPECT_TRUE(chain->mFogIsOpen);
    EXPECT_TRUE(chain->mLinearHLastState);
    EXPECT_TRUE(chain->mIsChannelMixer);
    EXPECT_TRUE(chain->mFXAAOpen);
    EXPECT_EQ(chain->mBloomTestType, 3);
    EXPECT_FALSE(chain->mBloomScale);
    // The mixer has to reach the material as a shader keyword, not just set the flag on the
    // component.
    EXPECT_TRUE(chain->bloomFogMaterial()->IsKeywordEnabled("_CMIXER_ON"));

    // Clearing must drop both the manager's pointer and the camera's component, and at once: no
    // frame runs before the two checks.
    mgr->DoString("ScreenEffectManager.ClearPostEffect()");
    EXPECT_EQ(ScreenEffectManager::chain(), nullptr);
    EXPECT_EQ(engine::Camera::main()->sceneObject()->GetComponent<PostRenderEffect>(), nullptr);
}

TEST_F(ScreenEffectLua, WrongArgumentsAreLuaErrors) {
    EXPECT_EQ(Eval("pcall(ScreenEffectManager.OpenBloom, 'yes')"), "false");
    EXPECT_EQ(Eval("pcall(ScreenEffectManager.OpenFog, true, 1, 2, 3, 4, 5, 'white', false, false)"), "false");
    EXPECT_EQ(Eval("pcall(ScreenEffectManager.OpenChannelMixer, true, 9)"), "false");
    EXPECT_EQ(Eval("pcall(ScreenEffectManager.TestBloom, {})"), "false");
    EXPECT_EQ(Eval("pcall(Util.SetBloomScale, 'no')"), "false");
    // The refused calls must not leave a half-opened chain behind on the camera.
    EXPECT_EQ(ScreenEffectManager::chain(), nullptr);
}

}  // namespace
