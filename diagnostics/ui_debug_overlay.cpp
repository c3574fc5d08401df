/*
 * Gathers the names of open UI views and draws them as a scaled immediate-mode window. Update only
 * flips isVisible; each OnGUI call while visible then refreshes the styles, lays out the panel,
 * collects the names if it is expanded, and hands them to DrawPanel through the window callback.
 * The styles come first because the layout reads _scaleMultiplier and _cachedItemHeight, which
 * UpdateStyles sets. _panelRect carries the position from one call to the next, so a drag lasts,
 * while its size is worked out anew. A click on a row ends in CopyName, which strips the layer
 * prefix that GetRealActiveUINames put there.
 */
#include "diagnostics/ui_debug_overlay.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/clipboard.h"
#include "engine/debug.h"
#include "engine/input.h"
#include "engine/unicode_case.h"
#include "ui/ui_manager.h"
#include "ui/ui_view_components.h"

namespace {

// Measures are whole pixels, halves going to the even neighbour.
float N(float x) { return std::nearbyint(x); }

// Returns a view into the caller's characters, so it must not outlive them. Text of blanks alone
// gives an empty view; once a first non-blank is found the second search must succeed too. For "
// ab " first is 2 and last is 3, so two characters are kept.
std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

}  // namespace

// The closing bracket matters beyond display: CopyName finds the end of the prefix by the first
// ']', so a prefix must hold exactly one, at its end.
const char* UIDebugOverlay::GetLayerPrefix(int uiLayer) {
    switch (uiLayer) {
        case 0: return "[Lowest]";
        case 1: return "[Bottom]";
        case 2: return "[Normal]";
        case 3: return "[Top]";
        case 4: return "[FullScreen]";
        case 5: return "[Popup]";
        case 6: return "[Highest]";
        default: return "[UI]";
    }
}

void UIDebugOverlay::Awake() {
    engine::DontDestroyOnLoad(sceneObject());
    const auto screenHeight = static_cast<float>(engine::Screen::height());
    // Only x and the bottom edge last from this rectangle, since OnGUI replaces width and height.
    // On a 1080-pixel screen the bottom is 970 + 100 = 1070, ten pixels above the screen's edge.
    _panelRect = {10, screenHeight - 110, 260, 100};
    // The main screen's standing nodes: always there, never what a tester looks for.
    _filterKeywords = {"commonuipoolview",  "systeminforoot",  "mainnodeobjlist",  "mainnavigateview",
                       "sceneflywordboard", "scenebloodboard", "scenenameboard",   "scenesayboard",
                       "mainnodehead",      "mainnodejoystick", "mainnodetarget",  "mainnodemap",
                       "mainnodeskill",     "mainnodeexp",     "mainnodeflyword",  "mainnodefunctionpre",
                       "mainnodechat",      "mainnodefunctionpreview", "mainnodemission", "taskbarview"};
}

void UIDebugOverlay::Update() {
    // The count is tested first, so touch 0 is read only while there are touches. Asking for the
    // Began phase keeps a held gesture from flipping the panel again on every frame.
    const bool threeFingers =
        engine::Input::touchCount() == 3 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Began;
    if (threeFingers || engine::Input::GetKeyDown(engine::KeyCode::BackQuote)) isVisible = !isVisible;
}

// Walks the layers in the order of kScannedLayers and builds the list afresh on every call, so
// nothing has to be told when a view opens or closes. A layer without a parent node is skipped.
std::vector<std::string> UIDebugOverlay::GetRealActiveUINames() const {
    std::vector<std::string> names;
    std::set<std::string> seen;
    UI::UIManager* ui = UI::UIManager::GetInstance();
    for (int layer : kScannedLayers) {
        engine::SceneObject* parent = ui->GetUILayerParentNode(layer);
        if (parent == nullptr) continue;
        for (UILib::UIViewer* viewer : parent->GetComponentsInChildren<UILib::UIViewer>()) {
            const std::string& name = viewer->sceneObject()->name();
            const std::string lower = engine::utf::ToLowerUtf8(name);
            // The keywords must match the whole lower-cased name, whereas "decoration" and
            // "maskview" match anywhere in it: "MainNodeMap" and "ShopDecoration" are both
            // dropped. The insert stands last because it has a side effect: a name is recorded
            // only once it has passed the filters. Duplicates are compared with their case intact.
            if (_filterKeywords.contains(lower) || lower.find("decoration") != std::string::npos ||
                lower.find("maskview") != std::string::npos || !seen.insert(name).second)
                continue;
            names.push_back(std::string(GetLayerPrefix(layer)) + " " + name);
        }
    }
    return names;
}

