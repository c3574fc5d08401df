#include "core/code_update_marker.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/main_start.h"
#include "core/seed_settings.h"
#include "engine/application.h"
#include "engine/atomic_file.h"
#include "engine/debug.h"
#include "foundation/data_deflate.h"
#include "foundation/format.h"
#include "foundation/md5.h"
#include "platform/host/host_activity.h"

namespace fs = std::filesystem;

namespace CodeUpdateMarker {

std::string DownloadedFileName(std::string_view platform) { return Format("misc/{0}/vyr.bytes", platform); }
std::string StagedFileName(std::string_view platform) { return Format("misc/{0}/vyr.bytes.new", platform); }

std::string ToText(const DllStatus& status) {
    std::string out = "{\"Replace\":";
    out += status.Replace ? "true" : "false";
    out += ",\"Update\":";
    out += status.Update ? "true" : "false";
    out += "}";
    return out;
}

DllStatus Parse(std::string_view text) {
    DllStatus status;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        engine::Debug::LogWarning(Format("{0} is not a JSON object; no staged logic file is used", kMarkerFile));
        return status;
    }
    auto flag = [&](const char* name) {
        auto it = j.find(name);
        return it != j.end() && it->is_boolean() && it->get<bool>();
    };
    status.Replace = flag("Replace");
    status.Update = flag("Update");
    return status;
}

DllStatus Read(const std::string& root) {
    if (root.empty()) return {};
    const std::string path = root + "/" + kMarkerFile;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    // The marker is a few dozen bytes; a file far larger is no marker and is not read into memory.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxMarkerBytes) {
        engine::Debug::LogWarning(Format("{0} is no marker ({1} bytes)", path, ec ? 0 : size));
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        engine::Debug::LogWarning(Format("{0} cannot be read", path));
        return {};
    }
    return Parse(text);
}

bool Write(const std::string& root, const DllStatus& status) {
    if (root.empty()) {
        engine::Debug::LogError(Format("{0} not written: no writable folder", kMarkerFile));
        return false;
    }
    const std::string path = root + "/" + kMarkerFile;
    // Synced before the rename: the next start reads it to choose between the staged and the packaged file.
    const engine::AtomicWriteResult r =
        engine::WriteFileAtomic(path, ToText(status), {engine::Durability::kSyncFile, 0644});
    if (!r) engine::Debug::LogError(Format("{0} not written: {1}", path, r.Message()));
    return r.ok();
}

}  // namespace CodeUpdateMarker

// ---- MainStart: marker and staged logic file ----

namespace {

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

const MainStart::DllStatus& MainStart::dllStatus() {
    if (!_dllStatus) _dllStatus = CodeUpdateMarker::Read(engine::Application::persistentDataPath());
    return *_dllStatus;
}

void MainStart::SetDllStatus(bool replace, bool update) {
    DllStatus status{replace, update};
    CodeUpdateMarker::Write(engine::Application::persistentDataPath(), status);
    _dllStatus = status;
}

std::string MainStart::GetWritablePath(std::string_view url) {
    return engine::Application::persistentDataPath() + "/" + std::string(url);
}

std::string MainStart::GetReadOnlyPath(std::string_view url) {
    return engine::Application::streamingAssetsPath() + "/" + std::string(url);
}

std::string MainStart::GetDownStreamPath(std::string_view url) {
    std::string writable = GetWritablePath(url);
    std::error_code ec;
    if (!engine::Application::persistentDataPath().empty() && fs::exists(writable, ec)) return writable;
    return GetReadOnlyPath(url);
}

std::optional<std::vector<std::uint8_t>> MainStart::readBytesFromAssets(std::string_view path) {
    platform::HostValue v = platform::Host()->Call("readBytesFromAssets", {std::string(path)});
    if (auto* bytes = std::get_if<platform::Bytes>(&v)) return std::move(*bytes);
    return std::nullopt;
}

std::vector<std::uint8_t> MainStart::loadOriginBuffer() {
    return readBytesFromAssets(CodeUpdateMarker::kPackagedLogicFile).value_or(std::vector<std::uint8_t>{});
}

std::vector<std::uint8_t> MainStart::loadBuffer() {
    std::optional<std::vector<std::uint8_t>> bytes;
    const DllStatus status = dllStatus();
    if (status.Replace != status.Update && !engine::Application::persistentDataPath().empty()) {
        bytes = ReadWholeFile(GetWritablePath(CodeUpdateMarker::kStagedLogicFile));
        // The replacement happens now; later starts use the packaged module unless the update
        // marks the staged one as in use.
        if (bytes && status.Replace) SetDllStatus(false, false);
    }
    if (bytes) {
        const std::string expected = remoteMd5Of ? remoteMd5Of(CodeUpdateMarker::kRemoteListKey) : std::string();
        if (expected.empty() || !Md5::Same(Md5::OfBuffer(*bytes), expected)) {
            engine::Debug::LogWarning(Format("{0} does not match the remote file list; the packaged module is used",
                                             CodeUpdateMarker::kStagedLogicFile));
            bytes.reset();
        }
    }
    if (!bytes) bytes = loadOriginBuffer();

    if (bytes->size() > static_cast<std::size_t>(INT_MAX / 10)) {
        engine::Debug::LogError("Inflate dll error");
        return {};
    }
    m_data_encrypt.DecryptHashTableData(*bytes, SeedSettings::LogicFileSeed());
    std::vector<std::uint8_t> out(bytes->size() * 10);
    if (DataDeflate::Inflate(*bytes, out) < 0) engine::Debug::LogError("Inflate dll error");
    return out;
}
