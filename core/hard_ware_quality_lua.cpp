// Device quality in Lua: the operations, the three level records (scripts fill them in place
// or hand in records of their own), the levels, the device members and the Lua-step throttle.
#include <memory>
#include <string>

#include "core/core_lua.h"
#include "core/hard_ware_quality.h"
#include "core/lua_static_ref.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"

// The three level records are class-wide: a script edits the record itself.
template <>
struct LuaStaticHandle<HardWareQuality::QualityInfo> : std::true_type {};

// Registers the static class, its level enum and the record type on L. The quoted names are what
// scripts use, so changing one breaks the scripts that use it, while a C++ member can be renamed
// by updating its pointer here. A field added to QualityInfo is not visible to Lua until it gets a
// Property entry below. The LuaStaticHandle specialization has to stay above this function,
// because a template must be specialized before the first use that would instantiate it.
void BindHardWareQualityLua(lua_State* L) {
    using HWQ = HardWareQuality;
    using QI = HardWareQuality::QualityInfo;
    using Level = HardWareQuality::QualityLevelType;
    // Fields are bound by address, with none of the setters' work behind them: mPlayerQualityLevel
    // is the bare level, and only SetPlayerQualityLevel clamps, selects the preset and updates the
    // camera. The records are returned as pointers to statics, so they stay valid for the whole
    // run and edits land in the record itself. If High is in force and a script sets
    // mHighQuality.mCameraClipFar to 200, the camera keeps its old plane until SetCameraQuality
    // runs. GetQualityInfo picks its record at the call, so a result kept from Low still refers to
    // the Low record after a switch to High.
    engine::lua::ClassBuilder<HWQ>(L, "HardWareQuality")
        .StaticProperty("mPlayerQualityLevel", &HWQ::mPlayerQualityLevel)
        .StaticProperty("mFirstQualityLevel", &HWQ::mFirstQualityLevel)
        .StaticProperty("mHighQuality", [] { return &HWQ::mHighQuality; })
        .StaticProperty("mMediumQuality", [] { return &HWQ::mMediumQuality; })
        .StaticProperty("mLowQuality", [] { return &HWQ::mLowQuality; })
        .StaticProperty("deviceModel", &HWQ::deviceModel)
        .StaticProperty("processorType", &HWQ::processorType)
        .StaticProperty("processorCount", &HWQ::processorCount)
        .StaticProperty("cpuCores", &HWQ::cpuCores)
        .StaticProperty("processorFreq", &HWQ::processorFreq)
        .StaticProperty("systemMemorySize", &HWQ::systemMemorySize)
        .StaticProperty("graphicsDeviceVersion", &HWQ::graphicsDeviceVersion)
        .StaticProperty("graphicsDeviceName", &HWQ::graphicsDeviceName)
        .StaticProperty("graphicsMemorySize", &HWQ::graphicsMemorySize)
        .StaticProperty("graphicsPixelFillrate", &HWQ::graphicsPixelFillrate)
        .StaticProperty("supportImageEffects", &HWQ::supportImageEffects)
        .StaticProperty("supportRenderTexture", &HWQ::supportRenderTexture)
        .StaticProperty("supportStencilBuffer", &HWQ::supportStencilBuffer)
        .StaticProperty("scriptUpdateDelta", &HWQ::scriptUpdateDelta)
        .StaticFunction("Init", &HWQ::Init)
        .StaticFunction("PrintDeviceInfo", &HWQ::PrintDeviceInfo)
        .StaticFunction("GetDeviceHareWareInfo", &HWQ::GetDeviceHareWareInfo)
        .StaticFunction("SetPlayerQualityLevel", &HWQ::SetPlayerQualityLevel)
        .StaticFunction("SetFirstQualityLevel", &HWQ::SetFirstQualityLevel)
        .StaticFunction("GetPlayerQualityLevel", &HWQ::GetPlayerQualityLevel)
        .StaticFunction("GetFirstQualityLevel", &HWQ::GetFirstQualityLevel)
        .StaticFunction("GetQualityInfo", [] { return &HWQ::GetQualityInfo(); })
        .StaticFunction("SetHighQualityInfo", [](const QI& info) { HWQ::SetHighQualityInfo(info); })
        .StaticFunction("SetMediumQualityInfo", [](const QI& info) { HWQ::SetMediumQualityInfo(info); })
        .StaticFunction("SetLowQualityInfo", [](const QI& info) { HWQ::SetLowQualityInfo(info); })
        .StaticFunction("GetGCWeightThreshold", &HWQ::GetGCWeightThreshold)
        .StaticFunction("GetParticleBalanceCount", &HWQ::GetParticleBalanceCount)
        .StaticFunction("GetTargetFrameRate", &HWQ::GetTargetFrameRate)
        .StaticFunction("GetParseSceneMatCntPerFrame", &HWQ::GetParseSceneMatCntPerFrame)
        .StaticFunction("SetScriptFrame", &HWQ::SetScriptFrame)
        .StaticFunction("SetAnisotropicFiltering", &HWQ::SetAnisotropicFiltering)
        .StaticFunction("SetPixelLightCount", &HWQ::SetPixelLightCount)
        .StaticFunction("SetCameraQuality", &HWQ::SetCameraQuality)
        .StaticFunction("SupportImageEffects", &HWQ::SupportImageEffects)
        .StaticFunction("SupportStencilBuffer", &HWQ::SupportStencilBuffer);
    // The level setters are declared with int while the getters return this enum. The record type
    // bound after it has two kinds of owner: New hands out a shared_ptr to a fresh record with the
    // header defaults, such as a frame rate of 30, while the three level records are statics that
    // Lua must never free. The Set...QualityInfo functions copy the whole record, so later edits
    // to the script's own one do not reach the level.
    engine::lua::EnumBuilder<Level>(L, "HardWareQuality.QualityLevelType")
        .Value("Low", Level::Low)
        .Value("Medium", Level::Medium)
        .Value("High", Level::High);
    // A record of a script's own, with the defaults, to fill and hand to a Set...QualityInfo.
    engine::lua::ClassBuilder<QI>(L, "HardWareQuality.QualityInfo")
        .StaticFunction("New", [] { return std::make_shared<QI>(); })
        .Property("mCameraClipFar", &QI::mCameraClipFar)
        .Property("mTerrainLayerCullDistance", &QI::mTerrainLayerCullDistance)
        .Property("mObjectLayerClipDistance", &QI::mObjectLayerClipDistance)
        .Property("mMonsterLayerCullDistance", &QI::mMonsterLayerCullDistance)
        .Property("mNPCLayerCullDistance", &QI::mNPCLayerCullDistance)
        .Property("mStaticEffectLayerCullDistance", &QI::mStaticEffectLayerCullDistance)
        .Property("mSceneObjSmallLayerCullDistance", &QI::mSceneObjSmallLayerCullDistance)
        .Property("mSceneObjLargeLayerCullDistance", &QI::mSceneObjLargeLayerCullDistance)
        .Property("mSceneObjHugeLayerCullDistance", &QI::mSceneObjHugeLayerCullDistance)
        .Property("mSceneFightingHideEffectCullDistance", &QI::mSceneFightingHideEffectCullDistance)
        .Property("mSceneAttachEffectDistance", &QI::mSceneAttachEffectDistance)
        .Property("mTargetFrameRate", &QI::mTargetFrameRate)
        .Property("mParticleBalanceCount", &QI::mParticleBalanceCount)
        .Property("mFxUpdateFrequency", &QI::mFxUpdateFrequency)
        .Property("mFxTemplateLiveTime", &QI::mFxTemplateLiveTime)
        .Property("mUpdateFrequency", &QI::mUpdateFrequency)
        .Property("mWarmTime", &QI::mWarmTime)
        .Property("mSceneEffectAoiRadis", &QI::mSceneEffectAoiRadis)
        .Property("mMemoryBaselineRatio", &QI::mMemoryBaselineRatio)
        .Property("mGCWeightThreshold", &QI::mGCWeightThreshold);
}
