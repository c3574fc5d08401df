#pragma once
// The widget library's scroll view. Over the engine's it adds a script callback for every change
// of the scroll position and, when asked for, nested scrolling: a scroll view inside another one
// can hand its drag to the outermost view, which then coasts with its own inertia after the
// finger lifts. With move filtering on (the default) a drag on an inner view whose first move
// runs across the inner view's own direction moves the outermost view only; otherwise both move.
//
// The nested behaviour lives in a pooled extension (ui/scroll_rect_extension.h), acquired the
// first time the view needs it (a drag, a late update, a stop) and given back when the view is
// disabled. Main thread only.
//
// Templates name it "UILib.ScrollRect" (ui/ui_components.h): the engine scroll view's fields and
// "m_NeedExtend", "m_NeedFilterMove".
#include <memory>

#include "engine/event_system.h"
#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/scroll_rect.h"

namespace UILib {

class ScrollRectExtension;

class ScrollRect : public engine::ScrollRect {
public:
    // What a child-driven drag shares between an inner view and the outermost one.
    struct ScrollRectStateData {
        // The flag is there for callers that want the defaults spelled out; every record starts
        // reset either way.
        explicit ScrollRectStateData(bool useDefaultValue = true);
        void ResetData();

        // A child extension is dragging this (outermost) view's content.
        bool Dragging = false;
        // Outermost view: the content position at the last late update. Inner view with move
        // filtering: the pointer position at the last drag step.
        engine::Vector2 PrevPosition;
        engine::Vector2 ContentStartPosition;
        engine::Vector2 PointerStartLocalCursor;
        // Of the content driven through the extensions, in local units per second.
        engine::Vector2 Velocity;
        // The current gesture's direction: -1 not yet known, 0 vertical, 1 horizontal.
        int Axis = -1;
    };

    ScrollRect();
    ~ScrollRect() override;

    ScrollRectStateData StateData;
    // Called with the position's x and y (0..1 each) on every change while enabled.
    engine::lua::LuaFunction onMoveCallback;
    bool isDraging = false;

    bool IsDraging() const { return isDraging; }
    void SetNeedExtension(bool need) { m_NeedExtend = need; }
    void SetNeedFilterMove(bool need) { m_NeedFilterMove = need; }
    bool needExtension() const { return m_NeedExtend; }
    bool needFilterMove() const { return m_NeedFilterMove; }

    // Whether nested scrolling is on, acquiring the extension the first time: a parent extension
    // for the outermost scroll view (which then never filters), a child extension otherwise.
    bool HasExtension();
    // Whether this drag step runs across this view's direction. The gesture's direction is fixed
    // by its first move that is longer along one axis than the other.
    bool IsFilterSRectMove();
    // The extension while the view holds one; null otherwise.
    ScrollRectExtension* extension() const { return m_SRectExtension.get(); }

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void LateUpdate() override;
    void StopMovement() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    bool m_NeedExtend = false;
    bool m_NeedFilterMove = true;
    std::shared_ptr<ScrollRectExtension> m_SRectExtension;
    int forwarder_ = 0;
};

}  // namespace UILib
