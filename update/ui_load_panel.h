#pragma once
// The loading and update panel, a component on its own scene object "UpdateLoadUI" (kept across
// scene changes) that covers the screen from the first frames until the Lua game takes over: the
// background (one picture or a timed carousel), the progress bar that eases towards its target,
// the percentage, tip and total lines, a dark gradient behind the bottom texts, the clear-cache and
// log-upload entries and the confirmation panel with its four questions. The start-up, the update
// flow and the scripts drive it; texts come from the Lua table LoadingModule, each with a default.
//
// The view comes from the template bundle "ugui/uiprefab/first_loading_view/first_loading_view".
// Every operation also keeps what it shows (TipText, BarValue, ...), so that a package without the
// template still runs its update with the same progress and answers, only without pictures; the
// bar exists from OpenView on, whether or not the template loaded.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class MoveTween;
class RectTransform;
}  // namespace engine

namespace UILib {
class Button;
class Image;
class RawImage;
class Slider;
class Text;
}  // namespace UILib

// The panel's UI resource user (identifier "UILoadPanel"); defined with the panel, out of this
// header, so that it can be included beside the TLS headers, whose "UI" type the UI namespace
// would clash with.
class UILoadPanelResourceUser;

class UILoadPanel : public engine::Component {
public:
    using Answer = std::function<void(bool)>;
    using TexturePtr = std::shared_ptr<engine::Texture2D>;

    static constexpr const char* kBundle = "ugui/uiprefab/first_loading_view/first_loading_view";
    static constexpr const char* kTemplate = "first_loading_view";
    static constexpr const char* kBackground = "/platform/textures/loading_bg.png";
    static constexpr const char* kLoadingScript = "/misc/loading.lua";
    static constexpr const char* kTextureDirectory = "first_loading_tex";

    // The panel; when there is none (never made, or destroyed) a new "UpdateLoadUI" object with
    // the component. Needs a current player.
    static UILoadPanel* Instance();
    // The panel when there is one; never creates it.
    static UILoadPanel* Existing() { return instance; }

    std::string ResourceUserIdentifier() const { return "UILoadPanel"; }
    // What the panel's UI asset requests are made as.
    UILoadPanelResourceUser* ResourceUser() const { return resourceUser.get(); }

    // Tells the host the panel is about to show ("pre_loading"), loads the hidden view, binds its
    // children, lays it out, and sets IsShowComplete. A missing template is logged; the rest of
    // the panel goes on without a view.
    void OpenView();
    // Shows the view and the host's progress circle, styles the texts for contrast, gives the
    // tip line and the total label their default texts and puts the view on its own canvas.
    void Init();
    // Gives back every UI asset, destroys the panel's object, its own textures and its template
    // bundle now; the next Instance makes a new panel.
    void Destroy();
    void HideLoadingInfo() {}

    // An absent text gives an empty line.
    void ShowTips(std::string_view text);
    // From now on the percentage line keeps this text instead of following the bar.
    void ShowUpdateTips(std::string_view text);
    void SetProgressTextVisible(bool visible);
    // The bar's target: 1 or more only sets the target to 1; below 0 counts as 0; a target below
    // the bar's value puts the bar back to it at once. Nothing before OpenView.
    void SetProcess(float percent);
    // The bar and its target at once, kept within 0 to 1. Nothing before OpenView.
    void SetProcessValue(float value);
    // The bar back to its start (0.01, target 0) and the total label to its text.
    void ResetProcessbar();
    // The host's progress circle with the text "Loading...", or closed.
    void ShowLoadCircle(bool isShow);
    // Replaces `text` with the text form of LoadingModule[key] when the table has the key; a
    // failure (no such table, a value without text form) is logged and leaves it.
    static void ReadLoadingModuleString(const std::string& key, std::string& text);
    // The LoadingModule text of `key`, `fallback` when it has none.
    static std::string LoadingText(const std::string& key, std::string fallback);

    // ---- the confirmation panel: each question stays until one of its buttons is pressed ----
    // The mobile-data question; size in bytes. Confirm answers true, cancel false.
    void ShowConfirmUpdateButton(bool isShow, std::int64_t size, Answer callback);
    // The restart question after a code update: confirm answers true; cancel hides the panel and
    // answers false, so the user is never left with a button that does nothing.
    void ShowConfirmRestartButton(bool isShow, Answer callback);
    // The clear-cache question: confirm answers true, cancel false.
    void ShowConfirmClearCacheButton(bool isShow, Answer callback);
    // Whether to run a failed update again: confirm answers true, cancel false.
    void ShowConfirmRetryButton(bool isShow, Answer callback);
    // What the confirmation panel's buttons do (the view's buttons call these): hide the panel,
    // then answer the open question once.
    void OnConfirmClicked();
    void OnCancelClicked();
    // The host's update alert, forced (the client is too old) or as a reminder.
    void popUpdateAlertView(bool isForce);
    // The host empties the writable data folder and the temporary cache folder and restarts.
    static void OneKeyClearCache();
    // The simple tips panel's text (its visibility stays), and hiding it.
    void ShowSimpleTipsPanel(std::string_view text);
    void CloseSimpletipsPanel();

    // ---- the entries under the bar ----
    // The clear-cache entry: a click pauses the main loop and asks; the answer resumes it.
    void InitOneKeyClearCache();
    // The upload entry; before the view is loaded only logs its failure.
    void InitUploadLog();
    // Posts one file of the writable folder to the platform's log upload, over https only.
    void UploadLog(const std::string& logFile);
    // Shows the upload notice and moves it up; a second call restarts the move.
    void ShowUploadLogTipPanel();
    // What a click on the entries does (the view's entries call these).
    void OnClearCacheClicked();
    void OnUploadLogClicked();
    // Runs a failed update again from "FirstTimeGame": the bar back to its start, the resource
    // service's database and lists read anew. What the application coming back does, and the
    // retry question's yes; nothing while the update has not stopped on an error.
    void RestartFailedUpdate();

