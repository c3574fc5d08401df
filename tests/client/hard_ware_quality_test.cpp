#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/client_install.h"
#include "core/common_const.h"
#include "core/hard_ware_quality.h"
#include "core/util.h"
#include "core/xclient_proxy.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/layer_mask.h"
#include "engine/player.h"
#include "engine/quality_settings.h"
#include "engine/system_info.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using H = HardWareQuality;
using Level = HardWareQuality::QualityLevelType;

class DeviceQuality : public ::testing::Test {
protected:
    void SetUp() override {
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(5);
        Reset();
    }
    void TearDown() override {
        QLog::QuitGame();
        platform::SetHost(nullptr);
        Reset();
        engine::LayerMask::ResetToBuiltIn();
        CommonConst::InitLayer();
    }
    static void Reset() {
        engine::SystemInfo::Reset();
        engine::QualitySettings::Reset();
        H::mPlayerQualityLevel = H::mFirstQualityLevel = Level::Low;
        H::mHighQuality = H::mMediumQuality = H::mLowQuality = H::QualityInfo{};
        H::scriptUpdateDelta = 0.0f;
        H::supportImageEffects = H::supportRenderTexture = true;
        H::supportStencilBuffer = 1;
        xClientProxy::mNeedUnloadUnusedAssetsThreshold = 100000;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        const std::string log = testing_support::ReadFile(dir / "client.log");
        std::size_t start = 0;
        while (start < log.size()) {
            std::size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            std::string line = log.substr(start, end - start);
            std::size_t p = line.find("): ");
            out.push_back(p == std::string::npos ? line : line.substr(p + 3));
            start = end + 1;
        }
        return out;
    }

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
};

TEST_F(DeviceQuality, InitTakesTheEngineReportAndTheHostsProcessorFacts) {
    engine::SystemInfo si;
    si.deviceModel = "Model X";
    si.processorType = "Octa";
    si.processorCount = 6;
    si.systemMemorySize = 3000;
    si.graphicsDeviceName = "GPU Y";
    si.graphicsDeviceVersion = "OpenGL ES 3.0";
    si.graphicsDeviceType = engine::GraphicsDeviceType::OpenGLES2;
    si.graphicsMemorySize = 512;
    si.supportsImageEffects = false;
    si.supportsStencil = 0;
    si.supportsInstancing = false;
    si.graphicsTier = engine::GraphicsTier::Tier1;
    si.renderTextureFormats = {engine::RenderTextureFormat::ARGBHalf, engine::RenderTextureFormat::RFloat};
    si.depth24 = engine::DepthStencilFormat::D32_SFloat_S8_UInt;
    engine::SystemInfo::Set(si);
    auto host = std::make_shared<platform::RecordingHost>();
    host->QueueAnswer("getNumberOfCPUCores", std::int64_t{4});
    host->QueueAnswer("getCPUMaxFreqKHz", std::int64_t{2048000});
    platform::SetHost(host);
    engine::QualitySettings::SetAntiAliasing(4);

    H::Init();
    EXPECT_EQ(H::cpuCores, 4);
    EXPECT_DOUBLE_EQ(H::processorFreq, 2000.0);  // kHz / 1024
    EXPECT_EQ(H::processorCount, 6);
    EXPECT_FALSE(H::SupportImageEffects());
    EXPECT_FALSE(H::SupportStencilBuffer());
    H::PrintDeviceInfo();

    const std::vector<std::string> report = {
        "This Device's cpuName = Octa, devcieModel = Model X",
        "processorCount = 6, cpuCores = 4, processorFreq = 2000.00(MHz)",
        "graphicsDeviceName = GPU Y, graphicsDeviceVersion = OpenGL ES 3.0, graphicsPixelFillrate = 0, "
        "graphicsDeviceType = OpenGLES2",
        "systemMemorySize = 3000, graphicsMemorySize = 512",
        "SupportImmageEffct = False, SupportRenderTexture = True, SupportStencilBuffer = 0 supportsInstancing = False",
        "anisotropicFiltering = Enable, antiAliasing = 4, QualityLevel = 2",
        "graphicsTier = Tier1",
        "supportsARGBHalf = True, supportsRGB111110Float = False, supportsDefaultHDR = False",
        "supportsRFloat = True, supportsRHalf = False",
        "depthStencilFormat16 = D16_UNorm, depthStencilFormat24 = D32_SFloat_S8_UInt",
    };
    EXPECT_EQ(Lines(), report);
    EXPECT_EQ(H::GetDeviceHareWareInfo(), report[0] + "\n" + report[1] + "\n" + report[2] + "\n" + report[3]);
    EXPECT_TRUE(CommonConst::StringBuffer.empty());
}

TEST_F(DeviceQuality, DefaultHostReportsThePhonesProcessor) {
    H::Init();
    EXPECT_EQ(H::cpuCores, engine::SystemInfo::Current().processorCount);
    EXPECT_DOUBLE_EQ(H::processorFreq, engine::SystemInfo::Current().processorFrequency * 1000 / 1024.0);
}

