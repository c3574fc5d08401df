// A Lua script talking to the loopback game server through NetManager, ProtocalAnalyze and
// Protocal, and the receive path's handling of bad bodies.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "platform/net/vyr_net.h"
#include "services/heartbeat_thread.h"
#include "services/net_manager.h"
#include "tests/services/services_test_support.h"
#include "tools/gameserver/server.h"

namespace {

using namespace servicestest;

// The game script's side of the connection: every callback is recorded in `events`.
const char* const kScript = R"(
events = {}
function OnNetAsyncConnected(ok, handle, id) events[#events + 1] = { 'connected', ok, handle, id } end
function OnNetDisconnect(id) events[#events + 1] = { 'disconnect', id } end
function OnNetRecv(msg_type, id)
    local e = { 'recv', msg_type, id }
    if msg_type == 2001 then
        local a, b, c = Protocal.ReadFMT('Is4H')
        e[4], e[5], e[6] = a, b, c
    end
    events[#events + 1] = e
end
function Open()
    local net = NetManager.GetInstance()
    net:OnInit()
    net:Start()
end
function Tick() NetManager.GetInstance():Update() end
function Hello(id)
    Protocal.WriteBegin(1001)
    local n = Protocal.WriteFMT('IHs8', 7, 2, 'ab')
    Protocal.Send(id)
    return n
end
function Count() return #events end
function Event(i) return unpack(events[i]) end
)";

// Asks for either family, so the first entry shows which address the resolver prefers for the
// name. A failed lookup answers false, so the caller skips its test instead of failing on the
// machine's setup.
bool LocalhostIsIPv4First() {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo("localhost", nullptr, &hints, &res) != 0) return false;
    // The family is read before the list is freed, since res points into it.
    const bool v4 = res != nullptr && res->ai_family == AF_INET;
    freeaddrinfo(res);
    return v4;
}

// A loopback port nothing listens on (bound, then closed at once).
uint16_t ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // sin_port stays 0, so bind picks a free port, and getsockname then writes that port back into
    // the same struct.
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    // The struct holds the port in network byte order, while Connect takes it in host order.
    return ntohs(sa.sin_port);
}

// Each test starts with the script loaded, its receiver registered and the manager started.
// Network events reach the script only when a test runs Tick, so the tests decide when `events`
// can grow.
class NetBridgeTest : public LuaServicesTest {
protected:
    // The order matters: RegisterRecvCallback looks OnNetRecv up in Lua and leaves the receiver
    // unset when the name is missing, so the script has to run first.
    void SetUp() override {
        LuaServicesTest::SetUp();
        Run(kScript);
        ProtocalAnalyze::RegisterRecvCallback();
        Call("Open");
    }
    void TearDown() override {
        // The heartbeat writes to a connection of the manager, so it goes first, and the Lua side
        // goes last.
        HeartbeatThread::DestroyInstance();
        // The instance can already be gone, as after TheLuaFacadeReachesTheLibrary, whose script
        // destroys it. The null check keeps the teardown usable for that test.
        if (NetManager* net = Singleton<NetManager>::GetInstance(0)) {
            int32_t h = net->m_net_manager.load();
            platform::net::NetworkManager_Destroy(&h);
        }
        NetManager::DestroyInstance();
        LuaServicesTest::TearDown();
    }

