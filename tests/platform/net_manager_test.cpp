// The network manager over real sockets on 127.0.0.1, against the game server and raw peers.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "tests/engine/engine_test_util.h"
#include "tests/platform/net_test_support.h"
#include "tools/gameserver/server.h"

namespace {

using namespace nettest;
using gameserver::GameServer;

// Upper limit for the server waits and for the hand-written loop in the budget test, equal to
// PumpUntil's default of 20 seconds.
constexpr auto kWait = std::chrono::seconds(20);

// Each test gets a fresh fixture and so its own server. The Manager objects are locals of the test
// bodies, so they are destroyed before TearDown runs and before server_ goes away.
class NetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder, the delivery budget and the pause flag are shared by the whole process, so
        // what an earlier test left would otherwise leak into this one.
        Reset();
        // A fatal failure here makes gtest skip the test body, so no test runs against a server
        // that did not start.
        ASSERT_TRUE(server_.Start());
    }
    void TearDown() override { Reset(); }

    // Connects m to the server by numeric address and answers the id.
    uint32_t ConnectNumeric(Manager& m) {
        // Uses the blocking connect, whose outcome is the return value. It leaves no kConnect
        // event in the recorder, and tests that count all events rely on that. The check is an
        // EXPECT because gtest's ASSERT macros only work in functions returning void.
        int32_t id = -1;
        EXPECT_TRUE(net::NetworkManager_Connect(m.h(), kLoopback, server_.port(), &id, 5000)) << m.Error();
        return static_cast<uint32_t>(id);
    }

    GameServer server_;
};

// Picks the entry point under test. kHostName and kLiteralThroughResolver go through the same call
// and differ only in the address text, a name against a dotted literal.
enum class Form { kNumeric, kDotted, kHostName, kLiteralThroughResolver };

struct ConnectCase {
    const char* name;
    Form form;
    // Null for kNumeric, which passes kLoopback instead and never reads this field.
    const char* address;
};

// gtest finds this by argument-dependent lookup and prints the case name in failure messages
// rather than the raw bytes of the struct.
void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

class NetConnectFormTest : public NetManagerTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(NetConnectFormTest, ConnectsThenExchangesMessagesWithCallbacksOnTheUpdatingThread) {
    const ConnectCase& tc = GetParam();
    Manager m;
    int32_t id = -1;
    bool started = false;
    switch (tc.form) {
    case Form::kNumeric:
        started = net::NetworkManager_Connect(m.h(), kLoopback, server_.port(), &id, 5000);
        break;
    case Form::kDotted:
        started = net::NetworkManager_ConnectAsynByDotted(m.h(), tc.address, server_.port(), &id, 5000);
        break;
    case Form::kHostName:
    case Form::kLiteralThroughResolver:
        started = net::NetworkManager_ConnectAsynByWithDns(m.h(), tc.address, server_.port(), &id, 5000);
        break;
    }
    // For the asynchronous forms true only means that the attempt is under way; its result comes
    // later as a kConnect event.
    ASSERT_TRUE(started) << m.Error();
    // Zero would not do as an id here: Find treats it as "any id", and the cast below needs a
    // non-negative value.
    ASSERT_GT(id, 0);
    const auto netid = static_cast<uint32_t>(id);

    // The blocking form has already given its answer, so waiting for a kConnect event there would
    // run into the time limit.
    if (tc.form != Form::kNumeric) {
        ASSERT_TRUE(m.PumpUntilCount(Kind::kConnect, 1));
        const Recorded& c = *Find(Kind::kConnect)[0];
        EXPECT_TRUE(c.ok) << c.error;
        // The callback's handle and net id both carry the number that the call wrote to id, which
        // is how a caller matches an answer to its request.
        EXPECT_EQ(c.handle, id);
        EXPECT_EQ(c.id, netid);
        // "localhost" may resolve to ::1 first; the server only listens on 127.0.0.1.
        EXPECT_EQ(c.ip, kLoopback);
        EXPECT_EQ(c.port, server_.port());
    }
    // The peer name is numeric for all four forms, even when the connect was made by host name.
    EXPECT_EQ(std::string(net::NetworkManager_GetPeerName(*m.h(), netid)),
              "127.0.0.1:" + std::to_string(server_.port()));