// Colours and alignment are set once, with _bgTexture as the mark that this has been done. Sizes
// are recomputed on every call, so the panel follows a change of screen height.
void UIDebugOverlay::UpdateStyles() {
    if (!_bgTexture) {
        _bgTexture = std::make_shared<engine::Texture2D>("UIDebugOverlayBackground", 1, 1);
        _bgTexture->SetPixel(0, 0, {0, 0, 0, 0.45f});
        _bgTexture->Apply();
        _panelStyle.background = _bgTexture;
        _titleStyle.textColor = _titleStyle.hoverTextColor = {1, 0.92156863f, 0.015686275f, 1};
        _titleStyle.bold = true;
        _titleStyle.alignment = engine::TextAnchor::MiddleLeft;
        _btnStyle.textColor = {0, 1, 0, 1};
        _btnStyle.hoverTextColor = {1, 1, 1, 1};
        _btnStyle.alignment = engine::TextAnchor::MiddleLeft;
        _btnStyle.margin = {0, 0, 2, 2};
        _collapseBtnStyle.background = _bgTexture;
        _collapseBtnStyle.textColor = _collapseBtnStyle.hoverTextColor = {0, 1, 1, 1};
        _collapseBtnStyle.bold = true;
        _collapseBtnStyle.alignment = engine::TextAnchor::MiddleCenter;
        _closeBtnStyle.textColor = {1, 0, 0, 1};
        _closeBtnStyle.hoverTextColor = {1, 1, 1, 1};
        _closeBtnStyle.bold = true;
        _closeBtnStyle.alignment = engine::TextAnchor::MiddleRight;
        _emptyLabelStyle.textColor = _emptyLabelStyle.hoverTextColor = {0.5f, 0.5f, 0.5f, 1};
        _emptyLabelStyle.alignment = engine::TextAnchor::MiddleLeft;
    }
    const auto screenHeight = static_cast<float>(engine::Screen::height());
    // The factor 0.6 is a floor for small screens. A height of 1080 gives a scale of 1.5, with
    // rows of 30, padding of 9 and a font size of 21; at 648 and below the scale stays at 0.9,
    // with rows of 18.
    _scaleMultiplier = 1.5f * std::max(screenHeight / 1080.0f, 0.6f);
    _cachedItemHeight = N(20 * _scaleMultiplier);
    const int pad = static_cast<int>(N(6 * _scaleMultiplier));
    _panelStyle.padding = {pad, pad, pad, pad};
    const int fontSize = static_cast<int>(N(14 * _scaleMultiplier));
    // _panelStyle is left out because the window is given an empty title and so draws no text in
    // that style.
    for (engine::GUIStyle* s : {&_titleStyle, &_btnStyle, &_collapseBtnStyle, &_closeBtnStyle, &_emptyLabelStyle})
        s->fontSize = fontSize;
}

void UIDebugOverlay::OnGUI() {
    if (!isVisible) return;
    UpdateStyles();
    const float scale = _scaleMultiplier;
    const auto screenWidth = static_cast<float>(engine::Screen::width());
    const auto screenHeight = static_cast<float>(engine::Screen::height());

    // Layout first: the panel keeps its bottom edge where it was left (a drag moves it) and
    // grows or shrinks upwards from there.
    const float baseY = _panelRect.y + _panelRect.height;
    std::vector<std::string> names;
    float height = N(26 * scale);
    if (!isCollapsed) {
        names = GetRealActiveUINames();
        // An empty list still counts as one row, which makes room for the label shown in its
        // place.
        const auto rows = static_cast<float>(std::max<std::size_t>(1, names.size()));
        // Past 35% of the screen height the panel stops growing and the list scrolls. At 1080
        // pixels five names need 33 + 150 + 12 = 195; twelve would need 405 and are held to 378.
        height = std::min(N(22 * scale) + _cachedItemHeight * rows + 12, screenHeight * 0.35f);
    }
    _panelRect.width = isCollapsed ? N(105 * scale) : N(280 * scale);
    _panelRect.height = height;
    _panelRect.y = baseY - height;

    // The background colour is shared GUI state, so the old value is saved here and put back
    // straight after the window; otherwise whatever is drawn later would inherit the transparent
    // one.
    const engine::Color background = engine::GUI::backgroundColor();
    engine::GUI::SetBackgroundColor({0, 0, 0, 0});
    // The callback holds names by reference, so it has to run before OnGUI returns. The returned
    // rectangle carries any drag and is stored for the next call.
    _panelRect = engine::GUI::Window(kWindowId, _panelRect, [this, &names](int) { DrawPanel(names); }, "", _panelStyle);
    engine::GUI::SetBackgroundColor(background);
    // Clamping follows the window call so that a drag cannot leave the panel off screen. The inner
    // max keeps the upper bound from falling below 0 when the panel is larger than the screen, as
    // std::clamp requires ordered bounds.
    _panelRect.x = std::clamp(_panelRect.x, 0.0f, std::max(0.0f, screenWidth - _panelRect.width));
    _panelRect.y = std::clamp(_panelRect.y, 0.0f, std::max(0.0f, screenHeight - _panelRect.height));
}

