/*
 * Keeps two pack descriptions as text files and passes extraction requests on to the zip loader.
 * Both descriptions are written through FileHelperEx and read back through ReadWritable, which
 * turns a missing or unreadable file into an empty optional, so each reader decides what that
 * means. Progress, stopping and completion all go through the one ZipLoader instance.
 */
#include "resources/level_zip_manager.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "core/client_info.h"
#include "core/util.h"
#include "engine/lua/bind.h"
#include "foundation/qlog.h"
#include "resources/file_helper_ex.h"
#include "resources/zip_loader.h"

void LevelZipManager::SaveAvailableJson(const nlohmann::json& value) {
    // An empty object or array leaves the earlier file as it is. So does null, which nlohmann
    // reports as empty, and a number or string, which the type tests stop.
    if (value.empty() || (!value.is_object() && !value.is_array())) return;
    FileHelperEx::Instance()->WriteAllText(kRemotePackInfo, value.dump());
}

void LevelZipManager::SaveAvailableJson(std::string_view text) {
    if (text.empty()) return;
    FileHelperEx::Instance()->WriteAllText(kRemotePackInfo, text);
}

void LevelZipManager::SaveLocalPackInfo(std::string_view text) { FileHelperEx::Instance()->WriteAllText(kLocalPackInfo, text); }

std::optional<std::string> LevelZipManager::ReadWritable(std::string_view rel) {
    std::optional<std::string> path = Util::CheckedWritablePath(rel);
    std::error_code ec;
    // The error_code overload answers false instead of throwing, so a rejected path, a missing
    // file and a directory all end in nullopt.
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        QLog::LogError("LevelZipManager cannot read {0}", *path);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LevelZipManager::GetLocalPackInfo() { return ReadWritable(kLocalPackInfo).value_or(std::string()); }

void LevelZipManager::GetAvailableZip(const AvailableFn& fn) {
    std::optional<std::string> text = ReadWritable(kRemotePackInfo);
    if (text && fn) fn(*text, true);
}

void LevelZipManager::SetLocalLevel(std::int32_t level) { ClientInfo::SetResLocalLevel(level); }

std::int32_t LevelZipManager::ExtractZip(const std::vector<std::string>& zipPaths, ExtractFn fn) {
    // The loader's detailed result is narrowed to one flag: whatever is not Success reaches the
    // caller as false.
    return ZipLoader::Instance()->UnzipFile(zipPaths, [fn = std::move(fn)](ZipLoader::UnzipResult r) {
        if (fn) fn(r == ZipLoader::UnzipResult::Success);
    });
}

std::int32_t LevelZipManager::GetUnzipBytes(std::int32_t id) { return ZipLoader::Instance()->GetUnzipBytes(id); }

void LevelZipManager::StopZipFile(bool flag) { ZipLoader::Instance()->StopZipFile(flag); }

std::int32_t LevelZipManager::DownloadLevelZip(std::string_view, std::string_view, const ExtractFn&) { return 0; }

std::int64_t LevelZipManager::GetByteDownloaded(std::int32_t) { return 0; }