    const auto msg = Message(1001, "hello");
    ASSERT_TRUE(m.Send(netid, msg)) << m.Error();
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 1));
    EXPECT_EQ(Find(Kind::kRecv)[0]->id, netid);
    EXPECT_EQ(Find(Kind::kRecv)[0]->body, msg);
    // Covers the connect event of the asynchronous forms as well as the echo, so no callback may
    // come from another thread or from outside Update.
    for (const Recorded& r : g_events) {
        EXPECT_TRUE(r.inside_update);
        EXPECT_EQ(r.manager, *m.h());
    }
}

// The last argument turns the case name into the test's suffix. gtest accepts only letters, digits
// and underscores there, so the names contain no spaces.
INSTANTIATE_TEST_SUITE_P(Forms, NetConnectFormTest,
                         ::testing::Values(ConnectCase{"Numeric", Form::kNumeric, nullptr},
                                           ConnectCase{"Dotted", Form::kDotted, "127.0.0.1"},
                                           ConnectCase{"HostName", Form::kHostName, "localhost"},
                                           ConnectCase{"LiteralThroughResolver", Form::kLiteralThroughResolver,
                                                       "127.0.0.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetManagerTest, NothingIsDeliveredOutsideUpdate) {
    Manager m;
    const uint32_t id = ConnectNumeric(m);
    // Each message has its own type, 0 to 4, so the comparison at the end also proves the order.
    for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(m.Send(id, Message(i)));
    // Without this wait and the pause after it the recorder could be empty merely because no echo
    // had arrived yet, and the check would prove nothing.
    ASSERT_TRUE(server_.WaitForReceived(5, kWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the echoes land in the queue
    EXPECT_TRUE(g_events.empty());
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 5));
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Find(Kind::kRecv)[i]->body, Message(i));
}

// Walks through one connection's waits in sequence: nothing queued, one echo, normal delivery
// afterwards, and a hang-up. Later counts include the messages of the earlier steps, so adding a
// send in the middle shifts the indexes below.
TEST_F(NetManagerTest, AWaitEndsWhenSomethingIsQueuedAndLeavesTheDeliveryToUpdate) {
    Manager m;
    const uint32_t id = ConnectNumeric(m);
    m.Update();  // whatever the connect queued
    // A timeout of 0 makes this a plain poll; with the queue just emptied it has to answer false.
    EXPECT_FALSE(net::NetworkManager_WaitForEvents(m.h(), 0));
    ASSERT_TRUE(m.Send(id, Message(1)));
    ASSERT_TRUE(net::NetworkManager_WaitForEvents(m.h(), 20000));
    // The wait only reports that something is there; the callback has not run until Update is
    // called.
    EXPECT_TRUE(Find(Kind::kRecv).empty());
    EXPECT_EQ(m.Update(), 1u);
    ASSERT_EQ(Find(Kind::kRecv).size(), 1u);
    EXPECT_EQ(Find(Kind::kRecv)[0]->body, Message(1));
    EXPECT_FALSE(net::NetworkManager_WaitForEvents(m.h(), 0));
    // Once the caller no longer waits, the I/O thread reads for it again.
    ASSERT_TRUE(m.Send(id, Message(2)));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 2));
    EXPECT_EQ(Find(Kind::kRecv)[1]->body, Message(2));
    // A peer that hangs up while the caller waits (and reads the sockets itself): the echo
    // before it and the hang-up arrive once each, in order.
    ASSERT_TRUE(m.Send(id, Message(5, "last words")));
    ASSERT_TRUE(m.Send(id, Message(gameserver::kCloseCommandType)));
    // The echo and the hang-up may end one wait together or two waits in turn, so the loop runs
    // until the disconnect is recorded instead of counting rounds.
    while (Find(Kind::kDisconnect).empty()) {
        ASSERT_TRUE(net::NetworkManager_WaitForEvents(m.h(), 20000));
        m.Update();
    }
    ASSERT_EQ(Find(Kind::kRecv).size(), 3u);
    EXPECT_EQ(Find(Kind::kRecv)[2]->body, Message(5, "last words"));
    EXPECT_EQ(g_events.back().kind, Kind::kDisconnect);
    // After the hang-up nothing more may be queued, so a second disconnect would show up here or
    // in the count below.
    EXPECT_FALSE(net::NetworkManager_WaitForEvents(m.h(), 0));
    EXPECT_EQ(Find(Kind::kDisconnect).size(), 1u);
    int32_t unknown = 0x7777;
    EXPECT_FALSE(net::NetworkManager_WaitForEvents(&unknown, 0));
}

