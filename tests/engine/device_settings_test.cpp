#include <gtest/gtest.h>

#include <vector>

#include "engine/profiler.h"
#include "engine/quality_settings.h"
#include "engine/system_info.h"
#include "tests/engine/engine_test_util.h"

namespace {

TEST(QualitySettings, LevelsAndSettingsRefuseWhatThePlatformLacks) {
    engine_test::LogCapture capture;
    engine::QualitySettings::Reset();
    EXPECT_EQ(engine::QualitySettings::names()[engine::QualitySettings::GetQualityLevel()], "Medium");
    EXPECT_TRUE(engine::QualitySettings::SetQualityLevel(5));
    EXPECT_FALSE(engine::QualitySettings::SetQualityLevel(6));
    EXPECT_FALSE(engine::QualitySettings::SetQualityLevel(-1));
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 5);
    EXPECT_EQ(capture.Count(engine::LogType::Error), 2);

    engine::QualitySettings::SetAntiAliasing(8);
    engine::QualitySettings::SetAntiAliasing(3);
    EXPECT_EQ(engine::QualitySettings::antiAliasing(), 8);
    engine::QualitySettings::SetAnisotropicFiltering(static_cast<engine::AnisotropicFiltering>(9));
    EXPECT_EQ(engine::QualitySettings::anisotropicFiltering(), engine::AnisotropicFiltering::Enable);
    engine::QualitySettings::SetPixelLightCount(-3);
    EXPECT_EQ(engine::QualitySettings::pixelLightCount(), 0);
    EXPECT_EQ(capture.Count(engine::LogType::Error), 4);
    engine::QualitySettings::Reset();
    EXPECT_EQ(engine::QualitySettings::antiAliasing(), 0);
}

TEST(SystemInfo, RecordIsSettableAndPicksDepthFormatsByBits) {
    engine::SystemInfo si;
    si.deviceModel = "Tablet";
    si.renderTextureFormats = {engine::RenderTextureFormat::RHalf};
    si.depth16 = engine::DepthStencilFormat::D24_UNorm_S8_UInt;
    engine::SystemInfo::Set(si);
    const engine::SystemInfo& cur = engine::SystemInfo::Current();
    EXPECT_EQ(cur.deviceModel, "Tablet");
    EXPECT_TRUE(cur.SupportsRenderTextureFormat(engine::RenderTextureFormat::RHalf));
    EXPECT_FALSE(cur.SupportsRenderTextureFormat(engine::RenderTextureFormat::ARGBHalf));
    EXPECT_EQ(cur.GetDepthStencilFormat(0), engine::DepthStencilFormat::None);
    EXPECT_EQ(cur.GetDepthStencilFormat(16), engine::DepthStencilFormat::D24_UNorm_S8_UInt);
    EXPECT_EQ(cur.GetDepthStencilFormat(32), engine::DepthStencilFormat::D24_UNorm_S8_UInt);
    engine::SystemInfo::Reset();
    EXPECT_EQ(engine::SystemInfo::Current().GetDepthStencilFormat(16), engine::DepthStencilFormat::D16_UNorm);
    EXPECT_NE(engine::SystemInfo::Current().deviceModel, "Tablet");
    EXPECT_STREQ(engine::DepthStencilFormatName(engine::DepthStencilFormat::D24_UNorm_S8_UInt), "D24_UNorm_S8_UInt");
}

TEST(Profiler, ReadingsAreConsistentAndASourceReplacesThem) {
#if !defined(__SANITIZE_ADDRESS__)
    // The object heap really grows while a large block is held (the sanitizer's allocator keeps
    // its own books).
    const std::int64_t used = engine::Profiler::GetMonoUsedSizeLong();
    std::vector<char> block(64 << 20, 1);
    EXPECT_GE(engine::Profiler::GetMonoUsedSizeLong(), used + (32 << 20));
    EXPECT_GE(engine::Profiler::GetMonoHeapSizeLong(), engine::Profiler::GetMonoUsedSizeLong());
    block.clear();
    block.shrink_to_fit();
#endif
    const engine::MemoryFigures f = engine::Profiler::Read();
    EXPECT_GT(f.totalReservedMemory, 0);
    EXPECT_GT(f.totalAllocatedMemory, 0);
    EXPECT_EQ(f.totalReservedMemory, f.totalAllocatedMemory + f.totalUnusedReservedMemory);

    engine::Profiler::SetSource([] {
        engine::MemoryFigures m;
        m.totalAllocatedMemory = 42;
        return m;
    });
    EXPECT_EQ(engine::Profiler::GetTotalAllocatedMemoryLong(), 42);
    engine::Profiler::SetSource({});
    EXPECT_NE(engine::Profiler::GetTotalAllocatedMemoryLong(), 42);

    const int n = engine::GC::CollectionCount();
    engine::GC::Collect();
    EXPECT_EQ(engine::GC::CollectionCount(), n + 1);
}

}  // namespace
