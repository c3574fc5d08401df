/*
 * Builds the loading panel's view, runs its Lua text script and moves its progress bar and
 * background pictures each frame. OpenView loads the view, binds its children and lays it out
 * hidden; Init then shows it on its own canvas. Setters store what they show in members before
 * touching a widget, so they work without a view, and BindUIField copies the stored values into a
 * view that arrives later. SetProcess only sets a target, which Update approaches through StepBar
 * until the bar reaches 1. OnDestroy gives back requested assets, the panel's own textures and the
 * bundle.
 */
#include "update/ui_load_panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/assets/game_object_template.h"
#include "engine/canvas.h"
#include "engine/graphic_raycaster.h"
#include "engine/rect_transform.h"
#include "engine/time.h"
#include "foundation/format.h"
#include "foundation/guard.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "platform/host/pakx_helper.h"
#include "resources/file_helper_ex.h"
#include "resources/res_service.h"
#include "resources/sync_res_loader.h"
#include "resources/ui_resource_user.h"
#include "services/platform_sdk.h"
#include "ui/raw_image_border.h"
#include "ui/ui_image.h"
#include "ui/ui_manager.h"
#include "ui/ui_object_utils.h"
#include "ui/ui_outline.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_view_components.h"
#include "ui/ui_text.h"
#include "ui/ui_widgets.h"
#include "update/update_controller_ex.h"

namespace {

namespace fs = std::filesystem;

// A bar step needs more than this many seconds since the last one, so a run from 0 to 1 in steps
// of at most 0.05 takes about a second or longer.
constexpr float kStepTime = 0.05f;
constexpr int kGradientWidth = 4;
constexpr int kGradientHeight = 128;

// A missing root, object or component gives an empty reference and a warning, not a failure. Code
// that uses a bound field therefore has to test it first.
template <class T>
engine::Ref<T> Child(engine::SceneObject* root, std::string_view path) {
    engine::SceneObject* o = root != nullptr ? root->FindByPath(path) : nullptr;
    T* c = o != nullptr ? o->GetComponent<T>() : nullptr;
    if (c == nullptr) QLog::LogWarning("[KeyPath]UILoadPanel BindUIField: no {0} at \"{1}\"", typeid(T).name(), path);
    return engine::Ref<T>(c);
}

engine::Ref<engine::SceneObject> ChildObject(engine::SceneObject* root, std::string_view path) {
    engine::SceneObject* o = root != nullptr ? root->FindByPath(path) : nullptr;
    if (o == nullptr) QLog::LogWarning("[KeyPath]UILoadPanel BindUIField: no object at \"{0}\"", path);
    return engine::Ref<engine::SceneObject>(o);
}

// The writable copy runs only when it is the file the version database recorded: anything else
// (a half-written download, an edited file) falls back to the packaged copy.
std::optional<std::string> VerifiedWritableScript() {
    // A missing file ends here without a warning, since having no writable copy is an ordinary
    // case. The error_code overload keeps a file system error from throwing.
    std::optional<std::string> path = Util::CheckedWritablePath(UILoadPanel::kLoadingScript);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes = FileHelperEx::Instance()->ReadAllBytes(UILoadPanel::kLoadingScript);
    const std::string recorded = ResService::Instance()->GetLocalDBResMd5(UILoadPanel::kLoadingScript);
    if (bytes) {
        std::string text(bytes->begin(), bytes->end());
        // An empty record counts as a mismatch, so a file the database does not know is refused
        // even when it can be read. The hash covers the same bytes that are returned to run.
        if (!recorded.empty() && Md5::Same(Md5::OfText(text), recorded)) return text;
    }
    QLog::LogWarning("[KeyPath]UILoadPanel LoadView: the writable {0} does not match its version record; the packaged copy runs",
                     UILoadPanel::kLoadingScript);
    return std::nullopt;
}

// The verified writable copy, else the packaged one, read once and descrambled.
std::optional<std::string> LoadingScriptText() {
    if (std::optional<std::string> writable = VerifiedWritableScript()) return writable;
    return Guard(
        std::optional<std::string>(),
        [&]() -> std::optional<std::string> {
            std::optional<std::vector<std::uint8_t>> bytes =
                FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(UILoadPanel::kLoadingScript);
            // The throw stays inside Guard, which logs it and returns the empty default. LoadView
            // then goes on without a script.
            if (!bytes) throw std::runtime_error("no packaged loading script");
            return AssetBundleConfig::DecryptData(*bytes);
        },
        "[KeyPath]UILoadPanel LoadView read {0} failed, read it again from the package: {1}", UILoadPanel::kLoadingScript);
}

// Text of nothing but blanks gives an empty string, which the background list skips: " a.png "
// becomes "a.png" and "  " becomes "".
std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

void SetFullScreen(engine::SceneObject* o) {
    engine::RectTransform* rect = o->rectTransform();
    if (rect == nullptr) rect = o->AddComponent<engine::RectTransform>();
    UI::UIRtfUtil::SetFullScreenAnchors(rect);
}

// The outlined white style that keeps a line readable on any background.
void OutlinedWhite(UILib::Text* text) {
    if (text == nullptr) return;
    text->SetColor(engine::Color{1, 1, 1, 1});
    auto* outline = text->sceneObject()->GetComponent<UILib::Outline>();
    if (outline == nullptr) outline = text->sceneObject()->AddComponent<UILib::Outline>();
    outline->SetEffectColor(engine::Color{0, 0, 0, 0.85f});
    outline->SetEffectDistance({1.2f, -1.2f});
    if (auto* shadow = text->sceneObject()->GetComponent<UILib::Shadow>()) {
        shadow->SetEffectColor(engine::Color{0, 0, 0, 0.7f});
        shadow->SetEffectDistance({1.0f, -1.0f});
    }
}

}  // namespace

