/*
 * Copies device facts into static fields, keeps the player's quality level and pushes the settings
 * of that level into the engine. Init fills the facts, and the report mixes them with values read
 * live from the engine, so it should run before any report. Setting the player level stores it
 * first; the camera distances and the unload threshold are then taken from the record
 * GetQualityInfo picks for it. Editing a record applies nothing by itself: SetCameraQuality or
 * SetPlayerQualityLevel has to run afterwards.
 */
#include "core/hard_ware_quality.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "core/common_const.h"
#include "core/xclient_proxy.h"
#include "engine/camera.h"
#include "engine/quality_settings.h"
#include "engine/system_info.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "platform/host/pakx_helper.h"

namespace {

// Takes the nearest end, so 7 becomes High and -1 becomes Low, and the cast only ever sees a
// declared enumerator.
HardWareQuality::QualityLevelType Clamp(int level) {
    return static_cast<HardWareQuality::QualityLevelType>(std::clamp(level, 0, 2));
}

// snprintf cuts text that would not fit in the buffer instead of writing past it.
std::string TwoDecimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The report's lines; the first four also make up GetDeviceHareWareInfo.
std::vector<std::string> DeviceReport() {
    using H = HardWareQuality;
    // Facts written as H:: are those Init stored, or the header defaults before it ran; those read
    // through si are current.
    const engine::SystemInfo& si = engine::SystemInfo::Current();
    using engine::RenderTextureFormat;
    std::vector<std::string> lines;
    // GetDeviceHareWareInfo takes lines by position, so a line added before the fifth changes what
    // it returns.
    lines.push_back(Format("This Device's cpuName = {0}, devcieModel = {1}", {H::processorType, H::deviceModel}));
    lines.push_back(Format("processorCount = {0}, cpuCores = {1}, processorFreq = {2}(MHz)",
                           {ToText(H::processorCount), ToText(H::cpuCores), TwoDecimals(H::processorFreq)}));
    lines.push_back(Format(
        "graphicsDeviceName = {0}, graphicsDeviceVersion = {1}, graphicsPixelFillrate = {2}, graphicsDeviceType = {3}",
        {H::graphicsDeviceName, H::graphicsDeviceVersion, ToText(H::graphicsPixelFillrate),
         engine::GraphicsDeviceTypeName(si.graphicsDeviceType)}));
    lines.push_back(Format("systemMemorySize = {0}, graphicsMemorySize = {1}",
                           {ToText(H::systemMemorySize), ToText(H::graphicsMemorySize)}));
    lines.push_back(Format(
        "SupportImmageEffct = {0}, SupportRenderTexture = {1}, SupportStencilBuffer = {2} supportsInstancing = {3}",
        {ToText(H::supportImageEffects), ToText(H::supportRenderTexture), ToText(H::supportStencilBuffer),
         ToText(si.supportsInstancing)}));
    lines.push_back(Format("anisotropicFiltering = {0}, antiAliasing = {1}, QualityLevel = {2}",
                           {engine::AnisotropicFilteringName(engine::QualitySettings::anisotropicFiltering()),
                            ToText(engine::QualitySettings::antiAliasing()),
                            ToText(engine::QualitySettings::GetQualityLevel())}));
    lines.push_back(Format("graphicsTier = {0}", {engine::GraphicsTierName(si.graphicsTier)}));
    lines.push_back(Format("supportsARGBHalf = {0}, supportsRGB111110Float = {1}, supportsDefaultHDR = {2}",
                           {ToText(si.SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf)),
                            ToText(si.SupportsRenderTextureFormat(RenderTextureFormat::RGB111110Float)),
                            ToText(si.SupportsRenderTextureFormat(RenderTextureFormat::DefaultHDR))}));
    lines.push_back(Format("supportsRFloat = {0}, supportsRHalf = {1}",
                           {ToText(si.SupportsRenderTextureFormat(RenderTextureFormat::RFloat)),
                            ToText(si.SupportsRenderTextureFormat(RenderTextureFormat::RHalf))}));
    lines.push_back(Format("depthStencilFormat16 = {0}, depthStencilFormat24 = {1}",
                           {engine::DepthStencilFormatName(si.GetDepthStencilFormat(16)),
                            engine::DepthStencilFormatName(si.GetDepthStencilFormat(24))}));
    return lines;
}

}  // namespace

// All three records start with the same defaults, so until they are filled a change of level
// leaves the camera distances as they were.
HardWareQuality::QualityInfo HardWareQuality::mHighQuality;
HardWareQuality::QualityInfo HardWareQuality::mMediumQuality;
HardWareQuality::QualityInfo HardWareQuality::mLowQuality;

const char* HardWareQuality::LevelName(QualityLevelType level) {
    switch (level) {
        case QualityLevelType::Medium: return "Medium";
        case QualityLevelType::High: return "High";
        default: return "Low";
    }
}

void HardWareQuality::Init() {
    const engine::SystemInfo& si = engine::SystemInfo::Current();
    deviceModel = si.deviceModel;
    processorType = si.processorType;
    processorCount = si.processorCount;
    systemMemorySize = si.systemMemorySize;
    graphicsDeviceVersion = si.graphicsDeviceVersion;
    graphicsDeviceName = si.graphicsDeviceName;
    graphicsMemorySize = si.graphicsMemorySize;
    supportImageEffects = si.supportsImageEffects;
    supportRenderTexture = si.supportsRenderTextures;
    supportStencilBuffer = si.supportsStencil;
    cpuCores = PakxHelper::getNumberOfCPUCores();
    // Dividing by a double keeps the fraction: 2400000 kHz becomes 2343.75, not 2400.
    processorFreq = PakxHelper::getCPUMaxFreqKHz() / 1024.0;
}

