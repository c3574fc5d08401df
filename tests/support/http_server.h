#pragma once
// A loopback HTTP(S) server for tests, with scripted answers per path (on the shared loopback
// server of tools/httpserve).
//
//   testing_support::HttpServer server;
//   server.Route("/a.txt", HttpRoute::Body("hello"));
//   server.Route("/slow", HttpRoute::Body("late").WithHeaderDelay(testing_support::kUntilReleased));
//   auto url = server.Url("/a.txt");                 // "http://127.0.0.1:<port>/a.txt"
//
// Every request (GET or POST, any path) is recorded before its answer is sent. A path without a
// route answers 404. Stalled answers end when ReleaseStalls() is called or the server goes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

inline constexpr std::chrono::milliseconds kUntilReleased{-1};

struct HttpRoute {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    // Wait before the status line and headers; kUntilReleased waits until ReleaseStalls().
    std::chrono::milliseconds headerDelay{0};
    // Send this many bytes of the body (its full length announced), then wait until
    // ReleaseStalls() and send the rest.
    std::optional<std::size_t> stallAfter;
    // Send this many bytes of the body (its full length announced), then close the connection.
    std::optional<std::size_t> closeAfter;
    // Send a body without end (the route's body repeated, or 'x's) until the client goes away:
    // chunked, or under this announced length.
    bool endless = false;
    std::optional<std::uint64_t> endlessAnnounced;
    // With endless and chunked: only this many bytes at a time, one piece every trickleEvery.
    std::size_t trickleBytes = 0;
    std::chrono::milliseconds trickleEvery{0};

    static HttpRoute Body(std::string body) {
        HttpRoute r;
        r.body = std::move(body);
        return r;
    }
    HttpRoute& WithStatus(int s) {
        status = s;
        return *this;
    }
    HttpRoute& WithContentType(std::string t) {
        contentType = std::move(t);
        return *this;
    }
    HttpRoute& WithHeader(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    HttpRoute& WithHeaderDelay(std::chrono::milliseconds d) {
        headerDelay = d;
        return *this;
    }
    HttpRoute& WithStallAfter(std::size_t n) {
        stallAfter = n;
        return *this;
    }
    HttpRoute& WithCloseAfter(std::size_t n) {
        closeAfter = n;
        return *this;
    }
    HttpRoute& WithEndlessBody(std::optional<std::uint64_t> announced = std::nullopt) {
        endless = true;
        endlessAnnounced = announced;
        return *this;
    }
    // A chunked body without end that comes `bytes` at a time, one piece every `every`.
    HttpRoute& WithTrickle(std::size_t bytes, std::chrono::milliseconds every) {
        endless = true;
        trickleBytes = bytes;
        trickleEvery = every;
        return *this;
    }
};

struct RecordedRequest {
    struct Part {
        std::string field;
        std::string fileName;
        std::string contentType;
        std::string content;
    };
    std::string method;
    std::string path;
    std::string target;  // as sent: path and query, still encoded
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Query parameters and url-encoded form fields.
    std::vector<std::pair<std::string, std::string>> params;
    // Parts of a multipart form, text fields included.
    std::vector<Part> parts;
    int remotePort = 0;

    // Value of the first header of that name (any case); nullopt when absent.
    std::optional<std::string> Header(std::string_view name) const;
    std::optional<std::string> Param(std::string_view name) const;
};

class HttpServer {
public:
    enum class Mode { Http, Https };

    // Listens on 127.0.0.1 at a free port. Https uses a self-signed certificate for 127.0.0.1,
    // made on the spot and written to caFile(). Without keepAlive every answer closes its
    // connection.
    explicit HttpServer(Mode mode = Mode::Http, bool keepAlive = false);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>" (or https) followed by `path`.
    std::string Url(std::string_view path) const;
    // The PEM certificate of an Https server; empty for Http.
    const std::string& caFile() const;

    // Serves GET and POST of exactly this path (without the query).
    void Route(const std::string& path, HttpRoute route);

    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    // True once at least n requests have arrived; false when `limit` passes first.
    bool WaitForRequests(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // Lets every stalled answer, now and later, go on.
    void ReleaseStalls();

    // Bytes of endless bodies sent so far, all routes together.
    std::uint64_t EndlessBytesSent() const;

    struct State;

private:
    std::unique_ptr<State> s_;
};

}  // namespace testing_support
