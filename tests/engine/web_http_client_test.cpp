// The blocking client, called from worker threads as the download workers do.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "engine/web/http_client.h"
#include "engine/web/web_settings.h"
#include "tests/engine/web_test_util.h"

using engine::web::HttpClient;
using engine::web::HttpErrorKind;
using engine::web::HttpResult;
using testing_support::HttpRoute;
using testing_support::HttpServer;
using testing_support::kUntilReleased;
using web_test::Pattern;

namespace {

struct Received {
    std::string body;
    std::size_t pieces = 0;
    std::size_t largest = 0;
};

HttpResult GetOnWorker(HttpClient& client, const std::string& url, Received& got) {
    HttpResult r;
    std::thread worker([&] {
        r = client.Get(url, [&](const char* p, std::size_t n) {
            got.body.append(p, n);
            ++got.pieces;
            got.largest = std::max(got.largest, n);
            return true;
        });
    });
    worker.join();
    return r;
}

TEST(HttpClient, WorkerGetStreamsTheBodyInPieces) {
    HttpServer server;
    const std::string body = Pattern(200000);
    server.Route("/res/a.bin", HttpRoute::Body(body));
    HttpClient client;
    Received got;
    HttpResult r = GetOnWorker(client, server.Url("/res/a.bin"), got);
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.kind, HttpErrorKind::None);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.bodyBytes, body.size());
    EXPECT_EQ(got.body, body);
    EXPECT_GT(got.pieces, 1u);
    EXPECT_LE(got.largest, HttpClient::kPieceBytes);

    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_FALSE(seen[0].Header("Authorization"));
    EXPECT_FALSE(seen[0].Header("Expect"));
}

TEST(HttpClient, ErrorStatusIsAnHttpErrorAndItsBodyIsNotDelivered) {
    HttpServer server;
    server.Route("/gone", HttpRoute::Body("not here").WithStatus(404));
    HttpClient client;
    Received got;
    HttpResult r = GetOnWorker(client, server.Url("/gone"), got);
    EXPECT_EQ(r.kind, HttpErrorKind::Http);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.message, "HTTP/1.1 404 Not Found");
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(got.body, "");
    EXPECT_EQ(r.bodyBytes, 0u);
}

TEST(HttpClient, StallsTimeOutAndCutsAreTransportErrors) {
    HttpServer server;
    const std::string body = Pattern(50000);
    server.Route("/head-stall", HttpRoute::Body(body).WithHeaderDelay(kUntilReleased));
    server.Route("/body-stall", HttpRoute::Body(body).WithStallAfter(1000));
    server.Route("/cut", HttpRoute::Body(body).WithCloseAfter(1000));
    struct Case {
        const char* path;
        long timeoutMs;
        long readTimeoutMs;
        bool timedOut;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {"/head-stall", 0, 200, true, 0},    // silence before the headers
        {"/body-stall", 0, 200, true, 1000},  // silence inside the body
        {"/body-stall", 300, 0, true, 1000},  // the whole-request limit
        {"/cut", 0, 0, false, 1000},          // connection closed early
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.timeoutMs) + "/" + std::to_string(c.readTimeoutMs));
        HttpClient client;
        client.SetTimeoutMs(c.timeoutMs);
        client.SetReadTimeoutMs(c.readTimeoutMs);
        Received got;
        HttpResult r = GetOnWorker(client, server.Url(c.path), got);
        EXPECT_EQ(r.kind, HttpErrorKind::Transport);
        EXPECT_EQ(r.timedOut, c.timedOut);
        EXPECT_FALSE(r.aborted);
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(r.bodyBytes, c.bytes);
        EXPECT_EQ(got.body, body.substr(0, c.bytes));
    }
}

