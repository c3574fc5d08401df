#include "engine/web/web_request.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/atomic_file.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "engine/time.h"
#include "engine/web/curl_common.h"
#include "engine/web/url.h"
#include "engine/web/web_settings.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

enum class Handler { Buffer, File, Bundle };

// The process-wide multi handle and the requests in it. Main thread only.
struct MultiState {
    CURLM* multi = nullptr;
    std::vector<WebRequest::Impl*> running;
};

MultiState& M() {
    static MultiState m = [] {
        // Registered with the state itself, so requests are stepped from the first one on.
        detail::RegisterSystemStep(FramePhase::BeginFrame, system_order::kWebRequests, &web::StepAll);
        return MultiState{};
    }();
    return m;
}

CURLM* Multi() {
    MultiState& m = M();
    if (!m.multi) {
        web::detail::EnsureCurlGlobal();
        m.multi = curl_multi_init();
        if (m.running.capacity() < 16) m.running.reserve(16);
    }
    return m.multi;
}

// The player's clock, so that tests decide when a request times out; a steady clock otherwise.
double Now() {
    if (Player::Current()) return Time::realtimeSinceStartup();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string Hex8(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%08x", static_cast<unsigned>(v));
    return buf;
}

}  // namespace

struct WebRequest::Impl {
    std::string url;
    std::string method = "GET";
    Handler handler = Handler::Buffer;
    bool hasPostBody = false;
    std::string postBody;
    bool multipart = false;
    WebFormFields mimeFields;
    std::vector<WebFormFile> mimeFiles;
    std::vector<std::string> headers;
    std::string filePath;
    std::string tmpPath;
    std::optional<AtomicFile> tmp;  // a Download's body on its way to filePath
    std::uint32_t expectedCrc = 0;
    std::uint32_t crc = 0;
    int timeoutSec = 0;           // the caller's limit; 0: the ceiling
    int limitSec = 0;             // the one in force, fixed when the request starts
    std::uint64_t maxBody = 0;    // the caller's limit; 0: the ceiling
    std::uint64_t bodyLimit = 0;  // the one in force, fixed when the request starts
    bool httpsOnly = false;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_mime* mime = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    bool inMulti = false;
    bool writeFailed = false;
    std::string writeError;

    std::string body;
    std::uint64_t downloaded = 0;
    long responseCode = 0;
    std::string statusLine;
    std::string error;
    WebResult result = WebResult::InProgress;
    bool sent = false;
    bool done = false;
    bool disposed = false;
    double startTime = 0.0;
    std::shared_ptr<WebRequestAsyncOperation> op;

    ~Impl() { Release(); }

    static size_t OnBody(char* p, size_t size, size_t n, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t bytes = size * n;
        if (self->downloaded + bytes > self->bodyLimit) {
            self->writeFailed = true;
            self->writeError = web::detail::TooLargeMessage(self->bodyLimit);
            return 0;
        }
        if (self->handler == Handler::File) {
            if (!self->tmp || !self->tmp->Write(std::string_view(p, bytes))) {
                self->writeFailed = true;
                self->writeError = "cannot write " + self->tmpPath + ": " +
                                   (self->tmp ? self->tmp->result().Message() : std::string("no file"));
                return 0;
            }
        } else {
            try {
                self->body.append(p, bytes);
            } catch (...) {
                self->writeFailed = true;
                self->writeError = "out of memory for the body";
                return 0;
            }
        }
        if (self->handler == Handler::Bundle)
            self->crc = static_cast<std::uint32_t>(
                crc32(self->crc, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(bytes)));
        self->downloaded += bytes;
        return bytes;
    }

    static size_t OnHeader(char* p, size_t size, size_t n, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t bytes = size * n;
        std::string_view line = web::detail::StatusLineOf(std::string_view(p, bytes));
        // Each answer (after a redirect, or a 100 Continue) starts with its own status line.
        if (!line.empty()) self->statusLine.assign(line);
        return bytes;
    }

    float Progress() const {
        if (done) return 1.0f;
        if (!easy) return 0.0f;
        curl_off_t len = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
        if (len <= 0) return 0.0f;
        return static_cast<float>(std::min(1.0, static_cast<double>(downloaded) / static_cast<double>(len)));
    }

