#pragma once
// The widget library's selectables, which every UI template uses in place of the engine's: most
// add nothing; the slider hands its changes to a script's function, the toggle can hand its clicks
// to scripts instead of flipping, and the input field can hide its placeholder while it is
// selected.
#include <optional>

#include "engine/dropdown.h"
#include "engine/input_field.h"
#include "engine/lua/reference.h"
#include "engine/scroll_rect.h"
#include "engine/selectable.h"

namespace UILib {

class Selectable : public engine::Selectable {};
class Button : public engine::Button {};
class Scrollbar : public engine::Scrollbar {};
class ToggleGroup : public engine::ToggleGroup {};
class Dropdown : public engine::Dropdown {};

class InputField : public engine::InputField {
public:
    // While selected, the placeholder stays hidden even over an empty text.
    bool isSelectHidePlaceHolder = false;
    bool isSelected() const { return isSelected_; }

    void OnSelect(engine::BaseEventData& eventData) override;
    void OnDeselect(engine::BaseEventData& eventData) override;
    void LateUpdate() override;

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    bool isSelected_ = false;
};

class Slider : public engine::Slider {
public:
    // Called with the new value on every change while the slider is enabled.
    engine::lua::LuaFunction OnValueChangeCallback;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    int forwarder_ = 0;
};

class Toggle : public engine::Toggle {
public:
    // While a script's click is bound, a click raises it with the current state and leaves the
    // state as it is (whatever the button, interactable or not).
    void BindClickEvent(std::function<void(bool)> call);
    void ClearLuaClick();
    bool hasLuaClick() const { return onLuaClick_.has_value(); }

    void OnPointerClick(engine::PointerEventData& eventData) override;

private:
    std::optional<engine::Toggle::ToggleEvent> onLuaClick_;
};

}  // namespace UILib