// The wait for the headers and the silence inside the body have limits of their own: a read limit
// shorter than the server's pause before its headers fails nothing while the header wait is
// unbounded, and still ends a body that stops.
TEST(HttpClient, TheWaitForTheHeadersIsNotTheReadLimit) {
    HttpServer server;
    const std::string body = Pattern(30000);
    server.Route("/late-head", HttpRoute::Body(body).WithHeaderDelay(std::chrono::milliseconds(400)));
    server.Route("/no-head", HttpRoute::Body(body).WithHeaderDelay(kUntilReleased));
    server.Route("/body-stall", HttpRoute::Body(body).WithStallAfter(1000));
    struct Case {
        const char* path;
        long headerTimeoutMs;
        bool timedOut;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {"/late-head", 0, false, body.size()},  // headers after 400 ms, read limit 150 ms
        {"/body-stall", 0, true, 1000},         // the read limit ends a body that stops
        {"/no-head", 150, true, 0},             // a header limit of its own
        {"/no-head", -1, true, 0},              // by default the read limit covers the wait
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " header limit " + std::to_string(c.headerTimeoutMs));
        HttpClient client;
        client.SetTimeoutMs(0);
        client.SetReadTimeoutMs(150);
        client.SetHeaderTimeoutMs(c.headerTimeoutMs);
        Received got;
        HttpResult r = GetOnWorker(client, server.Url(c.path), got);
        EXPECT_EQ(r.ok(), !c.timedOut) << r.message;
        EXPECT_EQ(r.timedOut, c.timedOut);
        EXPECT_EQ(got.body, body.substr(0, c.bytes));
        if (c.timedOut) {
            EXPECT_EQ(r.message, "no data received for 150 ms");
        }
    }
}

// A server that never stops sending: the transfer ends at the read that crosses the limit, the
// caller's or else the ceiling of the settings, and the sink never holds more than the limit.
// The blocking client keeps the same minimum speed: a body that stops ends the transfer, however
// long its own limits are.
TEST(HttpClient, ATransferBelowTheMinimumSpeedEnds) {
    struct Restore {
        ~Restore() {
            engine::web::Settings::SetLowSpeedLimit(engine::web::Settings::kDefaultLowSpeedBytes,
                                                    engine::web::Settings::kDefaultLowSpeedSeconds);
        }
    } restore;
    engine::web::Settings::SetLowSpeedLimit(1 << 20, 1);
    HttpServer server;
    server.Route("/stalls", HttpRoute::Body(Pattern(4000)).WithStallAfter(100));
    HttpClient client;
    client.SetTimeoutMs(3600000);
    client.SetReadTimeoutMs(3600000);
    Received got;
    const HttpResult r = GetOnWorker(client, server.Url("/stalls"), got);
    EXPECT_EQ(r.kind, HttpErrorKind::Transport);
    EXPECT_EQ(got.body.size(), 100u);
    server.ReleaseStalls();
}

TEST(HttpClient, ABodyPastItsLimitEndsTheTransfer) {
    HttpServer server;
    server.Route("/chunked", HttpRoute::Body("").WithEndlessBody());
    server.Route("/announced", HttpRoute::Body("").WithEndlessBody(8ull << 30));
    server.Route("/exact", HttpRoute::Body(Pattern(10)));
    const std::uint64_t savedCeiling = engine::web::Settings::maxBodyBytes();
    engine::web::Settings::SetMaxBodyBytes(64 * 1024);
    struct Case {
        const char* path;
        std::uint64_t limit;  // 0: the ceiling
        bool tooLarge;
    };
    const Case cases[] = {
        {"/chunked", 10, true},  {"/announced", 10, true}, {"/chunked", 0, true},
        {"/announced", 0, true}, {"/exact", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limit));
        HttpClient client;
        client.SetMaxBodyBytes(c.limit);
        Received got;
        HttpResult r = GetOnWorker(client, server.Url(c.path), got);
        const std::uint64_t limit = c.limit ? c.limit : 64 * 1024;
        EXPECT_EQ(r.tooLarge, c.tooLarge) << r.message;
        EXPECT_LE(got.body.size(), limit);
        if (c.tooLarge) {
            EXPECT_EQ(r.kind, HttpErrorKind::Transport);
            EXPECT_EQ(r.message, "the answer is larger than " + std::to_string(limit) + " bytes");
        } else {
            EXPECT_TRUE(r.ok()) << r.message;
            EXPECT_EQ(got.body, Pattern(10));
        }
    }
    engine::web::Settings::SetMaxBodyBytes(savedCeiling);
}

