/*
 * Downloads one batch of update files, unpacks it when it consists of zip packages, and moves the
 * update flow on to its finish or an error. The download manager calls back for arriving files,
 * which may start an unzip at once, and with the batch's outcome, which picks the next state. Both
 * states work on the extract state's package list and its current Round, which records queued
 * packages, pending unzips and the first failure. StartRound has to run before packages of a new
 * list are queued, or they are counted with the old ones.
 */
#include "update/file_download_state.h"

#include <algorithm>

#include "core/client_info.h"
#include "engine/debug.h"
#include "engine/time.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "resources/download_manager.h"
#include "resources/res_service.h"
#include "resources/version_list.h"
#include "services/platform_sdk.h"
#include "update/ui_load_panel.h"
#include "update/update_space.h"
#include "update/update_controller_ex.h"

// ---- FileDownload ----

void FileDownloadState::Enter() {
    // The callbacks below capture this number, so once the state is entered again those of the
    // earlier batch no longer match and are dropped.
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
    // A pending batch must not keep the state alive. The object has to be owned by a shared_ptr:
    // otherwise this pointer is empty and the callbacks do nothing.
    std::weak_ptr<FileDownloadState> weak = weak_from_this();
    // The packages unzip as they come in once the remote list their entries are checked against
    // is loaded; without the list in this batch they wait for the unzip state.
    mEarly = fileType == FileType::ZipFile && Controller().m_file_extract &&
             DownloadList.list.contains("/" + VersionList::RemoteListZip(ClientInfo::GetOsType()));
    // Reset before the batch is handed over, so packages remembered from an earlier batch cannot
    // be queued for this one.
    mListLoaded = false;
    mArrived.clear();
    auto current = [weak, entry]() -> std::shared_ptr<FileDownloadState> {
        std::shared_ptr<FileDownloadState> self = weak.lock();
        if (!self || self->mEntry != entry || Controller().RunningStateName() != self->StateName()) return nullptr;
        return self;
    };
    DownloadManager::Instance()->AddBatchDownload(
        DownloadList,
        [weak, current](DownloadResult result) {
            std::shared_ptr<FileDownloadState> self = current();
            // A batch of an earlier entry, or one that ends after the flow moved on, decides nothing.
            if (!self) {
                if (weak.lock())
                    QLog::LogWarning("FileDownload: a batch outcome {0} after the state was left, ignored",
                                     DownloadResultName(result));
                return;
            }
            self->UpdateDownloadCompleted(result);
        },
        [current](const std::string& path) {
            if (std::shared_ptr<FileDownloadState> self = current()) self->FileArrived(path);
        });
}

// The order of arrival is free: packages a and b that come before the list wait in mArrived and
// are queued when it loads, while a later package c is queued directly. A file that is neither the
// list nor in extractList is passed over.
void FileDownloadState::FileArrived(const std::string& path) {
    if (!mEarly) return;
    FileExtractState& extract = *Controller().m_file_extract;
    if (path == "/" + VersionList::RemoteListZip(ClientInfo::GetOsType())) {
        if (!ResService::Instance()->ReloadRemoteVersionJson()) {
            // The unzip state loads it again after the batch and reports what it finds.
            mEarly = false;
            return;
        }
        mListLoaded = true;
        // The answers are not needed: a package that UnzipEarly turns down stays out of the
        // Round's queue, and FileExtract deals with it.
        for (const std::string& key : mArrived) extract.UnzipEarly(key);
        mArrived.clear();
        return;
    }
    if (std::find(extract.extractList.begin(), extract.extractList.end(), path) == extract.extractList.end()) return;
    if (mListLoaded)
        extract.UnzipEarly(path);
    else
        mArrived.push_back(path);
}

void FileDownloadState::Quit() { DownloadManager::Instance()->OnQuitFileDownloadState(); }

std::string FileDownloadState::DownloadTips(float doneMb, float totalMb, float speed) const {
    const bool inMb = speed >= 1024.0f;
    // The figure is scaled together with its unit: 1536 becomes 1.5 with the MB/s text, 1023 stays
    // as it is with the KB/s text.
    if (inMb) speed /= 1024.0f;
    return Format("{0}{1:N2}{2}{3:N2}{4}{5:N2}{6}", downloading_tips1, doneMb, downloading_tips2, totalMb, downloading_tips3,
                  speed, inMb ? downloading_tips5 : downloading_tips4);
}

