/*
 * Moves the outermost scroll view's content on behalf of the views nested in it. A drag on an
 * inner view goes through its child extension, which records the gesture in the outermost view's
 * StateData and places the content. The parent extension's LateUpdate works on the same StateData:
 * it measures velocity while Dragging is set and lets the content coast once it is cleared.
 * InitExtensionBaseInfo has to run before any of this, and again after an extension has been
 * through the pool, because Release makes it forget both views.
 */
#include "ui/scroll_rect_extension.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

#include "engine/debug.h"
#include "engine/rect_transform.h"
#include "engine/time.h"
#include "ui/ui_scroll_rect.h"

namespace UILib {

namespace {

bool Live(const ScrollRect* s) { return s != nullptr && s->isActiveAndEnabled(); }

// The pointer in the outermost view's viewport, as the engine's own drag sees it.
bool PointerInViewport(const ScrollRect& view, const engine::PointerEventData& e, engine::Vector2& local) {
    // On false, local must not be read: without a view rectangle it has not been written.
    const engine::RectTransform* rect = view.viewRect();
    return rect != nullptr &&
           engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, e.position, e.pressEventCamera(), local);
}

}  // namespace

// ---- base ----

void ScrollRectExtension::InitExtensionBaseInfo(ScrollRect* sRect, ScrollRect* parentSRect) {
    m_BindSRect = sRect;
    m_ParentSRect = parentSRect;
}

ScrollRect* ScrollRectExtension::parentSRect() const { return m_ParentSRect.Get(); }
ScrollRect* ScrollRectExtension::bindSRect() const { return m_BindSRect.Get(); }

void ScrollRectExtension::SetContentPosition(engine::Vector2 position) {
    // The parent view is used below without its own null check. The child's IsActive covers it;
    // the parent extension tests only the bound view, so it must have been given the same view for
    // both.
    if (!IsActive()) return;
    ScrollRect* p = m_ParentSRect.Get();
    engine::RectTransform* content = p->content();
    const engine::RectTransform* view = p->viewRect();
    if (content == nullptr || view == nullptr) return;
    const engine::Vector2 now = content->anchoredPosition();
    const engine::Rect c = content->rect();
    const engine::Rect v = view->rect();
    engine::Vector2 placed = now;
    // The size test also keeps the clamp bounds in order: content 200 wide in a view of 300 would
    // give a lower bound of 100 above the upper bound of 0, which std::clamp does not allow.
    // Vertically the range runs the other way: content 1000 high in a view of 400 may sit from 0
    // to 600, so 750 becomes 600 and -20 becomes 0.
    if (p->horizontal) placed.x = c.width <= v.width ? 0.0f : std::clamp(position.x, v.width - c.width, 0.0f);
    if (p->vertical) placed.y = (c.height <= v.height || position.y < 0) ? 0.0f : std::min(position.y, c.height - v.height);
    if (placed != now) content->SetAnchoredPosition(placed);
}

void ScrollRectExtension::StopMove() {
    if (!IsActive()) return;
    m_BindSRect->StateData.Axis = -1;
    m_ParentSRect->StateData.Velocity = {0, 0};
}

void ScrollRectExtension::Reset() {
    m_BindSRect.Reset();
    m_ParentSRect.Reset();
}

// ---- outermost view ----

bool ScrollRectParentExtension::IsActive() const { return Live(m_BindSRect.Get()); }

void ScrollRectParentExtension::OnBeginDrag(engine::PointerEventData& /*eventData*/) {
    if (IsActive()) m_BindSRect->StopMovement();
}

void ScrollRectParentExtension::LateUpdate() {
    if (!IsActive()) return;
    ScrollRect& view = *m_BindSRect.Get();
    engine::RectTransform* content = view.content();
    if (content == nullptr) return;
    ScrollRect::ScrollRectStateData& state = view.StateData;
    const float dt = static_cast<float>(engine::Time::unscaledDeltaTime());
    // The limit is on the squared length, so coasting ends below a speed of 0.00001.
    if (!state.Dragging && state.Velocity.sqrMagnitude() >= 1e-10f) {
        engine::Vector2 position = content->anchoredPosition();
        float* velocity[2] = {&state.Velocity.x, &state.Velocity.y};
        float* place[2] = {&position.x, &position.y};
        for (int a = 0; a < 2; ++a) {
            // Raising the rate to the power dt makes the decay independent of the frame rate. With
            // rate 0.25, velocity 100 and dt 0.5, the factor is 0.5: velocity drops to 50 and the
            // content moves 25. Speeds under 1 are cut to 0, since the decay alone would never
            // quite get there.
            if (view.inertia) {
                *velocity[a] *= std::pow(view.decelerationRate, dt);
                if (std::fabs(*velocity[a]) < 1) *velocity[a] = 0;
                *place[a] += *velocity[a] * dt;
            } else {
                *velocity[a] = 0;
            }
        }
        // Going through SetContentPosition keeps the coasting content inside the viewport.
        SetContentPosition(position);
    }
    // A frame without time passing says nothing about speed.
    if (state.Dragging && view.inertia && dt > 0) {
        // The measured speed is blended in, which evens out jumps between frames. At dt 0.02, t is
        // 0.2, so a velocity of 0 with 500 seen becomes 100; from dt 0.1 upwards the seen speed is
        // taken whole.
        const engine::Vector2 seen = (content->anchoredPosition() - state.PrevPosition) / dt;
        const float t = std::clamp(dt * 10.0f, 0.0f, 1.0f);
        state.Velocity = state.Velocity + (seen - state.Velocity) * t;
    }
    // Has to come after the measurement above, which would otherwise see no movement. It also runs
    // outside drags, so the next drag starts from an up-to-date position.
    if ((content->anchoredPosition() - state.PrevPosition).sqrMagnitude() >= 1e-10f) state.PrevPosition = content->anchoredPosition();
}

