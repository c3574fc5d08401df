#include "update/ui_load_panel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/client_info.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "platform/host/pakx_helper.h"
#include "resources/res_service.h"
#include "services/platform_sdk.h"
#include "update/update_controller_ex.h"

namespace {

std::string LoadingText(const char* key, const char* fallback) {
    std::string text = fallback;
    ClientInfo::ReadLoadingModuleString(key, text);
    return text;
}

}  // namespace

UILoadPanel* UILoadPanel::Instance() {
    if (instance) return instance;
    engine::SceneObject* go = engine::SceneObject::Create("UpdateLoadUI");
    engine::DontDestroyOnLoad(go);
    instance = go->AddComponent<UILoadPanel>();
    return instance;
}

void UILoadPanel::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UILoadPanel::OpenView() {
    PlatformSDK::GetInstance()->CallPlatformFunc("pre_loading", "", "");
    mHasBar = true;
    mIsShowComplete = true;
}

void UILoadPanel::Init() {
    mViewShown = true;
    ShowLoadCircle(true);
    mTipText = LoadingText("loading_tips_defalut", "更新中...");
    mTotalText = LoadingText("loading_CURRENT_LOAING_PROCCESS", "总进度");
}

void UILoadPanel::ShowTips(std::string_view text) { mTipText = std::string(text); }

void UILoadPanel::ShowUpdateTips(std::string_view text) {
    jinduTxtStr = false;
    mProgressText = std::string(text);
}

void UILoadPanel::SetProgressTextVisible(bool visible) { mProgressTextVisible = visible; }

void UILoadPanel::ShowBarValue() {
    // Whole percent, half away from zero.
    mProgressText = Format("{0}%", std::lround(static_cast<double>(mBarValue) * 100.0));
}

void UILoadPanel::SetProcess(float percent) {
    if (!mHasBar) return;
    if (percent >= 1.0f) {
        percentage = 1.0f;
        return;
    }
    percent = std::max(percent, 0.0f);
    mIsProcessEnd = false;
    if (percent < mBarValue) {
        mBarValue = percent;
        if (jinduTxtStr) ShowBarValue();
    }
    percentage = percent;
}

void UILoadPanel::SetProcessValue(float value) {
    if (!mHasBar) return;
    if (!(value >= 0.0f)) {  // NaN too
        value = 0.0f;
        mIsProcessEnd = false;
    } else if (value > 1.0f) {
        value = 1.0f;
    } else if (value < 1.0f) {
        mIsProcessEnd = false;
    }
    percentage = value;
    mBarValue = value;
    ShowBarValue();
}

void UILoadPanel::ResetProcessbar() {
    if (mHasBar) {
        mBarValue = 0.01f;
        percentage = 0.0f;
        QLog::Log("[KeyPath]ResetProcessbar reset process bar to 0%");
        mIsProcessEnd = false;
    }
    if (mHasBar) mTotalText = LoadingText("loading_CURRENT_LOAING_PROCCESS", "总进度");
}

void UILoadPanel::ShowLoadCircle(bool isShow) {
    mLoadCircleShown = isShow;
    if (isShow)
        PakxHelper::showProgress("Loading...");
    else
        PakxHelper::closeProgress();
}

void UILoadPanel::OnApplicationFocus(bool focused) {
    if (!focused) return;
    UpdateControllerEx* update = UpdateControllerEx::GetInstance(0);
    if (update == nullptr || !update->IsUpdateError()) return;
    QLog::Log("[KeyPath] OnApplicationFocus reconnect");
    ResetProcessbar();
    ResService::Instance()->Reset();
    update->ToFirstTimeGame();
}

void UILoadPanel::ShowConfirmUpdateButton(bool isShow, std::int32_t size, std::function<void(bool)> callback) {
    mConfirmShown = isShow;
    mConfirmSize = size;
    mConfirmKind = ConfirmKind::Update;
    confirmUpdateCallback = isShow ? std::move(callback) : nullptr;
}

void UILoadPanel::ShowConfirmRestartButton(bool isShow, std::function<void(bool)> callback) {
    mConfirmShown = isShow;
    mConfirmKind = ConfirmKind::Restart;
    confirmRestartCallback = isShow ? std::move(callback) : nullptr;
}

void UILoadPanel::ShowConfirmClearCacheButton(bool isShow, std::function<void(bool)> callback) {
    mConfirmShown = isShow;
    mConfirmKind = ConfirmKind::ClearCache;
    confirmClearCacheCallback = isShow ? std::move(callback) : nullptr;
}

void UILoadPanel::Answer(bool sure) {
    if (!mConfirmShown) return;
    mConfirmShown = false;
    std::function<void(bool)>* slot = nullptr;
    switch (mConfirmKind) {
        case ConfirmKind::Update: slot = &confirmUpdateCallback; break;
        case ConfirmKind::Restart: slot = &confirmRestartCallback; break;
        case ConfirmKind::ClearCache: slot = &confirmClearCacheCallback; break;
        case ConfirmKind::None: break;
    }
    // The answer may open the next question: it is taken out first.
    if (slot == nullptr) return;
    if (auto callback = std::exchange(*slot, nullptr)) callback(sure);
}

void UILoadPanel::OnConfirmClicked() { Answer(true); }

void UILoadPanel::OnCancelClicked() { Answer(false); }

void UILoadPanel::popUpdateAlertView(bool isForce) {
    const std::string message = isForce ? LoadingText("force_update", "当前客户端版本过低，请先更新客户端")
                                        : LoadingText("remind_update", "发现客户端最新版本，游戏更流畅，更新到最新客户端版本");
    PakxHelper::popUpdateAlertView(LoadingText("update_title", ""), message, LoadingText("confirm", "确定"),
                                   LoadingText("cancel", "取消"), ClientInfo::forceUpdateUrl);
}