// Declared in the header at global scope, so it has to stay outside the unnamed namespace above.
// Asset requests are made under this object's address, and OnDestroy returns them by the same
// address.
class UILoadPanelResourceUser : public UI::IUIResourceUser {
public:
    std::string ResourceUserIdentifier() const override { return "UILoadPanel"; }
};

UILoadPanel::UILoadPanel() : resourceUser(std::make_unique<UILoadPanelResourceUser>()) {}
// Defaulted here and not in the header, because the unique_ptr member needs the complete
// UILoadPanelResourceUser to delete it.
UILoadPanel::~UILoadPanel() = default;

UILoadPanel* UILoadPanel::Instance() {
    if (instance) return instance;
    engine::SceneObject* go = engine::SceneObject::Create("UpdateLoadUI");
    // Keeps the object across scene changes; otherwise a scene load would destroy the panel in the
    // middle of an update.
    engine::DontDestroyOnLoad(go);
    instance = go->AddComponent<UILoadPanel>();
    return instance;
}

// Requests are returned while resourceUser still exists, as members are destroyed only after this
// call. The flag is tested before Instance() so that a resource manager already destroyed is not
// asked for again.
void UILoadPanel::OnDestroy() {
    // Cleared only when it points to this panel, so the end of another instance leaves the current
    // one registered.
    if (instance == this) instance = nullptr;
    if (!UI::UIResManager::instanceDestroyed)
        if (UI::UIResManager* res = UI::UIResManager::Instance()) res->ReturnAllRequestedAssets(resourceUser.get());
    for (const TexturePtr& t : textures)
        if (t) engine::DestroyAsset(t.get());
    textures.clear();
    // The bundle may have been unloaded elsewhere, so its state is checked before it is unloaded
    // here.
    if (uiAB && !uiAB->isUnloaded()) uiAB->Unload(true);
    uiAB.reset();
}

// The fallback is passed by value and overwritten only on success, so a missing table or key
// returns it unchanged.
std::string UILoadPanel::LoadingText(const std::string& key, std::string fallback) {
    ReadLoadingModuleString(key, fallback);
    return fallback;
}

