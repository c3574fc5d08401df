// The demo and test game server, driven through the network library and raw sockets.

#include <gtest/gtest.h>

#include "tests/platform/net_test_support.h"
#include "tools/gameserver/server.h"

namespace {

using namespace nettest;
using gameserver::GameServer;
using gameserver::Options;

// Upper limit for waiting on the server's own state.
constexpr auto kWait = std::chrono::seconds(20);

// Find takes no manager, so the recorded network events are shared between tests; Reset runs on
// both sides of each test to keep them apart.
class NetGameServerTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    uint32_t Connect(Manager& m, const GameServer& server) {
        // Stays -1 unless the library fills it in. The check is EXPECT because ASSERT cannot be
        // used in a function that returns a value, so a test continues after a failed connection.
        int32_t id = -1;
        EXPECT_TRUE(net::NetworkManager_Connect(m.h(), kLoopback, server.port(), &id, 5000)) << m.Error();
        return static_cast<uint32_t>(id);
    }
};

TEST_F(NetGameServerTest, EchoesAndRecordsWhatItReceives) {
    GameServer server;
    // The port is read after Start, and Connect depends on it.
    ASSERT_TRUE(server.Start());
    ASSERT_NE(server.port(), 0);
    Manager m;
    const uint32_t id = Connect(m, server);
    // The last body has two bytes, too few for a type. It is still echoed and recorded, with type
    // 0.
    const std::vector<std::vector<uint8_t>> sent = {Message(1, "one"), Message(2), {0x01, 0x02}};
    for (const auto& s : sent) ASSERT_TRUE(m.Send(id, s));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, sent.size()));
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(Find(Kind::kRecv)[i]->body, sent[i]);

    // All echoes are back by now, so the server has already recorded the messages and no further
    // wait is needed.
    const auto got = server.received();
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_EQ(got[0].type, 1u);
    EXPECT_EQ(got[1].type, 2u);
    EXPECT_EQ(got[2].type, 0u);  // shorter than a type
    EXPECT_EQ(got[0].body, sent[0]);
    EXPECT_EQ(got[0].client, got[2].client);
    EXPECT_EQ(server.clients(), std::vector<uint32_t>{got[0].client});
}

TEST_F(NetGameServerTest, AnswersFromItsScriptAndOnlyEchoesWhenAskedTo) {
    Options o;
    o.echo = false;
    GameServer server(o);
    server.SetReplies(10, {Message(11, "a"), Message(12, "b")});
    // An empty list is a script too: it silences type 20.
    server.SetReplies(20, {});
    server.SetReply(30, Message(31, "done"));
    ASSERT_TRUE(server.Start());
    Manager m;
    const uint32_t id = Connect(m, server);
    for (uint32_t type : {10u, 99u, 20u, 30u}) ASSERT_TRUE(m.Send(id, Message(type)));
    // Types 10, 99, 20 and 30 give 2 + 0 + 0 + 1 answers.
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 3));
    // 99 (no script, no echo) and 20 (silenced) give nothing, so the third answer is 30's.
    EXPECT_EQ(Find(Kind::kRecv)[0]->body, Message(11, "a"));
    EXPECT_EQ(Find(Kind::kRecv)[1]->body, Message(12, "b"));
    EXPECT_EQ(Find(Kind::kRecv)[2]->body, Message(31, "done"));
    // Messages that get no answer are recorded all the same.
    EXPECT_EQ(server.received_count(), 4u);
}

TEST_F(NetGameServerTest, ClosesAConnectionOnCommandOrThroughItsApi) {
    GameServer server;
    ASSERT_TRUE(server.Start());
    Manager m;
    const uint32_t by_message = Connect(m, server);
    const uint32_t by_call = Connect(m, server);
    // A finished connect on the client's side does not prove that the server has registered the
    // connection yet.
    ASSERT_TRUE(server.WaitForClients(2, kWait));
    ASSERT_TRUE(m.Send(by_message, Message(gameserver::kCloseCommandType)));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kDisconnect, 1, by_message));
    // The close command itself counts as a received message, although it is not echoed, as the
    // empty list for by_message shows below.
    ASSERT_TRUE(server.WaitForReceived(1, kWait));
    ASSERT_EQ(server.clients().size(), 1u);

    // One client is left, so index 0 has to be the by_call connection.
    ASSERT_TRUE(server.Send(server.clients()[0], Message(40, "pushed")));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 1, by_call));
    EXPECT_EQ(Find(Kind::kRecv, by_call)[0]->body, Message(40, "pushed"));
    server.CloseClient(server.clients()[0]);
    ASSERT_TRUE(m.PumpUntilCount(Kind::kDisconnect, 1, by_call));
    EXPECT_TRUE(Find(Kind::kRecv, by_message).empty());
    // An id that belongs to no client gives false.
    EXPECT_FALSE(server.Send(12345, Message(1)));
}

