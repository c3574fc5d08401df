#include "ui/ui_scroll_rect.h"

#include <cmath>

#include "engine/clone.h"
#include "engine/input.h"
#include "engine/lua/stack.h"
#include "ui/scroll_rect_extension.h"

namespace UILib {

ScrollRect::ScrollRectStateData::ScrollRectStateData(bool /*useDefaultValue*/) { ResetData(); }

void ScrollRect::ScrollRectStateData::ResetData() {
    Dragging = false;
    PrevPosition = {0, 0};
    ContentStartPosition = {0, 0};
    PointerStartLocalCursor = {0, 0};
    Velocity = {0, 0};
    Axis = -1;
}

ScrollRect::ScrollRect() : StateData(true) {}

ScrollRect::~ScrollRect() = default;

bool ScrollRect::HasExtension() {
    if (!m_NeedExtend) return false;
    if (!m_SRectExtension) {
        // The outermost scroll view is the last one found walking up through active objects.
        ScrollRect* outermost = this;
        for (engine::SceneObject* o = sceneObject(); o != nullptr; o = o->parent()) {
            if (!o->activeInHierarchy()) continue;
            for (int i = 0; i < o->componentCount(); ++i)
                if (auto* s = dynamic_cast<ScrollRect*>(o->GetComponentAt(i))) outermost = s;
        }
        if (outermost == this)
            m_SRectExtension = ScrollRectExtensionReferencePool::Acquire<ScrollRectParentExtension>();
        else
            m_SRectExtension = ScrollRectExtensionReferencePool::Acquire<ScrollRectChildExtension>();
        m_SRectExtension->InitExtensionBaseInfo(this, outermost);
    }
    // Nothing lies beyond the outermost view to hand a cross move to.
    if (m_NeedFilterMove && m_SRectExtension->IsParentExtension()) m_NeedFilterMove = false;
    return true;
}

bool ScrollRect::IsFilterSRectMove() {
    if (!m_NeedFilterMove) return false;
    const engine::Vector2 p = engine::Input::mousePosition();
    const float dx = std::fabs(p.x - StateData.PrevPosition.x);
    const float dy = std::fabs(p.y - StateData.PrevPosition.y);
    if (StateData.Axis == -1) {
        if (dx > dy)
            StateData.Axis = 1;
        else if (dy > dx)
            StateData.Axis = 0;
    }
    StateData.PrevPosition = p;
    if (StateData.Axis == -1) return false;
    return (StateData.Axis == 0 && horizontal) || (StateData.Axis == 1 && vertical);
}

void ScrollRect::OnBeginDrag(engine::PointerEventData& e) {
    engine::ScrollRect::OnBeginDrag(e);
    isDraging = true;
    if (HasExtension()) {
        if (m_NeedFilterMove) StateData.PrevPosition = engine::Input::mousePosition();
        m_SRectExtension->OnBeginDrag(e);
    }
}

void ScrollRect::OnDrag(engine::PointerEventData& e) {
    if (HasExtension()) {
        if (IsFilterSRectMove()) {
            m_SRectExtension->OnDrag(e);
            return;
        }
        if (!m_NeedFilterMove) m_SRectExtension->OnDrag(e);
    }
    engine::ScrollRect::OnDrag(e);
}

void ScrollRect::OnEndDrag(engine::PointerEventData& e) {
    engine::ScrollRect::OnEndDrag(e);
    isDraging = false;
    if (HasExtension()) m_SRectExtension->OnEndDrag(e);
}

void ScrollRect::LateUpdate() {
    engine::ScrollRect::LateUpdate();
    if (HasExtension()) m_SRectExtension->LateUpdate();
}

void ScrollRect::StopMovement() {
    if (HasExtension()) m_SRectExtension->StopMove();
    if (velocity().sqrMagnitude() >= 1e-10f) engine::ScrollRect::StopMovement();
}

void ScrollRect::OnEnable() {
    engine::ScrollRect::OnEnable();
    forwarder_ = onValueChanged.AddListener([this](engine::Vector2 p) {
        if (onMoveCallback.IsAlive()) onMoveCallback(p.x, p.y);
    });
}

void ScrollRect::OnDisable() {
    onValueChanged.RemoveListener(forwarder_);
    forwarder_ = 0;
    StateData.ResetData();
    ScrollRectExtensionReferencePool::Release(m_SRectExtension);
    m_SRectExtension.reset();
    engine::ScrollRect::OnDisable();
}

void ScrollRect::OnDestroy() { onMoveCallback = {}; }

void ScrollRect::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::ScrollRect::CopyFrom(original, map);
    const auto& o = static_cast<const ScrollRect&>(original);
    m_NeedExtend = o.m_NeedExtend;
    m_NeedFilterMove = o.m_NeedFilterMove;
}

}  // namespace UILib