TEST_F(NetManagerTest, SendsFromASecondThreadWhileTheMainThreadUpdates) {
    Manager m;
    const uint32_t id = ConnectNumeric(m);
    constexpr uint32_t kEach = 400;
    // Written by the second thread, which reports through this flag instead of a gtest assertion;
    // the main thread reads it after the join.
    std::atomic<bool> all_sent{true};
    std::thread other([&] {
        // The text is the sequence number followed by i % 97 letters, so lengths vary and a
        // mixed-up or cut frame cannot compare equal. Message 100 reads "100bbb".
        for (uint32_t i = 0; i < kEach; ++i)
            if (!m.Send(id, Message(2, std::to_string(i) + std::string(i % 97, 'b')))) all_sent = false;
    });
    for (uint32_t i = 0; i < kEach; ++i) {
        // The main thread uses another type, letter and modulus (89), so its messages differ from
        // the other sender's even at the same sequence number.
        ASSERT_TRUE(m.Send(id, Message(1, std::to_string(i) + std::string(i % 89, 'a'))));
        m.Update();
    }
    // Joined before the pump, so all 800 messages have been handed to Send by the time their
    // echoes are counted.
    other.join();
    EXPECT_TRUE(all_sent);
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 2 * kEach));
    // Each sender's messages come back whole and in its own order, however they interleave.
    std::map<uint8_t, uint32_t> next;
    for (const Recorded* r : Find(Kind::kRecv)) {
        // Message stores the type with its low byte first, so byte 0 is 1 or 2 and names the
        // sender.
        const uint8_t type = r->body.at(0);
        // A new map entry starts at 0, so the count of messages seen so far from this sender is
        // the number its next one must carry. For type 1 the 91st message has seq 90 and must read
        // "90a", since 90 % 89 is 1.
        const uint32_t seq = next[type]++;
        EXPECT_EQ(r->body, Message(type, std::to_string(seq) + std::string(seq % (type == 1 ? 89 : 97),
                                                                               type == 1 ? 'a' : 'b')));
    }
    // Together with the sequence check this rules out lost and repeated messages for each sender.
    EXPECT_EQ(next[1], kEach);
    EXPECT_EQ(next[2], kEach);
}

struct BudgetCase {
    // Zero and negative values mean no limit, as the cases {0, 10} and {-5, 10} show with a burst
    // of ten.
    int32_t budget;
    size_t first_update;  // messages the first delivering update hands over
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << "budget " << c.budget; }

