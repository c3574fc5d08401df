// The loading panel's questions, the host's update alert, the simple tips panel and the two
// entries under the bar (clear the cache, upload the logs).
#include <filesystem>
#include <string>
#include <utility>

#include "core/client_info.h"
#include "core/xclient_proxy.h"
#include "engine/rect_transform.h"
#include "engine/tween.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "platform/host/pakx_helper.h"
#include "services/http_manager.h"
#include "services/x_device.h"
#include "ui/event_listener.h"
#include "ui/ui_text.h"
#include "ui/ui_widgets.h"
#include "update/ui_load_panel.h"

namespace {

bool IsHttps(std::string_view url) { return url.size() > 8 && url.substr(0, 8) == "https://"; }

}  // namespace

// ---- the confirmation panel ----

void UILoadPanel::OpenQuestion(bool isShow, ConfirmKind kind, const std::string& message, bool withCancel) {
    // The kind recorded here decides which callback slot TakeAnswer empties later, so the Show
    // functions fill their own slot before they call this.
    mConfirmShown = isShow;
    mConfirmKind = kind;
    mConfirmText = message;
    if (confirmPanel) confirmPanel->SetActive(isShow);
    SetText(confirmTxt, message);
    // False leaves the cancel button as it stands instead of hiding it; ShowConfirmRestartButton
    // sets its visibility itself and passes false.
    if (cancelBtn && withCancel) cancelBtn->sceneObject()->SetActive(true);
    HookButtons();
}

// The listeners' handlers are replaced by every question, so the buttons always answer the one
// that is open.
void UILoadPanel::HookButtons() {
    // Both handlers capture this reference and test it at click time, so a click that arrives
    // after the panel is gone does nothing.
    engine::Ref<UILoadPanel> self(this);
    if (confirmBtn)
        UI::ButtonListener::Get(confirmBtn.Get())->onClick = [self](engine::PointerEventData&) {
            if (self) self->OnConfirmClicked();
        };
    if (cancelBtn)
        UI::ButtonListener::Get(cancelBtn.Get())->onClick = [self](engine::PointerEventData&) {
            if (self) self->OnCancelClicked();
        };
}

// The size is in bytes. It becomes a double before the two divisions, so the fraction survives:
// 5767168 bytes give 5.5 for the message.
void UILoadPanel::ShowConfirmUpdateButton(bool isShow, std::int64_t size, Answer callback) {
    mConfirmSize = size;
    confirmUpdateCallback = std::move(callback);
    SetText(confirmBtnTxt, LoadingText("confirm_update", "确 定"));
    SetText(cancelBtnTxt, LoadingText("cancel_update", "取 消"));
    // The number stands between two separately translated halves. The first opens the bracket and
    // the second closes it after the unit, so a change to one text has to fit the other.
    const std::string message = FormatValues(
        "{0}{1:N2}{2}",
        {ToFormatArg(LoadingText("tips_update_content1", "你当前未使用Wifi，是否使用手机流量下载资源? (约")),
         ToFormatArg(static_cast<double>(size) / 1024.0 / 1024.0), ToFormatArg(LoadingText("tips_update_content2", "MB)"))});
    OpenQuestion(isShow, ConfirmKind::Update, message, true);
}

void UILoadPanel::ShowConfirmRestartButton(bool isShow, Answer callback) {
    confirmRestartCallback = std::move(callback);
    // Set here because OpenQuestion, called with withCancel false, does not touch this button.
    if (cancelBtn) cancelBtn->sceneObject()->SetActive(isShow);
    if (confirmBtn) confirmBtn->sceneObject()->SetLocalPosition({0, -80, 0});
    SetText(confirmBtnTxt, LoadingText("confirm_update", "确 定"));
    OpenQuestion(isShow, ConfirmKind::Restart, LoadingText("tips_restart", "游戏已更新，请重启游戏体验最新功能"), false);
}

void UILoadPanel::ShowConfirmClearCacheButton(bool isShow, Answer callback) {
    confirmClearCacheCallback = std::move(callback);
    SetText(confirmBtnTxt, LoadingText("confirm_update", "确 定"));
    SetText(cancelBtnTxt, LoadingText("cancel_update", "取 消"));
    OpenQuestion(isShow, ConfirmKind::ClearCache,
                 LoadingText("tips_clear_cache",
                             "在游戏启动至登录过程中出现异常时，可一键恢复客户端（请谨慎使用）。大侠是否确认一键恢复？"),
                 true);
}