    void ReportProgress() {
        if (op) op->Progress(Progress());
    }

    // Builds the transfer; false with `err` set when it cannot start.
    bool Prepare(std::string& err) {
        if (url.empty()) {
            err = "no URL";
            return false;
        }
        easy = curl_easy_init();
        if (!easy) {
            err = "cannot create a transfer";
            return false;
        }
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        web::detail::ApplyCommonOptions(easy, web::Settings::caFile());
        if (httpsOnly) {
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        }
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        bodyLimit = web::detail::BodyLimit(maxBody);
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::min<std::uint64_t>(bodyLimit, INT64_MAX)));

        headerList = web::detail::AppendNoExpect(nullptr);
        for (const auto& h : headers)
            if (curl_slist* next = curl_slist_append(headerList, h.c_str())) headerList = next;
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);

        if (multipart) {
            mime = curl_mime_init(easy);
            for (const auto& [name, value] : mimeFields) {
                curl_mimepart* part = curl_mime_addpart(mime);
                curl_mime_name(part, name.c_str());
                curl_mime_data(part, value.data(), value.size());
            }
            for (const auto& f : mimeFiles) {
                curl_mimepart* part = curl_mime_addpart(mime);
                curl_mime_name(part, f.field.c_str());
                curl_mime_data(part, f.bytes.data(), f.bytes.size());
                curl_mime_filename(part, f.fileName.c_str());
                curl_mime_type(part, f.contentType.empty() ? "application/octet-stream" : f.contentType.c_str());
            }
            curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
        } else if (hasPostBody) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, postBody.c_str());
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }

        if (handler == Handler::Bundle) crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
        if (handler == Handler::File) {
            if (filePath.empty()) {
                err = "no file to download into";
                return false;
            }
            std::error_code ec;
            fs::path parent = fs::path(filePath).parent_path();
            if (!parent.empty()) fs::create_directories(parent, ec);
            // Not synced: a download cut short by a crash is fetched again, its version is not
            // recorded yet.
            tmp.emplace(filePath, AtomicWriteOptions{Durability::kRename});
            tmpPath = tmp->tempPath();
            if (!tmp->ok()) {
                err = "cannot create " + tmpPath + ": " + tmp->result().Message();
                tmp.reset();
                return false;
            }
        }
        return true;
    }

    void Start() {
        std::string err;
        if (!Prepare(err)) {
            Finish(WebResult::DataProcessingError, err);
            return;
        }
        CURLM* multi = Multi();
        if (!multi || curl_multi_add_handle(multi, easy) != CURLM_OK) {
            Finish(WebResult::ConnectionError, "cannot start the transfer");
            return;
        }
        inMulti = true;
        M().running.push_back(this);
        limitSec = timeoutSec > 0 ? timeoutSec : web::Settings::defaultTimeoutSeconds();
        startTime = Now();
    }

    void OnCurlDone(CURLcode code) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
        if (code == CURLE_OK) {
            if (!web::detail::IsSuccessStatus(responseCode)) {
                Finish(WebResult::ProtocolError,
                       statusLine.empty() ? "HTTP " + std::to_string(responseCode) : statusLine);
            } else if (handler == Handler::Bundle && expectedCrc != 0 && crc != expectedCrc) {
                Finish(WebResult::DataProcessingError,
                       "crc mismatch: expected " + Hex8(expectedCrc) + ", received " + Hex8(crc));
            } else {
                Finish(WebResult::Success, {});
            }
        } else if (code == CURLE_WRITE_ERROR && writeFailed) {
            Finish(WebResult::DataProcessingError, writeError);
        } else if (code == CURLE_FILESIZE_EXCEEDED) {
            Finish(WebResult::DataProcessingError, web::detail::TooLargeMessage(bodyLimit));
        } else {
            Finish(WebResult::ConnectionError, errbuf[0] ? std::string(errbuf) : curl_easy_strerror(code));
        }
    }

    // Ends the request once: leaves the multi handle, settles the file, completes the operation.
    void Finish(WebResult r, std::string err) {
        if (done) return;
        if (inMulti) {
            curl_multi_remove_handle(M().multi, easy);
            inMulti = false;
            auto& run = M().running;
            run.erase(std::remove(run.begin(), run.end(), this), run.end());
        }
        if (easy && responseCode == 0) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
        if (tmp) {
            if (r == WebResult::Success) {
                const AtomicWriteResult moved = tmp->Commit();
                if (!moved) {
                    r = WebResult::DataProcessingError;
                    err = "cannot move " + tmpPath + " into place: " + moved.Message();
                }
            }
            tmp.reset();  // anything not committed is removed here
        }
        result = r;
        error = std::move(err);
        done = true;
        if (op) op->Complete();
    }

    void Release() {
        if (sent && !done) Finish(WebResult::ConnectionError, "Request aborted");
        if (mime) curl_mime_free(mime);
        mime = nullptr;
        if (easy) curl_easy_cleanup(easy);
        easy = nullptr;
        if (headerList) curl_slist_free_all(headerList);
        headerList = nullptr;
    }
};