class NetBudgetTest : public NetManagerTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(NetBudgetTest, LimitsReceivedMessagesPerUpdate) {
    constexpr size_t kBurst = 10;
    std::vector<std::vector<uint8_t>> burst;
    // The texts "0" to "9" make each reply distinct, so the last loop can check the order.
    for (size_t i = 0; i < kBurst; ++i) burst.push_back(Message(70, std::to_string(i)));
    server_.SetReplies(7, burst);  // written in one go, so they arrive together
    Manager m;
    const uint32_t id = ConnectNumeric(m);
    // Takes no manager handle: the budget holds for the whole process until the fixture's Reset
    // sets it back to 0.
    net::NetworkManager_SetFrameDealCount(GetParam().budget);
    ASSERT_TRUE(m.Send(id, Message(7)));
    std::vector<size_t> per_update;
    const auto give_up = std::chrono::steady_clock::now() + kWait;
    while (Find(Kind::kRecv).size() < kBurst && std::chrono::steady_clock::now() < give_up) {
        // Updates that deliver nothing are left out, so per_update[0] is the first one that handed
        // over messages, however long the replies took.
        if (const size_t n = m.Update(); n > 0)
            per_update.push_back(n);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(Find(Kind::kRecv).size(), kBurst);
    ASSERT_FALSE(per_update.empty());
    EXPECT_EQ(per_update[0], GetParam().first_update);
    // Only positive budgets are a ceiling. With 0 the comparison would fail for any delivery, and
    // -5 cast to size_t would be so large that it checked nothing.
    if (GetParam().budget > 0) {
        // At most rather than exactly, because the last update gets what is left: a budget of 3
        // splits ten messages into 3, 3, 3 and 1 at best.
        for (size_t n : per_update) EXPECT_LE(n, static_cast<size_t>(GetParam().budget));
    }
    for (size_t i = 0; i < kBurst; ++i) EXPECT_EQ(Find(Kind::kRecv)[i]->body, burst[i]);
}

// Budgets below the burst cap the first update, 0 and -5 lift the cap, and 50 is more than the ten
// messages there are. No name function is given, so gtest numbers the cases and PrintTo shows the
// budget.
INSTANTIATE_TEST_SUITE_P(Budgets, NetBudgetTest,
                         ::testing::Values(BudgetCase{3, 3}, BudgetCase{1, 1}, BudgetCase{0, 10},
                                           BudgetCase{-5, 10}, BudgetCase{50, 10}));

TEST_F(NetManagerTest, PauseHoldsBackDeliveryUntilResumed) {
    server_.SetReplies(7, {Message(71), Message(72), Message(73)});
    Manager m;
    const uint32_t id = ConnectNumeric(m);
    // Like the budget, the pause is a process-wide switch without a handle; Reset clears it if the
    // test ends early.
    net::NetworkManager_SetPaused(1);
    ASSERT_TRUE(m.Send(id, Message(7)));
    ASSERT_TRUE(server_.WaitForReceived(1, kWait));
    // Fifty rounds of 2 ms give the replies at least 100 ms to arrive while delivery is paused; a
    // single update could be empty just because it came too soon.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(m.Update(), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    net::NetworkManager_SetPaused(0);
    // All three replies must still come, so pausing holds messages back and does not drop them.
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 3));
    EXPECT_EQ(Find(Kind::kRecv)[2]->body, Message(73));
}

TEST_F(NetManagerTest, PeerClosingGivesOneDisconnectWithItsCause) {
    Manager m;
    const uint32_t id = ConnectNumeric(m);
    ASSERT_TRUE(m.Send(id, Message(5, "last words")));
    // The server answers this type by hanging up, after it has echoed the message before it.
    ASSERT_TRUE(m.Send(id, Message(gameserver::kCloseCommandType)));
    // Waits for the disconnect alone, so that the echo count below shows what had been delivered
    // ahead of it.
    ASSERT_TRUE(m.PumpUntilCount(Kind::kDisconnect, 1));
    // The echo sent before the close still arrives, ahead of the disconnect.
    ASSERT_EQ(Find(Kind::kRecv).size(), 1u);
    EXPECT_EQ(g_events.back().kind, Kind::kDisconnect);
    EXPECT_EQ(g_events.back().id, id);
    EXPECT_NE(g_events.back().error.find("closed by the peer"), std::string::npos) << g_events.back().error;
    // From the disconnect on the id is dead: sends are refused and the peer name is an empty
    // string, not null.
    EXPECT_FALSE(m.Send(id, Message(6)));
    EXPECT_EQ(std::string(net::NetworkManager_GetPeerName(*m.h(), id)), "");
    net::NetworkManager_CleanError(m.h());
    EXPECT_EQ(m.Error(), "");
}

