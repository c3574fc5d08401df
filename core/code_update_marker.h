#pragma once
// The code-update marker "dll_status.txt" in the writable root and the names of the staged logic
// file. The update's finish state and the entry component read and write the same text:
// {"Replace":<bool>,"Update":<bool>}, in that order, without blanks.
//
// This client never loads code from the writable folder: the entry component always attaches the
// built-in main loop. What remains is the marker and the choice and check of the staged bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace CodeUpdateMarker {

inline constexpr const char* kMarkerFile = "dll_status.txt";
// Where the entry component looks: the staged file in the writable root, the packaged module in
// the package, and the name the remote file list records the staged file under.
inline constexpr const char* kStagedLogicFile = "misc/android/vyr.bytes.new";
inline constexpr const char* kPackagedLogicFile = "misc/android/vyr.bytes";
inline constexpr const char* kRemoteListKey = "/misc/android/vyr.bytes";

struct DllStatus {
    bool Replace = false;  // a staged file has just been put in place: use it once
    bool Update = false;   // a staged file from an earlier update stays in use
    bool operator==(const DllStatus&) const = default;
};

// "misc/{0}/vyr.bytes" (as downloaded) and "misc/{0}/vyr.bytes.new" (as staged).
std::string DownloadedFileName(std::string_view platform);
std::string StagedFileName(std::string_view platform);

std::string ToText(const DllStatus& status);
// Both false for text that is not such an object (logged); a missing or non-boolean member is
// false.
DllStatus Parse(std::string_view text);

// Longer marker files are not read: they read as both false.
inline constexpr std::uintmax_t kMaxMarkerBytes = 4096;

// root: the writable folder, without trailing "/". A missing file reads as both false.
DllStatus Read(const std::string& root);
// Written beside the marker and renamed over it; false (logged) on failure.
bool Write(const std::string& root, const DllStatus& status);

}  // namespace CodeUpdateMarker
