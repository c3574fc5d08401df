#pragma once
// A cpp-httplib server on 127.0.0.1, over http, or over https with a certificate for 127.0.0.1
// made on the spot and written as a PEM file: the CA file its clients trust.
//
//   httpserve::LoopbackServer server(httpserve::LoopbackServer::Mode::Https, dir + "/ca.pem");
//   server.http().Get("/hello", [](const httplib::Request&, httplib::Response& res) { ... });
//   server.Start();                       // a free port; serves on a thread of its own
//   std::string url = server.Url("/hello");
#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace httpserve {

class LoopbackServer {
public:
    enum class Mode { Http, Https };

    // Https makes the certificate and writes it to caFile. Without keepAlive every answer closes
    // its connection. Throws std::runtime_error when the server cannot be set up.
    explicit LoopbackServer(Mode mode, const std::string& caFile = {}, bool keepAlive = false);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Where the routes go, before Start.
    httplib::Server& http() { return *server_; }

    // Binds 127.0.0.1:port (0: a free port) and serves until Stop; answers the port. Throws
    // std::runtime_error when the port cannot be bound.
    int Start(int port = 0);
    // Ends the serving thread; answers under way are cut. Idempotent.
    void Stop();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (or https) followed by `path`.
    std::string Url(std::string_view path) const;
    // The PEM certificate of an https server; empty for http.
    const std::string& caFile() const { return caFile_; }

    struct Certificate;

private:
    Mode mode_;
    std::string caFile_;
    std::unique_ptr<Certificate> cert_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace httpserve
