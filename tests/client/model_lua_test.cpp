// Models from Lua with the client's own registrations: a script keeps a model past its release
// while the record serves the next model, and the collector's release of the old handle leaves
// the new model alone; wrong arguments are script errors.
#include <gtest/gtest.h>

#include <string>

#include "model/model_object_manager.h"
#include "resources/script_loader.h"
#include "tests/client/ui_lua_host_test.h"

namespace {

// Each test starts without a model manager, so the first model made gets id 1 and the tests can
// look models up by fixed ids. Scripts keep models in Lua globals to reach them again in later
// chunks.
class ModelLua : public UILuaHostTest {
protected:
    void SetUp() override {
        UILuaHostTest::SetUp();
        ModelObjectManager::DestroyInstance();
        LuaCollector::Instance()->Init();
    }
    // The manager goes first, while the base fixture's Lua host is still up, because models can
    // hold Lua callbacks.
    void TearDown() override {
        ModelObjectManager::DestroyInstance();
        UILuaHostTest::TearDown();
    }
};

TEST_F(ModelLua, AKeptHandleOfAReleasedModelReadsAsDestroyedAndItsCollectorLeavesTheNextModelAlone) {
    // The callback has already run when the chunk compares the ids, with no frame in between.
    EXPECT_EQ(Run("mgr = ModelObjectManager.GetInstance()\n"
                  "a = mgr:CreateDummy(function(m) called = m:GetId() end)\n"
                  "idA = a:GetId()\n"
                  "out = tostring(called == idA) .. ' ' .. tostring(a:IsUsingDummy()) .. ' ' .. a:GetEntityType()"),
              "true true -1");
    // This pointer is kept to compare addresses later; by then the record belongs to another
    // model.
    ModelObject* recordA = ModelObjectManager::Instance()->GetModelObject(1);
    ASSERT_NE(recordA, nullptr);
    // Ids are not reused although records are: b gets id 2 in the record that held id 1. The old
    // handle a raises an error instead of reading b's data.
    EXPECT_EQ(Run("a:Destroy()\n"
                  "b = mgr:CreateDummy(nil)\n"
                  "out = tostring(pcall(function() return a:GetId() end)) .. ' ' .. b:GetId()"),
              "false 2");
    // The second model took the first one's record.
    EXPECT_EQ(ModelObjectManager::Instance()->GetModelObject(2), recordA);
    // Collecting a must not release the record it once named, because b lives there now. The count
    // stays 1 and id 1 finds nothing.
    EXPECT_EQ(Run("LuaCollector.GetInstance():Collector(a)\n"
                  "out = tostring(mgr:GetModelObject(2) == b) .. ' ' .. mgr:GetModelObjectCount() .. ' ' .. "
                  "tostring(mgr:GetModelObject(1))"),
              "true 1 nil");
    // Collecting the handle of a live model does release it, so the count drops to 0.
    EXPECT_EQ(Run("LuaCollector.GetInstance():Collector(b) out = mgr:GetModelObjectCount()"), "0");

    // b:GetId() belongs among the errors only because the collector has just released b; this loop
    // depends on that order.
    for (const char* bad : {"mgr:CreateModelObject('x', 0, 'monster/wolf')", "mgr:GetModelObject('one')",
                            "mgr:CreateModelObject(1, 0, 'monster/wolf', 5)", "b:GetId()", "ModelObject.GetId(5)",
                            "mgr:GetHitEntitysByScreenPos(3)"})
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() return ") + bad + " end))"), "false") << bad;
    // A model made with New has no id from the manager and reads -1. GetSceneKeyByObject returns
    // two values: tostring keeps the first, and select(2, ...) picks the second.
    EXPECT_EQ(Run("local m = ModelObject.New() out = m:GetId() .. ' ' .. tostring(m:GetInstanceObj()) .. ' ' .. "
                  "tostring(mgr:GetSceneKeyByObject(nil)) .. ' ' .. select(2, mgr:GetSceneKeyByObject(nil))"),
              "-1 nil false -100100000");
}

