#include "diagnostics/stat_helper.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "core/util.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "tests/support/temp_dir.h"

namespace {

class StatHelperTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        Singleton<StatHelper>::DestroyInstance();
        StatHelper::mErrorPrint = false;
        StatHelper::m_upload_lua_error = false;
    }
};

TEST_F(StatHelperTest, CreateInstanceAndInstanceAreTheSameObject) {
    StatHelper* s = StatHelper::CreateInstance();
    EXPECT_EQ(s, StatHelper::Instance());
    EXPECT_FALSE(s->GetOpenLogDebug());
}

TEST_F(StatHelperTest, AlertListHoldsAtMostSixAndOnlyWithErrorPrinting) {
    StatHelper* s = StatHelper::Instance();
    s->AlertWindow("c#", "ignored while printing is off", true);
    EXPECT_TRUE(s->GetErrorList().empty());

    StatHelper::mErrorPrint = true;
    for (int i = 0; i < 100; ++i) s->AlertWindow("c#", "error " + std::to_string(i), true);
    auto list = s->GetErrorList();
    ASSERT_EQ(list.size(), StatHelper::kMaxAlertTexts);
    EXPECT_EQ(list.front(), "error 0");
    EXPECT_EQ(list.back(), "error 5");

    s->CloseOldestError();
    EXPECT_EQ(s->GetErrorList().front(), "error 1");
    s->AlertWindow("c#", "error 100", true);
    EXPECT_EQ(s->GetErrorList().back(), "error 100");
    EXPECT_TRUE(s->TakePendingUploads().empty());  // upload switch off
}

TEST_F(StatHelperTest, UploadsAreQueuedForTheMainThread) {
    StatHelper* s = StatHelper::Instance();
    StatHelper::m_upload_lua_error = true;
    s->AlertWindow("lua", "not for upload", false);
    s->AlertWindow("lua", "script error", true);
    s->AlertWindow("c#", "client error", true);
    auto uploads = s->TakePendingUploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].type, "lua");
    EXPECT_EQ(uploads[0].content, "script error");
    EXPECT_EQ(uploads[1].type, "c#");
    EXPECT_TRUE(s->TakePendingUploads().empty());
    EXPECT_TRUE(s->GetErrorList().empty());  // error printing off

    for (std::size_t i = 0; i < StatHelper::kMaxPendingUploads + 10; ++i) s->AlertWindow("c#", "flood", true);
    EXPECT_EQ(s->TakePendingUploads().size(), StatHelper::kMaxPendingUploads);
}

TEST_F(StatHelperTest, AlertsFromManyThreads) {
    StatHelper* s = StatHelper::Instance();
    StatHelper::mErrorPrint = true;
    StatHelper::m_upload_lua_error = true;
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < 20; ++i) s->AlertWindow("c#", std::to_string(t), true);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(s->GetErrorList().size(), StatHelper::kMaxAlertTexts);
    EXPECT_EQ(s->TakePendingUploads().size(), static_cast<std::size_t>(kThreads * 20));
}

TEST_F(StatHelperTest, SetOpenLogDebugLogsFirst) {
    testing_support::TempDir dir;
    PathRoots::m_persistent_data_path = dir.str();
    QLog::OpenLog(0);
    StatHelper::Instance()->SetOpenLogDebug(true);
    StatHelper::Instance()->SetOpenLogDebug(false);
    QLog::QuitGame();
    PathRoots::m_persistent_data_path.clear();
    std::string text = testing_support::ReadFile(dir / "client.log");
    auto on = text.find("] Engine (Info): set log debug : True\n");
    auto off = text.find("] Engine (Info): set log debug : False\n");
    EXPECT_NE(on, std::string::npos);
    EXPECT_NE(off, std::string::npos);
    EXPECT_LT(on, off);
    EXPECT_FALSE(StatHelper::Instance()->GetOpenLogDebug());
}

}  // namespace