const char* WebResultName(WebResult r) {
    switch (r) {
        case WebResult::InProgress: return "InProgress";
        case WebResult::Success: return "Success";
        case WebResult::ConnectionError: return "ConnectionError";
        case WebResult::ProtocolError: return "ProtocolError";
        case WebResult::DataProcessingError: return "DataProcessingError";
    }
    return "InProgress";
}

namespace {
const WebRequest::Impl& EmptyImpl() {
    static const WebRequest::Impl empty;
    return empty;
}
}  // namespace

WebRequest::WebRequest() : impl_(std::make_unique<Impl>()) {}
WebRequest::WebRequest(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WebRequest::WebRequest(WebRequest&&) noexcept = default;
WebRequest& WebRequest::operator=(WebRequest&& o) noexcept {
    if (this != &o) {
        Dispose();
        impl_ = std::move(o.impl_);
    }
    return *this;
}
WebRequest::~WebRequest() { Dispose(); }

WebRequest WebRequest::Get(std::string url) {
    auto impl = std::make_unique<Impl>();
    impl->url = std::move(url);
    return WebRequest(std::move(impl));
}

WebRequest WebRequest::Post(std::string url, const WebFormFields& fields) {
    auto impl = std::make_unique<Impl>();
    impl->url = std::move(url);
    impl->method = "POST";
    impl->hasPostBody = true;
    for (const auto& [name, value] : fields) {
        if (!impl->postBody.empty()) impl->postBody.push_back('&');
        impl->postBody += web::EscapeUrlComponent(name);
        impl->postBody.push_back('=');
        impl->postBody += web::EscapeUrlComponent(value);
    }
    impl->headers.push_back("Content-Type: application/x-www-form-urlencoded");
    return WebRequest(std::move(impl));
}


WebRequest WebRequest::PostMultipart(std::string url, const WebFormFields& fields, std::vector<WebFormFile> files) {
    auto impl = std::make_unique<Impl>();
    impl->url = std::move(url);
    impl->method = "POST";
    impl->multipart = true;
    impl->mimeFields = fields;
    impl->mimeFiles = std::move(files);
    return WebRequest(std::move(impl));
}

WebRequest WebRequest::Post(std::string url, const WebForm& form) {
    if (form.files.empty()) return Post(std::move(url), form.fields);
    return PostMultipart(std::move(url), form.fields, form.files);
}

WebRequest WebRequest::Download(std::string url, std::string path) {
    auto impl = std::make_unique<Impl>();
    impl->url = std::move(url);
    impl->handler = Handler::File;
    impl->filePath = std::move(path);
    return WebRequest(std::move(impl));
}

WebRequest WebRequest::GetAssetBundle(std::string url, std::uint32_t crc) {
    auto impl = std::make_unique<Impl>();
    impl->url = std::move(url);
    impl->handler = Handler::Bundle;
    impl->expectedCrc = crc;
    return WebRequest(std::move(impl));
}

const std::string& WebRequest::url() const { return (impl_ ? *impl_ : EmptyImpl()).url; }
const std::string& WebRequest::method() const { return (impl_ ? *impl_ : EmptyImpl()).method; }
int WebRequest::timeout() const { return impl_ ? impl_->timeoutSec : 0; }

void WebRequest::SetTimeout(int seconds) {
    if (impl_) impl_->timeoutSec = seconds < 0 ? 0 : seconds;
}

void WebRequest::SetMaxBodyBytes(std::uint64_t bytes) {
    if (impl_ && !impl_->sent) impl_->maxBody = bytes;
}

void WebRequest::SetHttpsOnly(bool httpsOnly) {
    if (impl_ && !impl_->sent) impl_->httpsOnly = httpsOnly;
}

bool WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    if (!impl_ || impl_->sent) return false;
    if (!web::detail::IsSendableHeader(name, value)) {
        Debug::LogError("WebRequest: refused request header \"" + name + "\"");
        return false;
    }
    // A later value replaces an earlier one of the same name.
    web::detail::PutHeaderLine(impl_->headers, name, value);
    return true;
}

