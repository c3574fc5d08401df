#include "update/export_file_state.h"

#include <algorithm>
#include <vector>

#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/xclient_proxy.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "resources/file_helper_ex.h"
#include "resources/res_service.h"
#include "update/ui_load_panel.h"
#include "update/update_controller_ex.h"

std::string ExportFileState::GetExportTips(int percentValue) const {
    if (mTipsConfig.empty()) return Format("{0}%", percentValue);
    if (mTipsConfig.find("{0}") != std::string::npos) return Format(mTipsConfig, percentValue);
    return Format("{0}{1}%", mTipsConfig, percentValue);
}

void ExportFileState::Enter() {
    mTipsConfig.clear();
    ClientInfo::ReadLoadingModuleString("extracting_file", mTipsConfig);
    UILoadPanel& panel = Panel();
    panel.SetProgressTextVisible(false);
    panel.ShowTips(GetExportTips(0));
    panel.SetProcessValue(0.0f);

    ResService* res = ResService::Instance();
    if (!res->NeedPackageExport() || res->CheckExportFlag()) {
        Controller().ToConfigRequest();
        return;
    }
    mTask = xClientProxy::StartCoroutineFunc(CoroutineExportFile(shared_from_this()));
    if (!mTask && !res->CheckExportFlag()) {
        // Without a main loop nothing would ever export; the files are exported when first read.
        QLog::LogError("ExportFileState: no main loop to run the export on");
        Controller().ToConfigRequest();
    }
}

void ExportFileState::Tick(float) {
    if (ResService::Instance()->CheckExportFlag()) Controller().ToConfigRequest();
}

void ExportFileState::Quit() {
    // A flow that left before the export ended starts a new one when it comes back.
    if (mTask) xClientProxy::StopCoroutineFunc(mTask);
    mTask = {};
    Panel().SetProgressTextVisible(true);
}

engine::Task ExportFileState::CoroutineExportFile(std::shared_ptr<ExportFileState> self) {
    // The keys as they are now, in the map's order: the walk spans frames.
    std::vector<std::string> required;
    for (const auto& entry : AssetBundleConfig::nameMap)
        if (IsFirstOpenRequiredExportFile(entry.first)) required.push_back(entry.first);
    const int totalNum = static_cast<int>(required.size());
    QLog::Log("CoroutineExportFile total num {0} ", totalNum);

    bool allLanded = true;
    if (totalNum > 0) {
        int exportNum = 0;
        int lastPercent = -1;
        for (const std::string& path : required) {
            // A file the database already knows is the writable copy's business; one that cannot
            // be written is skipped and exported on demand when first read.
            ResService* res = ResService::Instance();
            if (res->GetLocalDBResVersion(path) == 0) {
                bool outOfSpace = false;
                const bool exported = FileHelperEx::Instance()->ExportDecryptFile(path, path, &outOfSpace);
                if (outOfSpace) {
                    // What is exported stays exported (and recorded); the rest waits for room.
                    QLog::LogError("[KeyPath] CoroutineExportFile: no room on the disk for {0}", path);
                    self->mTask = {};
                    Controller().ToUpdateError(LoadingError::LS_SPACE_NOT_ENOUGH);
                    co_return;
                }
                allLanded = exported && res->MarkResExportedFromPackage(path) && allLanded;
            }
            ++exportNum;
            UILoadPanel& panel = Panel();
            panel.SetProcessValue(static_cast<float>(exportNum) / static_cast<float>(totalNum));
            const int percent = std::clamp(static_cast<int>(static_cast<long long>(exportNum) * 100 / totalNum), 0, 100);
            panel.ShowTips(self->GetExportTips(percent));
            if (percent != lastPercent) {
                lastPercent = percent;
                co_await engine::NextFrame{};
            }
        }
        UILoadPanel& panel = Panel();
        panel.ShowTips(self->GetExportTips(100));
        panel.SetProcessValue(1.0f);
    }
    if (allLanded) {
        ResService::Instance()->MarkExportFlag();
        co_return;
    }
    // Recorded as done only once every file is in: the next start exports the rest.
    QLog::LogWarning("[KeyPath] CoroutineExportFile: not every file was exported, the export runs again at the next start");
    self->mTask = {};
    Controller().ToConfigRequest();
}