    // ---- what the panel shows, for the flow and for tests ----
    enum class ConfirmKind { None, Update, Restart, ClearCache, Retry };
    bool IsConfirmPanelShown() const { return mConfirmShown; }
    ConfirmKind ShownConfirmKind() const { return mConfirmShown ? mConfirmKind : ConfirmKind::None; }
    std::int64_t ConfirmUpdateSize() const { return mConfirmSize; }
    const std::string& ConfirmText() const { return mConfirmText; }
    bool IsSimpleTipsShown() const { return mSimpleTipsShown; }
    const std::string& SimpleTipsText() const { return mSimpleTipsText; }
    bool IsProcessEnd() const { return mIsProcessEnd; }
    void SetIsProcessEnd(bool value) { mIsProcessEnd = value; }
    bool IsShowComplete() const { return mIsShowComplete; }
    void SetIsShowComplete(bool value) { mIsShowComplete = value; }
    const std::string& TipText() const { return mTipText; }
    const std::string& ProgressText() const { return mProgressText; }
    const std::string& TotalText() const { return mTotalText; }
    bool IsProgressTextVisible() const { return mProgressTextVisible; }
    float BarValue() const { return mBarValue; }
    float Percentage() const { return percentage; }
    bool IsLoadCircleShown() const { return mLoadCircleShown; }
    bool IsViewShown() const { return mViewShown; }

    // ---- the view, as bound from the template ----
    engine::Ref<engine::SceneObject> uiObj;
    engine::Ref<UILib::RawImage> circleImg, titleImg, bgRImg;
    engine::Ref<UILib::Image> progressBgImg;
    engine::Ref<UILib::RawImage> progressFillImg, progressDecorateImg;
    engine::Ref<UILib::Slider> jinduSlid;
    engine::Ref<UILib::Text> totalTxt, jinduTxt, tipTxt;
    engine::Ref<engine::SceneObject> simpleTipsPanel;
    engine::Ref<UILib::Text> simpleTipsTxt;
    engine::Ref<engine::SceneObject> bottomInfoPanel;
    engine::Ref<engine::SceneObject> confirmPanel;
    engine::Ref<UILib::Text> confirmTxt;
    engine::Ref<UILib::Button> confirmBtn, cancelBtn;
    engine::Ref<UILib::Text> confirmBtnTxt, cancelBtnTxt;
    engine::Ref<UILib::Text> clearCacheTxt, uploadLogTxt;
    engine::Ref<engine::SceneObject> uploadLogTipPanel;

    // Target value of the bar, 0 to 1.
    float percentage = 0.0f;
    // Seconds since the bar last stepped.
    float processTime = 0.0f;
    std::shared_ptr<engine::AssetBundle> uiAB;
    // Textures the panel made or loaded itself; destroyed with it.
    std::vector<TexturePtr> textures;
    std::vector<std::string> backgroundImages;
    std::vector<TexturePtr> backgroundTextures;
    float backgroundSwitchInterval = 5.0f;
    float backgroundSwitchElapsedTime = 0.0f;
    int currentBackgroundIndex = 0;
    bool startLoading = false;
    // The percentage line follows the bar until ShowUpdateTips.
    bool jinduTxtStr = true;
    Answer confirmUpdateCallback;
    Answer confirmRestartCallback;
    Answer confirmClearCacheCallback;
    Answer confirmRetryCallback;
    // The running move of the upload notice.
    engine::Ref<engine::MoveTween> tween;

    // Puts `texture` on the background and fits it to cover the canvas (nothing without either).
    void FitBackground(const TexturePtr& texture);
    // The canvas size the background covers.
    static engine::Vector2 CanvasSize();

    UILoadPanel();
    ~UILoadPanel() override;

protected:
    void Update() override;
    // Coming back to a client whose update stopped on an error starts it again.
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;

private:
    void LoadView();
    void BindUIField();
    void SetView();
    void InitBackgroundCarousel();
    void StepBackgroundCarousel(float dt);
    void ApplyBackground(int index);
    void MakeBottomGradient();
    void ApplyContrastStyle();
    void StepBar(float dt);
    void ShowBarValue();
    void SetText(const engine::Ref<UILib::Text>& text, const std::string& value);
    // Shows the confirmation panel for one question with its message and button labels.
    void OpenQuestion(bool isShow, ConfirmKind kind, const std::string& message, bool withCancel);
    // The stored answer of the open question; the panel is hidden first.
    Answer TakeAnswer();
    void HookButtons();

    static inline UILoadPanel* instance = nullptr;

    std::unique_ptr<UILoadPanelResourceUser> resourceUser;

    bool mHasBar = false;
    bool mViewShown = false;
    bool mIsProcessEnd = false;
    bool mIsShowComplete = false;
    bool mLoadCircleShown = false;
    bool mProgressTextVisible = true;
    bool mConfirmShown = false;
    bool mSimpleTipsShown = false;
    ConfirmKind mConfirmKind = ConfirmKind::None;
    std::int64_t mConfirmSize = 0;
    float mBarValue = 0.0f;
    std::string mTipText;
    std::string mProgressText;
    std::string mTotalText;
    std::string mConfirmText;
    std::string mSimpleTipsText;
};
