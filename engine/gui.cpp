/*
 * Runs an immediate-mode GUI that records its controls instead of painting them. At each frame's
 * end RunPass calls OnGUI on the enabled clients; their controls append records, and the finished
 * list is then swapped into place for readers. Presses, drags and scrolls are queued for the next
 * pass, where the first matching control consumes them; what no control takes is dropped when the
 * following pass begins. Controls depend on shared state (current window, origin, open scroll
 * views), so BeginScrollView and EndScrollView must be paired.
 */
#include "engine/gui.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "engine/debug.h"
#include "engine/player.h"

namespace engine {

namespace {

struct PendingPress {
    std::string text;
    // -1 lets a button in any window, or outside all windows, take the press.
    int windowId = -1;
};

struct GuiState {
    std::vector<Ref<GuiBehaviour>> clients;
    // The pass under way and the pass before (as tests read it). Slots are kept from pass to
    // pass and only their first `Count` are live, so a steady pass records without allocating.
    std::vector<GuiRecord> building, last;
    // Iterate up to these counts, not to the vectors' sizes: slots beyond them hold records of
    // older passes.
    std::size_t buildingCount = 0, lastCount = 0;
    std::vector<Ref<GuiBehaviour>> walking;  // the clients of the running pass
    int passes = 0;
    // Input aimed at the next pass and the one that is running now.
    std::vector<PendingPress> nextPresses, presses;
    // Window id and distance, matched by exact id.
    std::vector<std::pair<int, Vector2>> nextDrags, drags;
    std::vector<std::pair<int, Vector2>> nextScrolls, scrolls;
    // The window whose draw function runs, if any.
    int windowId = -1;
    // Where local (0, 0) lies on the screen. Windows and scroll views both move it and put it
    // back.
    Vector2 windowOrigin;
    bool windowDraggable = false;
    Color backgroundColor{1, 1, 1, 1};
    // Open scroll views, innermost last: the origin to restore and the visible part on screen.
    struct ScrollFrame {
        Vector2 outerOrigin;
        Rect visible;
    };
    std::vector<ScrollFrame> scrollViews;
};

GuiState& State() {
    static GuiState state;
    return state;
}

void Reset() {
    GuiState& s = State();
    s.clients.clear();
    s.building.clear();
    s.last.clear();
    s.buildingCount = s.lastCount = 0;
    s.walking.clear();
    s.nextPresses.clear();
    s.presses.clear();
    s.nextDrags.clear();
    s.drags.clear();
    s.nextScrolls.clear();
    s.scrolls.clear();
    s.windowId = -1;
    s.windowOrigin = {};
    s.backgroundColor = {1, 1, 1, 1};
    s.scrollViews.clear();
}

void RunPass() {
    GuiState& s = State();
    // The assignment discards what the last pass left unused. The clear is needed because a
    // moved-from vector is not guaranteed to be empty. Input queued while clients draw waits for
    // the next pass.
    s.presses = std::move(s.nextPresses);
    s.nextPresses.clear();
    s.drags = std::move(s.nextDrags);
    s.nextDrags.clear();
    s.scrolls = std::move(s.nextScrolls);
    s.nextScrolls.clear();
    s.buildingCount = 0;
    // A client may enable or disable others while it draws: walk a copy.
    std::erase_if(s.clients, [](const Ref<GuiBehaviour>& c) { return c.Get() == nullptr; });
    s.walking.assign(s.clients.begin(), s.clients.end());
    for (const Ref<GuiBehaviour>& ref : s.walking) {
        GuiBehaviour* c = ref.Get();
        // Tested at each client's turn, since an earlier one may have destroyed or disabled it
        // during this pass. A client enabled meanwhile is not in the copy and first draws in the
        // next pass.
        if (c == nullptr || !c->isActiveAndEnabled()) continue;
        // One failing client does not stop the others; the controls it recorded before the
        // exception stay in the record.
        try {
            c->OnGUI();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
        // A client that failed half-way leaves nothing open for the next one.
        s.windowId = -1;
        s.windowOrigin = {};
        s.backgroundColor = {1, 1, 1, 1};
        s.scrollViews.clear();
    }
    s.walking.clear();
    // Until this point record() still shows the previous pass. The vectors and their counts have
    // to be swapped together, and the old slots become storage for the next pass.
    s.last.swap(s.building);
    std::swap(s.lastCount, s.buildingCount);
    ++s.passes;
}

void EnsureRegistered() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    detail::RegisterSystemStep(FramePhase::EndOfFrame, system_order::kGui, &RunPass);
    detail::RegisterSystemReset(&Reset);
}

Rect OnScreen(const Rect& rect) {
    const GuiState& s = State();
    // A control at (10, 20) in a window at (100, 50) lands at (110, 70).
    return {rect.x + s.windowOrigin.x, rect.y + s.windowOrigin.y, rect.width, rect.height};
}

// Takes a rectangle already in screen coordinates. The slot may hold an old record, so each field
// must be assigned here, including any added later.
void Record(GuiControl control, const Rect& rect, std::string_view text, const GUIStyle& style, int windowId) {
    GuiState& s = State();
    if (s.buildingCount == s.building.size()) s.building.emplace_back();
    GuiRecord& r = s.building[s.buildingCount++];
    r.control = control;
    r.rect = rect;
    r.text.assign(text);
    r.style = style;
    r.windowId = windowId;
    r.backgroundColor = s.backgroundColor;
}

bool Overlaps(const Rect& a, const Rect& b) {
    // The comparisons are strict: a control that merely touches the edge of the view counts as
    // outside.
    return a.xMin() < b.xMax() && a.xMax() > b.xMin() && a.yMin() < b.yMax() && a.yMax() > b.yMin();
}

// False (and nothing recorded) when the control lies wholly outside the scroll view it is in.
bool Add(GuiControl control, const Rect& rect, std::string_view text, const GUIStyle& style) {
    const GuiState& s = State();
    const Rect onScreen = OnScreen(rect);
    // Testing the innermost view is enough, because its visible part was already cut down to that
    // of the views around it.
    if (!s.scrollViews.empty() && !Overlaps(onScreen, s.scrollViews.back().visible)) return false;
    Record(control, onScreen, text, style, s.windowId);
    return true;
}

const GUIStyle& DefaultStyle() {
    static const GUIStyle style;
    return style;
}

}  // namespace

void GuiBehaviour::OnEnable() {
    EnsureRegistered();
    GuiState& s = State();
    const bool known = std::any_of(s.clients.begin(), s.clients.end(),
                                   [this](const Ref<GuiBehaviour>& c) { return c.Get() == this; });
    // Enabling a client that is already listed must not add it twice, or its OnGUI would run twice
    // in a pass.
    if (!known) s.clients.emplace_back(this);
}

void GuiBehaviour::OnDisable() {
    std::erase_if(State().clients, [this](const Ref<GuiBehaviour>& c) { return c.Get() == this || c.Get() == nullptr; });
}

void GUI::Label(const Rect& rect, std::string_view text) { Label(rect, text, DefaultStyle()); }
void GUI::Label(const Rect& rect, std::string_view text, const GUIStyle& style) {
    Add(GuiControl::Label, rect, text, style);
}

void GUI::Box(const Rect& rect, std::string_view text) { Box(rect, text, DefaultStyle()); }
void GUI::Box(const Rect& rect, std::string_view text, const GUIStyle& style) { Add(GuiControl::Box, rect, text, style); }

bool GUI::Button(const Rect& rect, std::string_view text) { return Button(rect, text, DefaultStyle()); }
bool GUI::Button(const Rect& rect, std::string_view text, const GUIStyle& style) {
    // A button scrolled out of view cannot be pressed; the press stays queued for another button
    // with the same text later in the pass.
    if (!Add(GuiControl::Button, rect, text, style)) return false;
    GuiState& s = State();
    auto it = std::find_if(s.presses.begin(), s.presses.end(), [&](const PendingPress& p) {
        return p.text == text && (p.windowId == -1 || p.windowId == s.windowId);
    });
    if (it == s.presses.end()) return false;
    // One press answers one button: with two "OK" buttons and a single press for "OK", the first
    // one drawn returns true and the second false.
    s.presses.erase(it);
    return true;
}

Rect GUI::Window(int id, const Rect& rect, const WindowFunction& draw, std::string_view title) {
    return Window(id, rect, draw, title, DefaultStyle());
}

Rect GUI::Window(int id, const Rect& rect, const WindowFunction& draw, std::string_view title, const GUIStyle& style) {
    GuiState& s = State();
    // The rectangle is recorded as given, in screen coordinates even inside another window, and
    // before any drag. A drag therefore shows in the record only once the caller passes the
    // returned rectangle back in the next pass.
    Record(GuiControl::Window, rect, title, style, id);
    const int outerId = s.windowId;
    const Vector2 outerOrigin = s.windowOrigin;
    const bool outerDraggable = s.windowDraggable;
    // A window is a layer of its own: scroll views around it do not clip it.
    std::vector<GuiState::ScrollFrame> outerScrollViews;
    outerScrollViews.swap(s.scrollViews);
    s.windowId = id;
    s.windowOrigin = {rect.x, rect.y};
    s.windowDraggable = false;
    if (draw) draw(id);
    // Restores the outer views and at the same time drops any that the draw function left open.
    s.scrollViews.swap(outerScrollViews);
    Rect moved = rect;
    // The drag counts only if the draw function called DragWindow; it moves the returned
    // rectangle, not the controls just drawn.
    if (s.windowDraggable) {
        auto it = std::find_if(s.drags.begin(), s.drags.end(), [id](const auto& d) { return d.first == id; });
        if (it != s.drags.end()) {
            moved.x += it->second.x;
            moved.y += it->second.y;
            s.drags.erase(it);
        }
    }
    // Windows can nest, so the outer values come back instead of defaults. If the draw function
    // throws, this is skipped, and RunPass resets the id and the origin.
    s.windowId = outerId;
    s.windowOrigin = outerOrigin;
    s.windowDraggable = outerDraggable;
    return moved;
}

void GUI::DragWindow() {
    GuiState& s = State();
    if (s.windowId != -1) s.windowDraggable = true;
}

Color GUI::backgroundColor() { return State().backgroundColor; }

void GUI::SetBackgroundColor(Color color) { State().backgroundColor = color; }

Vector2 GUI::BeginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect) {
    GuiState& s = State();
    const Rect onScreen = OnScreen(position);
    // Recorded without the clipping test, even when an outer view hides it, because the view is
    // opened either way and needs its EndScrollView.
    Record(GuiControl::ScrollView, onScreen, {}, DefaultStyle(), s.windowId);
    // The first scroll view drawn in the window takes the scroll. Here -1 means outside any
    // window, not any window as it does for presses.
    auto it = std::find_if(s.scrolls.begin(), s.scrolls.end(), [&s](const auto& d) { return d.first == s.windowId; });
    if (it != s.scrolls.end()) {
        scrollPosition.x += it->second.x;
        scrollPosition.y += it->second.y;
        s.scrolls.erase(it);
    }
    // With content 300 wide in a view 100 wide the limit is 200, so 150 plus a scroll of 80 ends
    // at 200. The inner max keeps the limit at 0 when the content is smaller than the view;
    // std::clamp must not get an upper bound below the lower one.
    scrollPosition.x = std::clamp(scrollPosition.x, 0.0f, std::max(0.0f, viewRect.width - position.width));
    scrollPosition.y = std::clamp(scrollPosition.y, 0.0f, std::max(0.0f, viewRect.height - position.height));
    Rect visible = onScreen;
    if (!s.scrollViews.empty()) {
        // Nested: only what both views show.
        visible = Rect::Intersection(visible, s.scrollViews.back().visible);
    }
    // Pushed before the origin changes, so EndScrollView can restore the outer one.
    s.scrollViews.push_back({s.windowOrigin, visible});
    // For a view at y 70 on the screen, a viewRect starting at 0 and a scroll of 30, the origin
    // becomes 40, and content at y 30 appears at 70, the top edge of the view.
    s.windowOrigin = {onScreen.x - viewRect.x - scrollPosition.x, onScreen.y - viewRect.y - scrollPosition.y};
    return scrollPosition;
}

void GUI::EndScrollView() {
    GuiState& s = State();
    if (s.scrollViews.empty()) {
        Debug::LogError("GUI.EndScrollView without a scroll view");
        return;
    }
    s.windowOrigin = s.scrollViews.back().outerOrigin;
    s.scrollViews.pop_back();
}

// A view into storage that later passes reuse; copy the records to keep them for longer.
std::span<const GuiRecord> GUI::record() { return {State().last.data(), State().lastCount}; }

int GUI::passCount() { return State().passes; }

void GUI::PressButton(std::string_view text, int windowId) {
    // The text is copied because the caller's string may be gone by the time the pass runs.
    State().nextPresses.push_back(PendingPress{std::string(text), windowId});
}

void GUI::DragWindowBy(int windowId, Vector2 delta) { State().nextDrags.emplace_back(windowId, delta); }

void GUI::ScrollBy(int windowId, Vector2 delta) { State().nextScrolls.emplace_back(windowId, delta); }

}  // namespace engine