// Also withdraws the question: UpdateErrorState::Quit passes false and a null callback, which
// empties the slot and hides the panel without any answer being given.
void UILoadPanel::ShowConfirmRetryButton(bool isShow, Answer callback) {
    confirmRetryCallback = std::move(callback);
    SetText(confirmBtnTxt, LoadingText("retry_update", "重 试"));
    SetText(cancelBtnTxt, LoadingText("cancel_update", "取 消"));
    OpenQuestion(isShow, ConfirmKind::Retry, LoadingText("tips_retry_update", "更新未能完成，是否重新更新？"), true);
}

// Closes the open question and hands its callback to the caller. The shown flag drops first, so a
// second click on either button finds nothing to answer. ClearCache is the fallback of the chain
// below, so a new kind needs its own slot and its own branch here, or it would take the
// clear-cache callback.
UILoadPanel::Answer UILoadPanel::TakeAnswer() {
    mConfirmShown = false;
    if (confirmPanel) confirmPanel->SetActive(false);
    Answer* slot = mConfirmKind == ConfirmKind::Update    ? &confirmUpdateCallback
                   : mConfirmKind == ConfirmKind::Restart ? &confirmRestartCallback
                   : mConfirmKind == ConfirmKind::Retry   ? &confirmRetryCallback
                                                          : &confirmClearCacheCallback;
    // The answer may open the next question: it is taken out first.
    return std::exchange(*slot, nullptr);
}

// A question opened without a callback simply closes: TakeAnswer still hides the panel, and the
// empty answer is not called.
void UILoadPanel::OnConfirmClicked() {
    if (!mConfirmShown) return;
    if (Answer answer = TakeAnswer()) answer(true);
}

void UILoadPanel::OnCancelClicked() {
    if (!mConfirmShown) return;
    // The kind is read before the answer runs, because an answer may open another question and
    // overwrite it.
    if (mConfirmKind == ConfirmKind::Restart) QLog::Log("[KeyPath]UILoadPanel restart cancelled; the new code runs at the next start");
    if (Answer answer = TakeAnswer()) answer(false);
}

// The force flag selects only the message. The title, both button texts and the address go to the
// host in either case.
void UILoadPanel::popUpdateAlertView(bool isForce) {
    const std::string message = isForce ? LoadingText("force_update", "当前客户端版本过低，请先更新客户端")
                                        : LoadingText("remind_update", "发现客户端最新版本，游戏更流畅，更新到最新客户端版本");
    PakxHelper::popUpdateAlertView(LoadingText("update_title", ""), message, LoadingText("confirm", "确定"),
                                   LoadingText("cancel", "取消"), ClientInfo::forceUpdateUrl);
}

// Static, so the confirmation's answer can call it without holding the panel. The clearing has to
// be requested before the restart, which would otherwise bring the application back with the old
// cache.
void UILoadPanel::OneKeyClearCache() {
    PakxHelper::ClearCache();
    PakxHelper::RestartApp();
}

void UILoadPanel::ShowSimpleTipsPanel(std::string_view text) {
    // The text is copied into the member, so the caller's buffer need not outlive the call.
    mSimpleTipsText = std::string(text);
    SetText(simpleTipsTxt, mSimpleTipsText);
}

void UILoadPanel::CloseSimpletipsPanel() {
    mSimpleTipsShown = false;
    if (simpleTipsPanel) simpleTipsPanel->SetActive(false);
}

// ---- the entries ----

void UILoadPanel::InitOneKeyClearCache() {
    // The text object is itself the click target, so without it there is no entry to set up.
    if (!clearCacheTxt) return;
    SetText(clearCacheTxt, LoadingText("one_key_clear_cache", "一键清理"));
    clearCacheTxt->sceneObject()->SetActive(true);
    engine::Ref<UILoadPanel> self(this);
    UI::ClickListener::Get(clearCacheTxt.Get())->onClick = [self](engine::PointerEventData&) {
        if (self) self->OnClearCacheClicked();
    };
}

