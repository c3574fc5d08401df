#pragma once
// The loading and update panel, a component on its own scene object "UpdateLoadUI" (kept across
// scene changes), as the start-up and the update flow drive it: the tip line, the percentage line,
// the total label, the progress bar (a target value and the value shown), the host's progress
// circle, and the restart of a failed update when the application comes back.
//
// This is the panel without its view: every operation keeps what the view would show, so the
// flow's effect can be read back (TipText, BarValue, ...), but nothing is drawn yet.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/object.h"

class UILoadPanel : public engine::Component {
public:
    // The panel; when there is none (never made, or destroyed) a new "UpdateLoadUI" object with
    // the component. Needs a current player.
    static UILoadPanel* Instance();
    // The panel when there is one; never creates it.
    static UILoadPanel* Existing() { return instance; }

    // Tells the host the panel is about to show ("pre_loading"), then readies the view (the bar
    // exists from here on) and sets IsShowComplete.
    void OpenView();
    // Shows the view and the host's progress circle; the tip line and the total label get their
    // default texts.
    void Init();

    // An absent text gives an empty line.
    void ShowTips(std::string_view text);
    // From now on the percentage line keeps this text instead of following the bar.
    void ShowUpdateTips(std::string_view text);
    void SetProgressTextVisible(bool visible);
    // The bar's target; 1 or more only sets the target to 1; a target below the bar's value puts
    // the bar back to it at once. Nothing before OpenView.
    void SetProcess(float percent);
    // The bar and its target at once, kept within 0 to 1. Nothing before OpenView.
    void SetProcessValue(float value);
    // The bar back to its start (0.01, target 0) and the total label to its text.
    void ResetProcessbar();
    // The host's progress circle with the text "Loading...", or closed.
    void ShowLoadCircle(bool isShow);

    // The mobile-data question: the size of the download in bytes and the answer, true from the
    // confirm button, false from cancel. Hiding it drops the question.
    void ShowConfirmUpdateButton(bool isShow, std::int32_t size, std::function<void(bool)> callback);
    // What the confirmation panel's buttons do: hide the panel, then answer.
    void OnConfirmClicked();
    void OnCancelClicked();
    // The restart question after a code update: confirm answers true, cancel hides the panel and
    // answers false.
    void ShowConfirmRestartButton(bool isShow, std::function<void(bool)> callback);
    // The clear-cache question: confirm answers true, cancel false.
    void ShowConfirmClearCacheButton(bool isShow, std::function<void(bool)> callback);
    bool IsConfirmPanelShown() const { return mConfirmShown; }
    // Which question the confirmation panel asks now (None when it is hidden).
    enum class ConfirmKind { None, Update, Restart, ClearCache };
    ConfirmKind ShownConfirmKind() const { return mConfirmShown ? mConfirmKind : ConfirmKind::None; }
    std::int32_t ConfirmUpdateSize() const { return mConfirmSize; }
    // The host's update alert, forced (the client is too old) or as a reminder.
    void popUpdateAlertView(bool isForce);
    void CloseSimpletipsPanel() { mSimpleTipsShown = false; }
    void HideLoadingInfo() {}

    bool IsProcessEnd() const { return mIsProcessEnd; }
    void SetIsProcessEnd(bool value) { mIsProcessEnd = value; }
    bool IsShowComplete() const { return mIsShowComplete; }

    // What the view shows.
    const std::string& TipText() const { return mTipText; }
    const std::string& ProgressText() const { return mProgressText; }
    const std::string& TotalText() const { return mTotalText; }
    bool IsProgressTextVisible() const { return mProgressTextVisible; }
    float BarValue() const { return mBarValue; }
    float Percentage() const { return percentage; }
    bool IsLoadCircleShown() const { return mLoadCircleShown; }
    bool IsViewShown() const { return mViewShown; }

    // Target value of the bar, 0 to 1.
    float percentage = 0.0f;
    // The percentage line follows the bar until ShowUpdateTips.
    bool jinduTxtStr = true;

protected:
    // Coming back to a client whose update stopped on an error starts it again.
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;

private:
    void ShowBarValue();

    static inline UILoadPanel* instance = nullptr;

    bool mHasBar = false;
    bool mViewShown = false;
    bool mIsProcessEnd = false;
    bool mIsShowComplete = false;
    bool mLoadCircleShown = false;
    bool mProgressTextVisible = true;
    bool mConfirmShown = false;
    bool mSimpleTipsShown = false;
    std::int32_t mConfirmSize = 0;
    ConfirmKind mConfirmKind = ConfirmKind::None;
    std::function<void(bool)> confirmUpdateCallback;
    std::function<void(bool)> confirmRestartCallback;
    std::function<void(bool)> confirmClearCacheCallback;
    void Answer(bool sure);
    float mBarValue = 0.0f;
    std::string mTipText;
    std::string mProgressText;
    std::string mTotalText;
};
