#include "tools/updateserver/update_server.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/md5.h"
#include "resources/version_list.h"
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

// The parts of an upload as they arrive: each file part goes to "<name>.part" in the folder and is
// renamed into place once the whole request is in, so memory holds one piece at a time and a
// refused upload leaves no file.
class UploadParts {
public:
    UploadParts(std::string folder, std::uint64_t limit) : folder_(std::move(folder)), limit_(limit) {}
    ~UploadParts() { Discard(); }

    bool Header(const httplib::MultipartFormData& header) {
        if (status_ != 0) return true;
        if (!Close()) return false;
        current_ = nullptr;
        if (header.filename.empty()) return true;
        if (!IsPlainName(header.filename)) {
            Answer(400, "refused file name\n");
            return false;
        }
        parts_.push_back({header.name, header.filename, 0, {}, {}});
        current_ = &parts_.back();
        if (!folder_.empty()) {
            current_->tmp = fs::path(folder_) / (header.filename + ".part");
            current_->out.open(current_->tmp, std::ios::binary | std::ios::trunc);
            if (!current_->out) return Failed();
        }
        return true;
    }
    bool Data(const char* data, std::size_t n) {
        received_ += n;
        if (received_ > limit_) {
            TooLarge();
            // A little more is read and dropped, so that a client still sending hears the answer
            // rather than a reset; a body that goes on past that is cut off.
            return received_ - limit_ <= kDrainBytes;
        }
        if (current_ == nullptr || status_ != 0) return true;
        current_->bytes += n;
        if (current_->out.is_open() && !current_->out.write(data, static_cast<std::streamsize>(n))) return Failed();
        return true;
    }
    // After the last part: the files in place and the answer; or the refusal met on the way.
    void Finish(bool read, httplib::Response& res) {
        if (!read && res.status == 413) TooLarge();  // announced too large: refused unread
        if (read && status_ == 0 && Close()) {
            std::string out;
            for (Part& p : parts_) {
                if (!p.tmp.empty()) {
                    std::error_code ec;
                    fs::rename(p.tmp, fs::path(folder_) / p.filename, ec);
                    if (ec) {
                        Failed();
                        break;
                    }
                    p.tmp.clear();
                }
                out += "stored " + p.field + " " + p.filename + " " + std::to_string(p.bytes) + "\n";
            }
            if (status_ == 0 && out.empty()) Answer(400, "no file part\n");
            if (status_ == 0) Answer(200, out);
        }
        if (status_ == 0) Answer(400, "the upload could not be read\n");
        Discard();
        res.status = status_;
        res.set_content(answer_, "text/plain");
        // What the client still sends of a refused body is not read: the connection ends.
        if (status_ != 200) res.set_header("Connection", "close");
    }

private:
    struct Part {
        std::string field, filename;
        std::uint64_t bytes;
        fs::path tmp;
        std::ofstream out;
    };
    bool Close() {
        if (current_ && current_->out.is_open()) {
            current_->out.close();
            if (!current_->out) return Failed();
        }
        return true;
    }
    static constexpr std::uint64_t kDrainBytes = 4u << 20;
    void TooLarge() { Answer(413, "the upload is larger than " + std::to_string(limit_) + " bytes\n"); }
    bool Failed() {
        Answer(500, "cannot store\n");
        return false;
    }
    void Answer(int status, std::string text) {
        if (status_ != 0) return;
        status_ = status;
        answer_ = std::move(text);
    }
    void Discard() {
        for (Part& p : parts_) {
            if (p.out.is_open()) p.out.close();
            std::error_code ec;
            if (!p.tmp.empty()) fs::remove(p.tmp, ec);
            p.tmp.clear();
        }
    }

    std::string folder_;
    std::uint64_t limit_;
    std::uint64_t received_ = 0;
    std::list<Part> parts_;  // stable addresses: current_ points into it
    Part* current_ = nullptr;
    int status_ = 0;
    std::string answer_;
};