void UILoadPanel::ReadLoadingModuleString(const std::string& key, std::string& text) {
    GuardCall(
        [&] {
            LuaScriptMgr* host = LuaScriptMgr::GetInstance();
            engine::lua::LuaTable t = host->GetLuaTable("LoadingModule");
            // Thrown to reach GuardCall's log line; `text` is assigned only in the last step, so a
            // failure before that leaves the caller's default.
            if (!t.IsAlive()) throw std::runtime_error("table LoadingModule not exists");
            if (std::optional<std::string> s = ClientInfo::ConfigText(t.Get(key))) text = std::move(*s);
        },
        "ReadLoadingModuleString {0}, Error: {1}", key);
}

// ---- opening and showing ----

void UILoadPanel::OpenView() {
    PlatformSDK::GetInstance()->CallPlatformFunc("pre_loading", "", "");
    // Set before loading and whatever its result: SetProcess, SetProcessValue and Update do
    // nothing while it is false, and the bar has to run without a view too.
    mHasBar = true;
    // A second call with a view in place skips the loading. When the template was missing uiObj is
    // still empty, so the call tries again. The three steps depend on their order: binding needs
    // the object and layout needs the bound fields.
    if (!uiObj) {
        LoadView();
        BindUIField();
        SetView();
    }
    mIsShowComplete = true;
}

void UILoadPanel::LoadView() {
    std::optional<std::string> script = LoadingScriptText();
    uiAB = SyncResLoader::LoadBundle(kBundle);
    std::shared_ptr<engine::GameObjectTemplate> original =
        uiAB ? uiAB->LoadAsset<engine::GameObjectTemplate>(kTemplate) : nullptr;
    TexturePtr background = SyncResLoader::GetPlatformTexture(kBackground);
    // The script runs before the template is checked, so it is executed even when the method
    // returns early without a view. A script error is logged and does not stop the panel.
    if (script) {
        GuardCall([&] { LuaScriptMgr::GetInstance()->DoString(*script); },
                  "[KeyPath]UILoadPanel LoadView: {0} failed: {1}", kLoadingScript);
    } else {
        QLog::LogWarning("[KeyPath]UILoadPanel LoadView: no {0} in the package", kLoadingScript);
    }
    if (!original) {
        QLog::LogError("[KeyPath]UILoadPanel LoadView: the package has no template {0} in {1}; the panel shows no view",
                       kTemplate, kBundle);
        // The picture is not yet in `textures`, so OnDestroy would not release it; it has to be
        // destroyed on this way out.
        if (background) engine::DestroyAsset(background.get());
        return;
    }
    uiObj = engine::Instantiate(original, sceneObject());
    if (background) {
        // Looked up by path because bgRImg is bound only later, in BindUIField. Adding the picture
        // to `textures` makes the panel its owner.
        if (auto bg = Child<UILib::RawImage>(uiObj.Get(), "bgRImg")) bg->SetTexture(background);
        textures.push_back(background);
    }
    // The template names the rest of its pictures and fonts; the background is the package's.
    if (UI::UIResManager* res = UI::UIResManager::Instance()) {
        engine::SceneObject* background = uiObj->FindByPath("bgRImg");
        for (UILib::TextureReference* ref : uiObj->GetComponentsInChildren<UILib::TextureReference>(true)) {
            // The background is left out so that the template's named texture does not replace the
            // platform picture set just above.
            if (ref->sceneObject() == background || !ref->rawImage) continue;
            res->SetTexture(resourceUser.get(), ref->rawImage.Get(), kTextureDirectory, ref->textureName, {});
        }
        for (UILib::DynamicFontReference* ref : uiObj->GetComponentsInChildren<UILib::DynamicFontReference>(true))
            if (ref->text) res->SetDynamicsFont(resourceUser.get(), ref->text.Get(), ref->fontName, {});
    }
    startLoading = true;
}

