/*
 * Sends queued HTTP requests from a set of coroutine workers and hands the results back through a
 * second queue. A worker takes a request, waits for the transfer and queues a result; OnUpdate
 * then takes one result per call and either runs its callback or puts the request back in the
 * queue. Start has to run before anything is sent, and OnUpdate has to be called regularly for
 * callbacks and retries to happen. Both queues are used without a lock.
 */
#include "services/http_accessor.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/client_info.h"
#include "core/util.h"
#include "foundation/log_redact.h"
#include "foundation/qlog.h"

namespace {

// As the request queue counts it: no transport error and no HTTP error status.
bool Succeeded(const engine::WebRequest& r) {
    // A protocol error with a status from 1 to 399 still counts as success: 304 passes, 404
    // doesn't.
    if (r.result() == engine::WebResult::Success) return true;
    return r.result() == engine::WebResult::ProtocolError && r.responseCode() > 0 && r.responseCode() < 400;
}

}  // namespace

HttpAccessorOrvelWebRequest::HttpAccessorOrvelWebRequest() : alive_(std::make_shared<bool>(true)) {}

// Workers hold their own share of this flag, so they can still read it after the object is gone.
HttpAccessorOrvelWebRequest::~HttpAccessorOrvelWebRequest() { *alive_ = false; }

void HttpAccessorOrvelWebRequest::Start() {
    std::int32_t workers = 1;
    ClientInfo::ReadConfigNumber("EngineModule.http_thread", workers);
    QLog::Log("key-path >>>> HttpAccessorOrvelWebRequest Start With {0} Coroutines", workers);
    coroutineStartFlag = true;
    // A new number retires the workers of an earlier Start. One that is waiting for a transfer
    // still queues its result and then leaves its loop.
    const std::uint64_t run = ++run_;
    for (std::int32_t i = 0; i < workers; ++i)
        if (!Util::StartCoroutine(Worker(this, alive_, run))) {
            QLog::LogError("HttpAccessorOrvelWebRequest: no main-loop component, no worker started");
            break;
        }
}

engine::Task HttpAccessorOrvelWebRequest::Worker(HttpAccessorOrvelWebRequest* self, std::shared_ptr<const bool> alive,
                                                 std::uint64_t run) {
    // The alive flag is tested first because self may only be read while it is true.
    auto running = [&] { return *alive && self->coroutineStartFlag && self->run_ == run; };
    while (running()) {
        if (self->requestQueue.empty()) {
            co_await engine::NextFrame{};
            continue;
        }
        // Nothing suspends between the empty test and the pop, so another worker coroutine can't
        // take the same entry.
        std::shared_ptr<HttpRequestData> data = std::move(self->requestQueue.front());
        self->requestQueue.pop_front();

        // The form is passed on but stays in the request data, so a retry can post it again.
        engine::WebRequest request =
            data->PostForm ? engine::WebRequest::Post(data->Url, *data->PostForm) : engine::WebRequest::Get(data->Url);
        request.SetTimeout(HttpTimeoutOrDefault(data->Timeout));
        co_await request.SendWebRequest();
        // The object may have been destroyed during the transfer, and the code below writes to its
        // response queue.
        if (!*alive) co_return;

        HttpRequestResult result;
        result.Id = data->Id;
        result.Url = data->Url;
        result.Status = request.responseCode();
        result.Callback = data->Callback;
        result.Request = data;
        const char* kind = engine::WebResultName(request.result());
        if (Succeeded(request)) {
            try {
                const auto bytes = request.data();
                result.Buffer.assign(bytes.begin(), bytes.end());
                result.Content = request.text();
            } catch (const std::exception& e) {
                QLog::LogError("[HttpAccessorOrvelWebRequest] StartOrvelWebRequest catch exception, Url:{0}, result:{1}, exception:{2}",
                               RedactUrl(data->Url), kind, e.what());
                // Drops what was copied before the exception, so a result with an error carries no
                // partial body.
                result.Buffer.clear();
                result.Content.clear();
                result.Error = e.what();
            }
        } else {
            QLog::Log("[HttpAccessorOrvelWebRequest] StartOrvelWebRequest failed, Url:{0}, result:{1}", RedactUrl(data->Url),
                      kind);
            // OnUpdate takes an empty Error for success, so the name of the result kind stands in
            // when the request gives no text.
            result.Error = request.error().empty() ? std::string(kind) : request.error();
        }
        // Counts the attempts left, the first one included. A value of 3 allows three sends:
        // failures leave 2, then 1, then 0, and at 0 the callback gets the error. A value of 0 or
        // 1 means a single send.
        --data->RetryTime;
        self->responseQueue.push_back(std::move(result));
        request.Dispose();
        // Each worker pauses a frame after a request, even when more are waiting.
        co_await engine::NextFrame{};
    }
}