void Upload(const std::string& folder, std::uint64_t limit, const httplib::Request& req, httplib::Response& res,
            const httplib::ContentReader& reader) {
    UploadParts parts(folder, limit);
    if (!req.is_multipart_form_data()) {
        // Nothing of the body is kept; its size still counts.
        const bool read = reader([&](const char*, std::size_t n) { return parts.Data(nullptr, n); });
        parts.Finish(read, res);
        return;
    }
    const bool read = reader([&](const httplib::MultipartFormData& h) { return parts.Header(h); },
                             [&](const char* data, std::size_t n) { return parts.Data(data, n); });
    parts.Finish(read, res);
}

// An error report: its url-encoded form is kept as "game_error_<n>.txt" in the folder, one
// "name=value" line per field in the order sent (line breaks of a value written as "\n").
// Writes a received report under the folder as `name`, through a ".part" file so that a half
// written report is never seen; false (answered 500) when it cannot be kept.
bool KeepReport(const std::string& folder, const std::string& name, const std::string& text, httplib::Response& res) {
    const fs::path target = fs::path(folder) / name;
    const fs::path part = fs::path(target).concat(".part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            res.status = 500;
            res.set_content("cannot keep the report\n", "text/plain");
            return false;
        }
    }
    std::error_code ec;
    fs::rename(part, target, ec);
    if (ec) {
        res.status = 500;
        res.set_content("cannot keep the report\n", "text/plain");
        return false;
    }
    return true;
}

// One "name=value" line, line feeds of the value written as "\n".
std::string ReportLine(const std::string& name, std::string value) {
    for (std::size_t i = 0; (i = value.find('\n', i)) != std::string::npos; i += 2) value.replace(i, 1, "\\n");
    return name + "=" + value + "\n";
}

void GameError(const std::string& folder, std::atomic<int>& count, const httplib::Request& req, httplib::Response& res) {
    const int n = ++count;
    if (!folder.empty()) {
        std::string kept;
        std::size_t at = 0;
        while (at < req.body.size()) {
            const std::size_t amp = std::min(req.body.find('&', at), req.body.size());
            const std::string part = req.body.substr(at, amp - at);
            const std::size_t eq = part.find('=');
            kept += ReportLine(httplib::detail::decode_url(part.substr(0, eq), true),
                               httplib::detail::decode_url(eq == std::string::npos ? "" : part.substr(eq + 1), true));
            at = amp + 1;
        }
        if (!KeepReport(folder, "game_error_" + std::to_string(n) + ".txt", kept, res)) return;
    }
    res.set_content("ok\n", "text/plain");
}