TEST_F(NetManagerTest, FramesAtTheLimitAreDeliveredAndLongerOnesDropTheConnection) {
    RawListener raw;
    Manager m;
    int32_t id = -1;
    ASSERT_TRUE(net::NetworkManager_Connect(m.h(), kLoopback, raw.port(), &id, 5000)) << m.Error();
    RawSocket peer = raw.Accept();
    ASSERT_TRUE(peer.valid());

    // Exactly the limit, which is still allowed. The first byte differs from the fill, so a body
    // shifted by a byte would not compare equal.
    std::vector<uint8_t> largest(net::kMaxFrameBody, 0x5A);
    largest[0] = 9;
    ASSERT_TRUE(peer.WriteFrame(largest));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 1));
    EXPECT_EQ(Find(Kind::kRecv)[0]->body, largest);

    const uint32_t too_long = net::kMaxFrameBody + 1;
    // The length prefix by hand, lowest byte first. No body follows, so the manager has to refuse
    // on the announced length alone.
    const uint8_t header[4] = {static_cast<uint8_t>(too_long), static_cast<uint8_t>(too_long >> 8),
                               static_cast<uint8_t>(too_long >> 16), static_cast<uint8_t>(too_long >> 24)};
    ASSERT_TRUE(peer.WriteAll(header, sizeof header));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kDisconnect, 1));
    // Still only the frame from before: nothing of the oversized one reaches the receive callback.
    EXPECT_EQ(Find(Kind::kRecv).size(), 1u);
    EXPECT_NE(Find(Kind::kDisconnect)[0]->error.find("exceeds the limit"), std::string::npos)
        << Find(Kind::kDisconnect)[0]->error;
    // The raw peer reads end of stream, which shows that the manager closed its socket and did not
    // merely report a disconnect.
    EXPECT_TRUE(peer.ReadsEnd());
}

TEST_F(NetManagerTest, DeliversWholeBodiesFromAStreamCutAnywhere) {
    RawListener raw;
    Manager m;
    int32_t id = -1;
    ASSERT_TRUE(net::NetworkManager_Connect(m.h(), kLoopback, raw.port(), &id, 5000)) << m.Error();
    RawSocket peer = raw.Accept();
    std::vector<uint8_t> stream;
    // The empty body in the middle is a frame made of its header alone, which a parser could
    // mistake for missing data.
    const std::vector<std::vector<uint8_t>> bodies = {Message(1, "abc"), {}, Message(2, std::string(3000, 'z'))};
    for (const auto& b : bodies) net::AppendFrame(stream, b.data(), static_cast<uint32_t>(b.size()));
    // Pieces of 1, 2, 3, ... bytes, with updates in between, cut headers and bodies alike.
    size_t at = 0;
    // The frames take 11, 4 and 3008 bytes, 3023 in all. Pieces of 1, 2 and 3 bytes split the
    // first header, and the piece of 5 holds the end of the first body plus the whole empty frame.
    for (size_t piece = 1; at < stream.size(); ++piece) {
        // Cuts the last piece to what is left: 77 pieces cover 3003 bytes, so the 78th carries 20.
        const size_t n = std::min(piece, stream.size() - at);
        ASSERT_TRUE(peer.WriteAll(stream.data() + at, n));
        at += n;
        m.Update();
    }
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, bodies.size()));
    for (size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(Find(Kind::kRecv)[i]->body, bodies[i]);
}

