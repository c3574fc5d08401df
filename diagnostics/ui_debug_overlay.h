#pragma once
// A small draggable panel for testers and UI developers: the UI views open right now, layer by
// layer, each a button that copies the view's name to the clipboard. It goes on any object of
// the first scene (a template component) and keeps that object across scene changes. Shown from
// the start; a three-finger touch or the back-quote key shows or hides it.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/gui.h"
#include "engine/math.h"

namespace engine {
class Texture2D;
}

class UIDebugOverlay : public engine::GuiBehaviour {
public:
    // The layers scanned, in this order: Loading, Tips and System are left out, and Highest comes
    // before Popup.
    static constexpr int kScannedLayers[] = {0, 1, 2, 3, 4, 6, 5};
    static constexpr int kWindowId = 999;

    // "[Lowest]", "[Bottom]", "[Normal]", "[Top]", "[FullScreen]", "[Popup]", "[Highest]";
    // "[UI]" for any other layer.
    static const char* GetLayerPrefix(int uiLayer);
    // "<prefix> <name>" for each view on an active object under the scanned layers, each name
    // once (from the first layer it is met on), leaving out the game's always-present nodes.
    std::vector<std::string> GetRealActiveUINames() const;

    bool isVisible = true;
    bool isCollapsed = false;
    engine::Rect _panelRect;
    engine::Vector2 _scrollPosition;
    float _scaleMultiplier = 1;
    float _cachedItemHeight = 20;
    // Lower-case object names that are never listed.
    std::set<std::string> _filterKeywords;
    std::shared_ptr<engine::Texture2D> _bgTexture;
    engine::GUIStyle _panelStyle, _titleStyle, _btnStyle, _collapseBtnStyle, _closeBtnStyle, _emptyLabelStyle;

    void OnGUI() override;

protected:
    void Awake() override;
    void Update() override;

private:
    void UpdateStyles();
    void DrawPanel(const std::vector<std::string>& names);
    void CopyName(const std::string& name) const;
};