void UILoadPanel::BindUIField() {
    engine::SceneObject* root = uiObj.Get();
    if (root == nullptr) return;
    circleImg = Child<UILib::RawImage>(root, "circleImg");
    titleImg = Child<UILib::RawImage>(root, "titleImg");
    bgRImg = Child<UILib::RawImage>(root, "bgRImg");
    jinduSlid = Child<UILib::Slider>(root, "jinduSlid");
    progressBgImg = Child<UILib::Image>(root, "jinduSlid/img_bg");
    progressDecorateImg = Child<UILib::RawImage>(root, "jinduSlid/Decorate");
    progressFillImg = Child<UILib::RawImage>(root, "jinduSlid/Fill Area/Fill");
    totalTxt = Child<UILib::Text>(root, "totalTxt");
    jinduTxt = Child<UILib::Text>(root, "jinduTxt");
    tipTxt = Child<UILib::Text>(root, "tipTxt");
    clearCacheTxt = Child<UILib::Text>(root, "clearCacheTxt");
    uploadLogTxt = Child<UILib::Text>(root, "uploadLogTxt");
    uploadLogTipPanel = ChildObject(root, "uploadLogTipPanel");
    simpleTipsPanel = ChildObject(root, "simpleTipsPanel");
    simpleTipsTxt = Child<UILib::Text>(root, "simpleTipsPanel/simpleTipsTxt");
    confirmPanel = ChildObject(root, "confirmPanel");
    confirmTxt = Child<UILib::Text>(root, "confirmPanel/confirmTxt");
    confirmBtn = Child<UILib::Button>(root, "confirmPanel/confirmBtn");
    cancelBtn = Child<UILib::Button>(root, "confirmPanel/cancelBtn");
    confirmBtnTxt = Child<UILib::Text>(root, "confirmPanel/confirmBtn/Text");
    cancelBtnTxt = Child<UILib::Text>(root, "confirmPanel/cancelBtn/Text");
    // The two entries move into the box only after they were looked up, since the paths above
    // expect them directly under the root.
    if (engine::Ref<engine::SceneObject> box = ChildObject(root, "vBox")) {
        if (clearCacheTxt) clearCacheTxt->sceneObject()->SetParent(box.Get(), false);
        if (uploadLogTxt) uploadLogTxt->sceneObject()->SetParent(box.Get(), false);
    }
    for (UILib::Text* t : {jinduTxt.Get(), tipTxt.Get(), totalTxt.Get()})
        if (t != nullptr) t->sceneObject()->SetActive(true);
    if (jinduSlid) jinduSlid->sceneObject()->SetActive(true);
    // What the flow set before the view existed shows now.
    SetText(tipTxt, mTipText);
    SetText(totalTxt, mTotalText);
    SetText(jinduTxt, mProgressText);
    // Has to follow the loop that activates the lines, or a percentage line hidden earlier by the
    // flow would show again.
    if (jinduTxt) jinduTxt->sceneObject()->SetActive(mProgressTextVisible);
    if (jinduSlid) jinduSlid->SetValueWithoutNotify(mBarValue);
    if (confirmPanel) confirmPanel->SetActive(mConfirmShown);
    // Here the state goes the other way: the template decides whether the tips panel is visible,
    // and the flag follows it.
    if (simpleTipsPanel) mSimpleTipsShown = simpleTipsPanel->activeSelf();
    SetText(simpleTipsTxt, mSimpleTipsText);
    if (uploadLogTipPanel) uploadLogTipPanel->SetActive(false);
    // A question opened before the view existed is still waiting for its answer, so it gets its
    // text and working buttons now.
    if (mConfirmShown) {
        SetText(confirmTxt, mConfirmText);
        HookButtons();
    }
}