void EffectReport(const std::string& folder, std::atomic<int>& count, const httplib::Request& req,
                  httplib::Response& res) {
    if (!req.is_multipart_form_data()) {
        res.status = 400;
        res.set_content("an effect report is a multipart form\n", "text/plain");
        return;
    }
    const int n = ++count;
    if (!folder.empty()) {
        std::string kept;
        for (const char* field : {"deviceName", "time", "type", "data"})
            if (req.has_file(field)) kept += ReportLine(field, req.get_file_value(field).content);
        if (!KeepReport(folder, "effect_report_" + std::to_string(n) + ".txt", kept, res)) return;
    }
    res.set_content("ok\n", "text/plain");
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

// The names of the query parameters in the order they were sent; values are left out.
std::string LogLine(const httplib::Request& req, const httplib::Response& res) {
    std::string line = req.method + " " + req.path;
    const std::size_t q = req.target.find('?');
    if (q != std::string::npos) {
        char sep = '?';
        std::string_view query = std::string_view(req.target).substr(q + 1);
        while (!query.empty()) {
            const std::size_t amp = query.find('&');
            std::string_view part = query.substr(0, amp);
            line += sep;
            line += std::string(part.substr(0, part.find('=')));
            sep = '&';
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
    }
    return line + " " + std::to_string(res.status);
}

// A Lua string literal of any bytes.
std::string LuaQuote(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\" + std::to_string(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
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

// Every version's remote list, loaded once at the start.
struct UpdateServer::Versions {
    std::map<int, std::map<std::string, VersionList::RemoteEntry>> lists;
    int newest = 0;
    std::string zipMd5;
    std::int64_t zipSize = 0;
    std::vector<std::string> scriptPacks;  // of the newest version
    // The zip packages of the newest version (xpack remote --zip-package): a file of one is sent
    // as its package.
    struct Package {
        std::string md5;
        std::int32_t size = 0;
    };
    std::map<std::string, Package> packages;
    std::map<std::string, std::string> packageOf;  // member path -> package path
};

namespace {

std::shared_ptr<const UpdateServer::Versions> LoadVersions(const std::string& folder) {
    auto v = std::make_shared<UpdateServer::Versions>();
    std::error_code ec;
    for (const fs::directory_entry& dir : fs::directory_iterator(folder, ec)) {
        const std::string name = dir.path().filename().string();
        int number = 0;
        auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), number);
        if (err != std::errc() || end != name.data() + name.size() || number <= 0 || !dir.is_directory()) continue;
        std::ifstream in(dir.path() / VersionList::RemoteListJson("android"), std::ios::binary);
        if (!in) throw std::runtime_error("version " + name + " has no remote list");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto& list = v->lists[number];
        const nlohmann::json parsed = VersionList::ParseRemoteList(text);
        for (const auto& [path, e] : parsed.items()) {
            VersionList::RemoteEntry r;
            r.md5 = VersionList::FieldText(e, "md5").value_or("");
            r.version = VersionList::FieldInt32(e, "version").value_or(0);
            r.size = VersionList::FieldInt32(e, "size").value_or(0);
            r.crc = VersionList::ParseUInt32(VersionList::FieldText(e, "crc").value_or("0")).value_or(0);
            r.priority = VersionList::FieldInt32(e, "priority").value_or(0);
            list.emplace(path, std::move(r));
        }
    }
    if (ec) throw std::runtime_error("cannot read the versions folder " + folder + ": " + ec.message());
    if (v->lists.empty()) throw std::runtime_error("no version below " + folder);
    v->newest = v->lists.rbegin()->first;
    const fs::path newest = fs::path(folder) / std::to_string(v->newest);
    const std::string zip = (newest / VersionList::RemoteListZip("android")).string();
    v->zipMd5 = Md5::OfFile(zip).value_or("");
    v->zipSize = static_cast<std::int64_t>(fs::file_size(zip, ec));
    if (ec) throw std::runtime_error("version " + std::to_string(v->newest) + " has no zipped remote list");
    if (std::ifstream in(newest / "version/remote/android_zip_packages.json", std::ios::binary); in) {
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const nlohmann::json parsed = nlohmann::json::parse(text);
        for (const auto& [path, p] : parsed.items()) {
            UpdateServer::Versions::Package& package = v->packages[path];
            package.md5 = p.at("md5").get<std::string>();
            package.size = p.at("size").get<std::int32_t>();
            for (const nlohmann::json& member : p.at("files")) v->packageOf[member.get<std::string>()] = path;
        }
    }
    for (const fs::directory_entry& pack : fs::directory_iterator(newest / "scriptspak/android/bytes/64bitv2", ec))
        if (pack.is_regular_file()) v->scriptPacks.push_back(pack.path().filename().string());
    std::sort(v->scriptPacks.begin(), v->scriptPacks.end());
    return v;
}

}  // namespace

std::shared_ptr<const UpdateServer::Versions> UpdateServer::CurrentVersions() const {
    std::lock_guard<std::mutex> lock(versionsMutex_);
    return versions_;
}

int UpdateServer::NewestVersion() const {
    const std::shared_ptr<const Versions> v = CurrentVersions();
    return v ? v->newest : 0;
}

bool UpdateServer::ReloadVersions(std::string* error) {
    std::string line;
    bool ok = true;
    std::shared_ptr<const Versions> loaded;
    try {
        loaded = LoadVersions(options_.versions);
        line = "serving versions";
        for (const auto& [number, list] : loaded->lists) line += " " + std::to_string(number);
        line += " (newest " + std::to_string(loaded->newest) + ") from " + options_.versions;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        ok = false;
        line = std::string("cannot read the versions again, serving what was read before: ") + e.what();
    }
    bool tell = false;
    {
        std::lock_guard<std::mutex> lock(versionsMutex_);
        if (loaded) versions_ = std::move(loaded);
        tell = line != lastNotice_;
        lastNotice_ = line;
    }
    // Told once per change, not once per request.
    if (tell && options_.notice) options_.notice(line);
    return ok;
}

std::string UpdateServer::ConfigAnswer(const std::string& localVersion, const std::string& root,
                                       const std::string& level) const {
    const std::shared_ptr<const Versions> current = CurrentVersions();
    if (!current) return {};
    const Versions& v = *current;
    const auto& newest = v.lists.at(v.newest);
    int from = 0;
    std::from_chars(localVersion.data(), localVersion.data() + localVersion.size(), from);
    const auto known = v.lists.find(from);
    std::optional<std::int32_t> upTo;
    if (std::int32_t n = 0; !level.empty()) {
        auto [end, err] = std::from_chars(level.data(), level.data() + level.size(), n);
        if (err == std::errc() && end == level.data() + level.size()) upTo = n;
    }
    // What the client's version lacks or holds in another form; a version the server does not
    // know gets every file.
    nlohmann::json list = nlohmann::json::object();
    std::int64_t size = 0;
    if (from != v.newest) {
        for (const auto& [path, e] : newest) {
            if (known != v.lists.end()) {
                auto old = known->second.find(path);
                if (old != known->second.end() && old->second.md5 == e.md5) continue;
            }
            // Above the client's level: not part of the start-up update.
            if (upTo && e.priority > *upTo) continue;
            // A packaged file travels in its package, which the client unzips after the download;
            // the package's entry has version 0, as the client expects of what it unzips.
            if (auto in = v.packageOf.find(path); in != v.packageOf.end()) {
                if (list.contains(in->second)) continue;
                const Versions::Package& package = v.packages.at(in->second);
                nlohmann::json entry = nlohmann::json::object();
                entry["priority"] = 0;
                entry["md5"] = package.md5;
                entry["version"] = 0;
                entry["size"] = package.size;
                entry["crc"] = 0;
                list[in->second] = std::move(entry);
                size += package.size;
                continue;
            }
            nlohmann::json entry = nlohmann::json::object();
            entry["priority"] = e.priority;
            entry["md5"] = e.md5;
            entry["version"] = e.version;
            entry["size"] = e.size;
            entry["crc"] = e.crc;
            list[path] = std::move(entry);
            size += e.size;
        }
    }
    nlohmann::json diff = nlohmann::json::object();
    diff["list"] = std::move(list);
    diff["size"] = size;
    diff["file_type"] = 0;
    nlohmann::json json = nlohmann::json::object();
    json["status"] = 0;
    json["zip_mode"] = v.packages.empty() ? 0 : 1;
    json["diff_file_list"] = std::move(diff);
    json["remote_file_md5"] = v.zipMd5;
    json["remote_file_size"] = v.zipSize;
    const std::string resRoot = root + "/res/" + std::to_string(v.newest);
    std::string lua = "MobileTable = {\n";
    lua += "  remote_version = " + std::to_string(v.newest) + ",\n";
    lua += "  res_root = " + LuaQuote(resRoot) + ",\n";
    lua += "  res_root_bak = " + LuaQuote(resRoot) + ",\n";
    lua += "  force_update = 0,\n  error_url = \"\",\n  in_maintain = 0,\n  skip_download = 0,\n}\n";
    std::string answer = "nelq_json_start:" + json.dump() + "nelq_json_end\n" + "nelq_lua_start:" + lua + "nelq_lua_end\n";
    // Without packs of the server's own scheme the client keeps its packaged ones.
    if (!v.scriptPacks.empty()) {
        nlohmann::json paks = nlohmann::json::object();
        paks["lua_paks"] = v.scriptPacks;
        answer += "lua_paks_start:" + paks.dump() + "lua_paks_end\n";
    }
    return answer;
}

const char* Usage() {
    return "usage: updateserver [--port N] [--root DIR] [--uploads DIR] [--https --ca-file PATH]\n"
           "  --port N       port on 127.0.0.1 (default 0: a free one)\n"
           "  --root DIR     folder whose files are served\n"
           "  --uploads DIR  folder that receives uploaded files\n"
           "  --https        serve https with a certificate for 127.0.0.1 made on the spot\n"
           "  --ca-file PATH where the certificate goes (the CA file of the clients)\n"
           "  --platform-files DIR  folder of the platform scripts the platform API serves\n"
           "  --versions DIR folder of the served versions (xpack remote), one folder per number;\n"
           "                 /config reads it again and answers the update configuration from\n"
           "                 them, so a version added while the server runs is served\n"
           "  --max-upload N most bytes of one upload request (default 64 MiB); beyond: 413\n"
           "  --log          one line per request on the standard output\n"
           "Prints \"listening 127.0.0.1:PORT\" once it serves, and \"updateserver: serving versions ...\"\n"
           "at the start and whenever they change; stops on SIGINT or SIGTERM.\n";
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
            arg != "--platform-files" && arg != "--versions" && arg != "--max-upload") {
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
        } else if (arg == "--versions") {
            cl.options.versions = value;
        } else if (arg == "--max-upload") {
            char* end = nullptr;
            errno = 0;
            const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
            if (value.empty() || value[0] == '-' || *end != '\0' || errno != 0 || n == 0) {
                cl.error = "--max-upload needs a number of bytes";
                return cl;
            }
            cl.options.maxUploadBytes = n;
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
        const std::uint64_t uploadLimit = options_.maxUploadBytes;
        // An announced body past the limit is refused before it is read.
        http.set_payload_max_length(static_cast<std::size_t>(uploadLimit));
        http.Post("/upload", [uploads, uploadLimit](const httplib::Request& req, httplib::Response& res,
                                                    const httplib::ContentReader& reader) {
            Upload(uploads, uploadLimit, req, res, reader);
        });
        http.Get("/device", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok\n", "text/plain"); });
        http.Post("/api/game_error.php", [this, uploads](const httplib::Request& req, httplib::Response& res) {
            GameError(uploads, gameErrors_, req, res);
        });
        http.Post("/api/effect_report.php", [this, uploads](const httplib::Request& req, httplib::Response& res) {
            EffectReport(uploads, effectReports_, req, res);
        });
        const std::string platformFiles = options_.platformFiles;
        http.Get("/api/customize_platform/get_platform_file.php",
                 [platformFiles](const httplib::Request& req, httplib::Response& res) { PlatformFile(platformFiles, req, res); });
        if (!options_.versions.empty()) {
            if (std::string why; !ReloadVersions(&why)) throw std::runtime_error(why);
            const bool https = options_.https;
            http.Get("/config", [this, https](const httplib::Request& req, httplib::Response& res) {
                ReloadVersions(nullptr);
                const std::string host = req.get_header_value("Host");
                const std::string local = req.has_param("local_res_version") ? req.get_param_value("local_res_version") : "";
                const std::string level = req.has_param("level") ? req.get_param_value("level") : "";
                res.set_content(ConfigAnswer(local, (https ? "https://" : "http://") + host, level), "text/plain");
            });
            if (!http.set_mount_point("/res", options_.versions)) {
                if (error) *error = "cannot serve the folder " + options_.versions;
                server_.reset();
                return false;
            }
        }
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