    size_t Events() { return static_cast<size_t>(Number("Count()")); }
    // The index i counts from 1 as in Lua, but the answered vector counts from 0. For {
    // 'connected', ok, handle, id }, at(0) is the name and at(3) the id.
    std::vector<engine::lua::LuaValue> Event(size_t i) { return Call("Event", {static_cast<double>(i)}); }
    // Frames until the script has seen count events.
    bool PumpUntil(size_t count) {
        // Each round updates first and counts afterwards. The test is >= because one update may
        // bring several events.
        return WaitFor([&] {
            Call("Tick");
            return Events() >= count;
        });
    }
    // Connects the script by name and answers its connection id.
    int32_t ConnectByName(const gameserver::GameServer& server) {
        const auto id = static_cast<int32_t>(
            Number("NetManager.GetInstance():ConnectAsyn('localhost', " + std::to_string(server.port()) + ", 5000)"));
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not
        // compile in a function that answers an int32_t.
        EXPECT_GT(id, 0);
        EXPECT_TRUE(PumpUntil(1));
        // Reads the first event of the whole test, so this helper has to run before anything else
        // can reach the script. The handle and the net id are both expected to equal the id that
        // ConnectAsyn answered.
        auto e = Event(1);
        EXPECT_EQ(*e.at(0).AsStringPtr(), "connected");
        EXPECT_TRUE(e.at(1).AsBool());
        EXPECT_EQ(e.at(2).AsNumber(), id);
        EXPECT_EQ(e.at(3).AsNumber(), id);
        return id;
    }
    // Also requires that the server has received nothing before, as it expects exactly one
    // message. A failing ASSERT in here leaves only the helper; the calling test goes on.
    void ExpectHelloAndReply(gameserver::GameServer& server, int32_t id) {
        EXPECT_EQ(Number("Hello(" + std::to_string(id) + ")"), 4);
        ASSERT_TRUE(server.WaitForReceived(1, std::chrono::seconds(20)));
        const auto got = server.received();
        ASSERT_EQ(got.size(), 1u);
        // 18 bytes, little-endian: the type 1001 is 0x03E9, so E9 03 00 00; then 'I' gives 7 in
        // four bytes, 'H' gives 2 in two, and 's8' pads "ab" with zeros to eight.
        EXPECT_EQ(got[0].body, B({0xE9, 0x03, 0, 0, 7, 0, 0, 0, 2, 0, 'a', 'b', 0, 0, 0, 0, 0, 0}));

        // The reply may already be waiting in the library, but it cannot be counted yet, because
        // no Tick has run since the hello was sent. So before + 1 is its index.
        const size_t before = Events();
        ASSERT_TRUE(PumpUntil(before + 1));
        auto e = Event(before + 1);
        EXPECT_EQ(*e.at(0).AsStringPtr(), "recv");
        EXPECT_EQ(e.at(1).AsNumber(), 2001);
        EXPECT_EQ(e.at(2).AsNumber(), id);
        EXPECT_EQ(e.at(3).AsNumber(), 99);
        EXPECT_EQ(*e.at(4).AsStringPtr(), "xy");
        EXPECT_EQ(e.at(5).AsNumber(), 5);
    }

