#include "services/http_manager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/client_info.h"
#include "core/common_proxy.h"
#include "core/util.h"
#include "engine/debug.h"
#include "engine/utf.h"
#include "engine/lua/lua.h"
#include "engine/safe_path.h"
#include "engine/web/url.h"
#include "foundation/format.h"
#include "foundation/log_redact.h"
#include "foundation/qlog.h"

namespace fs = std::filesystem;

namespace {

bool ReadFileBytes(const std::string& path, std::string& out) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

engine::WebForm FormOf(const HttpParams& params) {
    engine::WebForm form;
    for (const auto& [k, v] : params) form.AddField(k, v);
    return form;
}

}  // namespace

HttpManager::HttpManager() : HttpManager(true) {}

HttpManager::HttpManager(bool isAddSdkVersionParam) {
    if (isAddSdkVersionParam) PutHttpParam(m_params_list, "sdk_version", ClientInfo::LocalSDKVersion);
}

void HttpManager::SetParams(std::string key, std::string value) { PutHttpParam(m_params_list, std::move(key), std::move(value)); }

void HttpManager::SetUploadFilePath(std::string key, std::string value) {
    PutHttpParam(m_upload_file_path_list, std::move(key), std::move(value));
}

std::string HttpManager::GetUploadFilePathByKey(std::string_view key) const {
    for (const auto& [k, v] : m_upload_file_path_list)
        if (k == key) return v;
    return {};
}

void HttpManager::SetUpLoadPath(std::string name, const std::string& path) {
    paramName = std::move(name);
    std::string local = path;
    if (local.rfind("file://", 0) == 0) local = engine::web::UnescapeUrlComponent(local.substr(7));
    if (local.empty()) {
        upload_path.clear();
    } else {
        std::error_code ec;
        std::string full = fs::absolute(local, ec).lexically_normal().string();
        while (full.size() > 1 && full.back() == '/') full.pop_back();
        upload_path = ec ? std::string() : full;
    }
    QLog::Log("SetUpLoadPath {0}", path);
}

void HttpManager::SetPlatformSDKCallback(HttpDelegate) {}

HttpRequest::CallBack HttpManager::ResponseHandler(bool download) const {
    // What the answer needs is taken now, so the object may go before its request ends.
    return [shownUrl = RedactUrl(url), lua = call_back, platform = platformCallback, download](
               const std::string&, long status, const std::string& text, std::span<const std::uint8_t>) {
        const auto length = static_cast<std::int32_t>(engine::utf::Utf16Length(text));
        std::int32_t code = 1;
        if (status == 200) {
            QLog::Log("HttpManager::AsyncHttpResponse {0} ok", shownUrl);
        } else {
            code = -1;
            QLog::Log("HttpManager::AsyncHttpResponse {0} error: {1} status: {2}", shownUrl, RedactedLength(text), status);
        }
        if (lua.IsAlive()) lua(code, text, length, true);
        if (platform) platform(code, text, length, true);
        if (download) CommonProxy::UnloadUnusedAssets(1);
    };
}

