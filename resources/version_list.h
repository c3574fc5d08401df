#pragma once
// The version lists and version files: what the installed package holds (the packaged list,
// "version/version.txt", "version/rtype.txt"), what the server offers (the remote list, plain in
// the writable folder, zipped when downloaded, scrambled in the package) and what the update must
// fetch now ("diff_file_list" of the configuration answer). Readers and writers of each format
// live side by side so that the client and the packaging tool agree.
//
// Every list is a JSON object keyed by normalised resource paths ("/assetbundle/android/ui").
// Entry values are read through their text form, so 12 and "12" read the same.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "resources/diff_file_list.h"

// Version and md5 of one file.
class PathInfo {
public:
    PathInfo() = default;
    PathInfo(std::int32_t v, std::string m) : version(v), md5(std::move(m)) {}
    std::int32_t version = 0;
    std::string md5;
    friend bool operator==(const PathInfo&, const PathInfo&) = default;
};

struct HashedPath;
// Maps keyed by resource path that can be searched with a string_view.
struct PathHash {
    using is_transparent = void;
    // Deliberately not noexcept, as std::hash<std::string> is not: the standard library then keeps
    // each node's hash, and a lookup walks its bucket comparing those instead of hashing every
    // key it passes (the update's checks look up tens of thousands of paths at a time).
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    std::size_t operator()(const HashedPath& p) const;
};
// A path with its hash worked out once, for looking one path up in several maps.
struct HashedPath {
    explicit HashedPath(std::string_view p) : text(p), hash(PathHash{}(p)) {}
    std::string_view text;
    std::size_t hash;
    friend bool operator==(const HashedPath& a, const std::string& b) { return a.text == b; }
};
inline std::size_t PathHash::operator()(const HashedPath& p) const { return p.hash; }
template <class T>
using PathMap = std::unordered_map<std::string, T, PathHash, std::equal_to<>>;

namespace VersionList {

inline constexpr std::string_view kPackagedList = "pack/rawpack/local_res.json";
inline constexpr std::string_view kVersionFile = "version/version.txt";
inline constexpr std::string_view kLevelFile = "version/rtype.txt";

// "version/remote/" + os + "_remote_file.json" / ".zip".
std::string RemoteListJson(std::string_view os);
std::string RemoteListZip(std::string_view os);

// One entry of the remote list.
struct RemoteEntry {
    std::string md5;
    std::int32_t version = 0;
    std::int32_t size = 0;
    std::uint32_t crc = 0;
    std::int32_t priority = 0;
    friend bool operator==(const RemoteEntry&, const RemoteEntry&) = default;
};

// ---- field readers ----

// The text form of a member: a string as it is, a number in decimal; nothing when the member is
// missing, null or of another kind.
std::optional<std::string> FieldText(const nlohmann::json& entry, std::string_view field);
// Whole decimal numbers only (optional sign, nothing else around them).
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::uint32_t> ParseUInt32(std::string_view text);
// FieldText then ParseInt32.
std::optional<std::int32_t> FieldInt32(const nlohmann::json& entry, std::string_view field);

// ---- readers ----

using PackagedMap = PathMap<PathInfo>;

// Path to {version, md5}; members that are not objects are skipped, missing fields read 0 and "".
// Throws nlohmann::json::exception (or std::runtime_error) on text that is not a JSON object.
PackagedMap ParsePackagedList(std::string_view json);
// The remote list as its JSON object; throws like ParsePackagedList.
nlohmann::json ParseRemoteList(std::string_view json);
// The number in a version file, blanks around it allowed; nothing for anything else.
std::optional<std::int32_t> ParseVersionText(std::string_view text);
// The "diff_file_list" of a configuration answer: nothing unless it is an object with a "list"
// member. Its numbers must be JSON numbers and "md5" a string; any other kind throws
// std::runtime_error naming the member.
std::optional<DiffFileList> ReadDiffFileList(const nlohmann::json& answer);

// ---- writers ----

std::string WritePackagedList(const std::map<std::string, PathInfo>& entries);
std::string WriteRemoteList(const std::map<std::string, RemoteEntry>& entries);
std::string WriteVersionText(std::int32_t number);
// {"list": {...}, "size": n, "file_type": t}, the member to put under "diff_file_list".
nlohmann::json WriteDiffFileList(const DiffFileList& diff);
// The text scrambled the way the package stores it (the client undoes it with the text seed).
std::vector<std::uint8_t> ScrambleText(std::string_view text, std::uint32_t textSeed);

// Every regular file below root, keyed by "/" + its relative path with "/" separators, with its
// md5, size and zlib crc32, and the given version and priority. Throws std::runtime_error when a
// file cannot be read or is larger than a 32-bit size.
std::map<std::string, RemoteEntry> ScanFolder(const std::filesystem::path& root, std::int32_t version,
                                              std::int32_t priority);

// Writes below outFolder, at their resource paths: "version/version.txt", "version/rtype.txt",
// the packaged list and the packaged copy of the remote list, both scrambled under textSeed.
// Throws std::runtime_error when a file cannot be written.
void WritePackageFiles(const std::filesystem::path& outFolder, const std::map<std::string, RemoteEntry>& entries,
                       std::int32_t version, std::int32_t level, std::uint32_t textSeed, std::string_view os = "android");

// Extracts every file entry of the zip to the one file target (a later entry replaces an earlier
// one), each through a temporary file and a rename. False with the reason on any failure; an
// entry larger than maxEntryBytes is refused.
bool ExtractZipToFile(const std::string& zipPath, const std::string& target, std::string& error,
                      std::uint64_t maxEntryBytes = 512ull << 20);

}  // namespace VersionList
