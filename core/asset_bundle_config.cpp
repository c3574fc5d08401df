/*
 * Loads the packaged name map at start-up and answers from it: the stored name for a path, and the
 * seeds used to unscramble packaged data. Init has to run before the other calls can use the map's
 * values. EncryptSeedTXT serves text and EncryptSeed raw bytes, and a seed of 0 leaves the data as
 * it is. ReadMapFile and WriteMapFile are inverses for the same seed.
 */
#include "core/asset_bundle_config.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "core/package_settings.h"
#include "core/util.h"
#include "engine/debug.h"
#include "foundation/audit_manager.h"
#include "foundation/data_encrypt.h"
#include "foundation/json_helper.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "core/core_files.h"
#include "platform/host/pakx_helper.h"

namespace {

// The scramblers take a 32-bit length; anything past it is never part of our files.
std::uint32_t Len32(std::span<const std::uint8_t> bytes) {
    return bytes.size() > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(bytes.size());
}

std::string AsText(std::span<const std::uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct ResourceFile {
    bool writable = false;  // a downloaded copy, stored plain
    std::vector<std::uint8_t> bytes;
};

// Where a resource file is read from: its writable copy when there is one, else the package.
ResourceFile ReadResourceFile(std::string_view fileName) {
    std::optional<std::string> writable = Util::CheckedWritablePath(fileName);
    if (!writable) throw std::runtime_error("refused resource path " + std::string(fileName));
    // With the error code this test does not throw; a path that cannot be examined falls through
    // to the packaged file.
    std::error_code ec;
    if (std::filesystem::is_regular_file(*writable, ec)) {
        std::ifstream in(*writable, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration. The
        // iterators read the buffer directly and leave the stream's flags alone at the end of the
        // file, so the test below catches a failed open without rejecting a complete read.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in || in.bad()) throw std::runtime_error("cannot read " + *writable);
        return {true, std::move(bytes)};
    }
    std::optional<std::vector<std::uint8_t>> packaged =
        CoreFiles::ReadAllBytesInStreamingAsset(fileName);
    if (!packaged) throw std::runtime_error("no resource file " + std::string(fileName));
    return {false, std::move(*packaged)};
}

}  // namespace

void AssetBundleConfig::Init() {
    const bool loaded = GuardCall(
        [] {
            const std::string id = PakxHelper::GetBundleID();
            std::optional<std::vector<std::uint8_t>> bytes = CoreFiles::ReadAllBytesInStreamingAsset(id);
            if (!bytes) throw std::runtime_error("no packaged file \"" + id + "\"");
            bool badSeed = false;
            const std::optional<std::uint32_t> seed = PackageSettings::MapFileSeedOverride(&badSeed);
            if (badSeed)
                QLog::LogWarning("{0} is not a 32-bit number; the built-in map seed is used",
                                 PackageSettings::kMapFileSeedEnv);

            // Values are set one by one and not rolled back: if "seed" is missing, the map, Offset
            // and pack time are already the new ones when the exception ends the load.
            nameMap = ReadMapFile(*bytes, seed.value_or(PackageSettings::kDefaultMapFileSeed));
            Offset = MapNumber(nameMap, "offset");
            const std::uint64_t packTime = MapNumber(nameMap, "t");
            // Only the low 32 bits of "t" are used, here and for EncryptSeedTXT: 4294967297
            // becomes 1.
            AuditManager::Instance()->SetPackTime(static_cast<int>(static_cast<std::uint32_t>(packTime)));
            EncryptSeed = static_cast<std::uint32_t>(MapNumber(nameMap, "seed"));
            EncryptSeedTXT = static_cast<std::uint32_t>(packTime);

            QLog::Log("Load File abc {0}: {1} entries", id, nameMap.size());
            engine::Debug::SetLogEnabled(false);
        },
        "Load File abc error: {0}");
    if (!loaded) AuditManager::Instance()->SetPackTime(1);
}

bool AssetBundleConfig::NeedDecrypt() {
    return AuditManager::Instance()->GetAuditState() != AuditState::NoAudit && EncryptSeed != 0;
}

// Works in the caller's buffer, so a second call on the same bytes would run the scrambler over
// them again.
std::string AssetBundleConfig::DecryptData(std::span<std::uint8_t> bytes) {
    if (EncryptSeedTXT != 0) DataEncrypt::DecryptDataSimplified(bytes, Len32(bytes), EncryptSeedTXT);
    return AsText(bytes);
}

void AssetBundleConfig::DecryptDataRaw(std::span<std::uint8_t> bytes) {
    if (EncryptSeed != 0) DataEncrypt::DecryptDataSimplified(bytes, Len32(bytes), EncryptSeed);
}

std::string AssetBundleConfig::DecryptByFile(std::string_view fileName) {
    ResourceFile file = ReadResourceFile(fileName);
    if (file.writable) return AsText(file.bytes);
    return DecryptData(file.bytes);
}

// Map keys begin with "/", so "a/b" and "/a/b" find the same entry. An unknown path comes back
// exactly as given, without the added slash.
std::string AssetBundleConfig::EncryptFunc(std::string_view path) {
    if (nameMap.empty()) return std::string(path);
    // A local key: this is also reached from worker threads through the file service.
    auto it = nameMap.end();
    if (!path.empty() && path.front() == '/') {
        it = nameMap.find(path);
    } else {
        std::string key;
        key.reserve(path.size() + 1);
        key.push_back('/');
        key.append(path);
        it = nameMap.find(key);
    }
    return it != nameMap.end() ? it->second : std::string(path);
}

// Unscrambles `bytes` in place before parsing. One member that is not a string rejects the whole
// map, which is why numbers are stored as text and read through MapNumber.
AssetBundleConfig::NameMap AssetBundleConfig::ReadMapFile(std::span<std::uint8_t> bytes, std::uint32_t seed) {
    DataEncrypt::DecryptDataSimplified(bytes, Len32(bytes), seed);
    const nlohmann::json doc =
        JsonHelper::ToObject(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!doc.is_object()) throw std::runtime_error("the map is not a JSON object");
    NameMap entries;
    for (const auto& [key, value] : doc.items()) {
        if (!value.is_string()) throw std::runtime_error("map member \"" + key + "\" is not a string");
        entries.insert_or_assign(key, value.get<std::string>());
    }
    return entries;
}

std::vector<std::uint8_t> AssetBundleConfig::WriteMapFile(const NameMap& entries, std::uint32_t seed) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : entries) doc[key] = value;
    const std::string text = doc.dump();
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    DataEncrypt::EncryptDataSimplified(bytes, Len32(bytes), seed);
    return bytes;
}

std::uint64_t AssetBundleConfig::MapNumber(const NameMap& entries, std::string_view key) {
    auto it = entries.find(key);
    if (it == entries.end()) throw std::runtime_error("map member \"" + std::string(key) + "\" is missing");
    const std::string& text = it->second;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    // The whole text has to be digits that fit 64 bits. "12a" stops at the "a" and fails the end
    // test, "-1" and " 1" fail at the first character, and 18446744073709551616 is out of range.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw std::runtime_error("map member \"" + std::string(key) + "\" is not an unsigned number: " + text);
    return v;
}
