// The delegate bridge as the client fills it: every slot with a service behind it is filled by
// SetDelegate (through the composition root's filler), and each answers from that service.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/client_info.h"
#include "core/common_proxy.h"
#include "core/util.h"
#include "core/xclient_proxy.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/system_info.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "resources/res_service.h"
#include "resources/sync_res_loader.h"
#include "services/x_device.h"
#include "tests/support/app_folders.h"
#include "tests/support/temp_dir.h"

namespace {

// Fixture for both tests. The delegate slots are static members of CommonProxy, so they outlive a
// single test; the fixture therefore clears them before and after each one, so that neither test
// depends on which ran first. The folders and the player are plain members, built before SetUp
// runs and destroyed only after TearDown returns.
class ClientDelegates : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_shared<platform::RecordingHost>();
        platform::SetHost(host);
        Util::Initpath();
        QLog::OpenLog(5);
        // Each test has to start with empty slots: the first one checks the fixed answer a call
        // gives before SetDelegate.
        CommonProxy::ClearDelegates();
    }
    void TearDown() override {
        CommonProxy::ClearDelegates();
        QLog::QuitGame();
        // Drops the shared host, so queued answers and recorded calls can't reach a later test.
        platform::SetHost(nullptr);
    }
    // Reads the file again on every call, so a search covers what has been written up to that
    // moment.
    std::string ClientLog() const { return testing_support::ReadFile(folders.data() / "client.log"); }

    testing_support::AppFolders folders;
    engine::Player player{engine::ClockKind::Manual};
    std::shared_ptr<platform::RecordingHost> host;
};

TEST_F(ClientDelegates, SetDelegateFillsEverySlotWithAServiceAndNoOther) {
    using CP = CommonProxy;
    // Holds only because SetUp cleared the slots; once SetDelegate has run, the same call goes to
    // the host, as the next test shows.
    EXPECT_EQ(CP::getNumberOfCPUCores(), 1);  // before: the fixed answer
    CP::SetDelegate();
    // Converting a slot to bool tells whether it holds a target without calling it. The trailing
    // numbers are slot numbers, while a failure prints the zero-based array index: "filled slot
    // #3" is StartCoroutineFuncFun, marked 6. The list is kept by hand, so a new slot is checked
    // only once it is added here or to the list below.
    const bool filled[] = {
        bool(CP::GCCollectFun),                   // 1
        bool(CP::UnloadUnusedAssetsFun),          // 2
        bool(CP::SetGCWeightThresholdFun),        // 3
        bool(CP::StartCoroutineFuncFun),          // 6
        bool(CP::StopCoroutineFuncFun),           // 7
        bool(CP::LoadTextureFun),                 // 8
        bool(CP::LoadSceneObjectFromBundleFun),   // 9
        bool(CP::LoadTextureFromBundleFun),       // 10
        bool(CP::LoadMaterialFromBundleFun),      // 11
        bool(CP::GetFilePathWithVersionFun),      // 12
        bool(CP::GetAssetPathFun),                // 13
        bool(CP::GetWritablePathFun),             // 14
        bool(CP::IsIos512MFun),                   // 15
        bool(CP::GetReadOnlyPathFun),             // 16
        bool(CP::GetHTTPDownloadPathFun),         // 19
        bool(CP::GetReadablePathFun),             // 20
        bool(CP::GetDownStreamPathFun),           // 21
        bool(CP::GetDownWritablePathFun),         // 22
        bool(CP::GetDownReadOnlyPathFun),         // 23
        bool(CP::ReadFileWithVersionFun),         // 24
        bool(CP::readBytesFromAssetsFun),         // 25
        bool(CP::getNumberOfCPUCoresFun),         // 29
        bool(CP::getCPUMaxFreqKHzFun),            // 30
        bool(CP::GetMemoryVailFun),               // 32
        bool(CP::GetUsedMemoryFun),               // 33
        bool(CP::getDeviceModelFun),              // 34
        bool(CP::ClearLuaPakFun),                 // 35
        bool(CP::GetLuaPakCountFun),              // 36
        bool(CP::SetHttpCallBackFun),             // 37
        bool(CP::SetResLevelFun),                 // 38
        bool(CP::SetObjectAndChildrenLayerFun),   // 41
        bool(CP::GetChildFun),                    // 42
        bool(CP::getNativeHeapAllocateSizeFun),   // 43
    };
    for (std::size_t i = 0; i < std::size(filled); ++i) EXPECT_TRUE(filled[i]) << "filled slot #" << i;
    // Slots that must still be empty after SetDelegate. Here too a failure prints the array index,
    // so "empty slot #2" is GetReadOnlyPathForLoadFromFileFun.
    const bool empty[] = {
        bool(CP::SetGCDelayTimeFun),        bool(CP::DoUnloadUnusedAssetsFun),
        bool(CP::GetReadOnlyPathForLoadFromFileFun), bool(CP::GetReadablePathForLoadFromFileFun),
        bool(CP::SetIsFullPackageFun),      bool(CP::SetbSceneResDownloadFun),
        bool(CP::SetbPlayResDownloadFun),   bool(CP::AddBatchDownloadFun),
        bool(CP::ReadLoadingModuleStringFun), bool(CP::AddBatchDownload2Fun),
        bool(CP::GetTotalDownSizeFun),      bool(CP::GetShowDownSizeFun),
        bool(CP::GetShowDownSpeedFun),
    };
    for (std::size_t i = 0; i < std::size(empty); ++i) EXPECT_FALSE(empty[i]) << "empty slot #" << i;
}