void UILoadPanel::SetView() {
    UI::UIManager* ui = UI::UIManager::Instance();
    // The scaler takes the screen size only when it is enabled again.
    if (engine::CanvasScaler* scaler = ui->GetUICanvasScaler()) {
        scaler->SetEnabled(false);
        scaler->SetEnabled(true);
    }
    InitBackgroundCarousel();
    if (engine::SceneObject* layer = ui->GetUILayerParentNode(2)) {
        sceneObject()->SetParent(layer, false);
        SetFullScreen(sceneObject());
    } else {
        QLog::LogWarning("[KeyPath]UILoadPanel SetView: no UI layer 2");
    }
    if (uiObj) {
        uiObj->SetParent(sceneObject(), false);
        SetFullScreen(uiObj.Get());
        MakeBottomGradient();
        // The carousel fitted its picture before the view had its parent and anchors, so the fit
        // is repeated. A texture that is not a Texture2D casts to null, and FitBackground then
        // does nothing.
        if (bgRImg) FitBackground(std::dynamic_pointer_cast<engine::Texture2D>(bgRImg->texture()));
        // Stays hidden until Init, so the half-prepared panel, with its default texts not yet set,
        // is not seen.
        uiObj->SetActive(false);
    }
    InitOneKeyClearCache();
    InitUploadLog();
}

void UILoadPanel::Init() {
    mViewShown = true;
    if (uiObj) uiObj->SetActive(true);
    ShowLoadCircle(true);
    ApplyContrastStyle();
    ShowTips(LoadingText("loading_tips_defalut", "更新中..."));
    mTotalText = LoadingText("loading_CURRENT_LOAING_PROCCESS", "总进度");
    SetText(totalTxt, mTotalText);
    // The flag, circle and texts above are kept for a panel without a view; everything below needs
    // the view's object.
    if (!uiObj) return;
    auto* canvas = uiObj->GetComponent<engine::Canvas>();
    if (canvas == nullptr) canvas = uiObj->AddComponent<engine::Canvas>();
    // With its own sorting the view is ordered by the layer and number set here, not by its place
    // under the parent canvas. Canvas and raycaster are reused when present, so a second Init adds
    // no duplicates.
    canvas->SetOverrideSorting(true);
    canvas->SetSortingLayerName("UINormal");
    canvas->SetSortingOrder(201);
    auto* raycaster = uiObj->GetComponent<engine::GraphicRaycaster>();
    if (raycaster == nullptr) raycaster = uiObj->AddComponent<engine::GraphicRaycaster>();
    raycaster->ignoreReversedGraphics = true;
    raycaster->blockingObjects = engine::GraphicRaycaster::BlockingObjects::All;
    // Brings the layout up to date first, so that the fit below measures the current canvas size
    // and not an earlier one.
    engine::Canvas::ForceUpdateCanvases();
    if (bgRImg) FitBackground(std::dynamic_pointer_cast<engine::Texture2D>(bgRImg->texture()));
}

void UILoadPanel::ApplyContrastStyle() {
    // White leaves a graphic's own colours untinted. Unbound graphics are null here and are
    // skipped.
    for (engine::Graphic* g : {static_cast<engine::Graphic*>(progressBgImg.Get()),
                               static_cast<engine::Graphic*>(progressFillImg.Get()),
                               static_cast<engine::Graphic*>(progressDecorateImg.Get())})
        if (g != nullptr) g->SetColor(engine::Color{1, 1, 1, 1});
    OutlinedWhite(jinduTxt.Get());
    OutlinedWhite(tipTxt.Get());
    OutlinedWhite(totalTxt.Get());
}

// The panel ends inside this call, so no member may be used after it.
void UILoadPanel::Destroy() {
    // OnDestroy gives back the assets and releases the textures and the bundle.
    engine::DestroyImmediate(sceneObject());
}

// ---- background ----

