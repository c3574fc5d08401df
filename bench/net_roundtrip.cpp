// deps: platform gameserver_lib
// Round trips of 100,000 small messages over loopback to the echoing game server: through the
// network library as the client uses it (send, then one update per frame until the echo is
// delivered, the caller sleeping in WaitForEvents between frames, reading its socket itself) and,
// as the baseline, through a raw blocking socket speaking the same framing. Goal: within 1.2x.
//
// The machine is shared and its load swings within seconds, so both sides run in the same
// process against the same server, in alternating chunks (which side goes first alternates too),
// and each is timed by its fastest chunk scaled to the whole count: a chunk another process
// slowed down says nothing of the code. The row's time is the library's; "raw_ms" is the raw
// socket's of the same run and "over_raw" the ratio of the two, the figure the goal is read on.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/net/vyr_framing.h"
#include "platform/net/vyr_net.h"
#include "tools/gameserver/server.h"

namespace {

namespace net = platform::net;

constexpr int kMessages = 100000;
constexpr int kChunks = 40;
constexpr int kPerChunk = kMessages / kChunks;
constexpr uint32_t kLoopback = 0x7F000001u;
constexpr uint8_t kMessage[16] = {0xE9, 0x03, 0, 0, 7, 0, 0, 0, 2, 0, 'a', 'b', 0, 0, 0, 0};

gameserver::Options EchoServer() {
    gameserver::Options o;
    o.echo = true;
    o.record = false;
    return o;
}

uint64_t g_echoes = 0;
void CountEcho(uint32_t, const uint8_t*, int32_t) { ++g_echoes; }

bool ReadAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// The client's side: the network library, updated once a frame.
class LibraryClient {
public:
    ~LibraryClient() {
        if (handle_ != 0) net::NetworkManager_Destroy(&handle_);
    }

    const char* Open(uint16_t port) {
        net::NetworkManager_Init(&handle_);
        net::NetworkManager_RegisterCallback(&handle_, nullptr, CountEcho, nullptr, nullptr);
        net::NetworkManager_Start(&handle_);
        return net::NetworkManager_Connect(&handle_, kLoopback, port, &id_, 5000) ? nullptr : "connect failed";
    }

    const char* Trips(int count) {
        for (int i = 0; i < count; ++i) {
            const uint64_t want = g_echoes + 1;
            if (!net::NetworkManager_Send(&handle_, static_cast<uint32_t>(id_), kMessage, sizeof kMessage))
                return "send failed";
            // A frame of the client: one update; between frames the caller sleeps until
            // something has come in.
            while (g_echoes < want) {
                if (!net::NetworkManager_WaitForEvents(&handle_, 5000)) return "no echo within 5 s";
                net::NetworkManager_Update(&handle_);
            }
        }
        return nullptr;
    }

private:
    int32_t handle_ = 0;
    int32_t id_ = -1;
};

// The baseline: a blocking socket, the same framing.
class RawClient {
public:
    RawClient() {
        net::AppendFrame(frame_, kMessage, sizeof kMessage);
        answer_.resize(frame_.size());
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }

    const char* Open(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(kLoopback);
        sa.sin_port = htons(port);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return "connect failed";
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return nullptr;
    }

    const char* Trips(int count) {
        for (int i = 0; i < count; ++i) {
            if (::send(fd_, frame_.data(), frame_.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame_.size()) ||
                !ReadAll(fd_, answer_.data(), answer_.size()))
                return "round trip failed";
        }
        return nullptr;
    }

private:
    int fd_ = -1;
    std::vector<uint8_t> frame_;
    std::vector<uint8_t> answer_;
};

void BM_RoundTrip_NetworkLibrary(benchmark::State& state) {
    gameserver::GameServer server(EchoServer());
    if (!server.Start()) {
        state.SkipWithError("the game server did not start");
        return;
    }
    LibraryClient library;
    RawClient raw;
    if (const char* error = library.Open(server.port()); error != nullptr) {
        state.SkipWithError(error);
        return;
    }
    if (const char* error = raw.Open(server.port()); error != nullptr) {
        state.SkipWithError(error);
        return;
    }
    for (auto _ : state) {
        double best[2] = {0, 0};  // library, raw
        const char* error = nullptr;
        for (int k = 0; k < kChunks && error == nullptr; ++k) {
            for (int turn = 0; turn < 2 && error == nullptr; ++turn) {
                const int side = (k + turn) % 2;
                const auto start = std::chrono::steady_clock::now();
                error = side == 0 ? library.Trips(kPerChunk) : raw.Trips(kPerChunk);
                const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                best[side] = k == 0 ? took : std::min(best[side], took);
            }
        }
        if (error != nullptr) {
            state.SkipWithError(error);
            break;
        }
        state.SetIterationTime(best[0] * kChunks);
        state.counters["raw_ms"] = best[1] * kChunks * 1e3;
        state.counters["over_raw"] = best[0] / best[1];
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// Items per second are messages per second; wall-clock chunks, since the raw client sleeps in recv.
BENCHMARK(BM_RoundTrip_NetworkLibrary)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
