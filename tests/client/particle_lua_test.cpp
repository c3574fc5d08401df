// Particle systems from Lua, with the client's own registrations: a script adds one by name, plays,
// pauses, clears and stops it and reads its count; wrong arguments are script errors.
#include <gtest/gtest.h>

#include <string>

#include "tests/client/ui_lua_host_test.h"

namespace {

class ParticleLua : public UILuaHostTest {};

TEST_F(ParticleLua, ScriptsDriveASystemAndReadItsCount) {
    EXPECT_EQ(Run("local o = SceneObject.Create('sparks')\n"
                  "ps = o:AddComponent('ParticleSystem')\n"
                  "out = tostring(ps.isPlaying) .. ' ' .. ps.particleCount .. ' ' .. "
                  "tostring(o:GetComponent('ParticleSystem') == ps)"),
              "true 0 true");
    for (int i = 0; i < 30; ++i) Frame();  // half a second at the default 10 a second
    EXPECT_EQ(Run("local n = ps.particleCount\n"
                  "ps:Pause()\n"
                  "local paused = tostring(ps.isPaused) .. ' ' .. tostring(ps.isPlaying)\n"
                  "ps:Clear()\n"
                  "out = n .. ' ' .. paused .. ' ' .. ps.particleCount"),
              "5 true false 0");
    Frame();
    EXPECT_EQ(Run("ps:Play(false) ps:Stop() out = tostring(ps.isPlaying) .. ' ' .. tostring(ps.isStopped)"), "false true");

    for (const char* bad : {"ps:Play('now')", "ps:Stop({})", "ps.particleCount = 3", "ParticleSystem.Clear(5)",
                            "ps:Pause(1)"}) {
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() ") + bad + " end))"), "false") << bad;
    }
}

}  // namespace
