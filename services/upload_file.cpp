#include "services/upload_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "core/util.h"
#include "engine/atomic_file.h"
#include "engine/image_decode.h"
#include "engine/image_encode.h"
#include "engine/lua/lua.h"
#include "engine/safe_path.h"
#include "foundation/log_redact.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"

namespace fs = std::filesystem;

namespace {

// An answer with a transport error or an HTTP error status is a failure, with the text handed to
// the callback.
std::optional<std::string> FailureOf(const engine::WebRequest& r) {
    using engine::WebResult;
    if (r.result() == WebResult::Success) return std::nullopt;
    if (r.result() == WebResult::ProtocolError) {
        if (r.responseCode() > 0 && r.responseCode() < 400) return std::nullopt;
        return "HTTP " + std::to_string(r.responseCode());
    }
    return r.error().empty() ? std::string(engine::WebResultName(r.result())) : r.error();
}

// The file a downloaded image goes to: a relative path below the writable folder, or an absolute
// one inside it, without "..", "." or empty segments.
std::optional<std::string> WritableTarget(const std::string& path, std::string& why) {
    const std::string& root = PathRoots::m_persistent_data_path;
    if (root.empty()) {
        why = "no writable folder";
        return std::nullopt;
    }
    std::string_view rel = path;
    if (!rel.empty() && rel.front() == '/') {
        if (rel.size() <= root.size() + 1 || rel.compare(0, root.size(), root) != 0 || rel[root.size()] != '/') {
            why = "outside the writable folder";
            return std::nullopt;
        }
        rel.remove_prefix(root.size() + 1);
    }
    std::optional<std::string> joined = engine::SafePath::Join(root, rel);
    if (!joined) why = engine::SafePath::Describe(engine::SafePath::Check(rel));
    return joined;
}

// The target's folder is made when missing; the bytes then replace the target atomically.
bool WriteReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    const engine::AtomicWriteResult r = engine::WriteFileAtomic(path, bytes, {engine::Durability::kRename});
    if (!r) error = "cannot write " + path + ": " + r.Describe();
    return r.ok();
}

}  // namespace

void UploadFile::SetParams(std::string key, std::string value) {
    PutHttpParam(m_params_list, std::move(key), std::move(value));
}

void UploadFile::SetUploadFileParam(std::string fieldName, std::string targetFileName, std::string mimeType) {
    FieldName = std::move(fieldName);
    TargetFileName = std::move(targetFileName);
    MimeType = std::move(mimeType);
}

std::shared_ptr<UploadFile> UploadFile::Self() {
    std::shared_ptr<UploadFile> self = weak_from_this().lock();
    if (!self) QLog::LogError("UploadFile: the helper is not held by a shared pointer; nothing started");
    return self;
}

void UploadFile::CallOnce(engine::lua::LuaFunction& slot, bool ok, const std::string* error) {
    // Out of the slot first: the callback may start the next transfer and set a new one.
    engine::lua::LuaFunction callback = std::move(slot);
    slot = {};
    if (!callback.IsAlive()) return;
    try {
        if (error)
            callback(ok, *error);
        else
            callback(ok);
    } catch (const std::exception& e) {
        QLog::LogError("UploadFile callback error: {0}", e.what());
    }
}

void UploadFile::StartUploadFile(const std::string& url, const std::string& fileName, engine::lua::LuaFunction callBack) {
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) {
        QLog::Log("Warning file:{0} is null", fileName);
        return;
    }
    std::shared_ptr<UploadFile> self = Self();
    if (!self) return;
    std::string bytes, why;
    if (!ReadUploadFile(fileName, bytes, why)) {
        QLog::LogWarning("UploadFile: cannot read {0}: {1}", fileName, why);
        return;
    }
    engine::WebForm form;
    for (const auto& [k, v] : m_params_list) {
        QLog::Log("upload-115 key{0}  value{1}", k, RedactedLength(v));
        form.AddField(k, v);
    }
    QLog::Log("upload-119 fieldName={0}  TargetFileName={1} MimeType={2} url={3} ", FieldName, TargetFileName, MimeType,
              RedactUrl(url));
    form.AddBinaryData(FieldName, std::move(bytes), TargetFileName, MimeType);
    UploadCallback = std::move(callBack);
    // The queue's limits: a server that never answers cannot keep the helper waiting.
    engine::WebRequest request = engine::WebRequest::Post(url, form);
    request.SetTimeout(kHttpDefaultTimeout);
    if (!Util::StartCoroutine(Upload(self, std::move(request)))) {
        QLog::LogError("UploadFile: no main-loop component, upload to {0} not started", RedactUrl(url));
        UploadCallback = {};
    }
}

engine::Task UploadFile::Upload(std::shared_ptr<UploadFile> self, engine::WebRequest request) {
    co_await request.SendWebRequest();
    if (std::optional<std::string> failure = FailureOf(request)) {
        QLog::Log("UploadFile error : {0}", *failure);
        CallOnce(self->UploadCallback, false, &*failure);
    } else {
        QLog::Log("UploadFile : {0}", RedactedLength(request.text()));
        CallOnce(self->UploadCallback, true, nullptr);
    }
}

void UploadFile::StartDownLoadFile(const std::string& url, engine::lua::LuaFunction callback,
                                   const std::string& downLoadPath) {
    std::shared_ptr<UploadFile> self = Self();
    if (!self) return;
    std::string why;
    std::optional<std::string> target = WritableTarget(downLoadPath, why);
    if (!target) {
        QLog::LogError("DownLoadFile: path {0} refused: {1}", downLoadPath, why);
        return;
    }
    const std::string address = AppendQuery(url, m_params_list);
    DownloadCallback = std::move(callback);
    DownloadPath = downLoadPath;
    engine::WebRequest request = engine::WebRequest::Get(address);
    request.SetTimeout(kHttpDefaultTimeout);
    request.SetMaxBodyBytes(engine::ImageDecoder::kMaxServedBytes);
    if (!Util::StartCoroutine(Download(self, std::move(request), *target))) {
        QLog::LogError("UploadFile: no main-loop component, download of {0} not started", RedactUrl(address));
        DownloadCallback = {};
    }
}

engine::Task UploadFile::Download(std::shared_ptr<UploadFile> self, engine::WebRequest request, std::string target) {
    co_await request.SendWebRequest();
    if (std::optional<std::string> failure = FailureOf(request)) {
        QLog::Log("DownLoadFile error : {0}  url : {1}", *failure, RedactUrl(request.url()));
        CallOnce(self->DownloadCallback, false, &*failure);
        co_return;
    }
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba, png;
    std::string error;
    if (!engine::ImageDecoder::DecodeRgba(request.data(), width, height, rgba, &error)) {
        QLog::LogWarning("DownLoadFile: the answer of {0} is not an image: {1}", RedactUrl(request.url()), error);
        static const std::string kNotAnImage = "not an image";
        CallOnce(self->DownloadCallback, false, &kNotAnImage);
        co_return;
    }
    if (!engine::ImageEncoder::EncodePng(width, height, rgba, png, &error) || !WriteReplacing(target, png, error)) {
        QLog::LogError("DownLoadFile: {0}", error);
        static const std::string kNotWritten = "cannot write the file";
        CallOnce(self->DownloadCallback, false, &kNotWritten);
        co_return;
    }
    CallOnce(self->DownloadCallback, true, nullptr);
}

void UploadFile::onDownLoadFileFinish() { CallOnce(DownloadCallback, true, nullptr); }