void HardWareQuality::PrintDeviceInfo() {
    for (const std::string& line : DeviceReport()) QLog::Log(line);
}

std::string HardWareQuality::GetDeviceHareWareInfo() {
    std::vector<std::string> lines = DeviceReport();
    // Borrows the shared buffer: whatever it held is dropped, and it is left empty again once the
    // result has been copied out.
    std::string& buf = CommonConst::StringBuffer;
    buf.clear();
    for (std::size_t i = 0; i < 4 && i < lines.size(); ++i) {
        if (i > 0) buf += '\n';
        buf += lines[i];
    }
    std::string out = buf;
    buf.clear();
    return out;
}

// Returns the static record itself, not a copy, so a write through the reference changes that
// level for all later readers.
HardWareQuality::QualityInfo& HardWareQuality::GetQualityInfo() {
    switch (mPlayerQualityLevel) {
        case QualityLevelType::High: return mHighQuality;
        case QualityLevelType::Medium: return mMediumQuality;
        default: return mLowQuality;
    }
}

void HardWareQuality::SetPlayerQualityLevel(int level) {
    // Must be stored before the calls below, since SetCameraQuality and GetQualityInfo choose
    // their record by it. An input of 5 is stored as High (2) and selects preset 3. If a later
    // step throws, the new level stays in force and the remaining steps are skipped.
    mPlayerQualityLevel = Clamp(level);
    QLog::Log("---------PlayerQualityLevel: {0} -level ---------------", LevelName(mPlayerQualityLevel));
    try {
        // The project's presets 1, 2 and 3 belong to Low, Medium and High.
        engine::QualitySettings::SetQualityLevel(static_cast<int>(mPlayerQualityLevel) + 1);
        SetCameraQuality();
        // Takes the value the record holds now; editing the record later does not move the
        // threshold.
        xClientProxy::mNeedUnloadUnusedAssetsThreshold = GetQualityInfo().mGCWeightThreshold;
        // Same count for every level, replacing one set earlier through SetPixelLightCount.
        engine::QualitySettings::SetPixelLightCount(2);
    } catch (const std::exception& e) {
        QLog::LogWarning(e.what());
    }
}

// Only records and logs the level; unlike SetPlayerQualityLevel it applies no settings.
void HardWareQuality::SetFirstQualityLevel(int level) {
    mFirstQualityLevel = Clamp(level);
    QLog::Log("---------FirstQualityLevel: {0} -level ---------------", LevelName(mFirstQualityLevel));
}

void HardWareQuality::SetCameraQuality() {
    engine::Camera* camera = engine::Camera::main();
    // Nothing is remembered for a camera that appears later, so this has to be called again once
    // there is one.
    if (camera == nullptr) return;
    const QualityInfo& q = GetQualityInfo();
    camera->SetFarClipPlane(q.mCameraClipFar);
    // The braces zero the entries, so a layer missing from the table below passes 0 rather than an
    // indeterminate value.
    engine::Camera::LayerDistances d{};
    // Layers the project lacks have id -1 and get no entry; a later layer wins a shared id.
    const std::pair<int, float> layers[] = {
        {CommonConst::TerrainLayer, q.mTerrainLayerCullDistance},
        {CommonConst::EffectLayer, q.mStaticEffectLayerCullDistance},
        {CommonConst::MonsterLayer, q.mMonsterLayerCullDistance},
        {CommonConst::NpcLayer, q.mNPCLayerCullDistance},
        {CommonConst::ItemLayer, q.mObjectLayerClipDistance},
        {CommonConst::SceneObjSmall, q.mSceneObjSmallLayerCullDistance},
        {CommonConst::SceneObjLarge, q.mSceneObjLargeLayerCullDistance},
        {CommonConst::FightingHideEffectLayer, q.mSceneFightingHideEffectCullDistance},
        {CommonConst::AttachEffectLayer, q.mSceneAttachEffectDistance},
        {CommonConst::SceneObjHuge, q.mSceneObjHugeLayerCullDistance},
    };
    // Both bounds are tested before the index is cast: -1 as a size_t would be a huge index, and
    // an id at or past the size would write outside the array.
    for (const auto& [layer, distance] : layers)
        if (layer >= 0 && layer < static_cast<int>(d.size())) d[static_cast<std::size_t>(layer)] = distance;
    camera->SetLayerCullDistances(d);
}

std::int32_t HardWareQuality::GetParseSceneMatCntPerFrame() {
    return mPlayerQualityLevel == QualityLevelType::Medium || mPlayerQualityLevel == QualityLevelType::High ? 2 : 1;
}

void HardWareQuality::SetScriptFrame(int targeFrame) {
    // Refusing 0 avoids a division by zero, and refusing negatives avoids a negative interval. It
    // also means this function cannot bring back the step-every-frame value 0.
    if (targeFrame <= 0) {
        QLog::LogWarning("SetScriptFrame: {0} is not a frame rate; the script frame stays {1} s", targeFrame,
                         scriptUpdateDelta);
        return;
    }
    // 30 gives about 0.0333 s between steps, 60 about 0.0167 s.
    scriptUpdateDelta = 1.0f / static_cast<float>(targeFrame);
}

void HardWareQuality::SetAnisotropicFiltering(int mode) {
    // Refuses an unknown mode and keeps the current one, where the level setters would clamp.
    if (mode < 0 || mode > 2) {
        QLog::LogWarning("SetAnisotropicFiltering: no filtering mode {0}", mode);
        return;
    }
    engine::QualitySettings::SetAnisotropicFiltering(static_cast<engine::AnisotropicFiltering>(mode));
}

// Passed on unchecked, and it lasts only until SetPlayerQualityLevel next sets the count to 2.
void HardWareQuality::SetPixelLightCount(int count) { engine::QualitySettings::SetPixelLightCount(count); }
