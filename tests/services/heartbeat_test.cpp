// The heartbeat thread against the loopback game server, with its waits on a manual clock.

#include <gtest/gtest.h>

#include "platform/net/vyr_net.h"
#include "services/heartbeat_thread.h"
#include "services/net_manager.h"
#include "tests/services/services_test_support.h"
#include "tools/gameserver/server.h"

namespace {

using namespace servicestest;
constexpr auto kWait = std::chrono::seconds(20);

class HeartbeatTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        gameserver::Options o;
        o.echo = false;
        o.encode = encode_;
        server_ = std::make_unique<gameserver::GameServer>(o);
        ASSERT_TRUE(server_->Start());
        if (encode_) Protocal::StartEncode();
        net_ = NetManager::GetInstance();
        net_->OnInit();
        net_->Start();
        id_ = static_cast<uint32_t>(net_->Connect(0x7F000001, server_->port(), 5000));
        ASSERT_GT(static_cast<int32_t>(id_), 0);
        hb_ = HeartbeatThread::GetInstance();
        hb_->UseManualClock(true);
        saved_lifetime_ = HeartbeatThread::heartbeat_lifetime.load();
    }
    void TearDown() override {
        HeartbeatThread::DestroyInstance();  // stops and joins
        HeartbeatThread::heartbeat_lifetime.store(saved_lifetime_);
        int32_t h = net_->m_net_manager.load();
        platform::net::NetworkManager_Destroy(&h);
        NetManager::DestroyInstance();
        server_.reset();
        ServicesTest::TearDown();
    }

    void WaitForBeats(size_t n) {
        ASSERT_TRUE(WaitFor([&] { return hb_->sent_count() >= n; }));
        ASSERT_TRUE(server_->WaitForReceived(n, kWait));
    }
    // The message types the server got, in order.
    std::vector<uint32_t> Types() {
        std::vector<uint32_t> out;
        for (const auto& r : server_->received()) {
            EXPECT_EQ(r.body.size(), 4u);
            out.push_back(r.type);
        }
        return out;
    }

    bool encode_ = false;
    std::unique_ptr<gameserver::GameServer> server_;
    NetManager* net_ = nullptr;
    HeartbeatThread* hb_ = nullptr;
    uint32_t id_ = 0;
    int32_t saved_lifetime_ = 1800;
};

TEST_F(HeartbeatTest, ATenSecondLifetimeSendsTwoBeatsAndEndsAtSixteenSeconds) {
    hb_->Run(3000, id_, 10);
    EXPECT_TRUE(hb_->GetHBThreadState());
    EXPECT_EQ(hb_->msg_type.load(), 3000u);
    EXPECT_EQ(hb_->net_id.load(), id_);
    EXPECT_TRUE(
        Logged("[keypath] HeartbeatThread run msg_type:3000, net_id:" + std::to_string(id_) + ", life_time:10"));
    WaitForBeats(1);  // at once
    hb_->AdvanceClock(7999);
    hb_->AdvanceClock(1);
    WaitForBeats(2);  // at 8 s
    EXPECT_TRUE(hb_->GetHBThreadState());
    hb_->AdvanceClock(8000);  // 16 s: the lifetime is spent
    ASSERT_TRUE(WaitFor([&] { return !hb_->GetHBThreadState(); }));
    hb_->Quit();
    EXPECT_EQ(hb_->sent_count(), 2u);
    EXPECT_EQ(Types(), (std::vector<uint32_t>{3000, 3000}));
    EXPECT_EQ(hb_->msg_type.load(), 0u);
    EXPECT_EQ(hb_->net_id.load(), 0u);
    EXPECT_TRUE(Logged("[keypath] HeartbeatThread stop success"));
}

TEST_F(HeartbeatTest, TheDefaultLifetimeIs225BeatsOverHalfAnHour) {
    HeartbeatThread::heartbeat_lifetime.store(0);  // not positive: the next run lasts 1800 s
    hb_->Run(3001, id_, 0);
    EXPECT_EQ(HeartbeatThread::heartbeat_lifetime.load(), 1800);
    WaitForBeats(1);
    hb_->AdvanceClock(1792 * 1000);
    WaitForBeats(225);
    EXPECT_TRUE(hb_->GetHBThreadState());
    hb_->AdvanceClock(8000);
    ASSERT_TRUE(WaitFor([&] { return !hb_->GetHBThreadState(); }));
    hb_->Quit();
    EXPECT_EQ(hb_->sent_count(), 225u);
}