engine::Vector2 UILoadPanel::CanvasSize() {
    UI::UIManager* ui = UI::UIManager::Instance();
    // Without a canvas rectangle the screen's pixel size stands in, which still gives the right
    // proportions for the fit.
    if (ui->uiCanvasRTF) return ui->uiCanvasRTF->rect().size();
    return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

// Scales the picture to cover the canvas without distortion, letting the longer side run over. A
// 1920x1080 picture has aspect 1.78: on a 2400x1080 canvas (2.22) it becomes 2400x1350, on a
// 1440x1080 canvas (1.33) it stays 1920x1080. Zero heights return before they can divide.
void UILoadPanel::FitBackground(const TexturePtr& texture) {
    if (!bgRImg || !texture || texture->height() <= 0) return;
    engine::RectTransform* rect = bgRImg->sceneObject()->rectTransform();
    if (rect == nullptr) return;
    rect->SetAnchorMin({0.5f, 0.5f});
    rect->SetAnchorMax({0.5f, 0.5f});
    const engine::Vector2 canvas = CanvasSize();
    if (canvas.y <= 0) return;
    const float aspect = static_cast<float>(texture->width()) / static_cast<float>(texture->height());
    if (canvas.x / canvas.y > aspect)
        rect->SetSizeDelta({canvas.x, canvas.x / aspect});
    else
        rect->SetSizeDelta({aspect * canvas.y, canvas.y});
}

// Turns the comma-separated list into pictures. "a.png, ,/x/b.png" gives
// "/platform/textures/a.png" and "/x/b.png"; the blank entry is dropped and a leading slash keeps
// the path as written. backgroundImages and backgroundTextures are filled in pairs, because
// ApplyBackground uses one index for both.
void UILoadPanel::InitBackgroundCarousel() {
    backgroundImages.clear();
    backgroundTextures.clear();
    backgroundSwitchElapsedTime = 0.0f;
    currentBackgroundIndex = 0;
    // At least one second, so a zero or negative setting cannot switch the picture every frame.
    backgroundSwitchInterval = std::max(1.0f, static_cast<float>(ClientInfo::loadingBackgroundSwitchInterval));
    QLog::Log("[KeyPath] loading_background_images: {0}", ClientInfo::loadingBackgroundImages);
    std::string_view list = ClientInfo::loadingBackgroundImages;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string name = Trim(list.substr(0, comma));
        // Without a comma the entry was the last one, and the empty rest ends the loop.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (name.empty()) continue;
        const std::string path = name.front() == '/' ? name : Format("/platform/textures/{0}", name);
        TexturePtr texture = SyncResLoader::GetPlatformTexture(path);
        if (!texture) {
            QLog::LogWarning("[KeyPath] loading background texture missing: {0}", path);
            continue;
        }
        textures.push_back(texture);
        backgroundImages.push_back(path);
        backgroundTextures.push_back(texture);
    }
    // With no usable entry the picture already shown becomes the only one. It is not added to
    // `textures`: it is either there already from LoadView or belongs to the template.
    if (backgroundTextures.empty() && bgRImg) {
        if (auto shown = std::dynamic_pointer_cast<engine::Texture2D>(bgRImg->texture())) {
            backgroundImages.push_back(shown->name());
            backgroundTextures.push_back(shown);
        }
    }
    if (!backgroundTextures.empty()) ApplyBackground(0);
}

// The index must be valid in both lists. Callers ensure this by checking that the list is not
// empty or by taking the remainder of its size.
void UILoadPanel::ApplyBackground(int index) {
    currentBackgroundIndex = index;
    const TexturePtr& texture = backgroundTextures[static_cast<std::size_t>(index)];
    if (bgRImg) bgRImg->SetTexture(texture);
    FitBackground(texture);
    QLog::Log("[KeyPath] loading_background_images index: {0} name:{1} interval:{2}s", index,
              backgroundImages[static_cast<std::size_t>(index)], backgroundSwitchInterval);
}

void UILoadPanel::StepBackgroundCarousel(float dt) {
    if (backgroundTextures.size() < 2) return;
    backgroundSwitchElapsedTime += dt;
    if (backgroundSwitchElapsedTime < backgroundSwitchInterval) return;
    // Starts again from zero and drops the time beyond the interval, so a long frame causes one
    // switch and not several.
    backgroundSwitchElapsedTime = 0.0f;
    // Wraps around: with three pictures index 2 is followed by 0.
    ApplyBackground((currentBackgroundIndex + 1) % static_cast<int>(backgroundTextures.size()));
}

