#pragma once
// The demo's update server on 127.0.0.1:
//   GET  /<path>   a file of the served folder (404 outside it or when missing)
//   GET|POST /echo the request back as text: "<METHOD> <path>" and one "<name>=<value>" line per
//                  query parameter or form field, then one "<field> <file name> <bytes>" line per
//                  file part
//   POST /upload   every file part stored under the uploads folder by its file name (plain names
//                  only), streamed to disk; answers one "stored <field> <file name> <bytes>" line
//                  per part, or 413 for a request larger than maxUploadBytes
//   GET  /device   the device-statistics beacon: answers "ok"
//   POST /api/game_error.php  an error report: its form kept under the uploads folder as
//                  "game_error_<n>.txt", one "name=value" line per field in the order sent
//   POST /api/effect_report.php  an effect-creation report (a multipart form): its fields
//                  deviceName, time, type and data kept under the uploads folder as
//                  "effect_report_<n>.txt", one "name=value" line each
//   GET  /api/customize_platform/get_platform_file.php?file=<name>
//                  the platform script <name> of the platform-files folder (plain names only; 404
//                  when refused or missing)
//   GET  /config   the update configuration (when --versions is given; the folder is read again
//                  first, so a version added while the server runs is served): the difference list from
//                  the client's local_res_version to the newest version, a MobileTable naming the
//                  newest version and this server as its download root, and the script packs of the
//                  newest version ("scriptspak/android/bytes/64bitv2/"); when the newest version
//                  has zip packages (xpack remote --zip-package) the answer is in zip mode and a
//                  changed file of a package is sent as its package (version 0); a file whose
//                  priority is above the client's "level" is left out
//   GET  /res/<version>/<path>  the files of a version and its remote list, plain and zipped
// Each request can be logged as one line: "<METHOD> <path>", the names of its query parameters
// ("?a&b", values are left out) and the answer's status.
// over http, or over https with a certificate made on the spot, written to the CA file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "tools/httpserve/loopback_server.h"

namespace updateserver {

struct Options {
    int port = 0;             // 0: a free port
    std::string root;         // the served folder; none: no files
    std::string uploads;      // where uploads go; none: counted, not stored
    // The most bytes of one upload request, streamed to disk; a larger one is answered 413.
    std::uint64_t maxUploadBytes = 64ull << 20;
    bool https = false;
    std::string caFile;       // https: where the certificate goes
    std::string platformFiles;  // the platform scripts; none: every one is missing
    // One folder per version, named by its number, as xpack remote writes them; none: no /config.
    std::string versions;
    // Receives the line of each request (on the server's threads); none: nothing is logged.
    std::function<void(const std::string& line)> log;
    // Receives what the server tells whoever runs it: the versions it serves, at the start and
    // whenever they change (on the server's threads); none: nothing is told.
    std::function<void(const std::string& line)> notice;
};

struct CommandLine {
    Options options;
    bool logRequests = false;  // --log: main logs each request on the standard output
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

    // The answer to a configuration request for a client at localVersion; root is the URL the
    // server is reached at ("https://127.0.0.1:port"). Empty before Start or without versions.
    // level is the client's resource level (the request's "level"): a file whose priority is
    // above it is left out of the difference list, to come later with a level download or a
    // scene's own download. Empty or not a number: every file.
    std::string ConfigAnswer(const std::string& localVersion, const std::string& root,
                             const std::string& level = {}) const;
    // The newest version served; 0 without versions.
    int NewestVersion() const;
    // Reads the versions folder again, so that a version added since the start is offered from
    // now on; false, keeping what was served before, with the reason in *error. Every
    // configuration request does this first.
    bool ReloadVersions(std::string* error);

    struct Versions;

private:
    Options options_;
    std::shared_ptr<const Versions> CurrentVersions() const;
    std::string lastNotice_;  // under versionsMutex_

    std::unique_ptr<httpserve::LoopbackServer> server_;
    std::atomic<int> gameErrors_{0};  // error reports received
    std::atomic<int> effectReports_{0};  // effect reports received
    mutable std::mutex versionsMutex_;  // the answers read the versions on the server's threads
    std::shared_ptr<const Versions> versions_;
};

}  // namespace updateserver
