#pragma once
// The demo's update server on 127.0.0.1:
//   GET  /<path>   a file of the served folder (404 outside it or when missing)
//   GET|POST /echo the request back as text: "<METHOD> <path>" and one "<name>=<value>" line per
//                  query parameter or form field, then one "<field> <file name> <bytes>" line per
//                  file part
//   POST /upload   every file part stored under the uploads folder by its file name (plain names
//                  only); answers one "stored <field> <file name> <bytes>" line per part
// over http, or over https with a certificate made on the spot, written to the CA file.
#include <memory>
#include <string>

#include "tools/httpserve/loopback_server.h"

namespace updateserver {

struct Options {
    int port = 0;             // 0: a free port
    std::string root;         // the served folder; none: no files
    std::string uploads;      // where uploads go; none: counted, not stored
    bool https = false;
    std::string caFile;       // https: where the certificate goes
};

struct CommandLine {
    Options options;
    bool help = false;
    std::string error;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
const char* Usage();

class UpdateServer {
public:
    explicit UpdateServer(Options options);
    ~UpdateServer();

    // Binds and serves on a thread of its own; false with the reason in *error.
    bool Start(std::string* error);
    void Stop();
    int port() const;
    std::string Url(const std::string& path) const;

private:
    Options options_;
    std::unique_ptr<httpserve::LoopbackServer> server_;
};

}  // namespace updateserver
