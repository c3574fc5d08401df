#include "services/http_request.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "core/client_info.h"
#include "core/util.h"
#include "foundation/log_redact.h"
#include "foundation/qlog.h"

namespace {

using Args = QLog::Args;

// The log lines of one kind of request. Their heads are "{0} id, {1} url", then the upload or
// download path when the kind has one, then the running count.
struct Lines {
    const char* start;
    const char* failed;
    const char* callbackException;
    const char* done;
};

constexpr Lines kRequestLines{
    "HttpRequest.StartRequest reqId: {0}, url:{1}, requestingCount: {2}",
    "HttpRequest.StartRequest reqId: {0}, url:{1} failed, code:{2}, tryCount:{3}, error:{4}, result:{5}",
    "HttpRequest.StartRequest reqId: {0}, url:{1}, requestingCount: {2} callback exception: {3}",
    "HttpRequest.StartRequest reqId: {0}, url:{1}, requestingCount: {2} done",
};
constexpr Lines kUploadLines{
    "HttpRequest._StartUpload reqId: {0}, url:{1}, uploadPath:{2}, requestingCount: {3}",
    "HttpRequest._StartUpload reqId: {0}, url:{1} failed, code:{2}, tryCount:{3}, error:{4}, result:{5}",
    "HttpRequest.StartUpload reqId: {0}, url:{1}, uploadPath:{2}, requestingCount: {3} callback exception: {4}",
    "HttpRequest.StartUpload reqId: {0}, url:{1}, uploadPath:{2}, requestingCount: {3} done",
};
constexpr Lines kDownloadLines{
    "HttpRequest._StartDownload reqId: {0}, url:{1}, downloadPath:{2}, requestingCount: {3}",
    "HttpRequest._StartDownload reqId: {0}, url:{1} failed, code:{2}, tryCount:{3}, error:{4}, result:{5}",
    "HttpRequest.StartDownload reqId: {0}, url:{1}, downloadPath:{2}, requestingCount: {3} callback exception: {4}",
    "HttpRequest.StartDownload reqId: {0}, url:{1}, downloadPath:{2}, requestingCount: {3} done",
};
constexpr const char* kErrorReportFailed =
    "HttpRequest.StartRequest error report failed, reqId: {0}, url:{1}, code:{2}, tryCount:{3}, error:{4}, result:{5}";

bool IsUpload(HttpRequest::RequestType t) { return t == HttpRequest::RequestType::UPLOAD; }
bool IsDownload(HttpRequest::RequestType t) { return t == HttpRequest::RequestType::DOWNLOAD; }

const Lines& LinesOf(HttpRequest::RequestType t) {
    return IsUpload(t) ? kUploadLines : IsDownload(t) ? kDownloadLines : kRequestLines;
}

// A transport error (no answer, time-out, a file that could not be written) or an HTTP error
// status fails an attempt; any other answer is a success.
bool Succeeded(const engine::WebRequest& r) {
    if (r.result() == engine::WebResult::Success) return true;
    return r.result() == engine::WebResult::ProtocolError && r.responseCode() > 0 && r.responseCode() < 400;
}

std::string LastPathComponent(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

HttpRequest::HttpRequest() : alive_(std::make_shared<bool>(true)) {}

HttpRequest::~HttpRequest() { *alive_ = false; }

void HttpRequest::Request(std::string url, CallBack callback, std::int32_t timeout, std::int32_t retryCount,
                          bool forceRequest, Form postForm, CallBack failed) {
    RequestItem item;
    item.reqType = postForm ? RequestType::POST : RequestType::GET;
    item.url = std::move(url);
    item.callback = std::move(callback);
    item.timeout = timeout;
    item.retryCount = retryCount;
    item.postForm = std::move(postForm);
    item.failed = std::move(failed);
    Enqueue(std::move(item), forceRequest);
}

void HttpRequest::Upload(std::string uploadPath, std::string url, CallBack callback, std::int32_t timeout,
                         std::int32_t retryCount, bool forceRequest, Form postForm, bool httpsOnly) {
    RequestItem item;
    item.reqType = RequestType::UPLOAD;
    item.httpsOnly = httpsOnly;
    item.url = std::move(url);
    item.callback = std::move(callback);
    item.timeout = timeout;
    item.retryCount = retryCount;
    item.postForm = std::move(postForm);
    item.uploadPath = std::move(uploadPath);
    Enqueue(std::move(item), forceRequest);
}

void HttpRequest::Download(std::string downloadPath, std::string url, CallBack callback, std::int32_t timeout,
                           std::int32_t retryCount, bool forceRequest, Form) {
    RequestItem item;
    item.reqType = RequestType::DOWNLOAD;
    item.url = std::move(url);
    item.callback = std::move(callback);
    item.timeout = timeout;
    item.retryCount = retryCount;
    item.downloadPath = std::move(downloadPath);
    Enqueue(std::move(item), forceRequest);
}

void HttpRequest::Enqueue(RequestItem item, bool forceRequest) {
    item.timeout = HttpTimeoutOrDefault(item.timeout);
    if (requestingCount < MAX_REQUEST_COUNT || forceRequest)
        Start(std::move(item));
    else
        requestQueue.push_back(std::move(item));
}

void HttpRequest::OnUpdate() {
    if (requestQueue.empty() || requestingCount >= MAX_REQUEST_COUNT) return;
    RequestItem item = std::move(requestQueue.front());
    requestQueue.pop_front();
    Start(std::move(item));
}

void HttpRequest::Start(RequestItem item) {
    const std::string url = item.url;
    if (!Util::StartCoroutine(Run(this, alive_, std::move(item))))
        QLog::LogError("HttpRequest: no main-loop component, request to {0} dropped", RedactUrl(url));
}

engine::Task HttpRequest::Run(HttpRequest* self, std::shared_ptr<const bool> alive, RequestItem item) {
    const Lines& lines = LinesOf(item.reqType);
    const bool upload = IsUpload(item.reqType);
    const bool download = IsDownload(item.reqType);
    const std::string* path = upload ? &item.uploadPath : download ? &item.downloadPath : nullptr;
    const std::string shownUrl = RedactUrl(item.url);
    const std::int32_t id = self->_requestId++;
    ++self->requestingCount;

    // Head of the start, exception and done lines: id, url, [path,] count.
    auto head = [&] {
        Args a{ToText(id), shownUrl};
        if (path) a.push_back(*path);
        a.push_back(ToText(self->requestingCount));
        return a;
    };
    QLog::Log(lines.start, head());

    // However the task ends, also when it is stopped with its component, the slot is given back.
    struct Slot {
        HttpRequest* self;
        std::shared_ptr<const bool> alive;
        const Lines& lines;
        std::function<Args()> head;
        ~Slot() {
            if (!*alive) return;
            --self->requestingCount;
            QLog::Log(lines.done, head());
        }
    } slot{self, alive, lines, head};

    // A callback's exception is the caller's fault: logged, and the request ends as it would.
    auto call = [&](const CallBack& callback, const std::string& url, long status, const std::string& text,
                    std::span<const std::uint8_t> data) {
        if (!callback) return;
        try {
            callback(url, status, text, data);
        } catch (const std::exception& e) {
            if (*alive) QLog::LogError(lines.callbackException, [&] {
                Args a = head();
                a.push_back(e.what());
                return a;
            }());
        } catch (...) {
            if (*alive) QLog::LogError(lines.callbackException, [&] {
                Args a = head();
                a.push_back("unknown exception");
                return a;
            }());
        }
    };

    engine::WebForm form = item.postForm.value_or(engine::WebForm{});
    if (upload) {
        std::string bytes, error;
        if (!ReadUploadFile(item.uploadPath, bytes, error)) {
            QLog::LogWarning("HttpRequest._StartUpload reqId: {0}, cannot read {1}: {2}", id, item.uploadPath, error);
            co_return;
        }
        form.AddBinaryData("files[]", std::move(bytes), LastPathComponent(item.uploadPath));
    }

    const std::string& errorUrl = ClientInfo::error_url;
    const bool errorReport = !upload && !download && !errorUrl.empty() && item.url.find(errorUrl) != std::string::npos;

    long lastStatus = 0;
    for (std::int32_t tries = item.retryCount; tries-- >= 0;) {
        engine::WebRequest request = download      ? engine::WebRequest::Download(item.url, item.downloadPath)
                                     : upload || item.postForm ? engine::WebRequest::Post(item.url, form)
                                                               : engine::WebRequest::Get(item.url);
        request.SetTimeout(item.timeout);
        request.SetHttpsOnly(item.httpsOnly);
        co_await request.SendWebRequest();
        if (!*alive) co_return;

        if (Succeeded(request)) {
            if (download)
                call(item.callback, item.url, request.responseCode(), std::string(), {});
            else
                call(item.callback, item.url, request.responseCode(), request.text(), request.data());
            co_return;
        }

        lastStatus = request.responseCode();
        Args failure{ToText(id),
                     shownUrl,
                     ToText(request.responseCode()),
                     ToText(tries),
                     request.error(),
                     engine::WebResultName(request.result())};
        if (errorReport)
            QLog::Log(kErrorReportFailed, failure);
        else
            QLog::LogError(lines.failed, failure);
    }
    call(item.failed, item.url, lastStatus, std::string(), {});
}
