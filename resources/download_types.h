#pragma once
// The download request record shared by the resource service's queue, the batch downloader and
// every download provider, with its outcome and file kinds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "resources/diff_file_list.h"

// NO_SPACE: the file or its record found no room on the disk (not tried again: the disk stays full).
enum class DownloadResult : std::int32_t { UNHANDLE = 0, SUCCESS = 1, FAILED = 2, TIME_OUT = 3, MD5_NOT_MATCH = 4, NO_SPACE = 5 };

inline const char* DownloadResultName(DownloadResult r) {
    switch (r) {
        case DownloadResult::UNHANDLE: return "UNHANDLE";
        case DownloadResult::SUCCESS: return "SUCCESS";
        case DownloadResult::FAILED: return "FAILED";
        case DownloadResult::TIME_OUT: return "TIME_OUT";
        case DownloadResult::MD5_NOT_MATCH: return "MD5_NOT_MATCH";
        case DownloadResult::NO_SPACE: return "NO_SPACE";
    }
    return "UNKNOWN";
}

class DownResInfo;

// Completion of one file; called on the main thread.
using DownloadFileCompleteCallback = std::function<void(const DownResInfo&)>;
// Outcome of a whole batch.
using DownloadAllComplete = std::function<void(DownloadResult)>;

// One request: the list entry (priority, md5, version, size, crc) plus what the queue and the
// provider add to it.
class DownResInfo : public DataInfo {
public:
    DownResInfo() = default;
    explicit DownResInfo(const DataInfo& entry) : DataInfo(entry) {}
    // Providers may report a record of a derived type carrying the same fields.
    virtual ~DownResInfo() = default;
    DownResInfo(const DownResInfo&) = default;
    DownResInfo(DownResInfo&&) = default;
    DownResInfo& operator=(const DownResInfo&) = default;
    DownResInfo& operator=(DownResInfo&&) = default;

    std::string Path;  // normalised resource path
    std::int32_t ReqId = 0;
    std::int32_t RetryTime = 0;  // earlier failed tries
    DownloadFileCompleteCallback Callback;
    DownloadResult Result = DownloadResult::UNHANDLE;
    std::int32_t Size = 0;           // bytes received; set only with a body
    std::vector<std::uint8_t> Buffer;  // the body; set only with a body
    std::string OutputPath;          // absolute path in the writable folder
    ::FileType FileType = ::FileType::NormalFile;
};

// A file waiting for the background download or a batch: ordered by priority only.
struct PriorityInfo {
    std::string path;
    std::int32_t priority = 0;
    std::int32_t size = 0;

    int CompareTo(const PriorityInfo& o) const { return priority < o.priority ? -1 : (priority > o.priority ? 1 : 0); }
};
