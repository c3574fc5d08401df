#pragma once
// Tells a view's Lua table "_OnLateFrameEvent" once, in the last late step of the frame it was
// added in (after every update of that frame), then removes itself.
#include <memory>

#include "engine/object.h"

namespace UI {

class UIView;

class UILateFrameEvent : public engine::Component {
public:
    void SetUIView(std::shared_ptr<UIView> view) { uiView = std::move(view); }
    std::shared_ptr<UIView> uiView;

protected:
    void LastLateUpdate() override;
};

}  // namespace UI
