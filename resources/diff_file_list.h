#pragma once
// The update's list of changed files, as the configuration answer carries it ("diff_file_list").
#include <cstdint>
#include <map>
#include <string>

// Kind of the files of a list; only a NormalFile download updates the local version record.
enum class FileType : std::int32_t { NormalFile = 0, ZipFile = 1 };

// One entry of a difference list (and the base of a download request).
class DataInfo {
public:
    std::int32_t priority = 0;  // lower is more urgent
    std::string md5;            // hexadecimal, compared without regard to case
    std::int32_t version = 0;
    std::int32_t size = 0;  // bytes
    std::uint32_t crc = 0;  // 0: none
};

class DiffFileList {
public:
    std::map<std::string, DataInfo> list;  // by resource path
    std::int32_t size = 0;                 // sum of the entries' size, kept by whoever adds entries
    FileType file_type = FileType::NormalFile;
};
