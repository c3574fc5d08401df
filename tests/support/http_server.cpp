/*
 * Answers GET and POST requests from a table of scripted routes and keeps a copy of each request
 * for the test to inspect. The loopback server hands a request to State::Serve, which records it,
 * looks up its path, waits if the route asks for a delay and then picks one way of sending the
 * body. One mutex guards the routes, the recorded requests and the two flags, and one condition
 * variable announces both new requests and changes of those flags. Providers for the body run
 * after Serve has returned, so they hold what they need through shared pointers and the State
 * pointer.
 */
#include "tests/support/http_server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>

#include "tests/support/temp_dir.h"
#include "tools/httpserve/loopback_server.h"

namespace testing_support {

namespace {

// The sizes are compared first because this form of std::equal reads as many characters of b as a
// has. The casts are needed since tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Copies the value of the first match in list order, so later duplicates are not seen. Header
// names match in any case, parameter names only exactly.
std::optional<std::string> Find(const std::vector<std::pair<std::string, std::string>>& list, std::string_view name,
                                bool anyCase) {
    for (const auto& [k, v] : list)
        if (anyCase ? SameName(k, name) : k == name) return v;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> RecordedRequest::Header(std::string_view name) const { return Find(headers, name, true); }
std::optional<std::string> RecordedRequest::Param(std::string_view name) const { return Find(params, name, false); }

// Members are destroyed in reverse order, so the mutex and the routes go before the server;
// HttpServer's destructor therefore stops the server while they still exist. The folder goes last,
// after the server that was given a path in it.
struct HttpServer::State {
    TempDir dir;
    std::unique_ptr<httpserve::LoopbackServer> server;

    mutable std::mutex mu;
    mutable std::condition_variable cv;
    // Shared, so a request serves the stored route (and its body) without copying it.
    std::map<std::string, std::shared_ptr<const HttpRoute>> routes;
    std::vector<RecordedRequest> requests;
    bool released = false;
    bool stopping = false;
    // Atomic because providers add to it without holding the mutex.
    std::atomic<std::uint64_t> endlessSent{0};

    // Takes the mutex itself, so it must not be called with mu held.
    bool Stopping() {
        std::lock_guard<std::mutex> lock(mu);
        return stopping;
    }

    // Waits until released or stopping (or `limit` when not kUntilReleased); true unless stopping.
    bool Hold(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mu);
        auto over = [&] { return released || stopping; };
        // kUntilReleased is -1 ms, which wait_for would treat as already expired, hence the wait
        // without a limit.
        if (limit == kUntilReleased)
            cv.wait(lock, over);
        else
            cv.wait_for(lock, limit, over);
        // A passed limit and a release both count as success. Since released is not reset, later
        // holds return at once, timed ones included.
        return !stopping;
    }

    void Serve(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        rec.target = req.target;
        rec.body = req.body;
        rec.remotePort = req.remote_port;
        for (const auto& [k, v] : req.headers) rec.headers.emplace_back(k, v);
        for (const auto& [k, v] : req.params) rec.params.emplace_back(k, v);
        for (const auto& [k, f] : req.files) rec.parts.push_back({f.name, f.filename, f.content_type, f.content});
        // This reference keeps the route alive for the whole answer, even if Route() replaces the
        // entry meanwhile.
        std::shared_ptr<const HttpRoute> route;
        {
            std::lock_guard<std::mutex> lock(mu);
            requests.push_back(std::move(rec));
            auto it = routes.find(req.path);
            if (it != routes.end()) route = it->second;
        }
        // Comes before any delay, so WaitForRequests can return while this answer is still held
        // back. Holding handlers wake too, but go on waiting because their condition has not
        // changed.
        cv.notify_all();
        if (!route) {
            res.status = 404;
            res.set_content("Not Found", "text/plain");
            return;
        }
        if (route->headerDelay != std::chrono::milliseconds(0) && !Hold(route->headerDelay)) {
            res.status = 503;
            return;
        }
        res.status = route->status;
        for (const auto& [k, v] : route->headers) res.set_header(k, v);
        // Endless is tested first, so stallAfter and closeAfter have no effect on such a route.
        if (route->endless) {
            auto piece = std::make_shared<std::string>(route->body.empty() ? std::string(16384, 'x') : route->body);
            // Cuts or pads the piece to the exact size: body "abc" becomes "ab" with trickleBytes
            // 2 and "abcxx" with 5.
            if (route->trickleBytes > 0) piece->resize(route->trickleBytes, 'x');
            const std::chrono::milliseconds every = route->trickleEvery;
            auto provide = [this, piece, every](size_t /*offset*/, httplib::DataSink& sink) {
                // Returning false from a provider ends the answer and drops the connection.
                if (Stopping() || !sink.is_writable()) return false;
                if (!sink.write(piece->data(), piece->size())) return false;
                endlessSent += piece->size();
                if (every.count() > 0) {
                    std::unique_lock<std::mutex> lock(mu);
                    // The wait is the pause between pieces. Only stopping cuts it short, so
                    // ReleaseStalls() does not speed up a trickle.
                    if (cv.wait_for(lock, every, [&] { return stopping; })) return false;
                }
                return true;
            };
            if (route->endlessAnnounced)
                res.set_content_provider(static_cast<size_t>(*route->endlessAnnounced), route->contentType,
                                         [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                             return provide(offset, sink);
                                         });
            else
                res.set_chunked_content_provider(route->contentType, provide);
            return;
        }
        if (!route->stallAfter && !route->closeAfter) {
            // An empty body leaves a provider nothing to send, so it is set directly.
            if (route->body.empty()) {
                res.set_content("", route->contentType);
                return;
            }
            // Straight from the stored body, which the route keeps alive while it is sent.
            res.set_content_provider(route->body.size(), route->contentType,
                                     [route](size_t offset, size_t length, httplib::DataSink& sink) {
                                         return sink.write(route->body.data() + offset,
                                                           std::min(length, route->body.size() - offset));
                                     });
            return;
        }
        auto body = std::make_shared<std::string>(route->body);
        // The cut is clamped to the body, so a stallAfter of 10 on a 4 byte body sends all 4. When
        // both limits are set, stallAfter wins.
        const std::size_t cut = std::min(route->stallAfter ? *route->stallAfter : *route->closeAfter, body->size());
        const bool close = !route->stallAfter;
        // With a 10 byte body and stallAfter 4, the first call writes 4 bytes and the next, at
        // offset 4, waits for the release and writes the other 6. With closeAfter 4 the second
        // call returns false, leaving the client 6 bytes short of the announced length. A cut of 0
        // stops right after the headers.
        res.set_content_provider(body->size(), route->contentType,
                                 [this, body, cut, close](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (offset < cut) {
                                         sink.write(body->data() + offset, std::min(length, cut - offset));
                                         return true;
                                     }
                                     if (close || !Hold(kUntilReleased)) return false;  // drops the connection
                                     sink.write(body->data() + offset, length);
                                     return true;
                                 });
    }
};

HttpServer::HttpServer(Mode mode, bool keepAlive) : s_(std::make_unique<State>()) {
    State& s = *s_;
    const auto m = mode == Mode::Https ? httpserve::LoopbackServer::Mode::Https : httpserve::LoopbackServer::Mode::Http;
    s.server = std::make_unique<httpserve::LoopbackServer>(
        m, mode == Mode::Https ? (s.dir / "server_cert.pem").string() : std::string(), keepAlive);
    // The handler keeps a plain pointer to the State, whose address stays fixed on the heap. Both
    // handlers are registered before Start(), while routes may be added later because they are
    // looked up per request.
    auto handler = [st = s_.get()](const httplib::Request& req, httplib::Response& res) { st->Serve(req, res); };
    s.server->http().Get(".*", handler);
    s.server->http().Post(".*", handler);
    s.server->Start();
}

// The flag is set and announced before Stop(), since a handler waiting for a release would
// otherwise stay blocked while the server shuts down.
HttpServer::~HttpServer() {
    {
        std::lock_guard<std::mutex> lock(s_->mu);
        s_->stopping = true;
    }
    s_->cv.notify_all();
    s_->server->Stop();
}

int HttpServer::port() const { return s_->server->port(); }

std::string HttpServer::Url(std::string_view path) const { return s_->server->Url(path); }

const std::string& HttpServer::caFile() const { return s_->server->caFile(); }

void HttpServer::Route(const std::string& path, HttpRoute route) {
    std::lock_guard<std::mutex> lock(s_->mu);
    // Replaces any earlier route of the path; answers already under way keep the old one.
    s_->routes[path] = std::make_shared<const HttpRoute>(std::move(route));
}

// Returns a copy made under the lock, so the test can read it while more requests arrive.
std::vector<RecordedRequest> HttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(s_->mu);
    return s_->requests;
}

std::size_t HttpServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(s_->mu);
    return s_->requests.size();
}

// Counts from the server's creation, not from this call: after 2 requests, waiting for the next
// one means n = 3.
bool HttpServer::WaitForRequests(std::size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(s_->mu);
    return s_->cv.wait_for(lock, limit, [&] { return s_->requests.size() >= n; });
}

std::uint64_t HttpServer::EndlessBytesSent() const { return s_->endlessSent.load(); }

void HttpServer::ReleaseStalls() {
    {
        std::lock_guard<std::mutex> lock(s_->mu);
        s_->released = true;
    }
    s_->cv.notify_all();
}

}  // namespace testing_support