void UILoadPanel::OnClearCacheClicked() {
    QLog::Log("[KeyPath]UpdateFinish request for comfirm clear cache");
    // Nothing of the update or of Lua may move while the user decides.
    xClientProxy::Pause();
    // Resume comes before the result is looked at, so a refusal lets the client go on just as a
    // confirmation does. It balances the Pause above, and since TakeAnswer empties the slot, one
    // question cannot resume twice. The callback captures nothing and works through static
    // functions alone.
    ShowConfirmClearCacheButton(true, [](bool result) {
        xClientProxy::Resume();
        QLog::Log("[KeyPath]UILoadPanel confirm clear cache result {0}", result);
        if (result) OneKeyClearCache();
    });
}

void UILoadPanel::InitUploadLog() {
    QLog::Log("[KeyPath]UILoadPanel InitUploadLog");
    if (!uploadLogTxt) {
        QLog::Log("[KeyPath]UILoadPanel InitUploadLog fail");
        return;
    }
    SetText(uploadLogTxt, LoadingText("log_upload", "上传日志"));
    uploadLogTxt->sceneObject()->SetActive(true);
    engine::Ref<UILoadPanel> self(this);
    UI::ClickListener::Get(uploadLogTxt.Get())->onClick = [self](engine::PointerEventData&) {
        if (self) self->OnUploadLogClicked();
    };
}

// The two files are sent independently: a refusal of the first does not keep the second from being
// tried.
void UILoadPanel::OnUploadLogClicked() {
    UploadLog("client.log");
    UploadLog("last_client.log");
    ShowUploadLogTipPanel();
}

void UILoadPanel::UploadLog(const std::string& logFile) {
    QLog::Log("[KeyPath]UILoadPanel UploadLog1 {0}", logFile);
    // The name is resolved against the writable directory, so callers pass a bare file name and
    // not a full path.
    const std::string path = XDevice::GetInstance()->getWritablePath(logFile);
    QLog::Log("[KeyPath]UILoadPanel UploadLog2 {0}", path);
    // The logs describe the device and the player: they leave it only over verified TLS.
    if (!IsHttps(ClientInfo::PlatUrl)) {
        QLog::LogWarning("[KeyPath]UILoadPanel UploadLog {0} refused: the platform address is not https", logFile);
        return;
    }
    // The request is fully described before StartToUploadFile at the end; a new parameter belongs
    // above that call. The ids and the role name are fixed values, so only the platform name and
    // the file tell one upload from another.
    HttpManager http(false);
    http.SetUrl(ClientInfo::PlatUrl + "/api/upload_clientlog.php");
    http.SetIsPost(true);
    http.SetParams("s_id", "0");
    http.SetParams("plat_id", "0");
    http.SetParams("role_id", "0");
    http.SetParams("role_name", "specialLoadPanel");
    http.SetParams("plat_user_name", ClientInfo::PlatName + "_unknown");
    http.SetUpLoadPath("myFile", path);
    http.SetLoadPriority(0);
    http.SetHttpsOnly(true);
    http.StartToUploadFile();
    QLog::Log("[KeyPath]UILoadPanel UploadLog3");
}

void UILoadPanel::ShowUploadLogTipPanel() {
    if (!uploadLogTipPanel) return;
    engine::SceneObject* notice = uploadLogTipPanel.Get();
    if (engine::SceneObject* tip = notice->FindByPath("uploadLogTip"))
        if (auto* text = tip->GetComponent<UILib::Text>()) text->SetText(LoadingText("tips_upload_text", "日志已上传"));
    // A second tap may come while the notice is still moving. The old tween is finished and killed
    // before the notice is shown again, because its closing callback hides the same object and
    // would otherwise cut the new showing short.
    if (engine::MoveTween* running = tween.Get()) {
        running->Complete();
        running->Kill();
    }
    // The move leaves the notice at the end of its path, so each showing puts it back to the start
    // first.
    if (engine::RectTransform* rect = notice->rectTransform()) rect->SetAnchoredPosition({0, 130});
    notice->SetActive(true);
    // The notice may be destroyed while the tween runs, so the closing callback tests this
    // reference before it hides the object.
    engine::Ref<engine::SceneObject> target(notice);
    // Kept in the member so that the next call can find a tween that is still running.
    tween = engine::Tween::LocalMoveY(notice, 160, 0.5f, false, [target] {
        if (target) target->SetActive(false);
    });
}