void HttpAccessorOrvelWebRequest::OnUpdate() {
    if (responseQueue.empty()) return;
    // Taken out of the queue before the callback runs, so a callback may queue new requests or
    // clear the queues.
    HttpRequestResult result = std::move(responseQueue.front());
    responseQueue.pop_front();
    if (result.Error.empty() || !result.Request || result.Request->RetryTime <= 0) {
        if (!result.Callback) return;
        try {
            result.Callback(result);
        } catch (const std::exception& e) {
            QLog::LogError("HttpAccessorOrvelWebRequest callback exception, Url:{0}, exception:{1}", RedactUrl(result.Url),
                           e.what());
        }
        return;
    }
    QLog::Log("[KeyPath]HttpAccessorOrvelWebRequest Retry Request :{0}", RedactUrl(result.Url));
    // A retry goes to the back of the queue, behind requests already waiting, and is given a new
    // id.
    StartRequestGetEx(std::move(result.Request));
}

void HttpAccessorOrvelWebRequest::OnDestroy() {
    QLog::Log("HttpAccessorOrvelWebRequest OnDestroy");
    coroutineStartFlag = false;
    // Requests and results still queued are dropped without their callbacks being called.
    requestQueue.clear();
    responseQueue.clear();
}

std::int32_t HttpAccessorOrvelWebRequest::StartRequestGetEx(std::string url, Callback callback, std::int32_t timeout,
                                                            std::int32_t retryOnce, std::optional<engine::WebForm> postForm) {
    auto data = std::make_shared<HttpRequestData>();
    data->Url = std::move(url);
    data->Callback = std::move(callback);
    data->Timeout = timeout;
    data->RetryTime = retryOnce;
    data->PostForm = std::move(postForm);
    return StartRequestGetEx(std::move(data));
}

std::int32_t HttpAccessorOrvelWebRequest::StartRequestGetEx(std::shared_ptr<HttpRequestData> request) {
    if (!request) return -1;
    request->Id = requestId++;
    QLog::Log("[key-path]HttpAccessorOrvelWebRequest Request Enqueue {0}", RedactUrl(request->Url));
    const std::int32_t id = request->Id;
    requestQueue.push_back(std::move(request));
    return id;
}

// Builds a multipart form from the fields and the whole file, which is held in memory until the
// request is released. When the file is missing or can't be read, this logs and returns without
// calling the callback.
void HttpAccessorOrvelWebRequest::HttpUploadFile(const std::string& url, const std::string& fileName,
                                                 const std::string& paramName, const HttpParams& paramsList,
                                                 Callback callback) {
    QLog::Log("HttpAccessor::HttpUploadFile upload {0} to {1}", fileName, RedactUrl(url));
    std::error_code ec;
    // The error_code overload reports a bad path as false instead of throwing. A directory is
    // refused as well.
    if (!std::filesystem::is_regular_file(fileName, ec)) {
        QLog::Log("Warning file:{0} is null", fileName);
        return;
    }
    std::ifstream in(fileName, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (!in.is_open() || in.bad()) {
        QLog::LogWarning("HttpAccessor::HttpUploadFile cannot read {0}", fileName);
        return;
    }
    engine::WebForm form;
    for (const auto& [k, v] : paramsList) form.AddField(k, v);
    // Just the last part of the path is sent as the file name: dir/a.png goes out as a.png.
    form.AddBinaryData(paramName, std::move(bytes), std::filesystem::path(fileName).filename().string());
    auto data = std::make_shared<HttpRequestData>();
    data->Url = url;
    data->Callback = std::move(callback);
    data->Timeout = kHttpDefaultTimeout;
    // One attempt, so a failed upload goes straight to the callback.
    data->RetryTime = 1;
    data->PostForm = std::move(form);
    requestQueue.push_back(std::move(data));
}

std::int64_t HttpAccessorOrvelWebRequest::GetByteDownloaded(std::int32_t) const { return 0; }
