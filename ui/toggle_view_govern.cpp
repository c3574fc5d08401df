/*
 * Keeps two objects in step with a toggle, one shown while it is on and the other while it is off.
 * Awake subscribes and applies the current state once, since no change event reports it.
 */
#include "ui/toggle_view_govern.h"

void ToggleViewGovern::Awake() {
    toggle = GetComponent<UILib::Toggle>();
    UILib::Toggle* t = toggle.Get();
    if (t == nullptr) return;
    subscribed_ = t;
    listener_ = t->onValueChanged.AddListener([this](bool on) { Apply(on); });
    Apply(t->isOn());
}

void ToggleViewGovern::OnDestroy() {
    // Uses the toggle subscribed to at wake, because the public field may have been replaced
    // since.
    if (UILib::Toggle* t = subscribed_.Get()) t->onValueChanged.RemoveListener(listener_);
    subscribed_ = nullptr;
    listener_ = 0;
}

void ToggleViewGovern::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::Component::CopyFrom(original, map);
    const auto& o = static_cast<const ToggleViewGovern&>(original);
    // References into the cloned hierarchy are mapped to their copies.
    onView = map.Map(o.onView);
    offView = map.Map(o.offView);
}

void ToggleViewGovern::ResetView() {
    if (UILib::Toggle* t = toggle.Get()) Apply(t->isOn());
}

void ToggleViewGovern::Apply(bool on) {
    if (engine::SceneObject* v = onView.Get(); v != nullptr && v->activeSelf() != on) v->SetActive(on);
    if (engine::SceneObject* v = offView.Get(); v != nullptr && v->activeSelf() == on) v->SetActive(!on);
}
