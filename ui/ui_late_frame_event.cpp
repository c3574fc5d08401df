#include "ui/ui_late_frame_event.h"

#include "ui/ui_view.h"

namespace UI {

void UILateFrameEvent::LastLateUpdate() {
    // Let go first: the script may close the view, or add another notice, from its function.
    std::shared_ptr<UIView> view = std::move(uiView);
    uiView.reset();
    SetEnabled(false);
    engine::Destroy(this);
    if (view) view->CallLuaFunc(UIView::LuaFunctionNames::OnLateFrameEvent);
}

}  // namespace UI