TEST_F(NetManagerTest, FailedConnectsAreReportedWithAnErrorText) {
    const uint16_t closed = ClosedPort();
    Manager m;
    int32_t id = -1;
    // The blocking form answers false and leaves the reason in the manager's error text; no event
    // is involved.
    EXPECT_FALSE(net::NetworkManager_Connect(m.h(), kLoopback, closed, &id, 5000));
    EXPECT_NE(m.Error().find("refused"), std::string::npos) << m.Error();

    // Starting succeeds even though the port is closed, because the refusal is only known later
    // and comes as a kConnect event with ok false.
    ASSERT_TRUE(net::NetworkManager_ConnectAsynByDotted(m.h(), "127.0.0.1", closed, &id, 5000));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kConnect, 1));
    const Recorded& c = *Find(Kind::kConnect)[0];
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.handle, id);
    EXPECT_NE(c.error.find("refused"), std::string::npos) << c.error;
    // A connection that never came up has nothing to disconnect, so a failed connect is answered
    // once and not twice.
    EXPECT_TRUE(Find(Kind::kDisconnect).empty());

    // Arguments refused by the call itself: the dotted form does no name lookup, the id pointer
    // must not be null, and the host name must not be empty.
    EXPECT_FALSE(net::NetworkManager_ConnectAsynByDotted(m.h(), "localhost", server_.port(), &id, 0));
    EXPECT_FALSE(net::NetworkManager_ConnectAsynByDotted(m.h(), "127.0.0.1", server_.port(), nullptr, 0));
    EXPECT_FALSE(net::NetworkManager_ConnectAsynByWithDns(m.h(), "", server_.port(), &id, 0));

    Manager idle(/*start=*/false);
    EXPECT_FALSE(net::NetworkManager_Connect(idle.h(), kLoopback, server_.port(), &id, 5000));
    EXPECT_NE(idle.Error().find("not started"), std::string::npos);

    // For a handle that belongs to no manager the error text is an empty string, never null, so
    // callers can print it without a check.
    int32_t unknown = 987654;
    EXPECT_FALSE(net::NetworkManager_Connect(&unknown, kLoopback, server_.port(), &id, 5000));
    EXPECT_STREQ(net::NetworkManager_GetErrorString(&unknown), "");
}

// A script reconnecting by host name in a loop: every connect gets its answer, and the lookups
// share the resolver threads instead of starting one each. The wait is logged, not once per
// connect.
TEST_F(NetManagerTest, AStormOfConnectsByNameSharesTheResolverThreads) {
    engine_test::LogCapture log;
    // A closed port makes every connect fail by refusal, so the test needs no 2000 live
    // connections.
    const uint16_t closed = ClosedPort();
    Manager m;
    constexpr size_t kConnects = 2000;
    for (size_t i = 0; i < kConnects; ++i) {
        int32_t id = -1;
        ASSERT_TRUE(net::NetworkManager_ConnectAsynByWithDns(m.h(), "localhost", closed, &id, 0)) << m.Error();
    }
    // Far more than the default limit, since 2000 lookups queue up behind a few threads.
    ASSERT_TRUE(m.PumpUntil([] { return Find(Kind::kConnect).size() >= kConnects; }, std::chrono::seconds(300)));
    for (const Recorded* c : Find(Kind::kConnect)) EXPECT_FALSE(c->ok);
    const net::ResolverStats stats = net::GetResolverStats();
    // The peak shows that lookups ran and stayed within the thread limit. Nothing may be waiting
    // any more, as every connect has been answered.
    EXPECT_GE(stats.peak, 1);
    EXPECT_LE(stats.peak, net::kMaxResolverThreads);
    EXPECT_EQ(stats.waiting, 0);
    int waits = 0;
    // Each matching entry adds 1. A message per connect would give a number near 2000, so the
    // bound of 20 tells a throttled log from an unthrottled one.
    for (const auto& e : log.entries) waits += e.text.starts_with("name lookups wait");
    EXPECT_LT(waits, 20);
}

TEST_F(NetManagerTest, AnUnansweredConnectTimesOut) {
    // A listener whose accept queue is full drops further handshakes, so the connect hangs.
    RawListener raw(/*backlog=*/0);
    std::vector<RawSocket> fillers;
    // The fillers take up the accept queue, as nobody accepts from it. They are non-blocking
    // because a connect that finds the queue full would otherwise hang the test itself.
    for (int i = 0; i < 4; ++i) {
        RawSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(kLoopback);
        sa.sin_port = htons(raw.port());
        ::connect(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        // Kept until the end of the test: closing a filler early would give up its hold on the
        // queue.
        fillers.push_back(std::move(s));
    }
    // Lets the fillers' handshakes settle first, so that the manager's connect is the one that
    // finds no room.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Manager m;
    int32_t id = -1;
    // The 200 ms limit is what ends this attempt, as the peer sends no refusal.
    ASSERT_TRUE(net::NetworkManager_ConnectAsynByDotted(m.h(), "127.0.0.1", raw.port(), &id, 200));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kConnect, 1));
    const Recorded& c = *Find(Kind::kConnect)[0];
    EXPECT_FALSE(c.ok);
    EXPECT_NE(c.error.find("timed out"), std::string::npos) << c.error;
}

