// Scripts' own screen effects and photos in the Lua host with the client's registrations, on a
// 1280 x 720 UI: the component on the UI camera and its quad, the callbacks and their Lua
// references, the photo calls of Util and the occluder component scripts add by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/common_const.h"
#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/rendering.h"
#include "screenfx/photography.h"
#include "screenfx/ray_examine.h"
#include "screenfx/screen_effect_base.h"
#include "tests/client/ui_lua_host_test.h"
#include "ui/ui_image.h"

namespace {

// Scripts create a screen effect on the UI camera, and the tests follow it through its callbacks,
// its quad and the number of Lua references it holds. SetUp defines MakeEffect, whose callbacks
// write to a shared list, and Calls, which returns that list and empties it. Run hands script
// results back as text, while Frame moves the player on so that the per-frame callbacks fire.
// Photos and the occluder component are driven through the same host.
class ScriptEffectsLua : public UILuaHostTest {
protected:
    void SetUp() override {
        UILuaHostTest::SetUp();
        // note builds a callback that records its own name and the tag of the table it is given,
        // so "enable:a" means the enable callback ran with the table tagged a. Calls empties the
        // list on reading, so each check sees just what happened since the one before.
        mgr->DoString(R"lua(
            calls = {}
            local function note(name) return function(t) calls[#calls + 1] = name .. ":" .. t.tag end end
            function MakeEffect(tag)
                return ScreenEffectBase.Create({tag = tag}, note("pre"), note("enable"), note("disable"),
                    note("destroy"), note("post"), note("update"), note("late"))
            end
            function Calls() local s = table.concat(calls, " ") calls = {} return s end
        )lua");
    }
    void TearDown() override {
        Photography::DestroyInstance();
        UILuaHostTest::TearDown();
    }
    engine::Camera* UICamera() const { return UI::UIManager::Instance()->GetUICamera(); }
};

TEST_F(ScriptEffectsLua, CreateReplacesTheCallbacksOfTheOneComponentAndReleasesTheOldOnes) {
    // Enable fires inside Create itself, before any frame has run.
    EXPECT_EQ(Run("effect = MakeEffect('a') out = Calls()"), "enable:a");
    // The baseline is taken with one full set held, a table and seven functions. The second Create
    // takes eight references and must give eight back, so a leak of even one would show in the
    // comparison.
    const std::size_t held = mgr->lua->LiveReferences();
    // rawequal proves that both calls return the very same Lua object. The log holds just
    // enable:b, so replacing the callbacks tells the old set neither disable nor destroy.
    EXPECT_EQ(Run("second = MakeEffect('b') out = tostring(rawequal(effect, second)) .. ' ' .. Calls()"), "true enable:b");
    // The replaced table and seven functions went; the new ones took their places.
    EXPECT_EQ(mgr->lua->LiveReferences(), held);

    engine::SceneObject* cameraObject = UI::UIManager::Instance()->uiCameraGo.Get();
    int components = 0;
    for (int i = 0; i < cameraObject->componentCount(); ++i)
        if (dynamic_cast<ScreenEffectBase*>(cameraObject->GetComponentAt(i)) != nullptr) ++components;
    EXPECT_EQ(components, 1);
    int quads = 0;
    // The quad is looked for among the player's root objects, as it is not a child of the camera.
    for (int i = 0; i < player->rootCount(); ++i)
        if (player->GetRoot(i)->name() == "ScreenEffectMesh") ++quads;
    EXPECT_EQ(quads, 1);
    EXPECT_EQ(Run("out = ScreenEffectBase.meshObj.name .. ' ' .. tostring(ScreenEffectBase.render ~= nil)"),
              "ScreenEffectMesh true");

    // A frame: update and late update once, and the UI camera's render between pre and post.
    Frame();
    EXPECT_EQ(Run("out = Calls()"), "update:b late:b pre:b post:b");

    // After Clear the component may still be there, but a whole frame must pass without a single
    // callback.
    Run("second:Clear()");
    Frame();
    EXPECT_EQ(Run("out = Calls()"), "");
}

TEST_F(ScriptEffectsLua, DisableHidesTheQuadFirstAndDestroyClears) {
    // onDisable looks at whether the quad is still shown.
    Run(R"lua(
        ScreenEffectBase.Create({tag = 'a'}, nil, nil, function(t) seen = ScreenEffectBase.meshObj.activeSelf end,
            function(t) calls[#calls + 1] = 'destroy' end)
    )lua");
    auto* effect = UI::UIManager::Instance()->uiCameraGo->GetComponent<ScreenEffectBase>();
    // The callback stores the quad's activeSelf in seen while it runs. A value of false therefore
    // means the quad was hidden before the script was told, not merely by the end of the call.
    effect->SetEnabled(false);
    EXPECT_EQ(Run("out = tostring(seen)"), "false");
    EXPECT_FALSE(ScreenEffectBase::meshObj()->activeSelf());

    const std::size_t before = mgr->lua->LiveReferences();
    engine::DestroyImmediate(effect);
    EXPECT_EQ(Run("out = Calls()"), "destroy");
    EXPECT_EQ(mgr->lua->LiveReferences(), before - 3);  // the table and the two functions
}

TEST_F(ScriptEffectsLua, TheQuadCoversTheUICameraOneUnitInFrontAndFollowsAResize) {
    Run("MakeEffect('a')");
    // Expected corners are worked out again from the camera on each call, so the check holds for
    // whatever size is passed in. The ASSERT macros return from the lambda alone, which is why it
    // has no return value.
    const auto check = [&](float w, float h) {
        engine::Camera* camera = UICamera();
        const std::shared_ptr<engine::Mesh>& mesh = ScreenEffectBase::mesh();
        ASSERT_TRUE(mesh);
        // Two triangles with no shared vertices: the corners (w, h) and (0, 0) each appear twice,
        // which is why there are six vertices and the indices simply count from 0 to 5. The z of 1
        // is the distance in front of the camera.
        const engine::Vector3 screen[] = {{0, 0, 1}, {0, h, 1}, {w, h, 1}, {w, h, 1}, {w, 0, 1}, {0, 0, 1}};
        const engine::Vector2 uv[] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};
        ASSERT_EQ(mesh->vertexCount(), 6);
        for (int i = 0; i < 6; ++i) {
            const engine::Vector3 expected = camera->ScreenToWorldPoint(screen[i]);
            EXPECT_NEAR(mesh->vertices()[i].x, expected.x, 1e-4f) << i;
            EXPECT_NEAR(mesh->vertices()[i].y, expected.y, 1e-4f) << i;
            EXPECT_NEAR(mesh->vertices()[i].z, expected.z, 1e-4f) << i;
            EXPECT_EQ(mesh->uv()[i], uv[i]) << i;
        }
        EXPECT_EQ(mesh->triangles(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(ScreenEffectBase::meshObj()->layer(), CommonConst::UINormalLayer);
    };
    check(1280, 720);
    // Vertex 2 is the (w, h) corner, which depends on the width and so would move if the quad were
    // rebuilt for 1600 x 720.
    const engine::Vector3 corner = ScreenEffectBase::mesh()->vertices()[2];
    engine::Screen::SetSize(1600, 720);
    Frame();
    EXPECT_EQ(ScreenEffectBase::mesh()->vertices()[2], corner);  // no Create: the old size
    Run("MakeEffect('b')");
    check(1600, 720);
}

TEST_F(ScriptEffectsLua, WithoutAUICameraCreateAnswersNil) {
    // Only the camera component goes. The expected text ends in a space because Calls returns an
    // empty string: no callback ran, not even enable.
    engine::DestroyImmediate(UICamera());
    EXPECT_EQ(Run("out = tostring(MakeEffect('a')) .. ' ' .. Calls()"), "nil ");
}

TEST_F(ScriptEffectsLua, UtilTakesSavesAndDeletesAPhoto) {
    for (const char* name : {"DoPhotography", "SavePhotography", "DeletePhotography", "Photography.BeforePhotography",
                             "Photography.AfterPhotography"})
        EXPECT_EQ(Run(std::string("out = tostring(Util.IsFunExist('") + name + "'))"), "true") << name;
    engine::SceneObject* cameraObject = engine::SceneObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<engine::Camera>();
    engine::SceneObject* picture = engine::SceneObject::Create("picture", layer);
    // The cast makes SetGlobal receive the engine's base image type instead of the widget
    // library's derived one.
    SetGlobal("picture", static_cast<engine::RawImage*>(picture->AddComponent<UILib::RawImage>()));
    const std::string name = Run(R"lua(
        Util.BeforePhotography()
        Util.DoPhotography(picture)
        out = Util.SavePhotography()
    )lua");
    // rfind from position 0 is a prefix test. The name starts with the screen's width and height,
    // and the rest of it is left unchecked.
    EXPECT_EQ(name.rfind("1280_720_", 0), 0u) << name;
    const std::filesystem::path file = dir / "Photography" / name;
    EXPECT_TRUE(std::filesystem::exists(file));
    // DeletePhotography takes the bare name that SavePhotography returned, without the folder.
    Run("Util.DeletePhotography('" + name + "') Util.AfterPhotography()");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Photography::Instance()->screenShot(), nullptr);

    // Wrong kinds of argument are Lua errors.
    EXPECT_EQ(Run("out = tostring(pcall(Util.DoPhotography, 'picture'))"), "false");
    EXPECT_EQ(Run("out = tostring(pcall(Util.DeletePhotography, {}))"), "false");
    EXPECT_EQ(Run("out = tostring(pcall(ScreenEffectBase.Create, 1))"), "false");
}

TEST_F(ScriptEffectsLua, ScriptsAddTheOccluderComponentAndDriveIt) {
    engine::SceneObject* cameraObject = engine::SceneObject::Create("cam");
    engine::SceneObject* role = engine::SceneObject::Create("role");
    role->SetLocalPosition({0, 0, 10});
    SetGlobal("cam", cameraObject);
    SetGlobal("role", role);
    // Nothing stands between the camera and the role ten units away, so the hidden count stays 0.
    // In the pcall, ray is passed by hand because the dot form does not supply self.
    EXPECT_EQ(Run(R"lua(
        local ray = cam:AddComponent("RayExamine")
        ray:SetRoleTransform(role)
        ray:SetLayerMask(1)
        ray:UpdateRay()
        ray:ClearGoList()
        out = tostring(ray.hiddenCount) .. " " .. tostring(pcall(ray.SetLayerMask, ray, "x"))
    )lua"),
              "0 false");
    EXPECT_NE(cameraObject->GetComponent<RayExamine>(), nullptr);
    // ClearGoList writes its count to the client log even when the set is empty.
    EXPECT_NE(ClientLog().find("ClearGoList goSet.Count:0"), std::string::npos);
}

}  // namespace
