#pragma once
// Shows one object while the toggle on its own object is on and another while it is off. It
// follows every change of the toggle from wake until it is destroyed, also while disabled.
// Without a toggle on its object it does nothing.
#include "engine/clone.h"
#include "engine/object.h"
#include "ui/ui_widgets.h"

class ToggleViewGovern : public engine::Component {
public:
    // Replaced at wake by the toggle of the object itself.
    engine::Ref<UILib::Toggle> toggle;
    // Either may be empty.
    engine::Ref<engine::SceneObject> onView;
    engine::Ref<engine::SceneObject> offView;

protected:
    void Awake() override;
    void OnDestroy() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    // Applies the toggle's current state again.
    void ResetView();
    void Apply(bool on);

    engine::Ref<UILib::Toggle> subscribed_;
    int listener_ = 0;
};
