#pragma once
// Frame-stepped HTTP requests on the main thread.
//
//   engine::WebRequest request = engine::WebRequest::Get(url);
//   request.SetTimeout(15);
//   co_await *request.SendWebRequest();          // inside an engine::Task
//   if (request.result() == engine::WebResult::Success) Use(request.text());
//
// Every running request is advanced by engine::web::StepAll(), which the player runs at the start
// of each frame, so a request completes at the earliest in the frame after it was sent. Time-outs
// are measured on the player's clock (Time::realtimeSinceStartup), which tests drive by hand.
//
// A non-2xx answer is a ProtocolError whose error() is the status line ("HTTP/1.1 404 Not Found");
// the body is still kept. Main thread only; destroying a running request aborts it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/task.h"

namespace engine {

enum class WebResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

// "InProgress", "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
const char* WebResultName(WebResult r);

// A file part of a multipart form.
struct WebFormFile {
    std::string field;        // form field name, e.g. "files[]"
    std::string fileName;     // file name sent with the part
    std::string contentType;  // empty: "application/octet-stream"
    std::string bytes;
};

using WebFormFields = std::vector<std::pair<std::string, std::string>>;

// A form to post: text fields and file parts, each kind in the order added.
struct WebForm {
    WebFormFields fields;
    std::vector<WebFormFile> files;

    void AddField(std::string name, std::string value) { fields.emplace_back(std::move(name), std::move(value)); }
    void AddBinaryData(std::string field, std::string bytes, std::string fileName, std::string contentType = {}) {
        files.push_back({std::move(field), std::move(fileName), std::move(contentType), std::move(bytes)});
    }
};

class WebRequestAsyncOperation;

class WebRequest {
public:
    // Body kept in memory.
    static WebRequest Get(std::string url);
    // Fields sent url-encoded with "Content-Type: application/x-www-form-urlencoded".
    static WebRequest Post(std::string url, const WebFormFields& fields);
    // Fields and files sent as multipart/form-data.
    static WebRequest PostMultipart(std::string url, const WebFormFields& fields, std::vector<WebFormFile> files);
    // A form with a file part goes as multipart/form-data, any other as url-encoded fields.
    static WebRequest Post(std::string url, const WebForm& form);
    // GET whose body goes to a temporary file beside `path` (engine/atomic_file.h); it replaces
    // `path` only after a 2xx answer arrived whole. On any failure the temporary file is removed
    // and an old `path` stays.
    static WebRequest Download(std::string url, std::string path);
    // GET of an asset bundle: the bytes are kept, and when `crc` is not 0 their crc32 must match
    // it, otherwise the request ends as a DataProcessingError.
    static WebRequest GetAssetBundle(std::string url, std::uint32_t crc = 0);

    WebRequest();  // an empty request; sending it fails
    WebRequest(WebRequest&&) noexcept;
    WebRequest& operator=(WebRequest&&) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    ~WebRequest();

    const std::string& url() const;
    const std::string& method() const;

    // Seconds for the whole request, from its start to its last byte; 0 or below (and a request
    // never given one) is the ceiling of web::Settings, fixed when the request starts. A request
    // past its limit ends as a ConnectionError "Request timeout".
    int timeout() const;
    void SetTimeout(int seconds);
    // Longest answer body before sending; 0 (the default) is the ceiling of web::Settings. A
    // longer answer, announced or received, ends the request as a DataProcessingError at the read
    // that crosses the limit; a Download then leaves no file.
    void SetMaxBodyBytes(std::uint64_t bytes);
    // Adds a request header before sending; names or values with line breaks are refused.
    bool SetRequestHeader(const std::string& name, const std::string& value);
    // Before sending: only an https address is contacted, and a redirect only to another https
    // one; anything else ends the request as a ConnectionError without a byte sent in clear.
    void SetHttpsOnly(bool httpsOnly);

    // Starts the transfer. A second call returns the same operation. Never null.
    std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();

    bool isDone() const;
    WebResult result() const;
    // The status of the last answer, 0 when none arrived.
    long responseCode() const;
    // Empty on success; otherwise what went wrong (for an HTTP error, the status line).
    const std::string& error() const;
    std::uint64_t downloadedBytes() const;
    // 0..1 of the announced length (0 while unknown); 1 once done.
    float downloadProgress() const;

    // The body (not for Download).
    const std::string& text() const;
    std::span<const std::uint8_t> data() const;
    std::string TakeData();

    // Asset-bundle requests: crc32 of the bytes received, and whether a crc was checked.
    std::uint32_t receivedCrc() const;
    bool crcChecked() const;

    // Ends a running request as a ConnectionError "Request aborted"; otherwise does nothing.
    void Abort();
    // Aborts when running and releases every resource; the results stay readable.
    void Dispose();

    struct Impl;

private:
    explicit WebRequest(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The operation SendWebRequest hands out; done once the request has ended in any way (also when
// the request object is destroyed first). The request object holds the results.
class WebRequestAsyncOperation final : public AsyncOperation {
private:
    friend class WebRequest;
    friend struct WebRequest::Impl;
    void Complete() { SetDone(); }
    void Progress(float p) { SetProgress(p); }
};

}  // namespace engine