TEST(HttpClient, AbortFromAnotherThreadEndsTheTransfer) {
    HttpServer server;
    server.Route("/stall", HttpRoute::Body("x").WithHeaderDelay(kUntilReleased));
    server.Route("/ok", HttpRoute::Body("fine"));
    HttpClient client;
    client.SetReadTimeoutMs(0);
    client.SetTimeoutMs(0);
    auto pending = std::async(std::launch::async, [&] {
        return client.Get(server.Url("/stall"), [](const char*, std::size_t) { return true; });
    });
    ASSERT_TRUE(server.WaitForRequests(1));
    client.Abort();
    HttpResult r = pending.get();
    EXPECT_EQ(r.kind, HttpErrorKind::Transport);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.message, "Request aborted");

    // The abort was for that transfer only.
    std::string body;
    HttpResult next = client.Get(server.Url("/ok"), [&](const char* p, std::size_t n) {
        body.append(p, n);
        return true;
    });
    EXPECT_TRUE(next.ok()) << next.message;
    EXPECT_EQ(body, "fine");
    client.Abort();  // nothing running: no effect
}

TEST(HttpClient, SinkCanStopTheTransfer) {
    HttpServer server;
    server.Route("/big", HttpRoute::Body(Pattern(100000)));
    HttpClient client;
    std::size_t calls = 0;
    HttpResult r = client.Get(server.Url("/big"), [&](const char*, std::size_t) { return ++calls < 2; });
    EXPECT_EQ(r.kind, HttpErrorKind::Transport);
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(r.message, "the receiver stopped the transfer");
}

TEST(HttpClient, KeepsItsConnectionAcrossRequests) {
    HttpServer server(HttpServer::Mode::Http, /*keepAlive=*/true);
    server.Route("/a", HttpRoute::Body("a"));
    auto sink = [](const char*, std::size_t) { return true; };
    {
        HttpClient first;
        HttpClient second;
        EXPECT_TRUE(first.Get(server.Url("/a"), sink).ok());
        EXPECT_TRUE(first.Get(server.Url("/a"), sink).ok());
        EXPECT_TRUE(second.Get(server.Url("/a"), sink).ok());
    }
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].remotePort, seen[1].remotePort);
    EXPECT_NE(seen[0].remotePort, seen[2].remotePort);
}

TEST(HttpClient, RefusedAndUnsafeAddressesAreTransportErrors) {
    HttpServer server;
    server.Route("/ok", HttpRoute::Body("ok"));
    const std::string cases[] = {
        "http://127.0.0.1:" + std::to_string(web_test::ClosedPort()) + "/x",
        "file:///etc/hostname",
        "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/ok",
    };
    HttpClient client;
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        bool called = false;
        HttpResult r = client.Get(url, [&](const char*, std::size_t) { return called = true; });
        EXPECT_EQ(r.kind, HttpErrorKind::Transport);
        EXPECT_FALSE(r.message.empty());
        EXPECT_FALSE(called);
    }
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(HttpClient, RequestHeadersGoWithEveryGetAndLineBreaksAreRefused) {
    HttpServer server(HttpServer::Mode::Http, /*keepAlive=*/true);
    server.Route("/h", HttpRoute::Body("ok"));
    HttpClient client;
    EXPECT_TRUE(client.SetRequestHeader("X-Client", "one"));
    EXPECT_TRUE(client.SetRequestHeader("x-client", "two"));  // replaces, any case
    EXPECT_FALSE(client.SetRequestHeader("X-Evil", "a\r\nInjected: 1"));
    EXPECT_FALSE(client.SetRequestHeader("Bad:Name", "v"));
    EXPECT_FALSE(client.SetRequestHeader("", "v"));
    auto sink = [](const char*, std::size_t) { return true; };
    EXPECT_TRUE(client.Get(server.Url("/h"), sink).ok());
    EXPECT_TRUE(client.Get(server.Url("/h"), sink).ok());
    client.ClearRequestHeaders();
    EXPECT_TRUE(client.Get(server.Url("/h"), sink).ok());

    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(seen[i].Header("X-Client").value_or(""), "two");
        EXPECT_FALSE(seen[i].Header("Injected"));
        EXPECT_FALSE(seen[i].Header("X-Evil"));
        EXPECT_FALSE(seen[i].Header("Expect"));
    }
    EXPECT_FALSE(seen[2].Header("X-Client"));
}

}  // namespace
