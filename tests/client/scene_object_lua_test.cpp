// Scene objects from Lua with the client's own registrations: made, turned, aimed, parented and
// walked by scripts; wrong types are script errors. And the model components the client
// registers by name, stepped by the client's frames.
#include <gtest/gtest.h>

#include <string>

#include "engine/animator.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/component_registry.h"
#include "engine/object.h"
#include "tests/client/ui_lua_host_test.h"
#include "tests/engine/engine_test_util.h"

namespace {

class SceneObjectLua : public UILuaHostTest {
protected:
    engine_test::LogCapture capture;
};

TEST_F(SceneObjectLua, ScriptsMakeTurnAimAndParentObjects) {
    EXPECT_EQ(Run(R"(
        local o = SceneObject.Create("turner")
        o:Rotate(0, 90, 0)
        local f = o.forward
        out = string.format("%s %.2f %.2f %.2f", o.name, f.x, f.y, f.z)
    )"),
              "turner 1.00 0.00 0.00");
    EXPECT_NE(engine::SceneObject::Find("turner"), nullptr);

    // Directions and angles as whole numbers, so that a rounding -0 reads as 0.
    Run("function v3(v) return string.format('%d %d %d', math.floor(v.x + 0.5), math.floor(v.y + 0.5), math.floor(v.z + 0.5)) end");
    engine::SceneObject::Create("beacon")->SetPosition({0, 0, -4});
    struct Case {
        const char* chunk;
        const char* want;
    };
    const Case cases[] = {
        {"out = SceneObject.Create().name", "New Object"},
        // World Euler angles, written and read back.
        {"local o = SceneObject.Create('e'); o.eulerAngles = {x = 0, y = 180, z = 0}\n"
         "out = v3(o.eulerAngles) .. ' / ' .. v3(o.forward)",
         "0 180 0 / 0 0 -1"},
        // A quaternion travels as {x, y, z, w}.
        {"local o = SceneObject.Create('q'); o.rotation = {x = 0, y = 0.70710678, z = 0, w = 0.70710678}\n"
         "local r = o.rotation; out = string.format('%.2f %.2f ', r.y, r.w) .. v3(o.eulerAngles)",
         "0.71 0.71 0 90 0"},
        // An axis and an angle, in the object's own axes or the world's.
        {"local p = SceneObject.Create('p'); p:Rotate({x = 0, y = 0, z = 1}, 90)\n"
         "local o = SceneObject.Create('c'); o:SetParent(p, false)\n"
         "o:Rotate({x = 0, y = 1, z = 0}, 90); local own = v3(o.forward)\n"
         "o.rotation = {x = 0, y = 0, z = 0, w = 1}; o:Rotate({x = 0, y = 1, z = 0}, 90, Space.World)\n"
         "out = own .. ' / ' .. v3(o.forward)",
         "0 1 0 / 1 0 0"},
        {"local o = SceneObject.Create('s'); o:Rotate({x = 0, y = 90, z = 0}); out = v3(o.eulerAngles)", "0 90 0"},
        {"local o = SceneObject.Create('w'); o:Rotate(90, 0, 0, Space.World); out = v3(o.forward)", "0 -1 0"},
        // Aiming at an object or at a point, with an up of its own.
        {"local o = SceneObject.Create('a'); o:LookAt(SceneObject.Find('beacon')); local f = v3(o.forward)\n"
         "o:LookAt({x = 0, y = 5, z = 0}, {x = 1, y = 0, z = 0})\n"
         "out = f .. ' / ' .. v3(o.forward)",
         "0 0 -1 / 0 1 0"},
        // Parents and children, the world placement kept or not.
        {"local p = SceneObject.Create('parent'); local c = SceneObject.Create('child')\n"
         "c:SetParent(p); local kept = c.parent.name\n"
         "local second = SceneObject.Create('second'); second:SetParent(p, false)\n"
         "out = kept .. ' ' .. p.childCount .. ' ' .. p:GetChild(1).name .. ' ' .. tostring(p:GetChild(2)) .. ' ' .. tostring(p:GetChild(-1))",
         "parent 2 second nil nil"},
        {"local p = SceneObject.Create('back'); local c = SceneObject.Create('kid'); c:SetParent(p); c:SetParent(nil)\n"
         "out = tostring(c.parent) .. ' ' .. p.childCount",
         "nil 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.chunk), c.want) << c.chunk;

    // A script that aims at a destroyed object gets an error, not a crash.
    Run("gone = SceneObject.Create('gone'); aimer = SceneObject.Create('aimer')");
    engine::DestroyImmediate(engine::SceneObject::Find("gone"));
    EXPECT_EQ(Run("out = tostring(pcall(function() aimer:LookAt(gone) end))"), "false");
}

TEST_F(SceneObjectLua, WrongTypesAreScriptErrors) {
    Run("o = SceneObject.Create('target')");
    const char* calls[][2] = {
        {"o:Rotate('x', 0, 0)", "Rotate"},
        {"o:Rotate({x = 0, y = 1, z = 0}, 'far')", "Rotate"},
        {"o:Rotate(0, 90, 0, 7)", "Space"},
        {"o:Rotate(0, 90)", "Rotate"},
        {"o:Rotate({x = 1})", "Vector3"},
        {"o:LookAt(5)", "LookAt"},
        {"o:LookAt({x = 0, y = 0, z = 1}, 'up')", "LookAt"},
        {"o:SetParent(5)", "SetParent"},
        {"o:SetParent(o, 'yes')", "SetParent"},
        {"o:GetChild('first')", "GetChild"},
        {"o.rotation = 5", "Quaternion expected"},
        {"o.eulerAngles = 'north'", "Vector3 expected"},
        {"SceneObject.Create({})", "Create"},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() ") + c[0] + " end))"), "false") << c[0];
        const std::string message = Run(std::string("out = select(2, pcall(function() ") + c[0] + " end))");
        EXPECT_NE(message.find(c[1]), std::string::npos) << c[0] << ": " << message;
    }
    // Nothing half done: the object is where it was.
    EXPECT_EQ(Run("local r = o.rotation; out = string.format('%.0f %.0f %.0f %.0f', r.x, r.y, r.z, r.w)"), "0 0 0 1");
}

TEST_F(SceneObjectLua, TheClientRegistersTheModelComponentsAndItsFramesStepThem) {
    for (const char* type : {"MeshFilter", "MeshRenderer", "SkinnedMeshRenderer", "BoxCollider", "Rigidbody", "Animator",
                             "Animation"})
        EXPECT_TRUE(engine::ComponentRegistry::IsRegistered(type)) << type;
    Run("model = SceneObject.Create('model'); animator = model:AddComponent('Animator')");
    auto* animator = engine::SceneObject::Find("model")->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(Run("out = tostring(model:GetComponent('Animator') ~= nil)"), "true");
    animator->SetRuntimeAnimatorController(std::make_shared<engine::AnimatorController>(
        "ctl", std::vector<std::shared_ptr<engine::AnimationClip>>{std::make_shared<engine::AnimationClip>("idle", 0.5f)}));
    for (int i = 0; i < 15; ++i) Frame();
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
}

}  // namespace
