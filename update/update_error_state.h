#pragma once
// The stop of an update: the panel shows the error's text and code ("文件下载失败   错误码(100)";
// the user's own cancel, 200, shows its text alone), the host's progress circle closes and every
// pending download and write of the resource service is dropped. The logs went out before
// (UpdateControllerEx::ToUpdateError). Entered again with a new code, it shows the new one; it is
// left only from outside: the application coming back restarts the flow, and so does the retry
// question that a script pack which cannot be loaded (800) opens, as nothing else would bring
// the pack again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "update/update_controller_ex.h"
#include "update/update_state.h"

class UpdateErrorState : public UpdateState, public std::enable_shared_from_this<UpdateErrorState> {
public:
    struct ErrorRow {
        std::int32_t code;
        std::string key;  // of LoadingModule
        std::string text;  // when LoadingModule has none
    };

    UpdateErrorState() : UpdateState("UpdateError") {}

    // The code the next entry shows.
    void UpdateError(LoadingError error) { m_update_error = error; }
    LoadingError ShownError() const { return m_update_error; }

    // The sixteen codes with their keys and texts, in table order.
    static std::vector<ErrorRow> ErrorTable();
    // The panel's tip for a code.
    std::string ErrorTips(LoadingError error) const;

    void Free() override { mErrorList.clear(); }

protected:
    void Enter() override;
    void Quit() override;

private:
    LoadingError m_update_error = LoadingError::LS_FILE_DOWNLOAD_ERROR;
    // Counts the entries, so that a late answer to an earlier entry's question does nothing.
    std::uint64_t mEntry = 0;
    std::vector<ErrorRow> mErrorList;
};
