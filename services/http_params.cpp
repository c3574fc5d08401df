#include "services/http_params.h"

#include <atomic>
#include <filesystem>
#include <fstream>

#include "engine/web/url.h"

namespace {
std::atomic<std::uint64_t> gMaxUploadFileBytes{kDefaultMaxUploadFileBytes};
}  // namespace

std::uint64_t MaxUploadFileBytes() { return gMaxUploadFileBytes.load(); }
void SetMaxUploadFileBytes(std::uint64_t bytes) { gMaxUploadFileBytes.store(bytes); }

bool ReadUploadFile(const std::string& path, std::string& out, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "no such file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    // Read in pieces up to one byte past the cap: a file still growing is measured by what is
    // read, not by a size asked for before.
    const std::uint64_t cap = MaxUploadFileBytes();
    out.clear();
    char piece[64 * 1024];
    while (in) {
        in.read(piece, sizeof piece);
        out.append(piece, static_cast<std::size_t>(in.gcount()));
        if (out.size() > cap) {
            out.clear();
            error = "the file is larger than the upload limit of " + std::to_string(cap) + " bytes";
            return false;
        }
    }
    if (in.bad()) {
        error = "cannot read the file";
        return false;
    }
    return true;
}

void PutHttpParam(HttpParams& params, std::string key, std::string value) {
    for (auto& [k, v] : params)
        if (k == key) {
            v = std::move(value);
            return;
        }
    params.emplace_back(std::move(key), std::move(value));
}

std::string AppendQuery(std::string url, const HttpParams& params) {
    bool query = url.find('?') != std::string::npos;
    for (const auto& [k, v] : params) {
        url.push_back(query ? '&' : '?');
        query = true;
        url += engine::web::EscapeUrlComponent(k);
        url.push_back('=');
        url += engine::web::EscapeUrlComponent(v);
    }
    return url;
}