TEST_F(NetManagerTest, ListensAcceptsAndAnswersThroughTheAcceptedId) {
    Manager m;
    int32_t listen_id = -1;
    // Port 0 lets the system choose a free one, so the real port has to be read back through the
    // peer name of the listening id.
    ASSERT_TRUE(net::NetworkManager_Listen(*m.h(), 0, 8, &listen_id, u"127.0.0.1")) << m.Error();
    const std::string bound = net::NetworkManager_GetPeerName(*m.h(), static_cast<uint32_t>(listen_id));
    ASSERT_EQ(bound.rfind("127.0.0.1:", 0), 0u) << bound;
    const auto port = static_cast<uint16_t>(std::stoi(bound.substr(10)));
    ASSERT_NE(port, 0);
    // A listening id has no peer to send to, so it is refused like an id without a connection.
    EXPECT_FALSE(m.Send(static_cast<uint32_t>(listen_id), Message(1)));

    RawSocket client = RawSocket::Connect(port);
    ASSERT_TRUE(client.valid());
    ASSERT_TRUE(client.WriteFrame(Message(33, "ping")));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 1));
    ASSERT_EQ(g_events.front().kind, Kind::kAccept);
    // The accept callback carries no id, so the first message is what tells the test which
    // connection it belongs to.
    const uint32_t accepted = Find(Kind::kRecv)[0]->id;
    EXPECT_NE(accepted, static_cast<uint32_t>(listen_id));
    EXPECT_EQ(Find(Kind::kRecv)[0]->body, Message(33, "ping"));
    EXPECT_EQ(std::string(net::NetworkManager_GetPeerName(*m.h(), accepted)).rfind("127.0.0.1:", 0), 0u);

    ASSERT_TRUE(m.Send(accepted, Message(34, "pong")));
    std::vector<uint8_t> answer;
    ASSERT_TRUE(client.ReadFrame(answer));
    EXPECT_EQ(answer, Message(34, "pong"));

    EXPECT_FALSE(net::NetworkManager_Listen(*m.h(), 0, 8, &listen_id, u"not an address"));
    EXPECT_FALSE(m.Error().empty());
}

TEST_F(NetManagerTest, DisconnectFlushesOutputAndDropsWhatWasNotDelivered) {
    Manager m;
    const uint32_t id = ConnectNumeric(m);
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(m.Send(id, Message(i)));
    ASSERT_TRUE(server_.WaitForReceived(3, kWait));
    // The echoes have to be waiting at the time of the disconnect, or the empty recorder at the
    // end would not show that they were dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the echoes are queued by now
    ASSERT_TRUE(m.Send(id, Message(4, "sent just before the close")));
    // Called straight after the send, so the message may still be in the output queue; it must
    // reach the server all the same, while the id is closed to new sends at once.
    net::NetworkManager_Disconnect(m.h(), id);
    EXPECT_FALSE(m.Send(id, Message(5)));
    ASSERT_TRUE(server_.WaitForReceived(4, kWait));
    EXPECT_EQ(server_.received().back().body, Message(4, "sent just before the close"));
    ASSERT_TRUE(server_.WaitForClients(0, kWait) && server_.clients().empty());
    // Several updates, so that anything delivered late would still be recorded before the check.
    for (int i = 0; i < 20; ++i) m.Update();
    EXPECT_TRUE(g_events.empty());  // neither the echoes nor a disconnect of our own close
}