TEST_F(ModelLua, MaterialEffectsOnAModelWithoutItsLookRefuseAndWrongArgumentsAreScriptErrors) {
    // The effect calls come back without an error on a dummy, and the material queries answer
    // false or nil.
    EXPECT_EQ(Run("mgr = ModelObjectManager.GetInstance()\n"
                  "m = mgr:CreateDummy(nil)\n"
                  "m:SetFadeOutEffect(1, 0, 0.5, function() faded = true end)\n"
                  "m:SetBlinkEffect(0.3, 1, 6) m:StopBlinkEffect() m:ShowModelBurn(0)\n"
                  "m:ChangeMaterialColor('_Color', {r = 1, g = 0, b = 0, a = 1})\n"
                  "out = tostring(m:MaterialHasProperty('_Color')) .. ' ' .. tostring(m:GetAllElementMat()) .. ' ' .. "
                  "tostring(m:GetPartElementMat('body'))"),
              "false nil nil");
    for (const char* bad : {"m:SetFadeOutEffect('slow', 0, 1)", "m:OpenFlashEffect(1, 2, 3)", "m:SetBlinkEffect()",
                            "m:SetDynamicDissloveEffect(0.1, 0, 1, 0, 0, 0, 0, {})", "m:ChangeMaterialFloat(3)"})
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() ") + bad + " end))"), "false") << bad;
    // Only the fade's callback assigns faded, so nil shows that the refused fade did not call it.
    EXPECT_EQ(Run("out = tostring(faded)"), "nil");
}

TEST_F(ModelLua, TheUtilityFacadeReadsAModelsOwnPositionAndTheMotionFamiliesAreBound) {
    // The position comes back as three separate numbers, and a nil model gives zeros instead of an
    // error.
    EXPECT_EQ(Run("mgr = ModelObjectManager.GetInstance()\n"
                  "a = mgr:CreateDummy(nil)\n"
                  "a:SetPosition(1, 2, 3)\n"
                  "local x, y, z = Util.GetModelPositionXYZ(a)\n"
                  "local nx, ny, nz = Util.GetModelPositionXYZ(nil)\n"
                  "out = x .. ',' .. y .. ',' .. z .. ' ' .. nx .. ',' .. ny .. ',' .. nz"),
              "1,2,3 0,0,0");
    // A destroyed model reads as zeros here, not as its last position 1,2,3, whereas calling a
    // method on such a handle raises an error.
    EXPECT_EQ(Run("a:Destroy() local x, y, z = Util.GetModelPositionXYZ(a) out = x .. ',' .. y .. ',' .. z"), "0,0,0");
    EXPECT_EQ(Run("out = tostring(Util.IsFunExist('ModelObject.GetPositionXYZ')) .. tostring(Util.IsFunExist('ModelObject.GetRotateAngle'))"),
              "truetrue");
    // Concatenating nil is a Lua error, so a missing field or enum member fails the script instead
    // of slipping into the string.
    EXPECT_EQ(Run("local s = FxStickMode.New() out = s.BoneName .. s.Mode .. ModelObject.AnimCBTime.AnimEnd .. "
                  "ModelObject.AnimCBMode.AnimCBLoop .. EAnimCrossFadeType.Default .. FxStickMode.TStickMode.Unknown"),
              "012213");
    Run("b = mgr:CreateDummy(nil)");
    // Each call has one argument of the wrong type, such as a number in place of the callback, the
    // mount or the stick mode. These raise errors, unlike the well-typed calls below, which answer
    // nil and false.
    for (const char* bad : {"b:SetPosition('x', 1, 2)", "b:BindMount(5, {x = 0, y = 0, z = 0})", "b:SetAnimation({}, 1, 0, 0)",
                            "b:RegisterAnimCallback('run', 5, 1, 0)", "b:SmoothDir(true)", "b:BindModel(5, b)"})
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() return ") + bad + " end))"), "false") << bad;
    // Without a real object the refusals are answers, not errors.
    EXPECT_EQ(Run("out = tostring(b:RegisterAnimCallback('run', function() end, 1, 0)) .. tostring(b:UnRegisterAnimCallback('run#1'))"),
              "nilfalse");
}

}  // namespace