TEST_F(ClientDelegates, EachFilledSlotAnswersFromItsService) {
    using CP = CommonProxy;
    CP::SetDelegate();

    // device facts through the host
    EXPECT_EQ(CP::getNumberOfCPUCores(), engine::SystemInfo::Current().processorCount);
    // Answers are queued under the name of the host call. The check above ran with nothing queued
    // and so got the engine's processor count; from here the queued 6 comes back instead.
    host->QueueAnswer("getNumberOfCPUCores", std::int64_t{6});
    host->QueueAnswer("getCPUMaxFreqKHz", std::int64_t{2400000});
    EXPECT_EQ(CP::getNumberOfCPUCores(), 6);
    EXPECT_EQ(CP::getCPUMaxFreqKHz(), 2400000);
    host->QueueAnswer("readBytesFromAssets", platform::Bytes{1, 2, 3});
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(CP::readBytesFromAssets("misc/a.bin"), (CP::Bytes{std::vector<std::uint8_t>{1, 2, 3}}));
    // Exactly one recorded call shows that the bytes came through the host and that it was asked
    // once.
    EXPECT_EQ(host->CallsTo("readBytesFromAssets").size(), 1u);

    // the main loop's memory policy
    xClientProxy::mNeedUnloadUnusedAssetsWeight = 0;
    CP::UnloadUnusedAssets(30);
    EXPECT_EQ(xClientProxy::mNeedUnloadUnusedAssetsWeight, 30);
    CP::SetGCWeightThreshold(55);
    EXPECT_EQ(xClientProxy::mNeedUnloadUnusedAssetsThreshold, 55);
    // The checks above left weight 30 against threshold 55; 0 against 100000 keeps the weight far
    // below the threshold when the collection is requested directly.
    xClientProxy::mNeedUnloadUnusedAssetsWeight = 0;
    xClientProxy::mNeedUnloadUnusedAssetsThreshold = 100000;
    Util::DoGCCollect();  // the facade reaches the collection through the bridge
    // The log line is the evidence that the call got past Util and into xClientProxy.
    EXPECT_NE(ClientLog().find("KeyPath: xClientProxy DoGCCollect begin"), std::string::npos);

    // the resource service of the moment: its version database and files
    ResService::Instance()->Reset();
    testing_support::WriteFile(folders.data() / "misc" / "note.txt", "hello");
    // The file is written before version 3 is recorded for it. ASSERT stops the test here because
    // the reads below need that record.
    ASSERT_TRUE(ResService::Instance()->UpdateRes("misc/note.txt", 3, "5d41402abc4b2a76b9719d911017c592"));
    ResService::Instance()->ClearResourceStatusCache();
    const CP::Bytes bytes = CP::ReadFileWithVersion("misc/note.txt");
    // Guards the dereference on the next line.
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "hello");
    EXPECT_EQ(CP::GetFilePathWithVersion("misc/note.txt"), Util::GetWritablePath("misc/note.txt"));
    // An empty name gives no value at all, not an empty path.
    EXPECT_FALSE(CP::GetFilePathWithVersion("").has_value());
    CP::set_ResLocalLevel(12);  // the level goes to the version database
    // One call must show in both places, the service and ClientInfo.
    EXPECT_EQ(ResService::Instance()->GetLocalLevel(), 12);
    EXPECT_EQ(ClientInfo::ResLocalLevel(), 12);

    // paths, objects and packs
    EXPECT_EQ(CP::GetWritablePath("a/b"), PathRoots::m_persistent_data_path + "/a/b");
    EXPECT_EQ(CP::GetAssetPath("map/map"), "/assetbundle/android/map/map");
    engine::SceneObject* root = engine::SceneObject::Create("root");
    engine::SceneObject* child = engine::SceneObject::Create("hand");
    // The parent is set first because the layer is applied to the root and checked on the child,
    // which is reached only through this link.
    child->SetParent(root);
    CP::SetObjectAndChildrenLayer(root, 5);
    EXPECT_EQ(child->layer(), 5);
    EXPECT_EQ(CP::GetChild(root, "hand", false), child);
    EXPECT_EQ(CP::GetLuaPakCount(), 0);
    CP::ClearLuaPak();  // returns without recursing
    EXPECT_EQ(CP::LoadSceneObjectFromBundle("ui/none"), nullptr);  // the immediate loader's answer

    // the device facade and the host: this machine's free memory, the phone's model
    EXPECT_GT(CP::memory_vail(), 0.0f);
    // Two reads of the machine's free memory (MB), which other processes change in between.
    EXPECT_NEAR(Util::GetMemoryVail(), CP::memory_vail(), 256.0);
    EXPECT_FALSE(CP::IsIos512M());
    ASSERT_TRUE(CP::getDeviceModel().has_value());
    EXPECT_EQ(*CP::getDeviceModel(), XDevice::GetInstance()->getDeviceModel());

    // slots nothing fills keep their fixed answers
    EXPECT_FALSE(CP::GetReadOnlyPathForLoadFromFile("a").has_value());
    EXPECT_EQ(CP::ShowDownSpeed(), 0.0f);
}

}  // namespace
