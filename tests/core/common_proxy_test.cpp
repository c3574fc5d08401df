#include "core/common_proxy.h"

#include <gtest/gtest.h>

#include "core/util.h"

namespace {

class Bridge : public ::testing::Test {
protected:
    void SetUp() override { CommonProxy::ClearDelegates(); }
    void TearDown() override {
        CommonProxy::ClearDelegates();
        CommonProxy::_ResLevel = 0;
        CommonProxy::_bSceneResDownload = false;
        CommonProxy::_IsFullPackage = false;
    }
};

// The answers of slots that nothing fills, the same before and after SetDelegate.
void ExpectUnfilledFallbacks() {
    EXPECT_FALSE(CommonProxy::GetReadOnlyPathForLoadFromFile("a").has_value());
    EXPECT_FALSE(CommonProxy::GetReadAblePathForLoadFromFile("a").has_value());
    EXPECT_EQ(CommonProxy::TotalDownSize(), 0.0f);
    EXPECT_EQ(CommonProxy::ShowDownSize(), 0.0f);
    EXPECT_EQ(CommonProxy::ShowDownSpeed(), 0.0f);
    std::string text = "default";
    CommonProxy::ReadLoadingModuleString("key", text);
    EXPECT_EQ(text, "default");
    bool called = false;
    CommonProxy::AddBatchDownload(std::vector<std::string>{"a"}, 1, [&](bool) { called = true; }, 0);
    EXPECT_FALSE(called);
    CommonProxy::DoUnloadUnusedAssets(true);
    CommonProxy::SetIsFullPackage(true);
    CommonProxy::SetbSceneResDownload(true);
    CommonProxy::SetbPlayResDownload(true);
}

TEST_F(Bridge, EmptySlotsGiveTheirFixedAnswers) {
    EXPECT_EQ(CommonProxy::getNumberOfCPUCores(), 1);
    EXPECT_EQ(CommonProxy::getCPUMaxFreqKHz(), 1);
    EXPECT_EQ(CommonProxy::memory_vail(), 0.0f);
    EXPECT_EQ(CommonProxy::GetUsedMemory(), 0);
    EXPECT_FALSE(CommonProxy::IsIos512M());
    EXPECT_FALSE(CommonProxy::getDeviceModel().has_value());
    EXPECT_FALSE(CommonProxy::GetWritablePath("x").has_value());
    EXPECT_FALSE(CommonProxy::ReadFileWithVersion("x").has_value());
    EXPECT_EQ(CommonProxy::LoadTexture("t"), nullptr);
    EXPECT_EQ(CommonProxy::GetChild(nullptr, "a", true), nullptr);
    EXPECT_FALSE(static_cast<bool>(CommonProxy::StartCoroutineFunc(engine::Task{})));
    ExpectUnfilledFallbacks();

    // Without a filler installed, SetDelegate leaves every slot as it is.
    CommonProxy::SetDelegate();
    EXPECT_FALSE(CommonProxy::GetWritablePath("x").has_value());
    int fills = 0;
    static int* counter = nullptr;
    counter = &fills;
    CommonProxy::mFillSlots = [] { ++*counter; };
    CommonProxy::SetDelegate();
    EXPECT_EQ(fills, 1);
    CommonProxy::mFillSlots = nullptr;
}

TEST_F(Bridge, EmptyPathNeverReachesTheResourceService) {
    int calls = 0;
    CommonProxy::GetFilePathWithVersionFun = [&](const std::string& p) -> CommonProxy::Text {
        ++calls;
        return p + "?v=1";
    };
    EXPECT_FALSE(CommonProxy::GetFilePathWithVersion("").has_value());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(CommonProxy::GetFilePathWithVersion("a"), "a?v=1");
    EXPECT_EQ(calls, 1);
}

TEST_F(Bridge, PropertiesNotifyOnlyOnChange) {
    std::vector<bool> scene;
    std::vector<int> levels;
    CommonProxy::SetbSceneResDownloadFun = [&](bool v) { scene.push_back(v); };
    CommonProxy::SetResLevelFun = [&](int v) { levels.push_back(v); };
    CommonProxy::set_bSceneResDownload(false);
    CommonProxy::set_bSceneResDownload(true);
    CommonProxy::set_bSceneResDownload(true);
    EXPECT_EQ(scene, std::vector<bool>{true});
    CommonProxy::set_ResLocalLevel(9999);
    EXPECT_TRUE(CommonProxy::IsFullPackage());
    CommonProxy::set_IsFullPackage(false);
    EXPECT_TRUE(CommonProxy::IsFullPackage());  // reads the level, not the last assignment
    CommonProxy::set_ResLocalLevel(3);
    EXPECT_FALSE(CommonProxy::IsFullPackage());
    EXPECT_EQ(levels, (std::vector<int>{9999, 3}));
}

TEST_F(Bridge, DigestsAndPlatformWord) {
    EXPECT_EQ(CommonProxy::MD5Buffer(std::string_view("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_THROW(CommonProxy::Md5file("/no/such/file"), std::runtime_error);
    EXPECT_EQ(CommonProxy::GetOsType(), "windows");
    EXPECT_EQ(CommonProxy::NormalizePath("a//b"), "/a/b");
}

}  // namespace