TEST_F(DeviceQuality, LevelsAreClampedAndSetEngineLevelThresholdAndLightsWithoutACamera) {
    H::mHighQuality.mGCWeightThreshold = 900;
    H::mMediumQuality.mGCWeightThreshold = 600;
    H::mLowQuality.mGCWeightThreshold = 300;
    struct Case {
        int level;
        Level stored;
        int engineLevel;
        int threshold;
        const char* name;
    };
    for (const Case& c : {Case{5, Level::High, 3, 900, "High"}, Case{-1, Level::Low, 1, 300, "Low"},
                          Case{1, Level::Medium, 2, 600, "Medium"}, Case{2, Level::High, 3, 900, "High"}}) {
        engine::QualitySettings::SetPixelLightCount(0);
        H::SetPlayerQualityLevel(c.level);
        EXPECT_EQ(H::GetPlayerQualityLevel(), c.stored) << c.level;
        EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.engineLevel) << c.level;
        EXPECT_EQ(xClientProxy::mNeedUnloadUnusedAssetsThreshold, c.threshold) << c.level;
        EXPECT_EQ(engine::QualitySettings::pixelLightCount(), 2);
        EXPECT_EQ(Lines().back(), std::string("---------PlayerQualityLevel: ") + c.name + " -level ---------------");
        EXPECT_EQ(&H::GetQualityInfo(),
                  c.stored == Level::High ? &H::mHighQuality : c.stored == Level::Medium ? &H::mMediumQuality : &H::mLowQuality);
        EXPECT_EQ(H::GetParseSceneMatCntPerFrame(), c.stored == Level::Low ? 1 : 2);
    }
    // Anything stored that is not Medium or High reads the low record.
    H::mPlayerQualityLevel = static_cast<Level>(7);
    EXPECT_EQ(&H::GetQualityInfo(), &H::mLowQuality);

    H::SetFirstQualityLevel(9);
    EXPECT_EQ(H::GetFirstQualityLevel(), Level::High);
    EXPECT_EQ(Lines().back(), "---------FirstQualityLevel: High -level ---------------");
}

TEST_F(DeviceQuality, MainCameraGetsFarClipAndLayerCullDistances) {
    engine::Player player(engine::ClockKind::Manual);
    engine::SceneObject* obj = engine::SceneObject::Create("Main Camera");
    obj->SetTag("MainCamera");
    engine::Camera* camera = obj->AddComponent<engine::Camera>();
    const char* names[] = {"Terrain", "Effect", "Monster", "NPC", "ItemObject", "SceneObjSmall", "SceneObjLarge",
                           "FightingHideEffect"};
    int layer = 8;
    for (const char* n : names) engine::LayerMask::SetLayerName(layer++, n);
    CommonConst::InitLayer();
    ASSERT_EQ(CommonConst::SceneObjHuge, -1);  // not in this project
    CommonConst::AttachEffectLayer = CommonConst::FightingHideEffectLayer;

    H::QualityInfo q;
    q.mCameraClipFar = 200;
    q.mTerrainLayerCullDistance = 1;
    q.mStaticEffectLayerCullDistance = 2;
    q.mMonsterLayerCullDistance = 3;
    q.mNPCLayerCullDistance = 4;
    q.mObjectLayerClipDistance = 5;
    q.mSceneObjSmallLayerCullDistance = 6;
    q.mSceneObjLargeLayerCullDistance = 7;
    q.mSceneFightingHideEffectCullDistance = 8;
    q.mSceneAttachEffectDistance = 9;
    q.mSceneObjHugeLayerCullDistance = 10;
    H::SetMediumQualityInfo(q);
    H::SetPlayerQualityLevel(1);

    EXPECT_EQ(camera->farClipPlane(), 200.0f);
    engine::Camera::LayerDistances expected{};
    for (int i = 0; i < 7; ++i) expected[8 + i] = static_cast<float>(i + 1);
    expected[15] = 9;  // the attached effects share the layer and come later
    EXPECT_EQ(camera->layerCullDistances(), expected);

    // A disabled camera is no main camera; the level still applies.
    camera->SetEnabled(false);
    H::SetLowQualityInfo(H::QualityInfo{});
    H::SetPlayerQualityLevel(0);
    EXPECT_EQ(camera->farClipPlane(), 200.0f);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 1);
    player.Shutdown();
}

TEST_F(DeviceQuality, ScriptFrameAndEngineSettingsRefuseBadValues) {
    H::SetScriptFrame(30);
    EXPECT_FLOAT_EQ(H::scriptUpdateDelta, 1.0f / 30);
    for (int bad : {0, -5}) {
        H::SetScriptFrame(bad);
        EXPECT_FLOAT_EQ(H::scriptUpdateDelta, 1.0f / 30) << bad;
    }
    int warnings = 0;
    for (const auto& l : Lines()) warnings += l.rfind("SetScriptFrame: ", 0) == 0;
    EXPECT_EQ(warnings, 2);

    H::SetAnisotropicFiltering(2);
    EXPECT_EQ(engine::QualitySettings::anisotropicFiltering(), engine::AnisotropicFiltering::ForceEnable);
    H::SetAnisotropicFiltering(3);
    EXPECT_EQ(engine::QualitySettings::anisotropicFiltering(), engine::AnisotropicFiltering::ForceEnable);
    H::SetPixelLightCount(4);
    EXPECT_EQ(engine::QualitySettings::pixelLightCount(), 4);
}

}  // namespace
