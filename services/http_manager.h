#pragma once
// The request object scripts and framework code fill in and start:
//
//   local http = HttpManager.New()               -- adds "sdk_version"; HttpManager.New(false) does not
//   http:SetUrl(url); http:SetParams("k", "v")
//   http:SetCallBackFunc(function(status, text, length, ok) ... end)
//   http:AsyncHttpRequest()
//
// Starting it hands one request to the HttpRequest queue; the queue's answer becomes a call of the
// callback with the status 1 (HTTP 200) or -1 (any other answer), the body, its length in UTF-16
// code units and true. A request whose attempts all fail calls nothing. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/lua/reference.h"
#include "services/http_params.h"
#include "services/http_request.h"

class HttpManager {
public:
    // The native receiver of a result, with the Lua callback's arguments.
    using HttpDelegate = std::function<void(std::int32_t status, const std::string& text, std::int32_t length,
                                            bool isSuccess)>;

    HttpManager();
    explicit HttpManager(bool isAddSdkVersionParam);

    std::string url;
    HttpParams m_params_list;
    HttpParams m_upload_file_path_list;  // form field name -> path of the file to attach
    bool m_is_post = false;
    std::int32_t connect_time_out = kHttpDefaultTimeout;
    std::int32_t m_retry_conut = 1;
    bool is_write_file_mode = false;
    std::string download_path;
    std::string upload_path;
    engine::lua::LuaFunction call_back;
    HttpDelegate platformCallback;
    std::int32_t m_load_priority = 0;
    std::string contentType;
    std::string paramName;
    // An upload that may carry the client's logs goes to https addresses only, redirects included.
    bool m_https_only = false;

    void SetUrl(std::string value) { url = std::move(value); }
    const std::string& GetUrl() const { return url; }
    void SetIsPost(bool value) { m_is_post = value; }
    bool GetIsPost() const { return m_is_post; }
    // 0 or below: the default.
    void SetConnectTimeOut(std::int32_t seconds) { connect_time_out = HttpTimeoutOrDefault(seconds); }
    void SetRetryCount(std::int32_t count) { m_retry_conut = count; }
    void SetCallBackFunc(engine::lua::LuaFunction callback) { call_back = std::move(callback); }
    void SetWriteFileMode(bool value) { is_write_file_mode = value; }
    void SetDownloadPath(std::string value) { download_path = std::move(value); }
    void SetLoadPriority(std::int32_t value) { m_load_priority = value; }
    void SetContentType(std::string value) { contentType = std::move(value); }
    void SetHttpsOnly(bool value) { m_https_only = value; }
    void SetParams(std::string key, std::string value);
    void SetUploadFilePath(std::string key, std::string value);
    std::string GetUploadFilePathByKey(std::string_view key) const;
    // Keeps paramName and the full local path of upload_path (a path or a "file://" address).
    void SetUpLoadPath(std::string paramName, const std::string& upload_path);
    // Keeps nothing: the platform receiver stays empty.
    void SetPlatformSDKCallback(HttpDelegate callback);

    void AsyncHttpRequest();
    void AsyncHttpGetRequest() { AsyncHttpRequest(); }
    // Posts the file at upload_path as "files[]" with the parameters as fields (15 s, no retry).
    void StartToUploadFile();

private:
    HttpRequest::CallBack ResponseHandler(bool download) const;
    // The writable file of write-file mode; none (logged) when the names do not make a plain file.
    std::optional<std::string> DownloadTarget() const;
};

// Cuts of the marked sections of an update server's answer.
class HTTPParser {
public:
    using HTTPParserCallback = std::function<void(const std::string& state_str, const std::string& json_str)>;

    // The text between the first start marker and the first end marker; a missing marker, or an
    // end marker before the end of the start marker, throws std::runtime_error.
    static std::string ParseNelqJson(std::string_view data);
    static std::string ParseNelqLua(std::string_view data);
    // The same cut of the script pack list, answering "" where the others throw.
    static std::string ParseLuaPaksJson(std::string_view data);
    // "state&name=value": calls back once with ("state", "value"); without "&", with the first
    // 7 characters and "".
    static void ParseToJson(std::string_view response, const HTTPParserCallback& callback);
};
