// The remote log stream against a real loopback listener.
#include "foundation/remote_log.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/application.h"
#include "engine/debug.h"
#include "foundation/qlog.h"

using namespace std::chrono_literals;

namespace {

// A loopback TCP listener; every read gives up after 10 s so a broken stream fails the test.
class Listener {
public:
    // Port 0 lets the system choose a free port, and getsockname then reads back the one chosen.
    // An rcvbuf of 0 keeps the default buffer size.
    explicit Listener(int port = 0, int rcvbuf = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        // Set on the listening socket before listen, since accepted connections inherit the size
        // from it.
        if (rcvbuf > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        EXPECT_EQ(::listen(fd_, 8), 0);
        socklen_t len = sizeof(a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        CloseConnection();
        ::close(fd_);
    }
    int port() const { return port_; }

    // Waits up to 10 s for a client, then replaces the connection held so far, so one is open at a
    // time. On a time-out the old connection stays as it was.
    bool Accept() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1) return false;
        CloseConnection();
        conn_ = ::accept(fd_, nullptr, nullptr);
        timeval tv{10, 0};
        ::setsockopt(conn_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        return conn_ >= 0;
    }
    void CloseConnection() {
        if (conn_ >= 0) ::close(conn_);
        // Marks that no connection is held, so a repeated call, such as the destructor's, does not
        // close the descriptor twice.
        conn_ = -1;
    }

    // One frame: a 32-bit little-endian signed length, then the text. Nullopt-like "" + false on
    // end of stream or time-out.
    bool ReadFrame(std::string& text, std::int32_t* length = nullptr) {
        unsigned char head[4];
        if (!ReadExact(reinterpret_cast<char*>(head), 4)) return false;
        // Lowest byte first: FC 1F 00 00 gives 0xFC + 0x1F00 = 8188. The top byte is widened to
        // unsigned first, because shifting it by 24 as an int could reach the sign bit.
        std::int32_t n = static_cast<std::int32_t>(head[0] | (head[1] << 8) | (head[2] << 16) |
                                                   (static_cast<std::uint32_t>(head[3]) << 24));
        // Stored before the range check, so the caller sees the length even when the frame is
        // refused.
        if (length) *length = n;
        // Checked before the buffer is sized, so a corrupt length cannot cause a huge allocation.
        // Zero passes and yields empty text.
        if (n < 0 || n > 8188) return false;
        text.assign(static_cast<std::size_t>(n), '\0');
        return ReadExact(text.data(), text.size());
    }
    // A failed read is recorded but does not stop the test; the comparison at the call site then
    // usually fails as well.
    std::string Frame() {
        std::string t;
        EXPECT_TRUE(ReadFrame(t));
        return t;
    }

private:
    // TCP keeps no message borders, so one recv may return part of a frame and the loop collects
    // the rest. Zero means the peer closed, a negative result an error or the 10 s time-out.
    bool ReadExact(char* p, std::size_t n) {
        while (n > 0) {
            ssize_t r = ::recv(conn_, p, n, 0);
            if (r <= 0) return false;
            p += r;
            n -= static_cast<std::size_t>(r);
        }
        return true;
    }
    int fd_ = -1;
    int conn_ = -1;
    int port_ = 0;
};

// The probe is closed on return, after its port has been read, so connecting to that port is
// refused until a test binds a new Listener there.
int FreePort() {
    Listener probe;
    return probe.port();
}

// Polls every millisecond for at least 10 s in total, with one last check after the final sleep.
bool WaitFor(const std::function<bool()>& cond) {
    for (int i = 0; i < 10000; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return cond();
}

class RemoteLogTest : public ::testing::Test {
protected:
    // The stream is one instance shared by all tests, so the limit and delays that an earlier test
    // changed are set again here. The short delays keep the reconnecting tests quick.
    void SetUp() override {
        engine::Debug::SetConsoleOutput(false);
        // This name is what the start frame carries: "CMD_START Android".
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        QLog::m_out_to_log_server = false;
        rl->Stop();
        rl->SetQueueLimit(RemoteLog::kDefaultQueueLimit);
        rl->SetReconnectDelay(10ms, 40ms);
    }
    void TearDown() override {
        QLog::m_out_to_log_server = false;
        rl->Stop();
        engine::Debug::SetConsoleOutput(true);
    }
    void Send(const std::string& text, engine::LogType type = engine::LogType::Log) {
        rl->SendToServerLogHandler(text, "stack is never sent", type);
    }

    RemoteLog* rl = RemoteLog::Instance();
};

TEST_F(RemoteLogTest, StartFrameFirstThenLinesInOrder) {
    Listener server;
    // Sent while the stream is stopped: the line has to wait in the queue and still come after the
    // start frame.
    Send("queued before start");
    rl->Start("127.0.0.1", server.port());
    Send("one");
    Send("two", engine::LogType::Warning);
    Send("three", engine::LogType::Error);
    Send("");  // not sent, not queued
    Send("four", engine::LogType::Exception);
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(server.Frame(), "CMD_START Android\r\n");
    EXPECT_EQ(server.Frame(), "Log:\tqueued before start");
    EXPECT_EQ(server.Frame(), "Log:\tone");
    EXPECT_EQ(server.Frame(), "Warning:\ttwo");
    EXPECT_EQ(server.Frame(), "Error:\tthree");
    EXPECT_EQ(server.Frame(), "Exception:\tfour");
    EXPECT_EQ(rl->state(), RemoteLog::kConnected);
    EXPECT_EQ(rl->droppedCount(), 0u);
}

TEST_F(RemoteLogTest, LongLinesAreSplitIntoFramesAndTheConnectionStays) {
    Listener server;
    rl->Start("127.0.0.1", server.port());
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(server.Frame(), "CMD_START Android\r\n");

    // "Log:\t" takes 5 bytes of the 8188 a frame can carry.
    const std::string fits(8183, 'a');
    // 5 + 8183 = 8188 bytes, exactly one full frame.
    Send(fits);
    std::string text;
    std::int32_t n = 0;
    ASSERT_TRUE(server.ReadFrame(text, &n));
    EXPECT_EQ(n, 8188);
    EXPECT_EQ(text, "Log:\t" + fits);

    // One byte over the limit: the first frame is full and the second holds just "b", without a
    // repeated "Log:\t".
    Send(fits + "b");
    EXPECT_EQ(server.Frame(), "Log:\t" + fits);
    EXPECT_EQ(server.Frame(), "b");

    // Two-byte characters at odd offsets: no frame may end inside one.
    std::string wide;
    // After the 5-byte prefix each character starts at an odd offset, so a cut at 8188 would split
    // the one at 8187 and 8188. The frame has to stop at 8187 bytes.
    for (int i = 0; i < 12000; ++i) wide += "\xc3\xa9";
    Send(wide);
    std::string joined;
    // Reads until all 24005 bytes are in, leaving the number of frames open.
    while (joined.size() < 5 + wide.size()) {
        std::string piece;
        ASSERT_TRUE(server.ReadFrame(piece));
        ASSERT_FALSE(piece.empty());
        EXPECT_LE(piece.size(), RemoteLog::kMaxFrameText);
        // UTF-8 continuation bytes have the form 10xxxxxx, so a first byte matching that mask
        // means the previous frame ended inside a character.
        EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80) << "frame starts inside a character";
        joined += piece;
    }
    EXPECT_EQ(joined, "Log:\t" + wide);

    Send("after");
    EXPECT_EQ(server.Frame(), "Log:\tafter");  // same connection: no new start frame
    EXPECT_EQ(rl->state(), RemoteLog::kConnected);
}

TEST_F(RemoteLogTest, QueueThatCannotDrainIsCappedAndKeepsTheNewestLines) {
    const int port = FreePort();  // nothing listens there yet
    rl->SetQueueLimit(10);
    rl->Start("127.0.0.1", port);
    for (int i = 0; i < 100; ++i) Send("n" + std::to_string(i));
    // Of n0 to n99 the newest ten, n90 to n99, remain and the other 90 count as dropped.
    // Forwarding from the facade is off here, so the stream's own warnings do not disturb the
    // counts.
    EXPECT_EQ(rl->pendingCount(), 10u);
    EXPECT_EQ(rl->droppedCount(), 90u);
    EXPECT_NE(rl->state(), RemoteLog::kConnected);

    // Once a server appears, a later attempt connects and the kept lines go out in order.
    Listener server(port);
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(server.Frame(), "CMD_START Android\r\n");
    for (int i = 90; i < 100; ++i) EXPECT_EQ(server.Frame(), "Log:\tn" + std::to_string(i));
    // Waited for, because the server can receive the last frame before the sender has updated its
    // queue.
    EXPECT_TRUE(WaitFor([&] { return rl->pendingCount() == 0; }));
}

TEST_F(RemoteLogTest, AServerThatStopsReadingNeverBlocksTheCaller) {
    // A small receive buffer makes the sender stall early.
    Listener server(0, 4096);
    rl->SetQueueLimit(16);
    rl->Start("127.0.0.1", server.port());
    ASSERT_TRUE(server.Accept());  // accepted, never read again
    const std::string big(100000, 'x');
    // 400 lines of 100000 bytes are 40 MB. Each Send has to return even though nothing drains, so
    // the surplus ends up in the dropped count.
    for (int i = 0; i < 400; ++i) Send(big);  // far more than the socket buffers hold
    EXPECT_LE(rl->pendingCount(), 16u);
    EXPECT_GT(rl->droppedCount(), 0u);
    rl->Stop();  // ends the stalled send as well
    EXPECT_EQ(rl->state(), RemoteLog::kDisconnected);
}

TEST_F(RemoteLogTest, AfterTheServerClosesTheNextLineConnectsAgain) {
    Listener server;
    rl->Start("localhost", server.port());  // names are resolved
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(server.Frame(), "CMD_START Android\r\n");
    Send("first");
    EXPECT_EQ(server.Frame(), "Log:\tfirst");

    server.CloseConnection();
    // The close must be noticed before the next line is sent; otherwise "second" could be written
    // to the dying connection and lost.
    ASSERT_TRUE(WaitFor([&] { return rl->state() == RemoteLog::kDisconnected; }));
    Send("second");
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(server.Frame(), "CMD_START Android\r\n");
    EXPECT_EQ(server.Frame(), "Log:\tsecond");

    // Disconnect on request: the next line reconnects too.
    rl->Disconnect();
    EXPECT_EQ(rl->state(), RemoteLog::kDisconnected);
    Send("third");
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(server.Frame(), "CMD_START Android\r\n");
    EXPECT_EQ(server.Frame(), "Log:\tthird");
}

TEST_F(RemoteLogTest, TheFacadeForwardsItsLinesWithTheirTypesWhileSwitchedOn) {
    Listener server;
    rl->Start("127.0.0.1", server.port());
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(server.Frame(), "CMD_START Android\r\n");

    // Switched on only after the start frame is read, so the frames that follow are the facade's
    // lines alone.
    QLog::m_out_to_log_server = true;
    QLog::Log("info {0}", 1);
    QLog::LogWarning("careful");
    QLog::LogError("broken {0}", "x");
    // Level 2 goes out under "Log", while level 1 of LuaLog below goes out as "Error".
    QLog::EngineLog(2, "maintance");
    QLog::LuaLog(1, "lua error");
    QLog::m_out_to_log_server = false;
    // Its absence is proved by order: the frame after "lua error" has to be "forwarded again".
    QLog::Log("not forwarded");
    QLog::m_out_to_log_server = true;
    QLog::Log("forwarded again");
    EXPECT_EQ(server.Frame(), "Log:\tinfo 1");
    EXPECT_EQ(server.Frame(), "Warning:\tcareful");
    EXPECT_EQ(server.Frame(), "Error:\tbroken x");
    EXPECT_EQ(server.Frame(), "Log:\tmaintance");
    EXPECT_EQ(server.Frame(), "Error:\tlua error");
    EXPECT_EQ(server.Frame(), "Log:\tforwarded again");
}

TEST_F(RemoteLogTest, AFailedConnectIsLoggedThroughTheFacadeAndReachesTheServerLater) {
    // Needed before Start, as the warning about the failed connect returns to the queue only while
    // forwarding is on.
    QLog::m_out_to_log_server = true;
    const int port = FreePort();
    rl->Start("127.0.0.1", port);
    // The stream's own warning comes back into its queue through the facade.
    ASSERT_TRUE(WaitFor([&] { return rl->pendingCount() > 0; }));
    // Created only once the warning is queued; a listener any earlier could let the first connect
    // succeed and leave nothing to report.
    Listener server(port);
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(server.Frame(), "CMD_START Android\r\n");
    const std::string warning = server.Frame();
    // rfind with position 0 matches only at the start, so this is a prefix test; the rest of the
    // text holds the system's error message.
    EXPECT_EQ(warning.rfind("Warning:\tRemoteLog网络错误：", 0), 0u) << warning;
    EXPECT_NE(warning.find("refused"), std::string::npos) << warning;
}

}  // namespace