TEST_F(NetGameServerTest, SpeaksTheCipherWhenEncodeIsOn) {
    Options o;
    o.encode = true;
    GameServer server(o);
    server.SetReply(50, Message(51, "scripted"));
    ASSERT_TRUE(server.Start());
    Manager m;
    const uint32_t id = Connect(m, server);
    // Uses the keyless function and so the process-wide key setting, which the server in this
    // process has to match. The bytes are copied before the library's buffer is released.
    auto seal = [](const std::vector<uint8_t>& plain) {
        int32_t n = 0;
        uint8_t* p = net::xxtea_encrypt2(plain.data(), static_cast<int32_t>(plain.size()), &n);
        std::vector<uint8_t> out(p, p + n);
        net::xxtea_free(p);
        return out;
    };
    // A body that cannot be deciphered becomes an empty vector, which makes the comparison below
    // fail instead of reading through null.
    auto open = [](const std::vector<uint8_t>& sealed) {
        int32_t n = 0;
        uint8_t* p = net::xxtea_decrypt2(sealed.data(), static_cast<int32_t>(sealed.size()), &n);
        std::vector<uint8_t> out = p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
        net::xxtea_free(p);
        return out;
    };
    // Sent first, so that the two answers after it also show that a bad body does not end the
    // connection.
    ASSERT_TRUE(m.Send(id, Message(9, "plain, so it cannot be deciphered")));
    ASSERT_TRUE(m.Send(id, seal(Message(7, "secret"))));
    ASSERT_TRUE(m.Send(id, seal(Message(50))));
    ASSERT_TRUE(m.PumpUntilCount(Kind::kRecv, 2));
    EXPECT_EQ(open(Find(Kind::kRecv)[0]->body), Message(7, "secret"));
    EXPECT_EQ(open(Find(Kind::kRecv)[1]->body), Message(51, "scripted"));
    const auto got = server.received();
    ASSERT_EQ(got.size(), 2u);  // the undecipherable body was dropped
    // The record holds the deciphered body, not the bytes that came over the wire.
    EXPECT_EQ(got[0].body, Message(7, "secret"));
}

TEST_F(NetGameServerTest, DropsAClientThatAnnouncesAnOverLongFrame) {
    GameServer server;
    ASSERT_TRUE(server.Start());
    RawSocket raw = RawSocket::Connect(server.port());
    ASSERT_TRUE(raw.valid());
    // A good exchange first proves that the connection works, so its end can be put down to the
    // header that follows.
    ASSERT_TRUE(raw.WriteFrame(Message(1, "fine")));
    std::vector<uint8_t> echo;
    ASSERT_TRUE(raw.ReadFrame(echo));
    EXPECT_EQ(echo, Message(1, "fine"));
    // In either byte order this announces more than two billion bytes. No body is sent, so the
    // server has to decide from the length alone.
    const uint8_t header[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    ASSERT_TRUE(raw.WriteAll(header, sizeof header));
    EXPECT_TRUE(raw.ReadsEnd());
    EXPECT_TRUE(server.WaitForClients(0, kWait) && server.clients().empty());
}

TEST_F(NetGameServerTest, ParsesItsCommandLine) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        bool help;
        uint16_t port;
        bool echo;
        bool encode;
    };
    // For rows with ok false, only the presence of an error is checked and the later columns are
    // ignored. 65536 is one more than a 16-bit port can hold, and "12x" starts as a number but
    // does not end as one. Without --echo the command line leaves echo off, while a GameServer
    // built without options echoes.
    const std::vector<Case> cases = {
        {{}, true, false, 0, false, false},
        {{"--port", "0", "--echo"}, true, false, 0, true, false},
        {{"--port", "4321", "--encode"}, true, false, 4321, false, true},
        {{"--help"}, true, true, 0, false, false},
        {{"--port"}, false, false, 0, false, false},
        {{"--port", "65536"}, false, false, 0, false, false},
        {{"--port", "-1"}, false, false, 0, false, false},
        {{"--port", "12x"}, false, false, 0, false, false},
        {{"--loud"}, false, false, 0, false, false},
    };
    for (const Case& c : cases) {
        // The program name takes the first place, as in main, and the parser has to skip it.
        std::vector<const char*> argv = {"gameserver"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto cl = gameserver::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(testing::Message() << "case with " << c.args.size() << " arguments, first "
                                        << (c.args.empty() ? "-" : c.args[0]));
        EXPECT_EQ(cl.error.empty(), c.ok) << cl.error;
        if (!c.ok) continue;
        EXPECT_EQ(cl.help, c.help);
        EXPECT_EQ(cl.options.port, c.port);
        EXPECT_EQ(cl.options.echo, c.echo);
        EXPECT_EQ(cl.options.encode, c.encode);
    }
    EXPECT_NE(gameserver::Usage().find("--encode"), std::string::npos);
}

}  // namespace
