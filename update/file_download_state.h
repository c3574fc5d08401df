#pragma once
// The download and unzip states of the update, with what the configuration request hands them:
// the difference list and its kind, and the zip packages to unzip.
#include <string>
#include <vector>

#include "resources/diff_file_list.h"
#include "update/update_state.h"

class FileDownloadState : public UpdateState {
public:
    FileDownloadState() : UpdateState("FileDownload") {}

    DiffFileList DownloadList;
    FileType fileType = FileType::NormalFile;
};

class FileExtractState : public UpdateState {
public:
    FileExtractState() : UpdateState("FileExtract") {}

    std::vector<std::string> extractList;
};