void UILoadPanel::MakeBottomGradient() {
    // bottomInfoPanel marks the gradient as made, so a repeated call adds no second panel.
    if (!uiObj || bottomInfoPanel) return;
    engine::SceneObject* panel = engine::SceneObject::Create("bottomInfoPanel", uiObj.Get());
    auto* rect = panel->AddComponent<engine::RectTransform>();
    // Anchored to both lower corners with its pivot at the bottom, the strip spans the full width
    // and is 110 units high.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 0});
    rect->SetPivot({0.5f, 0});
    rect->SetAnchoredPosition({0, 0});
    rect->SetSizeDelta({0, 110});
    auto texture = std::make_shared<engine::Texture2D>("loading_bottom_gradient", kGradientWidth, kGradientHeight,
                                                       engine::TextureFormat::RGBA32, false);
    texture->SetWrapMode(engine::TextureWrapMode::Clamp);
    texture->SetFilterMode(engine::FilterMode::Bilinear);
    for (int y = 0; y < kGradientHeight; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(kGradientHeight - 1);
        // A smooth curve from 0 to 1 that is flat at both ends, so the strip has no visible edge.
        // Alpha is 0.42 in row 0, 0.21 halfway and 0 in row 127.
        const float s = 3 * t * t - 2 * t * t * t;
        for (int x = 0; x < kGradientWidth; ++x) texture->SetPixel(x, y, engine::Color{0, 0, 0, 0.42f * (1 - s)});
    }
    textures.push_back(texture);
    auto* image = panel->AddComponent<UILib::RawImage>();
    image->SetColor(engine::Color{1, 1, 1, 1});
    // The strip is decoration only and must not catch clicks meant for the entries near it.
    image->raycastTarget = false;
    image->SetTexture(texture);
    // Directly after the background among its siblings, so it darkens the picture but is drawn
    // before the texts that follow.
    panel->SetSiblingIndex(bgRImg ? bgRImg->sceneObject()->GetSiblingIndex() + 1 : 1);
    bottomInfoPanel = panel;
}

// ---- texts and the bar ----

void UILoadPanel::SetText(const engine::Ref<UILib::Text>& text, const std::string& value) {
    if (text) text->SetText(value);
}

void UILoadPanel::ShowTips(std::string_view text) {
    mTipText = std::string(text);
    SetText(tipTxt, mTipText);
}

void UILoadPanel::ShowUpdateTips(std::string_view text) {
    // SetProcess and StepBar test this flag before they write the percentage, so the text set here
    // survives the bar's next steps.
    jinduTxtStr = false;
    mProgressText = std::string(text);
    SetText(jinduTxt, mProgressText);
}

void UILoadPanel::SetProgressTextVisible(bool visible) {
    mProgressTextVisible = visible;
    if (jinduTxt) jinduTxt->sceneObject()->SetActive(visible);
}

void UILoadPanel::ShowBarValue() {
    // A percentage without decimals, so 0.35 shows as 35 percent.
    mProgressText = Format("{0:P0}", mBarValue);
    SetText(jinduTxt, mProgressText);
}

void UILoadPanel::SetProcess(float percent) {
    if (!mHasBar) return;
    // Only the target changes; StepBar carries the bar to the end and Update then marks it
    // finished. mIsProcessEnd is left alone, so a bar that has already finished does not finish a
    // second time.
    if (percent >= 1.0f) {
        percentage = 1.0f;
        return;
    }
    if (!(percent >= 0.0f)) percent = 0.0f;  // NaN too
    mIsProcessEnd = false;
    processTime = 0.0f;
    // StepBar only moves upward, so a lower target has to be applied at once: with the bar at 0.6,
    // a call with 0.2 puts it at 0.2.
    if (percent < mBarValue) {
        mBarValue = percent;
        if (jinduSlid) jinduSlid->SetValueWithoutNotify(mBarValue);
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
        // From 1 upward mIsProcessEnd is not cleared; each lower value clears it, so that Update
        // runs again.
        value = 1.0f;
    } else if (value < 1.0f) {
        mIsProcessEnd = false;
    }
    percentage = value;
    mBarValue = value;
    if (jinduSlid) jinduSlid->SetValueWithoutNotify(mBarValue);
    ShowBarValue();
}

