#pragma once
// The download and unzip states of the update, with what the configuration request hands them:
// the difference list and its kind, and the zip packages to unzip.
//
// FileDownload gives the list to the batch downloader and reports size, speed and progress once a
// second; the batch's one outcome decides: the unzip (zip packages), the finish, or an error code.
// A zip package goes to the zip loader as soon as the download has it whole and verified and the
// new remote list (which its entries are checked against) is loaded, so packages unzip while the
// rest download, several at once. FileExtract queues the packages not handed over yet, waits for
// all of them and reports their count once a second; its one outcome is the finish or 900 (the
// first failure decides). FileDownload ignores an outcome meant for an earlier entry or arriving
// after the flow has left it; FileExtract one meant for an earlier list of packages.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resources/diff_file_list.h"
#include "resources/download_types.h"
#include "resources/zip_loader.h"
#include "update/update_state.h"

class FileDownloadState : public UpdateState, public std::enable_shared_from_this<FileDownloadState> {
public:
    FileDownloadState() : UpdateState("FileDownload") {}

    // The completion of the whole batch. UNHANDLE (a batch that ended without a verdict) counts
    // as a failed download: the flow must not wait for ever.
    void UpdateDownloadCompleted(DownloadResult result);

    // The percentage line of one report: done and total in megabytes, speed in bytes per
    // millisecond (1024 or more is shown in MB/s).
    std::string DownloadTips(float doneMb, float totalMb, float speed) const;

    DiffFileList DownloadList;
    FileType fileType = FileType::NormalFile;
    std::string downloading_tips1 = "已下载";
    std::string downloading_tips2 = "M/";
    std::string downloading_tips3 = "M, 下载速度:";
    std::string downloading_tips4 = "KB/s";
    std::string downloading_tips5 = "MB/s";
    std::string mTipsConfig = "正在下载最新文件";
    float process_time = 0;

protected:
    void Enter() override;
    void Quit() override;
    void Tick(float elapseTime) override;

private:
    // A file of the batch is in: the new remote list is loaded, a package unzipped early.
    void FileArrived(const std::string& path);

    std::uint64_t mEntry = 0;
    bool mEarly = false;       // this batch unzips its packages as they arrive
    bool mListLoaded = false;  // the batch's remote list is in and loaded
    std::vector<std::string> mArrived;  // packages in before the list
};

class FileExtractState : public UpdateState, public std::enable_shared_from_this<FileExtractState> {
public:
    FileExtractState() : UpdateState("FileExtract") {}

    void UnzipCompleted(ZipLoader::UnzipResult result);

    // A new list of packages: unzips queued for an earlier one decide nothing more.
    void StartRound();
    // Queues one package of extractList now, unless it is queued already or the disk has no room
    // for what it holds (FileExtract then stops with that). False when it was not queued.
    bool UnzipEarly(const std::string& key);

    std::vector<std::string> extractList;
    std::string mTipsConfig = "正在解压文件";
    float process_time = 0;
    bool mWorking = false;

protected:
    void Enter() override;
    void Tick(float elapseTime) override;

private:
    // The unzips of one list of packages, queued while downloading or by FileExtract.
    struct Round {
        std::vector<std::string> queued;
        int pending = 0;
        bool noRoom = false;  // a package found too little room: the unzip state stops with 302
        ZipLoader::UnzipResult failure = ZipLoader::UnzipResult::Success;
    };
    void Queue(const std::string& key);

    std::shared_ptr<Round> mRound = std::make_shared<Round>();
};
