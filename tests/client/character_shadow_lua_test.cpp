// The character shadows and the UI particle clipper from Lua with the client's own
// registrations: the shadows' statics and members, their masks, the clipper on an effect object,
// and wrong-type arguments as script errors.
#include <gtest/gtest.h>

#include <string>

#include "core/hard_ware_quality.h"
#include "fx/character_plane_shadow.h"
#include "fx/character_shadow.h"
#include "tests/client/ui_lua_host_test.h"

namespace {

// The shadows keep their state in statics that outlive a test, so TearDown first shuts the player
// down, while the components can still use those statics, then clears them, and leaves the rest to
// the base fixture.
class CharacterShadowLua : public UILuaHostTest {
protected:
    void TearDown() override {
        ShutdownPlayer();
        CharacterPlaneShadow::EnabledShadow = false;
        CharacterPlaneShadow::PlaneShadowCam = nullptr;
        CharacterPlaneShadow::planeShadowObject = nullptr;
        CharacterShadow::ProjectorShadowObject = nullptr;
        UILuaHostTest::TearDown();
    }
};

TEST_F(CharacterShadowLua, ScriptsOpenTuneAndCloseBothShadows) {
    // The second call returns the same object instead of adding another, and -1 means that both
    // masks start with all bits set.
    EXPECT_EQ(Run("s = CharacterShadow.CreateProjectShadow()\n"
                  "out = tostring(s == CharacterShadow.CreateProjectShadow()) .. ' ' .. s.ProjectIgnoreLayer .. ' ' .. "
                  "s.ShadowCullingMask"),
              "true -1 -1");
    Frame();
    // ProjectIgnoreLayer is stored inverted: 256 is written and ~256 = -257 is read back, while
    // ShadowCullingMask gives back the 4 as written.
    EXPECT_EQ(Run("s.ProjectIgnoreLayer = 256 s.ShadowCullingMask = 4 s.m_targetForward = 2.5\n"
                  "m = ModelObject.New()\n"
                  "s:OpenShadow(m, 10, 512, -0.01, 0.005, 0)\n"
                  "s:SetLightInfo({x = 1, y = 2, z = 3}, {r = 0.2, g = 0.2, b = 0.2, a = 1})\n"
                  "out = s.ProjectIgnoreLayer .. ' ' .. s.ShadowCullingMask .. ' ' .. s.m_targetForward"),
              "-257 4 2.5");
    EXPECT_EQ(Run("s:OpenCircleShadow(m) s:CloseShadow() out = tostring(s.enabled)"), "false");

    // The light direction is normalized, so y = -2 reads back as -1.
    EXPECT_EQ(Run("p = CharacterPlaneShadow.CreatePlaneShadow()\n"
                  "local ok = p:OpenPlaneShadow(true, {r = 0, g = 0, b = 0, a = 0.5}, {x = 0, y = -2, z = 0, w = 0}, 256, m)\n"
                  "out = tostring(ok) .. ' ' .. p.mLightDir.y .. ' ' .. tostring(CharacterPlaneShadow.OpenHandlePostEffect) "
                  ".. ' ' .. tostring(CharacterPlaneShadow.GetPlaneShadowCamera())"),
              "true -1 true nil");
    EXPECT_TRUE(CharacterPlaneShadow::EnabledShadow);
    // Without stencil support the plane shadow is refused and the script gets false. The flag is a
    // static, so it is set back right after the call.
    HardWareQuality::supportStencilBuffer = 0;
    EXPECT_EQ(Run("out = tostring(p:OpenPlaneShadow(false, {r = 0, g = 0, b = 0}, {x = 0, y = 0, z = 0, w = 0}, 0, m))"),
              "false");
    HardWareQuality::supportStencilBuffer = 1;
    EXPECT_EQ(Run("p:ResetLightColor(false) CharacterPlaneShadow.OpenHandlePostEffect = false\n"
                  "CharacterPlaneShadow.HandlePlaneShadowCamForPostEffect(nil)\n"
                  "out = tostring(CharacterPlaneShadow.PlaneShadowCam)"),
              "nil");
    EXPECT_FALSE(CharacterPlaneShadow::EnabledShadow);
    // TearDown does not restore this switch, so the test that turned it off has to.
    CharacterPlaneShadow::OpenHandlePostEffect = true;

    // A value of the wrong type must raise a script error, which pcall reports as false, and not
    // be converted quietly.
    for (const char* bad : {"s:OpenShadow('hero', 10, 512, 0, 0, 0)", "s:SetLightInfo(1, 2)", "s.ProjectIgnoreLayer = 'all'",
                            "p:OpenPlaneShadow('yes', {}, {}, 0, m)", "CharacterPlaneShadow.HandlePlaneShadowCamForPostEffect(3)"})
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() ") + bad + " end))"), "false") << bad;
}

TEST_F(CharacterShadowLua, ScriptsClipAnEffectToAPanel) {
    EXPECT_EQ(Run("local fx = SceneObject.Create('fx')\n"
                  "c = fx:AddComponent('ParticleSystemClipper')\n"
                  "local panel = SceneObject.Create('panel'):AddComponent('RectTransform')\n"
                  "c.m_rectTrans = panel\n"
                  "c:Begin(panel, true, 0.5)\n"
                  "c:ResetCliperSize()\n"
                  "out = tostring(c.m_rectTrans == panel)"),
              "true");
    // c is a global from the script above and still there for this call; text in place of the
    // panel raises an error.
    EXPECT_EQ(Run("out = tostring(pcall(function() c:Begin('panel', true, 0) end))"), "false");
}

}  // namespace