    // Laid out for the script's 'Is4H': type 2001, then 99 in four bytes, "xy" padded to four, and
    // 5 in two bytes, 14 bytes in total. The script gets "xy" back without the padding.
    static Bytes Reply() { return Cat(LE32(2001), Cat(LE32(99), B({'x', 'y', 0, 0, 5, 0}))); }
};

TEST_F(NetBridgeTest, AScriptConnectsByNameSendsAndReadsTheReply) {
    if (!LocalhostIsIPv4First()) GTEST_SKIP() << "localhost resolves to IPv6 first; the server listens on 127.0.0.1";
    gameserver::Options o;
    o.echo = false;
    gameserver::GameServer server(o);
    server.SetReply(1001, Reply());
    ASSERT_TRUE(server.Start());
    const int32_t id = ConnectByName(server);
    ExpectHelloAndReply(server, id);
    // The word after the address tells whether it is IPv6: False here, True for ::1 in
    // ConnectFormsAndTheirRefusals. The address logged is the resolved one, not "localhost".
    EXPECT_TRUE(Logged("[KeyPath] Connect IP 127.0.0.1 False"));
    EXPECT_TRUE(Logged("[KeyPath] convertedHost 127.0.0.1 AddressFamily InterNetwork"));
    EXPECT_TRUE(Logged("ProtocalAnalyze OnConnect handle:" + std::to_string(id) + " is_suc:True net_id:" +
                       std::to_string(id) + " ip:127.0.0.1 port:" + std::to_string(server.port())));

    // The server closing the connection reaches the script with the connection's id.
    server.CloseClient(server.clients().at(0));
    const size_t before = Events();
    ASSERT_TRUE(PumpUntil(before + 1));
    auto e = Event(before + 1);
    EXPECT_EQ(*e.at(0).AsStringPtr(), "disconnect");
    EXPECT_EQ(e.at(1).AsNumber(), id);
    EXPECT_TRUE(Logged("ProtocalAnalyze OnDisconnect errorString connection closed by the peer"));
    EXPECT_EQ(NetManager::GetInstance()->GetErrorString(), "");  // read and cleared
}

// The expectations are the same plain bytes as without the flag. They hold only if the server
// could decipher the hello and the script's side could decipher the reply.
TEST_F(NetBridgeTest, WithTheEncodeFlagBothDirectionsAreEnciphered) {
    gameserver::Options o;
    o.echo = false;
    o.encode = true;  // the server deciphers what it gets and drops what it cannot
    gameserver::GameServer server(o);
    server.SetReply(1001, Reply());
    ASSERT_TRUE(server.Start());
    Run("Protocal.StartEncode()");
    // A dotted address needs no name lookup, so this test runs whatever localhost resolves to.
    const auto id = static_cast<int32_t>(
        Number("NetManager.GetInstance():ConnectAsyn('127.0.0.1', " + std::to_string(server.port()) + ", 5000)"));
    ASSERT_TRUE(PumpUntil(1));
    ExpectHelloAndReply(server, id);
}

TEST_F(NetBridgeTest, ALuaHeartbeatArrivesEveryIntervalUntilStop) {
    gameserver::Options o;
    o.echo = false;
    gameserver::GameServer server(o);
    ASSERT_TRUE(server.Start());
    HeartbeatThread* hb = HeartbeatThread::GetInstance();
    // With the manual clock the beats follow AdvanceClock and not real time, so the test need not
    // wait out the intervals.
    hb->UseManualClock(true);
    const auto id = static_cast<int32_t>(
        Number("NetManager.GetInstance():ConnectAsyn('127.0.0.1', " + std::to_string(server.port()) + ", 5000)"));
    ASSERT_TRUE(PumpUntil(1));

    Run("HeartbeatThread.GetInstance():Run(3000, " + std::to_string(id) + ", 60)");
    EXPECT_EQ(String("tostring(HeartbeatThread.GetInstance():GetHBThreadState())"), "true");
    EXPECT_EQ(Number("HeartbeatThread.heartbeat_lifetime"), 60);
    ASSERT_TRUE(server.WaitForReceived(1, std::chrono::seconds(20)));
    // The first beat comes from Run itself, and each step of 8000 adds one. Waiting for a beat
    // before the next step keeps two steps from running together while the sender has handled just
    // one.
    for (int beat = 2; beat <= 3; ++beat) {
        hb->AdvanceClock(8000);
        ASSERT_TRUE(server.WaitForReceived(static_cast<size_t>(beat), std::chrono::seconds(20)));
    }
    Run("HeartbeatThread.GetInstance():Stop()");
    EXPECT_EQ(String("tostring(HeartbeatThread.GetInstance():GetHBThreadState())"), "false");
    // Ten more steps' worth of time after Stop must add no beat. The count is read after Quit and
    // stays at 3: one from Run and two from the loop.
    hb->AdvanceClock(80000);
    hb->Quit();
    EXPECT_EQ(hb->sent_count(), 3u);
    // A beat is nothing but its four-byte type, the first argument given to Run.
    for (const auto& r : server.received()) EXPECT_EQ(r.body, LE32(3000));
}

TEST_F(NetBridgeTest, ConnectFormsAndTheirRefusals) {
    gameserver::GameServer server;
    ASSERT_TRUE(server.Start());
    NetManager* net = NetManager::GetInstance();

    // The .invalid domain is reserved and never resolves. The refusal comes back at once as -1 and
    // raises no callback, which is why the IPv6 failure below is still Event(1).
    EXPECT_EQ(net->ConnectAsyn("no-such-host.invalid", server.port(), 5000), -1);
    EXPECT_TRUE(Logged("[KeyPath] NetManaInterface.ConnectAsyn GetHostAddresses no-such-host.invalid Fail"));
    EXPECT_FALSE(Logged("[KeyPath] Connect IP no-such-host.invalid"));

    // An IPv6 address goes to the resolving entry point; nothing listens there, so the
    // failure arrives as a connect callback.
    const int32_t v6 = net->ConnectAsyn("::1", server.port(), 5000);
    ASSERT_GT(v6, 0);
    EXPECT_TRUE(Logged("[KeyPath] Connect IP ::1 True"));
    ASSERT_TRUE(PumpUntil(1));
    auto e = Event(1);
    EXPECT_EQ(*e.at(0).AsStringPtr(), "connected");
    EXPECT_FALSE(e.at(1).AsBool());
    EXPECT_EQ(e.at(3).AsNumber(), v6);

    EXPECT_EQ(net->ConnectAsynByDotted("not.an.address", server.port(), 5000), -1);

    // Blocking connect and listen answer -1 when the library refuses, whatever it wrote.
    const int32_t listener = net->Listen(0, 8, "127.0.0.1");
    ASSERT_GT(listener, 0);
    const std::string bound = net->GetPeerName(static_cast<uint32_t>(listener));
    const auto port = static_cast<uint16_t>(std::stoi(bound.substr(bound.rfind(':') + 1)));
    // The first listener still holds this port, so the second Listen is refused. The Disconnect
    // has to stay below this check.
    EXPECT_EQ(net->Listen(port, 8, "127.0.0.1"), -1);
    EXPECT_EQ(net->Listen(0, 8, "not an address"), -1);
    // An overlong "." is malformed, not a dot: it never spells 127.0.0.1.
    EXPECT_EQ(net->Listen(0, 8, "127\xC0\xAE" "0.0.1"), -1);
    net->Disconnect(static_cast<uint32_t>(listener));
    EXPECT_EQ(net->Connect(0x7F000001, ClosedPort(), 2000), -1);
    EXPECT_GT(net->Connect(0x7F000001, server.port(), 2000), 0);
    EXPECT_TRUE(Logged("[keypath] NetManager.Disconnect " + std::to_string(listener)));
}

TEST_F(NetBridgeTest, TheLuaFacadeReachesTheLibrary) {
    gameserver::GameServer server;
    ASSERT_TRUE(server.Start());
    // 2130706433 is 0x7F000001, or 127.0.0.1. The six bytes sent are the type 1 in little-endian
    // followed by "hi". The second Send claims three bytes of a two-byte string.
    Run(R"(
        local net = NetManager.GetInstance()
        net.net_id = 0
        net.login_async_handle = 5
        net:SetFrameDealCount(3)
        net:SetPaused(0)
        id = net:Connect(2130706433, )" + std::to_string(server.port()) + R"(, 2000)
        sent = net:Send(id, '\1\0\0\0hi', 6)
        bad = net:Send(id, 'ab', 3)
        peer = net:GetPeerName(id)
        net.net_id = id
        ok, err = pcall(net.ConnectAsync, net, 'ws://x', 5)
    )");
    EXPECT_EQ(String("tostring(sent)"), "true");
    EXPECT_EQ(String("tostring(bad)"), "false");
    EXPECT_EQ(String("peer"), "127.0.0.1:" + std::to_string(server.port()));
    // ConnectAsync raises a Lua error, which pcall turns into a message; without pcall it would
    // end the script before its results are checked.
    EXPECT_NE(String("err").find("not implemented"), std::string::npos);
    EXPECT_EQ(NetManager::GetInstance()->login_async_handle, 5);
    ASSERT_TRUE(server.WaitForReceived(1, std::chrono::seconds(20)));
    EXPECT_EQ(server.received()[0].body, Cat(LE32(1), Text("hi")));
    EXPECT_TRUE(Logged("[keypath] NetManager.SetFrameDelaCount    3"));
    EXPECT_TRUE(Logged("[keypath] NetManager.SetPaused    0"));
    // This call names no manager, so the 3 set by the script could outlast the test's own
    // instance; it is set back to 0.
    platform::net::NetworkManager_SetFrameDealCount(0);

    // OnDestroy closes net_id and stops the manager.
    Run("NetManager.GetInstance():OnDestroy()");
    EXPECT_TRUE(Logged("NetManager ondestroy"));
    // The script stored the connection's id in net_id, and that is the connection OnDestroy
    // closes. The server sees its client count fall to 0.
    ASSERT_TRUE(server.WaitForClients(0, std::chrono::seconds(20)));

    // A script holding the instance past DestroyInstance gets an error, not a dangling object.
    Run("held = NetManager.GetInstance(); NetManager.DestroyInstance(); ok2, err2 = pcall(held.Update, held)");
    EXPECT_EQ(String("tostring(ok2)"), "false");
    EXPECT_NE(String("err2").find("destroyed NetManager"), std::string::npos);
}

// The receive callback itself, as the library calls it inside the update.
class OnRecvTest : public NetBridgeTest {
protected:
    // Calls the receive path directly, without a socket or a Tick, so its effects can be checked
    // on the next line. The netid need not belong to a real connection.
    void Deliver(uint32_t netid, const Bytes& body) {
        ProtocalAnalyze::OnRecv(netid, body.data(), static_cast<int32_t>(body.size()));
    }
};

TEST_F(OnRecvTest, BodiesOverOneMebibyteAreDroppedAndOneMebibyteIsDelivered) {
    // One byte over the limit of 1048576, and the four type bytes count towards it.
    Bytes big(static_cast<size_t>(ProtocalAnalyze::MAX_MSG_LENGHT) + 1, 0);
    std::memcpy(big.data(), LE32(31).data(), 4);
    Deliver(1, big);
    EXPECT_EQ(Events(), 0u);
    EXPECT_TRUE(Logged("ProtocalAnalyze OnRecv: message of 1048577 bytes from 1 dropped"));

    big.pop_back();
    Deliver(1, big);
    ASSERT_EQ(Events(), 1u);
    EXPECT_EQ(Event(1).at(1).AsNumber(), 31);
    // The stored size includes the type, so a body exactly at the limit reports the full limit.
    EXPECT_EQ(Protocal::g_read_msg_size, ProtocalAnalyze::MAX_MSG_LENGHT);
}

TEST_F(OnRecvTest, ABodyShorterThanItsTypeIsDroppedWithALogLine) {
    // Five bytes, four of type and one of payload, leave type 32 and size 5 behind. The dropped
    // bodies of 0 and 3 bytes must not overwrite them.
    Deliver(2, Cat(LE32(32), B({1})));
    ASSERT_EQ(Events(), 1u);
    for (const Bytes& b : {Bytes{}, B({1, 2, 3})}) Deliver(2, b);
    EXPECT_EQ(Events(), 1u);
    EXPECT_EQ(LogCount("is shorter than its type, dropped"), 2u);
    EXPECT_EQ(Protocal::g_read_msg_type, 32);  // the previous message stays readable
    EXPECT_EQ(Protocal::g_read_msg_size, 5);
}

TEST_F(OnRecvTest, WithTheEncodeFlagABodyThatCannotBeDecipheredIsDropped) {
    Protocal::StartEncode();
    const Bytes plain = Cat(LE32(33), B({7}));
    int32_t n = 0;
    // The library owns the returned buffer, so its bytes are copied out before xxtea_free.
    uint8_t* sealed = platform::net::xxtea_encrypt2(plain.data(), static_cast<int32_t>(plain.size()), &n);
    ASSERT_NE(sealed, nullptr);
    const Bytes good(sealed, sealed + n);
    platform::net::xxtea_free(sealed);
    Deliver(3, good);
    ASSERT_EQ(Events(), 1u);
    EXPECT_EQ(Event(1).at(1).AsNumber(), 33);

    Bytes damaged = good;
    // One flipped bit is enough to make the body fail.
    damaged.back() ^= 1;
    Deliver(3, damaged);
    Deliver(3, Cat(LE32(34), B({1, 2, 3})));  // not enciphered at all
    // A deciphered body shorter than its type is dropped as well.
    sealed = platform::net::xxtea_encrypt2(plain.data(), 2, &n);
    Deliver(3, Bytes(sealed, sealed + n));
    platform::net::xxtea_free(sealed);
    EXPECT_EQ(Events(), 1u);  // the previous type is not delivered again
    // A damaged body, a plain one and one that deciphers to just two bytes share this log line,
    // which makes three.
    EXPECT_EQ(LogCount("could not be deciphered to a message, dropped"), 3u);
    EXPECT_EQ(Protocal::g_read_msg_type, 33);
}

TEST_F(OnRecvTest, MessagesBeforeTheLuaReceiverIsRegisteredAreDropped) {
    ProtocalAnalyze::onNetRecv = {};
    Deliver(4, Cat(LE32(35), B({1, 2})));
    EXPECT_EQ(Events(), 0u);
    EXPECT_TRUE(Logged("ProtocalAnalyze OnRecv: no Lua receiver yet, message of 6 bytes from 4 dropped"));
    // The message is dropped before it is stored, so there is nothing to read.
    EXPECT_EQ(Protocal::g_read_msg_size, 0);

    ProtocalAnalyze::RegisterRecvCallback();
    // The count below becomes 1 and not 2: the body dropped earlier was not kept for later
    // delivery.
    Deliver(4, Cat(LE32(35), B({1, 2})));
    EXPECT_EQ(Events(), 1u);

    // A script without the receiver leaves it unset: dropped again, not called.
    Run("local keep = OnNetRecv; OnNetRecv = nil; ProtocalAnalyze.RegisterRecvCallback(); OnNetRecv = keep");
    // Registering keeps the function found at that moment, not the name. OnNetRecv is back in Lua
    // by now, yet the next body is still dropped.
    EXPECT_TRUE(Logged("Lua function OnNetRecv not exists"));
    Deliver(4, Cat(LE32(35), B({1, 2})));
    EXPECT_EQ(Events(), 1u);
    EXPECT_EQ(LogCount("no Lua receiver yet"), 2u);
}

TEST_F(OnRecvTest, ALuaErrorInTheReceiverStaysInsideTheCallback) {
    Run("function OnNetRecv() error('script broke') end");
    // The receiver registered in SetUp is still the old function, so the new one takes effect only
    // after registering again.
    ProtocalAnalyze::RegisterRecvCallback();
    Deliver(5, LE32(36));
    EXPECT_TRUE(Logged("script broke"));
    // The type is stored before Lua runs, so it stays readable after the error. A body of four
    // bytes, the type alone, is long enough to be delivered.
    EXPECT_EQ(Protocal::g_read_msg_type, 36);
}

TEST_F(OnRecvTest, ConnectAndDisconnectCallbacksReachTheScript) {
    // Handle and net id differ here, so a swap of the two would show. The address is written from
    // its highest byte down, 0x01020304 as 1.2.3.4.
    ProtocalAnalyze::OnConnect(true, 7, 8, 0x01020304, 80);
    EXPECT_TRUE(Logged("ProtocalAnalyze OnConnect handle:7 is_suc:True net_id:8 ip:1.2.3.4 port:80"));
    ProtocalAnalyze::OnDisconnect(8);
    EXPECT_TRUE(Logged("ProtocalAnalyze OnDisconnect"));
    ProtocalAnalyze::OnAccept();
    EXPECT_TRUE(Logged("ProtocalAnalyze OnAccept"));
    // Three callbacks ran but only two events exist, because OnAccept just logs.
    ASSERT_EQ(Events(), 2u);
    EXPECT_EQ(Event(1).at(2).AsNumber(), 7);
    EXPECT_EQ(*Event(2).at(0).AsStringPtr(), "disconnect");
    EXPECT_EQ(Event(2).at(1).AsNumber(), 8);

    // Without the Lua functions nothing breaks; the host logs the missing name.
    Run("OnNetAsyncConnected = nil; OnNetDisconnect = nil");
    // Clearing the globals takes effect without registering again: these two callbacks look their
    // Lua function up by name on each call, unlike OnRecv, which uses a stored one.
    ProtocalAnalyze::OnConnect(false, 1, 1, 0, 0);
    ProtocalAnalyze::OnDisconnect(1);
    EXPECT_TRUE(Logged("Lua function OnNetAsyncConnected not exists"));
    EXPECT_TRUE(Logged("Lua function OnNetDisconnect not exists"));
}

}  // namespace
