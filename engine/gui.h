#pragma once
// The immediate-mode GUI: labels, boxes, buttons and windows drawn anew every frame by the
// components that ask for a GUI pass. Coordinates are screen pixels with the origin top left;
// controls inside a window are placed relative to the window.
//
// There is no screen here, so each pass is recorded as a list of (control, rect, text, style)
// that tests read, and a test presses a button or drags a window by naming it; the press or the
// drag takes effect in the next pass, as a touch would. One pass a frame serves both for laying
// out and for painting, so a client that sizes itself from what it draws does both in order.
//
//   class Overlay : public engine::GuiBehaviour {
//       void OnGUI() override {
//           engine::GUI::Label({0, 0, 200, 20}, "hello");
//           if (engine::GUI::Button({0, 20, 80, 20}, "close")) Close();
//       }
//   };
//   engine::GUI::PressButton("close");  // the next pass answers true for it
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/layout_group.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/text_anchor.h"

namespace engine {

class Texture2D;

struct GUIStyle {
    int fontSize = 0;  // 0: the default size
    Color textColor{1, 1, 1, 1};
    Color hoverTextColor{1, 1, 1, 1};
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    std::shared_ptr<Texture2D> background;  // null: none drawn
    RectOffset padding;                     // between the control's edge and its contents
    RectOffset margin;                      // kept clear around the control by whoever places it
    friend bool operator==(const GUIStyle&, const GUIStyle&) = default;
};

enum class GuiControl : std::uint8_t { Label, Box, Button, Window, ScrollView };

struct GuiRecord {
    GuiControl control = GuiControl::Label;
    Rect rect;         // on the screen (a window's controls moved by the window's position)
    std::string text;  // a window's title
    GUIStyle style;
    int windowId = -1;  // the window the control is in; a window's own id; -1: none
    Color backgroundColor{1, 1, 1, 1};  // the tint of the control's background when it was drawn
};

// A component with a GUI pass. The pass of a frame runs after the cameras have rendered, for
// every enabled GuiBehaviour on an active object in the order they were first enabled.
// Subclasses that override OnEnable or OnDisable call these first.
class GuiBehaviour : public Component {
public:
    virtual void OnGUI() = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class GUI {
public:
    using WindowFunction = std::function<void(int id)>;

    static void Label(const Rect& rect, std::string_view text);
    static void Label(const Rect& rect, std::string_view text, const GUIStyle& style);
    static void Box(const Rect& rect, std::string_view text);
    static void Box(const Rect& rect, std::string_view text, const GUIStyle& style);
    // True in the pass after a press of this button.
    static bool Button(const Rect& rect, std::string_view text);
    static bool Button(const Rect& rect, std::string_view text, const GUIStyle& style);
    // Draws the window's frame and then its contents through `draw`; answers where the window is
    // now (moved by a drag), which the caller keeps for the next pass.
    static Rect Window(int id, const Rect& rect, const WindowFunction& draw, std::string_view title);
    static Rect Window(int id, const Rect& rect, const WindowFunction& draw, std::string_view title,
                       const GUIStyle& style);
    // Inside a window's draw function: the whole window may be dragged.
    static void DragWindow();

    // The tint of the backgrounds drawn from now on in this pass; white at the start of each
    // client's pass.
    static Color backgroundColor();
    static void SetBackgroundColor(Color color);

    // A view of `viewRect` (the contents' own coordinates) through `position`, scrolled by
    // `scrollPosition`; draws no scroll bars. Answers the scroll position after this pass's
    // scrolling, held so the view never runs past the contents, which the caller keeps for the
    // next pass. Controls until the matching EndScrollView are placed in viewRect's coordinates;
    // those wholly outside the visible part are neither drawn nor pressed.
    static Vector2 BeginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect);
    static void EndScrollView();

    // The last pass, in drawing order; empty before the first pass.
    static std::span<const GuiRecord> record();
    // Passes run so far.
    static int passCount();

    // For tests: the first button of the next pass with this text (in that window, or in any
    // with -1) answers true.
    static void PressButton(std::string_view text, int windowId = -1);
    // For tests: the window with this id moves by `delta` in the next pass, when it is draggable.
    static void DragWindowBy(int windowId, Vector2 delta);
    // For tests: the first scroll view of the next pass in this window (-1: outside any window)
    // scrolls by `delta`, as a finger dragging its contents by -delta would.
    static void ScrollBy(int windowId, Vector2 delta);
};

}  // namespace engine