void UILoadPanel::ResetProcessbar() {
    if (mHasBar) {
        mBarValue = 0.01f;
        if (jinduSlid) jinduSlid->SetValueWithoutNotify(mBarValue);
        // The target lies below the bar's 0.01, so the bar rests until a higher target is set.
        // Clearing mIsProcessEnd lets Update work again after a finished run.
        percentage = 0.0f;
        QLog::Log("[KeyPath]ResetProcessbar reset process bar to 0%");
        mIsProcessEnd = false;
    }
    if (mHasBar) {
        mTotalText = LoadingText("loading_CURRENT_LOAING_PROCCESS", "总进度");
        SetText(totalTxt, mTotalText);
    }
}

// Makes at most one step per call, however long the frame was. From 0.30 with target 0.425 the bar
// goes to 0.35, 0.40, 0.41, 0.42 and then exactly to 0.425; assigning the target last avoids
// overshoot and lets the test for 1 succeed.
void UILoadPanel::StepBar(float dt) {
    processTime += dt;
    if (mBarValue < percentage && percentage <= 1.0f && processTime > kStepTime) {
        const float ahead = percentage - mBarValue;
        if (ahead > 0.05f)
            mBarValue += 0.05f;
        else if (ahead > 0.01f)
            mBarValue += 0.01f;
        else
            mBarValue = percentage;
        processTime = 0.0f;
        if (jinduSlid) jinduSlid->SetValueWithoutNotify(mBarValue);
        if (jinduTxtStr) ShowBarValue();
    }
    // Checked on each call and not just after a step, so the border effect is started again every
    // frame while the bar is in this range.
    if (mBarValue > 0.0f && mBarValue < 0.2f) {
        for (UILib::RawImage* image : {progressDecorateImg.Get(), progressFillImg.Get()})
            if (image != nullptr)
                if (auto* border = image->sceneObject()->GetComponent<RawImageBorder>()) border->ForceStart();
    }
}

void UILoadPanel::Update() {
    // Once the end is marked the carousel stops as well, and the finish line is logged once per
    // run.
    if (!mHasBar || mIsProcessEnd) return;
    // Unscaled time keeps the bar and the pictures moving while the game's time scale is zero.
    const auto dt = static_cast<float>(engine::Time::unscaledDeltaTime());
    StepBar(dt);
    StepBackgroundCarousel(dt);
    if (mBarValue >= 1.0f) {
        QLog::Log("[KeyPath] Loading Process 100% Finish!");
        mIsProcessEnd = true;
    }
}

void UILoadPanel::ShowLoadCircle(bool isShow) {
    mLoadCircleShown = isShow;
    // The host draws the circle, so it works without a view; the flag records the last request.
    if (isShow)
        PakxHelper::showProgress("Loading...");
    else
        PakxHelper::closeProgress();
}

void UILoadPanel::OnApplicationFocus(bool focused) {
    if (!focused) return;
    UpdateControllerEx* update = UpdateControllerEx::GetInstance(0);
    // Gaining focus is ordinary; only an update stopped on an error is started again, and one
    // still running is not disturbed.
    if (update == nullptr || !update->IsUpdateError()) return;
    QLog::Log("[KeyPath] OnApplicationFocus reconnect");
    RestartFailedUpdate();
}

void UILoadPanel::RestartFailedUpdate() {
    UpdateControllerEx* update = UpdateControllerEx::GetInstance(0);
    // Checked here too, because the method is public and can be called without the focus handler's
    // test.
    if (update == nullptr || !update->IsUpdateError()) return;
    ResetProcessbar();
    // The service is reset before the state changes, so the restarted flow does not begin on data
    // left from the failed run.
    ResService::Instance()->Reset();
    update->ToFirstTimeGame();
}