std::optional<std::string> HttpManager::DownloadTarget() const {
    const std::size_t slash = url.rfind('/');
    const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    if (!engine::SafePath::IsPlainFileName(name)) {
        QLog::LogError("HttpManager::AsyncHttpRequest no file name in {0}, nothing requested", RedactUrl(url));
        return std::nullopt;
    }
    std::string_view dir = download_path;
    while (!dir.empty() && dir.front() == '/') dir.remove_prefix(1);
    while (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
    if (!dir.empty()) {
        const engine::SafePath::Problem p = engine::SafePath::Check(dir);
        if (p != engine::SafePath::Problem::None) {
            QLog::LogError("HttpManager::AsyncHttpRequest download path {0} refused: {1}, nothing requested", download_path,
                           engine::SafePath::Describe(p));
            return std::nullopt;
        }
    }
    return Util::GetWritablePath(dir.empty() ? name : std::string(dir) + "/" + name);
}

void HttpManager::AsyncHttpRequest() {
    HttpRequest::Form form;
    std::string address = url;
    if (m_is_post) {
        form = FormOf(m_params_list);
        for (const auto& [field, path] : m_upload_file_path_list) {
            std::string bytes;
            if (!ReadFileBytes(path, bytes)) {
                QLog::Log("Warning file:{0} is null", path);
                continue;
            }
            form->AddBinaryData(field, std::move(bytes), fs::path(path).filename().string());
        }
    } else {
        address = AppendQuery(url, m_params_list);
    }

    HttpRequest* queue = HttpRequest::GetInstance();
    if (!is_write_file_mode) {
        queue->Request(address, ResponseHandler(false), connect_time_out, m_retry_conut, false, std::move(form));
        return;
    }
    std::optional<std::string> target = DownloadTarget();
    if (!target) return;
    queue->Download(*target, address, ResponseHandler(true), connect_time_out, m_retry_conut);
}

void HttpManager::StartToUploadFile() {
    if (url.empty()) {
        engine::Debug::LogError("HttpManager::StartToUploadFile url is null, please check your parament");
        return;
    }
    if (upload_path.empty()) {
        engine::Debug::LogError("HttpManager::StartToUploadFile upload_path is null, please check your parament");
        return;
    }
    std::error_code ec;
    if (!fs::exists(upload_path, ec)) {
        QLog::LogWarning("file {0} does not exits.", upload_path);
        return;
    }
    QLog::Log("HttpManager::StartToUploadFile {0}", RedactUrl(url));
    HttpRequest::GetInstance()->Upload(upload_path, url, ResponseHandler(false), kHttpDefaultTimeout, 0, false, FormOf(m_params_list),
                                       m_https_only);
}

// ---- HTTPParser ----

namespace {

struct Cut {
    std::string_view text;
    const char* missing = nullptr;  // what is wrong, when the cut failed
};

Cut Section(std::string_view data, std::string_view start, std::string_view end) {
    const std::size_t s = data.find(start);
    if (s == std::string_view::npos) return {{}, "no start marker"};
    const std::size_t e = data.find(end);
    if (e == std::string_view::npos) return {{}, "no end marker"};
    const std::size_t from = s + start.size();
    if (e < from) return {{}, "the end marker lies before the section"};
    return {data.substr(from, e - from), nullptr};
}

std::string Raising(std::string_view data, std::string_view start, std::string_view end) {
    Cut c = Section(data, start, end);
    if (c.missing) throw std::runtime_error("HTTPParser: " + std::string(c.missing) + " \"" + std::string(start) + "\"");
    return std::string(c.text);
}

// Up to n code points of UTF-8 text.
std::string_view Leading(std::string_view s, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < s.size() && count < n; ++count) {
        ++at;
        while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
    }
    return s.substr(0, at);
}

}  // namespace

std::string HTTPParser::ParseNelqJson(std::string_view data) { return Raising(data, "nelq_json_start:", "nelq_json_end"); }

std::string HTTPParser::ParseNelqLua(std::string_view data) { return Raising(data, "nelq_lua_start:", "nelq_lua_end"); }

std::string HTTPParser::ParseLuaPaksJson(std::string_view data) {
    Cut c = Section(data, "lua_paks_start:", "lua_paks_end");
    return c.missing ? std::string() : std::string(c.text);
}

void HTTPParser::ParseToJson(std::string_view response, const HTTPParserCallback& callback) {
    std::string state, json;
    const std::size_t amp = response.find('&');
    if (amp != std::string_view::npos) {
        state = std::string(response.substr(0, amp));
        const std::size_t eq = response.find('=', amp);
        if (eq != std::string_view::npos) json = std::string(response.substr(eq + 1));
    } else {
        state = std::string(Leading(response, 7));
    }
    if (callback) callback(state, json);
}