void FileDownloadState::Tick(float elapseTime) {
    process_time += elapseTime;
    if (process_time < 1.0f) return;
    // The surplus over a second is dropped, so two reports are at least a full second apart.
    process_time = 0;
    DownloadManager* downloads = DownloadManager::Instance();
    const float done = downloads->ShowDownSize();
    const float total = downloads->TotalDownSize();
    UILoadPanel& panel = Panel();
    panel.ShowUpdateTips(DownloadTips(done, total, downloads->ShowDownSpeed()));
    // A batch of nothing but empty files has no size to divide by.
    const float p = (total > 0 ? done / total : 0.0f) * 0.9f + 0.1f;
    // The download covers the bar from 0.1 to 1.0: 25 of 100 MB give 0.25 * 0.9 + 0.1 = 0.325,
    // which the cast below cuts to 32%.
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
                // When no arriving file got the list loaded, it is loaded here, before FileExtract
                // queues packages whose entries are checked against it.
                if (!mListLoaded) ResService::Instance()->ReloadRemoteVersionJson();
                update.ToFileExtract();
            } else {
                // Plain files need no unzipping, so the bar is filled here; for packages
                // UnzipCompleted fills it.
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
            // Leaves the switch for the general download error below, as a value outside the
            // enumerators would.
            break;
    }
    update.ToUpdateError(LoadingError::LS_FILE_DOWNLOAD_ERROR);
}

// ---- FileExtract ----

void FileExtractState::Enter() {
    mTipsConfig = LoadingText("extracting_file", "正在解压文件");
    Panel().ShowTips(mTipsConfig);
    process_time = 0;
    // Makes the next Tick queue what is left. The Round is not replaced here, because it may
    // already hold unzips started during the download.
    mWorking = false;
}

// Callbacks hold the Round weakly, so replacing it here destroys the old one and late outcomes
// find nothing to change.
void FileExtractState::StartRound() { mRound = std::make_shared<Round>(); }

void FileExtractState::Queue(const std::string& key) {
    std::weak_ptr<Round> weak = mRound;
    mRound->queued.push_back(key);
    // Counted before the request is made, so the outcome finds its package in pending however
    // early it comes.
    ++mRound->pending;
    ZipLoader::Instance()->UnzipFile({key}, [weak, key](ZipLoader::UnzipResult result) {
        std::shared_ptr<Round> round = weak.lock();
        if (!round) {
            QLog::LogWarning("FileExtract: an unzip outcome {0} of {1} for an earlier update, ignored",
                             ZipLoader::UnzipResultName(result), key);
            return;
        }
        // Success and failure both lower the count, or FileExtract would wait for ever. An error
        // followed by NoSpace stays that first error.
        --round->pending;
        if (result != ZipLoader::UnzipResult::Success && round->failure == ZipLoader::UnzipResult::Success)
            round->failure = result;
    });
}

bool FileExtractState::UnzipEarly(const std::string& key) {
    // After one package found no room, the later ones of this Round are refused as well, even a
    // smaller one that might fit.
    if (mRound->noRoom || std::find(mRound->queued.begin(), mRound->queued.end(), key) != mRound->queued.end())
        return false;
    std::optional<ZipLoader::Contents> contents = ZipLoader::ContentsOf({key});
    if (!contents) return false;  // the unzip state reports what is wrong with it
    if (!UpdateSpace::Fits(UpdateSpace::PeakBytes(contents->bytes, contents->files), "the unzip")) {
        mRound->noRoom = true;
        return false;
    }
    QLog::Log("[keypath] FileExtract unzips {0} while the download goes on", key);
    Queue(key);
    return true;
}

void FileExtractState::Tick(float) {
    if (!mWorking) {
        if (mRound->noRoom) {
            mWorking = true;
            Controller().ToUpdateError(LoadingError::LS_SPACE_NOT_ENOUGH);
            return;
        }
        // With a, b and c in extractList and a queued already, b and c are left. Their room is
        // checked together; if their contents cannot be read they are queued without that check,
        // and the unzip's own outcome decides.
        std::vector<std::string> rest;
        for (const std::string& key : extractList)
            if (std::find(mRound->queued.begin(), mRound->queued.end(), key) == mRound->queued.end()) rest.push_back(key);
        // The packages stay until every file is out of them.
        if (std::optional<ZipLoader::Contents> contents = ZipLoader::ContentsOf(rest);
            contents && !UpdateSpace::Fits(UpdateSpace::PeakBytes(contents->bytes, contents->files), "the unzip")) {
            mWorking = true;
            Controller().ToUpdateError(LoadingError::LS_SPACE_NOT_ENOUGH);
            return;
        }
        // One request a package: they unzip side by side.
        for (const std::string& key : rest) Queue(key);
        mWorking = true;
    }
    // This can hold in the very Tick that did the queuing: with an empty list, or when the early
    // unzips are all done.
    if (mRound->pending == 0) {
        // Copied first, since StartRound drops the Round that holds it.
        const ZipLoader::UnzipResult result = mRound->failure;
        // Once decided, a later run of the flow starts afresh.
        StartRound();
        UnzipCompleted(result);
        return;
    }
    process_time += static_cast<float>(engine::Time::deltaTime());
    if (process_time > 1.0f) {
        Panel().ShowTips(mTipsConfig + ZipLoader::Instance()->GetZipProgressStr());
        process_time = 0;
    }
}

// On a failure extractList keeps its packages while the new Round has none queued, so another run
// with the same list asks for them all again.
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