TEST_F(HeartbeatTest, ASecondRunWhileOneIsActiveOnlyChangesTheLifetimeOfLaterRuns) {
    hb_->Run(3000, id_, 10);
    WaitForBeats(1);
    hb_->Run(4000, id_, 50);
    EXPECT_TRUE(Logged("[keypath] Warning : Another HeartbeatThread is running, can't open new thread"));
    EXPECT_EQ(HeartbeatThread::heartbeat_lifetime.load(), 50);
    EXPECT_EQ(hb_->msg_type.load(), 3000u);
    hb_->AdvanceClock(16000);  // the active run keeps its 10 s
    ASSERT_TRUE(WaitFor([&] { return !hb_->GetHBThreadState(); }));
    hb_->Quit();
    EXPECT_EQ(hb_->sent_count(), 2u);

    hb_->Run(4000, id_);  // a later run gets 50 s: beats at 0, 8, ..., 48
    hb_->AdvanceClock(48000);
    WaitForBeats(2 + 7);
    hb_->AdvanceClock(8000);
    ASSERT_TRUE(WaitFor([&] { return !hb_->GetHBThreadState(); }));
    hb_->Quit();
    EXPECT_EQ(hb_->sent_count(), 9u);
}

TEST_F(HeartbeatTest, AfterStopNothingMoreIsSentAndARunStartedAtOnceSendsAlone) {
    hb_->Run(3000, id_, 100);
    WaitForBeats(1);
    hb_->Stop();
    EXPECT_FALSE(hb_->GetHBThreadState());
    EXPECT_EQ(hb_->msg_type.load(), 0u);
    hb_->Stop();  // nothing is active: nothing happens
    EXPECT_EQ(LogCount("[keypath] HeartbeatThread stop success"), 1u);

    hb_->Run(5000, id_);
    WaitForBeats(2);
    hb_->AdvanceClock(8000);
    WaitForBeats(3);
    hb_->Stop();
    hb_->AdvanceClock(80000);
    hb_->Quit();
    EXPECT_EQ(hb_->sent_count(), 3u);
    ASSERT_TRUE(server_->WaitForReceived(3, kWait));
    EXPECT_EQ(Types(), (std::vector<uint32_t>{3000, 5000, 5000}));
}

TEST_F(HeartbeatTest, QuitEndsASleepingRun) {
    hb_->Run(3000, id_, 1000);
    WaitForBeats(1);
    hb_->Quit();  // joins: the sleeping thread is woken, not waited out
    EXPECT_FALSE(hb_->GetHBThreadState());
    hb_->AdvanceClock(1000000);
    EXPECT_EQ(hb_->sent_count(), 1u);
}

TEST_F(HeartbeatTest, TheHeartbeatNeverTouchesTheMessageBeingComposed) {
    Protocal::WriteBegin(1001);
    Protocal::WriteFmt("I", {Protocal::Value(7)});
    hb_->Run(3000, id_, 100);
    WaitForBeats(1);
    hb_->AdvanceClock(8000);
    WaitForBeats(2);
    EXPECT_EQ(Written(), Cat(LE32(1001), LE32(7)));
    EXPECT_EQ(Protocal::g_write_msg_type, 1001u);
    Protocal::Send(id_);
    hb_->Quit();
    ASSERT_TRUE(server_->WaitForReceived(3, kWait));
    const auto got = server_->received();
    EXPECT_EQ(got.back().body, Cat(LE32(1001), LE32(7)));
}

class EncodedHeartbeatTest : public HeartbeatTest {
protected:
    void SetUp() override {
        encode_ = true;
        HeartbeatTest::SetUp();
    }
};

TEST_F(EncodedHeartbeatTest, EachBeatGoesOutEnciphered) {
    // The server drops what it cannot decipher, so every beat it records arrived enciphered.
    hb_->Run(3000, id_, 100);
    WaitForBeats(1);
    hb_->AdvanceClock(8000);
    WaitForBeats(2);
    hb_->Quit();
    EXPECT_EQ(Types(), (std::vector<uint32_t>{3000, 3000}));
}

}  // namespace
