#pragma once
// The first open of a package that stores its bundles and script packs scrambled: the packaged
// files of the first-open export (ExportFileRules) are copied, descrambled, into the writable
// folder and recorded in the version database, so later reads need no descrambling. A task on the
// main-loop component does the copying and yields at most once per whole percent, so however many
// files there are the bar and the tip move on about a hundred frames. The state moves on to
// ConfigRequest once client_info export_file is 1, at once when there is nothing to export.
#include <memory>
#include <string>

#include "engine/task.h"
#include "resources/export_file_rules.h"
#include "update/update_state.h"

class ExportFileState : public UpdateState,
                        public ExportFileRules,
                        public std::enable_shared_from_this<ExportFileState> {
public:
    ExportFileState() : UpdateState("ExportFileState") {}

    // The tip for a percentage: "{0}%" without a pattern, the pattern with the percentage for
    // "{0}", else the pattern followed by the percentage and "%".
    std::string GetExportTips(int percentValue) const;

    // Tip pattern, LoadingModule "extracting_file".
    std::string mTipsConfig;

protected:
    void Enter() override;
    void Quit() override;
    void Tick(float elapseTime) override;

private:
    static engine::Task CoroutineExportFile(std::shared_ptr<ExportFileState> self);

    engine::TaskHandle mTask;
};
