#include "tools/updateserver/update_server.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace updateserver {

namespace {

// A single file name: no separator, no "." or "..", no NUL, not empty.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void Echo(const httplib::Request& req, httplib::Response& res) {
    std::string out = req.method + " " + req.path + "\n";
    for (const auto& [k, v] : req.params) out += k + "=" + v + "\n";
    for (const auto& [k, f] : req.files) {
        if (f.filename.empty())
            out += f.name + "=" + f.content + "\n";
        else
            out += f.name + " " + f.filename + " " + std::to_string(f.content.size()) + "\n";
    }
    res.set_content(out, "text/plain");
}

void Upload(const std::string& folder, const httplib::Request& req, httplib::Response& res) {
    std::string out;
    for (const auto& [k, f] : req.files) {
        if (f.filename.empty()) continue;
        if (!IsPlainName(f.filename)) {
            res.status = 400;
            res.set_content("refused file name\n", "text/plain");
            return;
        }
        if (!folder.empty()) {
            const fs::path tmp = fs::path(folder) / (f.filename + ".part");
            std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
            file.write(f.content.data(), static_cast<std::streamsize>(f.content.size()));
            file.close();
            std::error_code ec;
            if (!file) {
                fs::remove(tmp, ec);
                res.status = 500;
                res.set_content("cannot store\n", "text/plain");
                return;
            }
            fs::rename(tmp, fs::path(folder) / f.filename, ec);
            if (ec) {
                res.status = 500;
                res.set_content("cannot store\n", "text/plain");
                return;
            }
        }
        out += "stored " + f.name + " " + f.filename + " " + std::to_string(f.content.size()) + "\n";
    }
    if (out.empty()) {
        res.status = 400;
        res.set_content("no file part\n", "text/plain");
        return;
    }
    res.set_content(out, "text/plain");
}

void PlatformFile(const std::string& folder, const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.has_param("file") ? req.get_param_value("file") : std::string();
    std::error_code ec;
    const fs::path path = fs::path(folder) / name;
    if (folder.empty() || !IsPlainName(name) || !fs::is_regular_file(path, ec)) {
        res.status = 404;
        res.set_content("no such platform file\n", "text/plain");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.set_content(body, "text/plain");
}

std::string LogLine(const httplib::Request& req, const httplib::Response& res) {
    std::string line = req.method + " " + req.path;
    char sep = '?';
    for (const auto& [k, v] : req.params) {
        line += sep;
        line += k;
        sep = '&';
    }
    return line + " " + std::to_string(res.status);
}

bool ParsePort(std::string_view text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 65535) return false;
    port = v;
    return true;
}

}  // namespace

const char* Usage() {
    return "usage: updateserver [--port N] [--root DIR] [--uploads DIR] [--https --ca-file PATH]\n"
           "  --port N       port on 127.0.0.1 (default 0: a free one)\n"
           "  --root DIR     folder whose files are served\n"
           "  --uploads DIR  folder that receives uploaded files\n"
           "  --https        serve https with a certificate for 127.0.0.1 made on the spot\n"
           "  --ca-file PATH where the certificate goes (the CA file of the clients)\n"
           "  --platform-files DIR  folder of the platform scripts the platform API serves\n"
           "  --log          one line per request on the standard output\n"
           "Prints \"listening 127.0.0.1:PORT\" once it serves; stops on SIGINT or SIGTERM.\n";
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            cl.help = true;
            continue;
        }
        if (arg == "--https") {
            cl.options.https = true;
            continue;
        }
        if (arg == "--log") {
            cl.logRequests = true;
            continue;
        }
        if (arg != "--port" && arg != "--root" && arg != "--uploads" && arg != "--ca-file" &&
            arg != "--platform-files") {
            cl.error = "unknown option '" + std::string(arg) + "'";
            return cl;
        }
        if (i + 1 >= argc) {
            cl.error = std::string(arg) + " needs a value";
            return cl;
        }
        const std::string value = argv[++i];
        if (arg == "--port") {
            if (!ParsePort(value, cl.options.port)) {
                cl.error = "--port needs a port number";
                return cl;
            }
        } else if (arg == "--root") {
            cl.options.root = value;
        } else if (arg == "--uploads") {
            cl.options.uploads = value;
        } else if (arg == "--platform-files") {
            cl.options.platformFiles = value;
        } else {
            cl.options.caFile = value;
        }
    }
    if (cl.options.https && cl.options.caFile.empty()) cl.error = "--https needs --ca-file";
    return cl;
}

UpdateServer::UpdateServer(Options options) : options_(std::move(options)) {}

UpdateServer::~UpdateServer() { Stop(); }

bool UpdateServer::Start(std::string* error) {
    try {
        using Mode = httpserve::LoopbackServer::Mode;
        server_ = std::make_unique<httpserve::LoopbackServer>(options_.https ? Mode::Https : Mode::Http, options_.caFile,
                                                              /*keepAlive=*/true);
        httplib::Server& http = server_->http();
        http.Get("/echo", &Echo);
        http.Post("/echo", &Echo);
        const std::string uploads = options_.uploads;
        http.Post("/upload", [uploads](const httplib::Request& req, httplib::Response& res) { Upload(uploads, req, res); });
        http.Get("/device", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok\n", "text/plain"); });
        const std::string platformFiles = options_.platformFiles;
        http.Get("/api/customize_platform/get_platform_file.php",
                 [platformFiles](const httplib::Request& req, httplib::Response& res) { PlatformFile(platformFiles, req, res); });
        if (options_.log) {
            auto log = options_.log;
            http.set_logger([log](const httplib::Request& req, const httplib::Response& res) { log(LogLine(req, res)); });
        }
        if (!options_.root.empty() && !http.set_mount_point("/", options_.root)) {
            if (error) *error = "cannot serve the folder " + options_.root;
            server_.reset();
            return false;
        }
        server_->Start(options_.port);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        server_.reset();
        return false;
    }
}

void UpdateServer::Stop() {
    if (server_) server_->Stop();
}

int UpdateServer::port() const { return server_ ? server_->port() : 0; }

std::string UpdateServer::Url(const std::string& path) const { return server_ ? server_->Url(path) : std::string(); }

}  // namespace updateserver