// Coordinates here are relative to the panel's own corner. A change of isCollapsed affects the
// layout only at the next OnGUI call, because the size has been settled by then.
void UIDebugOverlay::DrawPanel(const std::vector<std::string>& names) {
    const float scale = _scaleMultiplier;
    const auto pad = static_cast<float>(_panelStyle.padding.left);
    const float inner = _panelRect.width - 2 * pad;
    const float height = _panelRect.height;

    if (isCollapsed) {
        // The early return below matters on the click that expands the panel: names was not
        // gathered for a collapsed panel, so going on would show an empty list.
        if (engine::GUI::Button({pad, pad, inner, height - 4}, "▶ UI 助手", _collapseBtnStyle)) isCollapsed = false;
        engine::GUI::DragWindow();
        return;
    }

    const float titleHeight = N(22 * scale);
    const float closeWidth = N(45 * scale);
    engine::GUI::Label({pad, pad, inner - closeWidth, titleHeight},
                       "▼ 开启的 UI (" + std::to_string(names.size()) + ")", _titleStyle);
    // Folds the panel without touching isVisible, so the small button stays on screen to open it
    // again.
    if (engine::GUI::Button({pad + inner - closeWidth, pad, closeWidth, titleHeight}, "收起", _closeBtnStyle))
        isCollapsed = true;

    // The view starts below the title and gives up the title's height plus a scaled margin. For a
    // 195-high panel at scale 1.5 it begins at 9 + 33 + 2 = 44 and is 195 - 33 - 12 = 150 high,
    // ending at 194.
    const engine::Rect view{pad, pad + titleHeight + 2, inner, height - titleHeight - N(8 * scale)};
    const float item = _cachedItemHeight;
    const auto gap = static_cast<float>(std::max(_btnStyle.margin.top, _btnStyle.margin.bottom));
    const auto count = static_cast<float>(names.size());
    // Must agree with the loop below, which starts at the top margin and steps by item + gap.
    // There is one gap fewer than there are rows, hence count - 1; the empty case is handled
    // apart, as it would count -1 gaps.
    const float contentHeight =
        names.empty() ? item : static_cast<float>(_btnStyle.margin.vertical()) + item * count + gap * (count - 1);
    _scrollPosition = engine::GUI::BeginScrollView(view, _scrollPosition, {0, 0, inner, contentHeight});
    if (names.empty()) {
        engine::GUI::Label({0, 0, inner, item}, " (无活动业务 UI)", _emptyLabelStyle);
    } else {
        float y = static_cast<float>(_btnStyle.margin.top);
        for (const std::string& name : names) {
            if (engine::GUI::Button({0, y, inner, item}, " " + name, _btnStyle)) CopyName(name);
            y += item + gap;
        }
    }
    engine::GUI::EndScrollView();
    engine::GUI::DragWindow();
}

// Cutting at the first ']' removes just the prefix, so brackets within the name survive: "[Normal]
// Bag[2]" copies "Bag[2]". Text without a bracket is copied untrimmed.
void UIDebugOverlay::CopyName(const std::string& name) const {
    std::string_view text = name;
    if (const auto bracket = text.find(']'); bracket != std::string_view::npos) text = Trim(text.substr(bracket + 1));
    engine::Clipboard::SetText(std::string(text));
    engine::Debug::Log("[Debug] 已复制业务 UI 名字: " + std::string(text));
}
