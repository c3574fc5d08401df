#include "update/file_download_state.h"

#include "core/client_info.h"
#include "engine/debug.h"
#include "engine/time.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "resources/download_manager.h"
#include "resources/res_service.h"
#include "services/platform_sdk.h"
#include "update/ui_load_panel.h"
#include "update/update_space.h"
#include "update/update_controller_ex.h"

// ---- FileDownload ----

void FileDownloadState::Enter() {
    const std::uint64_t entry = ++mEntry;
    PlatformSDK::GetInstance()->CallPlatformFunc("enter_download", "", "");
    downloading_tips1 = LoadingText("downloading_tips1", "已下载");
    downloading_tips2 = LoadingText("downloading_tips2", "M/");
    downloading_tips3 = LoadingText("downloading_tips3", "M, 下载速度:");
    downloading_tips4 = LoadingText("downloading_tips4", "KB/s");
    downloading_tips5 = LoadingText("downloading_tips5", "MB/s");
    mTipsConfig = LoadingText("downing_files", "正在下载最新文件");
    process_time = 0;
    Panel().ShowTips(mTipsConfig);
    std::weak_ptr<FileDownloadState> weak = weak_from_this();
    DownloadManager::Instance()->AddBatchDownload(DownloadList, [weak, entry](DownloadResult result) {
        std::shared_ptr<FileDownloadState> self = weak.lock();
        if (!self) return;
        // A batch of an earlier entry, or one that ends after the flow moved on, decides nothing.
        if (self->mEntry != entry || Controller().RunningStateName() != self->StateName()) {
            QLog::LogWarning("FileDownload: a batch outcome {0} after the state was left, ignored", DownloadResultName(result));
            return;
        }
        self->UpdateDownloadCompleted(result);
    });
}

void FileDownloadState::Quit() { DownloadManager::Instance()->OnQuitFileDownloadState(); }

std::string FileDownloadState::DownloadTips(float doneMb, float totalMb, float speed) const {
    const bool inMb = speed >= 1024.0f;
    if (inMb) speed /= 1024.0f;
    return Format("{0}{1:N2}{2}{3:N2}{4}{5:N2}{6}", downloading_tips1, doneMb, downloading_tips2, totalMb, downloading_tips3,
                  speed, inMb ? downloading_tips5 : downloading_tips4);
}

void FileDownloadState::Tick(float elapseTime) {
    process_time += elapseTime;
    if (process_time < 1.0f) return;
    process_time = 0;
    DownloadManager* downloads = DownloadManager::Instance();
    const float done = downloads->ShowDownSize();
    const float total = downloads->TotalDownSize();
    UILoadPanel& panel = Panel();
    panel.ShowUpdateTips(DownloadTips(done, total, downloads->ShowDownSpeed()));
    // A batch of nothing but empty files has no size to divide by.
    const float p = (total > 0 ? done / total : 0.0f) * 0.9f + 0.1f;
    panel.SetProcess(p);
    panel.ShowTips(mTipsConfig + std::to_string(static_cast<int>(p * 100.0f)) + "%");
}

void FileDownloadState::UpdateDownloadCompleted(DownloadResult result) {
    UpdateControllerEx& update = Controller();
    switch (result) {
        case DownloadResult::SUCCESS:
            Panel().ShowUpdateTips("");
            QLog::Log("key->path>>>>> download complete file completed");
            if (fileType == FileType::ZipFile) {
                ResService::Instance()->ReloadRemoteVersionJson();
                update.ToFileExtract();
            } else {
                Panel().SetProcess(1.0f);
                update.ToUpdateFinish();
            }
            return;
        case DownloadResult::TIME_OUT:
            update.ToUpdateError(LoadingError::LS_TIMEOUT);
            return;
        case DownloadResult::MD5_NOT_MATCH:
            update.ToUpdateError(ClientInfo::DitchName == "88" ? LoadingError::LS_SERVER_IS_UPDATING
                                                               : LoadingError::LS_MD5_NOT_MATCH);
            return;
        case DownloadResult::UNHANDLE:
            QLog::LogError("FileDownload: the batch ended without a result, counted as a failed download");
            update.ToUpdateError(LoadingError::LS_FILE_DOWNLOAD_ERROR);
            return;
        case DownloadResult::NO_SPACE:
            QLog::LogError("FileDownload: the disk has no room for the update");
            update.ToUpdateError(LoadingError::LS_SPACE_NOT_ENOUGH);
            return;
        case DownloadResult::FAILED:
            break;
    }
    update.ToUpdateError(LoadingError::LS_FILE_DOWNLOAD_ERROR);
}

// ---- FileExtract ----

void FileExtractState::Enter() {
    ++mEntry;
    mTipsConfig = LoadingText("extracting_file", "正在解压文件");
    Panel().ShowTips(mTipsConfig);
    process_time = 0;
    mWorking = false;
}

void FileExtractState::Tick(float) {
    if (!mWorking) {
        // The packages stay until every file is out of them.
        if (std::optional<ZipLoader::Contents> contents = ZipLoader::ContentsOf(extractList);
            contents && !UpdateSpace::Fits(UpdateSpace::PeakBytes(contents->bytes, contents->files), "the unzip")) {
            mWorking = true;
            Controller().ToUpdateError(LoadingError::LS_SPACE_NOT_ENOUGH);
            return;
        }
        std::weak_ptr<FileExtractState> weak = weak_from_this();
        const std::uint64_t entry = mEntry;
        ZipLoader::Instance()->UnzipFile(extractList, [weak, entry](ZipLoader::UnzipResult result) {
            std::shared_ptr<FileExtractState> self = weak.lock();
            if (!self) return;
            if (self->mEntry != entry || Controller().RunningStateName() != self->StateName()) {
                QLog::LogWarning("FileExtract: an unzip outcome {0} after the state was left, ignored",
                                 ZipLoader::UnzipResultName(result));
                return;
            }
            self->UnzipCompleted(result);
        });
        mWorking = true;
    }
    process_time += static_cast<float>(engine::Time::deltaTime());
    if (process_time > 1.0f) {
        Panel().ShowTips(mTipsConfig + ZipLoader::Instance()->GetZipProgressStr());
        process_time = 0;
    }
}

void FileExtractState::UnzipCompleted(ZipLoader::UnzipResult result) {
    if (result == ZipLoader::UnzipResult::NoSpace) {
        QLog::LogError("FileExtract: the disk has no room for the unzipped files");
        Controller().ToUpdateError(LoadingError::LS_SPACE_NOT_ENOUGH);
        return;
    }
    if (result != ZipLoader::UnzipResult::Success) {
        QLog::LogError("FileExtract: unzip ended with {0}", ZipLoader::UnzipResultName(result));
        Controller().ToUpdateError(LoadingError::LS_EXTRACT_ERROR);
        return;
    }
    engine::Debug::Log("key->path>>>>> unzip file completed");
    // The count stays in the log too: an unzip shorter than a second never shows it on the panel.
    QLog::Log("[keypath] FileExtract unzipped {0}", ZipLoader::Instance()->GetZipProgressStr());
    // The packages are gone once unzipped: a later run of the flow has nothing of them to unzip.
    extractList.clear();
    Panel().SetProcess(1.0f);
    Controller().ToUpdateFinish();
}
