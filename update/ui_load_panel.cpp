#include "update/ui_load_panel.h"

#include "services/platform_sdk.h"

void UILoadPanel::OpenView() {
    PlatformSDK::GetInstance()->CallPlatformFunc("pre_loading", "", "");
    mShown = true;
}