TEST_F(NetManagerTest, DisconnectInsideTheRecvCallbackDropsTheRest) {
    // Three replies to one request, so that some may already be queued behind the first when its
    // callback disconnects.
    server_.SetReplies(7, {Message(71), Message(72), Message(73)});
    Manager m;
    const uint32_t id = ConnectNumeric(m);
    ASSERT_TRUE(m.Send(id, Message(7)));
    // The library takes plain function pointers, so the lambda cannot capture; a static local is
    // visible to it without a capture.
    static int32_t* handle = nullptr;
    handle = m.h();
    // Replaces the callbacks that the Manager constructor registered. Only the receive callback
    // changes, and it still records before it disconnects.
    net::NetworkManager_RegisterCallback(
        m.h(), OnAccept,
        [](uint32_t netid, const uint8_t* msg, int32_t len) {
            OnRecv(netid, msg, len);
            net::NetworkManager_Disconnect(handle, netid);
        },
        OnDisconnect, OnConnect);
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 1));
    for (int i = 0; i < 20; ++i) m.Update();
    // One event in total: neither the other two replies nor a disconnect for the close made by the
    // test itself.
    EXPECT_EQ(g_events.size(), 1u);
}

TEST_F(NetManagerTest, StopClosesEverythingAndTheManagerCanStartAgain) {
    Manager m;
    const uint32_t id = ConnectNumeric(m);
    // Makes sure the server has counted the client, so the later wait for zero clients sees it
    // leave and not simply not yet there.
    ASSERT_TRUE(server_.WaitForClients(1, kWait));
    net::NetworkManager_Stop(m.h());
    EXPECT_FALSE(m.Send(id, Message(1)));
    ASSERT_TRUE(server_.WaitForClients(0, kWait) && server_.clients().empty());
    m.Update();
    // Stopping closes the connection from this side, so it reports no disconnect.
    EXPECT_TRUE(g_events.empty());

    // No callbacks are registered again: those set before the stop still serve after the restart,
    // as the echo below shows.
    net::NetworkManager_Start(m.h());
    const uint32_t again = ConnectNumeric(m);
    ASSERT_TRUE(m.Send(again, Message(2, "again")));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 1));
    EXPECT_EQ(Find(Kind::kRecv)[0]->body, Message(2, "again"));
}

TEST_F(NetManagerTest, RefusesBadSends) {
    Manager m;
    const uint32_t id = ConnectNumeric(m);
    const uint8_t byte = 1;
    // Null data with a positive length, a negative length and an id without a connection must each
    // fail without sending anything.
    EXPECT_FALSE(net::NetworkManager_Send(m.h(), id, nullptr, 4));
    EXPECT_FALSE(net::NetworkManager_Send(m.h(), id, &byte, -1));
    EXPECT_FALSE(net::NetworkManager_Send(m.h(), id + 1000, &byte, 1));
    EXPECT_NE(m.Error().find("no connection"), std::string::npos) << m.Error();
    // One byte over the limit. Unlike an oversized incoming frame this is only refused: the empty
    // message sent next still goes through on the same connection.
    std::vector<uint8_t> too_long(net::kMaxFrameBody + 1);
    EXPECT_FALSE(m.Send(id, too_long));
    EXPECT_NE(m.Error().find("exceeds the limit"), std::string::npos) << m.Error();
    // An empty message is a frame of its own.
    EXPECT_TRUE(m.Send(id, {}));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 1));
    EXPECT_TRUE(Find(Kind::kRecv)[0]->body.empty());
}

TEST_F(NetManagerTest, MessagesSentWhileTheConnectIsUnderWayGoOutOnceConnected) {
    Manager m;
    int32_t id = -1;
    ASSERT_TRUE(net::NetworkManager_ConnectAsynByWithDns(m.h(), "localhost", server_.port(), &id, 5000));
    // The id is usable as soon as the call returns, before the name is resolved; the message is
    // held until the connection is up.
    ASSERT_TRUE(m.Send(static_cast<uint32_t>(id), Message(8, "early")));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 1));
    // The connect event comes first, so the caller learns of the connection before any answer on
    // it.
    EXPECT_EQ(g_events.front().kind, Kind::kConnect);
    EXPECT_EQ(Find(Kind::kRecv)[0]->body, Message(8, "early"));
}

}  // namespace
