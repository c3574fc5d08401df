/*
 * Adds small behaviours to the engine's input field, slider and toggle. The overrides also run the
 * engine's version, except that a toggle with a bound click returns before it and the slider's
 * OnDestroy only lets go of the script function.
 */
#include "ui/ui_widgets.h"

#include "engine/clone.h"
#include "engine/lua/stack.h"

namespace UILib {

void InputField::OnSelect(engine::BaseEventData& e) {
    engine::InputField::OnSelect(e);
    isSelected_ = true;
}

void InputField::OnDeselect(engine::BaseEventData& e) {
    engine::InputField::OnDeselect(e);
    isSelected_ = false;
}

void InputField::LateUpdate() {
    engine::InputField::LateUpdate();
    // Comes after the engine's update so that the hiding has the last word in the frame.
    if (isSelected_ && isSelectHidePlaceHolder)
        if (engine::Graphic* p = placeholder()) p->SetEnabled(false);
}

void InputField::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::InputField::CopyFrom(original, map);
    // Only the setting is copied; a clone starts unselected.
    isSelectHidePlaceHolder = static_cast<const InputField&>(original).isSelectHidePlaceHolder;
}

void Slider::OnEnable() {
    engine::Slider::OnEnable();
    forwarder_ = onValueChanged.AddListener([this](float v) {
        if (OnValueChangeCallback.IsAlive()) OnValueChangeCallback(v);
    });
}

void Slider::OnDisable() {
    // Without the removal each re-enabling would add a forwarder, and one change would call the
    // script twice.
    onValueChanged.RemoveListener(forwarder_);
    forwarder_ = 0;
    engine::Slider::OnDisable();
}

void Slider::OnDestroy() { OnValueChangeCallback = {}; }

void Toggle::BindClickEvent(std::function<void(bool)> call) {
    // Further binds add to the same event until ClearLuaClick drops them all.
    if (!onLuaClick_) onLuaClick_.emplace();
    onLuaClick_->AddListener(std::move(call));
}

void Toggle::ClearLuaClick() {
    if (!onLuaClick_) return;
    onLuaClick_->RemoveAllListeners();
    onLuaClick_.reset();
}

void Toggle::OnPointerClick(engine::PointerEventData& e) {
    if (onLuaClick_) {
        onLuaClick_->Invoke(isOn());
        return;
    }
    engine::Toggle::OnPointerClick(e);
}

}  // namespace UILib
