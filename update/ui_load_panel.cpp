#include "update/ui_load_panel.h"

#include <algorithm>
#include <cmath>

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