// ---- inner view ----

bool ScrollRectChildExtension::IsActive() const { return Live(m_BindSRect.Get()) && Live(m_ParentSRect.Get()); }

void ScrollRectChildExtension::OnBeginDrag(engine::PointerEventData& e) {
    if (!IsActive()) return;
    ScrollRect& p = *m_ParentSRect.Get();
    m_BindSRect->StopMovement();
    p.StopMovement();
    // Stopping may have run script code that took a view away.
    if (!IsActive()) return;
    p.StateData.Dragging = true;
    // Stays at zero if the pointer cannot be mapped into the viewport, so no start point from an
    // earlier drag is left over.
    p.StateData.PointerStartLocalCursor = {0, 0};
    engine::Vector2 local;
    if (PointerInViewport(p, e, local)) p.StateData.PointerStartLocalCursor = local;
    if (engine::RectTransform* content = p.content()) p.StateData.ContentStartPosition = content->anchoredPosition();
}

void ScrollRectChildExtension::OnDrag(engine::PointerEventData& e) {
    if (!IsActive()) return;
    ScrollRect& p = *m_ParentSRect.Get();
    // Without a drag begun through OnBeginDrag, the start values used below would be out of date.
    if (!p.StateData.Dragging) return;
    engine::Vector2 local;
    // The position is the content's start plus the pointer's whole travel, so nothing adds up from
    // frame to frame. A cursor going from y -100 to -60 with content started at 200 gives 240.
    if (PointerInViewport(p, e, local))
        SetContentPosition(local - p.StateData.PointerStartLocalCursor + p.StateData.ContentStartPosition);
}

void ScrollRectChildExtension::OnEndDrag(engine::PointerEventData& /*eventData*/) {
    // From here the parent extension's LateUpdate stops measuring and coasts with the velocity it
    // last worked out.
    if (IsActive()) m_ParentSRect->StateData.Dragging = false;
}

// ---- pool ----

ScrollRectExtensionReferencePool::Queues& ScrollRectExtensionReferencePool::Pools() {
    static Queues queues;
    return queues;
}

namespace {
// Eight U+FFFD (in UTF-8) and ":", before the class name of a released extension.
constexpr const char kReleaseMark[] = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD:";
}  // namespace

void ScrollRectExtensionReferencePool::Release(const std::shared_ptr<ScrollRectExtension>& ins) {
    if (!ins) return;
    ins->Reset();
    static const std::string kChildLine = std::string(kReleaseMark) + "ScrollRectChildExtension";
    static const std::string kParentLine = std::string(kReleaseMark) + "ScrollRectParentExtension";
    std::deque<std::shared_ptr<ScrollRectExtension>>* queue = nullptr;
    const std::string* line = nullptr;
    const ScrollRectExtension& extension = *ins;
    // typeid on a reference gives the object's real class, and the match is exact: an object of a
    // class derived from either extension is not queued.
    const std::type_info& type = typeid(extension);
    if (type == typeid(ScrollRectChildExtension)) {
        queue = &Pools().child_pool;
        line = &kChildLine;
    } else if (type == typeid(ScrollRectParentExtension)) {
        queue = &Pools().parent_pool;
        line = &kParentLine;
    }
    // An extension queued twice would be handed out by Acquire to two views at once.
    if (queue == nullptr || std::find(queue->begin(), queue->end(), ins) != queue->end()) return;
    engine::Debug::Log(*line);
    queue->push_back(ins);
}

void ScrollRectExtensionReferencePool::ReleasePool() {
    // Someone may still hold a pointer to a queued extension, so clearing the queue alone would
    // not make sure it has forgotten its views.
    for (auto& e : Pools().child_pool) e->Reset();
    for (auto& e : Pools().parent_pool) e->Reset();
    Pools().child_pool.clear();
    Pools().parent_pool.clear();
}

}  // namespace UILib
