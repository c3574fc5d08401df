// deps: platform gameserver_lib
// Round trips of 100,000 small messages over loopback to the echoing game server: through the
// network library as the client uses it (send, then one update per frame until the echo is
// delivered, the caller sleeping in WaitForEvents between frames, reading its socket itself) and,
// as the baseline, through a raw blocking socket speaking the same framing. Goal: within 1.2x.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/net/vyr_framing.h"
#include "platform/net/vyr_net.h"
#include "tools/gameserver/server.h"

namespace {

namespace net = platform::net;

constexpr int kMessages = 100000;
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

void BM_RoundTrip_NetworkLibrary(benchmark::State& state) {
    gameserver::GameServer server(EchoServer());
    if (!server.Start()) {
        state.SkipWithError("the game server did not start");
        return;
    }
    int32_t handle = 0;
    net::NetworkManager_Init(&handle);
    net::NetworkManager_RegisterCallback(&handle, nullptr, CountEcho, nullptr, nullptr);
    net::NetworkManager_Start(&handle);
    int32_t id = -1;
    if (!net::NetworkManager_Connect(&handle, kLoopback, server.port(), &id, 5000)) {
        state.SkipWithError("connect failed");
        net::NetworkManager_Destroy(&handle);
        return;
    }
    bool ok = true;
    for (auto _ : state) {
        for (int i = 0; ok && i < kMessages; ++i) {
            const uint64_t want = g_echoes + 1;
            if (!net::NetworkManager_Send(&handle, static_cast<uint32_t>(id), kMessage, sizeof kMessage)) {
                state.SkipWithError("send failed");
                break;
            }
            // A frame of the client: one update; between frames the caller sleeps until the
            // I/O thread has handed something over.
            while (g_echoes < want) {
                if (!net::NetworkManager_WaitForEvents(&handle, 5000)) {
                    state.SkipWithError("no echo within 5 s");
                    ok = false;
                    break;
                }
                net::NetworkManager_Update(&handle);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    net::NetworkManager_Destroy(&handle);
}

bool ReadAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

void BM_RoundTrip_RawBlockingSocket(benchmark::State& state) {
    gameserver::GameServer server(EchoServer());
    if (!server.Start()) {
        state.SkipWithError("the game server did not start");
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(kLoopback);
    sa.sin_port = htons(server.port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        state.SkipWithError("connect failed");
        ::close(fd);
        return;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<uint8_t> frame;
    net::AppendFrame(frame, kMessage, sizeof kMessage);
    std::vector<uint8_t> answer(frame.size());
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()) ||
                !ReadAll(fd, answer.data(), answer.size())) {
                state.SkipWithError("round trip failed");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    ::close(fd);
}

// Items per second are messages per second; real time, since the raw client sleeps in recv.
BENCHMARK(BM_RoundTrip_NetworkLibrary)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTrip_RawBlockingSocket)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
