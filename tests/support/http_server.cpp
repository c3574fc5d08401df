#include "tests/support/http_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"

namespace testing_support {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> Find(const std::vector<std::pair<std::string, std::string>>& list, std::string_view name,
                                bool anyCase) {
    for (const auto& [k, v] : list)
        if (anyCase ? SameName(k, name) : k == name) return v;
    return std::nullopt;
}

struct Cert {
    EVP_PKEY* key = nullptr;
    X509* x509 = nullptr;
    ~Cert() {
        if (x509) X509_free(x509);
        if (key) EVP_PKEY_free(key);
    }
};

void AddExt(X509* x, X509V3_CTX* ctx, int nid, const char* value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    if (!ext) throw std::runtime_error("HttpServer: cannot make a certificate extension");
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
}

// A self-signed certificate for the IP address 127.0.0.1, valid for a day.
void MakeCert(Cert& c, const std::string& pemPath) {
    c.key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    c.x509 = X509_new();
    if (!c.key || !c.x509) throw std::runtime_error("HttpServer: cannot make a key");
    X509_set_version(c.x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.x509), 1);
    X509_gmtime_adj(X509_getm_notBefore(c.x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.x509), 86400);
    X509_set_pubkey(c.x509, c.key);
    X509_NAME* name = X509_get_subject_name(c.x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    X509_set_issuer_name(c.x509, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, c.x509, c.x509, nullptr, nullptr, 0);
    AddExt(c.x509, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    AddExt(c.x509, &ctx, NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExt(c.x509, &ctx, NID_subject_key_identifier, "hash");
    AddExt(c.x509, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    if (X509_sign(c.x509, c.key, EVP_sha256()) <= 0) throw std::runtime_error("HttpServer: cannot sign");
    std::FILE* f = std::fopen(pemPath.c_str(), "wb");
    if (!f) throw std::runtime_error("HttpServer: cannot write " + pemPath);
    PEM_write_X509(f, c.x509);
    std::fclose(f);
}

}  // namespace

std::optional<std::string> RecordedRequest::Header(std::string_view name) const { return Find(headers, name, true); }
std::optional<std::string> RecordedRequest::Param(std::string_view name) const { return Find(params, name, false); }

struct HttpServer::State {
    Mode mode = Mode::Http;
    TempDir dir;
    std::string caFile;
    Cert cert;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mu;
    mutable std::condition_variable cv;
    std::map<std::string, HttpRoute> routes;
    std::vector<RecordedRequest> requests;
    bool released = false;
    bool stopping = false;
    std::atomic<std::uint64_t> endlessSent{0};

    bool Stopping() {
        std::lock_guard<std::mutex> lock(mu);
        return stopping;
    }

    // Waits until released or stopping (or `limit` when not kUntilReleased); true unless stopping.
    bool Hold(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mu);
        auto over = [&] { return released || stopping; };
        if (limit == kUntilReleased)
            cv.wait(lock, over);
        else
            cv.wait_for(lock, limit, over);
        return !stopping;
    }

    void Serve(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        rec.body = req.body;
        rec.remotePort = req.remote_port;
        for (const auto& [k, v] : req.headers) rec.headers.emplace_back(k, v);
        for (const auto& [k, v] : req.params) rec.params.emplace_back(k, v);
        for (const auto& [k, f] : req.files) rec.parts.push_back({f.name, f.filename, f.content_type, f.content});
        std::optional<HttpRoute> route;
        {
            std::lock_guard<std::mutex> lock(mu);
            requests.push_back(std::move(rec));
            auto it = routes.find(req.path);
            if (it != routes.end()) route = it->second;
        }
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
        if (route->endless) {
            auto piece = std::make_shared<std::string>(route->body.empty() ? std::string(16384, 'x') : route->body);
            auto provide = [this, piece](size_t /*offset*/, httplib::DataSink& sink) {
                if (Stopping() || !sink.is_writable()) return false;
                if (!sink.write(piece->data(), piece->size())) return false;
                endlessSent += piece->size();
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
            res.set_content(route->body, route->contentType);
            return;
        }
        auto body = std::make_shared<std::string>(route->body);
        const std::size_t cut = std::min(route->stallAfter ? *route->stallAfter : *route->closeAfter, body->size());
        const bool close = !route->stallAfter;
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
    s.mode = mode;
    if (mode == Mode::Https) {
        s.caFile = (s.dir / "server_cert.pem").string();
        MakeCert(s.cert, s.caFile);
        s.server = std::make_unique<httplib::SSLServer>(s.cert.x509, s.cert.key);
    } else {
        s.server = std::make_unique<httplib::Server>();
    }
    if (!s.server->is_valid()) throw std::runtime_error("HttpServer: server set-up failed");
    if (keepAlive)
        s.server->set_keep_alive_timeout(1);  // bounds the wait for idle connections at shutdown
    else
        s.server->set_keep_alive_max_count(1);
    auto handler = [st = s_.get()](const httplib::Request& req, httplib::Response& res) { st->Serve(req, res); };
    s.server->Get(".*", handler);
    s.server->Post(".*", handler);
    s.port = s.server->bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("HttpServer: cannot bind");
    s.thread = std::thread([srv = s.server.get()] { srv->listen_after_bind(); });
    // stop() only works on a running server; the socket already listens, so this is short.
    while (!s.server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpServer::~HttpServer() {
    {
        std::lock_guard<std::mutex> lock(s_->mu);
        s_->stopping = true;
    }
    s_->cv.notify_all();
    s_->server->stop();
    if (s_->thread.joinable()) s_->thread.join();
}

int HttpServer::port() const { return s_->port; }

std::string HttpServer::Url(std::string_view path) const {
    std::string u = s_->mode == Mode::Https ? "https://127.0.0.1:" : "http://127.0.0.1:";
    u += std::to_string(s_->port);
    u += path;
    return u;
}

const std::string& HttpServer::caFile() const { return s_->caFile; }

void HttpServer::Route(const std::string& path, HttpRoute route) {
    std::lock_guard<std::mutex> lock(s_->mu);
    s_->routes[path] = std::move(route);
}

std::vector<RecordedRequest> HttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(s_->mu);
    return s_->requests;
}

std::size_t HttpServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(s_->mu);
    return s_->requests.size();
}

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
