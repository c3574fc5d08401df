#pragma once
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/player.h"
#include "engine/web/web_request.h"
#include "engine/web/web_settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/http_server.h"

namespace web_test {

// Frames at a standing manual clock until `done` holds; transfers run on real sockets, so each
// frame gives them a moment. False when it never held (the test then fails, it does not hang).
inline bool StepUntil(engine::Player& player, const std::function<bool()>& done, int maxFrames = 20000) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        player.Tick(0.0);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return done();
}

inline bool RunToEnd(engine::Player& player, engine::WebRequest& request) {
    return StepUntil(player, [&] { return request.isDone(); });
}

// A loopback port with nothing listening on it.
inline int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Bytes 0..255 repeated: binary, with NULs.
inline std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

struct WebFixture : ::testing::Test {
    engine_test::LogCapture log;
    engine::Player player;
    testing_support::HttpServer server;
};

}  // namespace web_test