std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
    if (!impl_) {
        // A moved-from request: hand out an operation that is already over.
        auto op = std::make_shared<WebRequestAsyncOperation>();
        op->Complete();
        return op;
    }
    Impl& i = *impl_;
    if (i.op) {
        Debug::LogError("WebRequest: sent twice: " + i.url);
        return i.op;
    }
    i.op = std::make_shared<WebRequestAsyncOperation>();
    i.sent = true;
    if (i.disposed) {
        i.Finish(WebResult::DataProcessingError, "Request disposed");
        return i.op;
    }
    i.Start();
    return i.op;
}

bool WebRequest::isDone() const { return impl_ && impl_->done; }
WebResult WebRequest::result() const { return impl_ ? impl_->result : WebResult::InProgress; }

long WebRequest::responseCode() const {
    if (!impl_) return 0;
    if (!impl_->done && impl_->easy) {
        long code = 0;
        curl_easy_getinfo(impl_->easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
    return impl_->responseCode;
}

const std::string& WebRequest::error() const { return (impl_ ? *impl_ : EmptyImpl()).error; }
std::uint64_t WebRequest::downloadedBytes() const { return impl_ ? impl_->downloaded : 0; }
float WebRequest::downloadProgress() const { return impl_ ? impl_->Progress() : 0.0f; }
const std::string& WebRequest::text() const { return (impl_ ? *impl_ : EmptyImpl()).body; }

std::span<const std::uint8_t> WebRequest::data() const {
    const std::string& b = text();
    return {reinterpret_cast<const std::uint8_t*>(b.data()), b.size()};
}

std::string WebRequest::TakeData() { return impl_ ? std::move(impl_->body) : std::string(); }
std::uint32_t WebRequest::receivedCrc() const { return impl_ ? impl_->crc : 0; }
bool WebRequest::crcChecked() const { return impl_ && impl_->handler == Handler::Bundle && impl_->expectedCrc != 0; }

void WebRequest::Abort() {
    if (impl_ && impl_->sent && !impl_->done) impl_->Finish(WebResult::ConnectionError, "Request aborted");
}

void WebRequest::Dispose() {
    if (!impl_) return;
    impl_->Release();
    impl_->disposed = true;
}

namespace web {

void StepAll() {
    MultiState& m = M();
    if (m.running.empty()) return;
    int still = 0;
    curl_multi_perform(m.multi, &still);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        WebRequest::Impl* impl = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &impl);
        const CURLcode code = msg->data.result;
        if (impl) impl->OnCurlDone(code);
    }
    const double now = Now();
    for (std::size_t i = 0; i < m.running.size();) {
        WebRequest::Impl* r = m.running[i];
        if (now - r->startTime >= static_cast<double>(r->limitSec)) {
            r->Finish(WebResult::ConnectionError, "Request timeout");  // removes it from `running`
            continue;
        }
        r->ReportProgress();
        ++i;
    }
}

int RunningCount() { return static_cast<int>(M().running.size()); }

}  // namespace web
}  // namespace engine
