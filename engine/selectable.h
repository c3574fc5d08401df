#pragma once
// The canvas widgets that take pointer input: the selectable base, the button, the toggle and
// its group, the slider and the scrollbar.
//
// A selectable answers input only while it is interactable, active and enabled. Pressing it with
// the left button selects it in the current event system. A button's click (left button, or
// submit while selected) raises onClick; a toggle's flips isOn; a slider and a scrollbar follow
// the pointer while it is pressed on them and dragged.
//
// The widgets' events (engine/ui_event.h) are raised only by a real change of value, and each
// value has a form that sets it without raising anything.
#include <vector>

#include "engine/canvas.h"
#include "engine/event_system.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/ui_event.h"

namespace engine {

class ToggleGroup;

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    Selectable();
    ~Selectable() override;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    // Interactable, active and enabled.
    bool IsInteractable() const { return interactable_ && isActiveAndEnabled(); }
    // The graphic that shows the widget; the graphic on its object unless set.
    Graphic* targetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* g) { targetGraphic_ = g; }

    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    bool hasSelection() const { return hasSelection_; }

    // Makes it the selected object of the current event system.
    virtual void Select();

    // Every live selectable that is active and enabled, in the order they were enabled.
    static const std::vector<Selectable*>& allSelectables();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;

protected:
    bool RequiresRectTransform() const override { return true; }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    Ref<Graphic> targetGraphic_;
    bool interactable_ = true;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    using ButtonClickedEvent = UIEvent<>;
    ButtonClickedEvent onClick;

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void Press();
};

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    using ToggleEvent = UIEvent<bool>;
    ToggleEvent onValueChanged;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the state changes. In a group, turning one on turns the others
    // off, and the last one on stays on unless the group allows switching off.
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    // The graphic shown while the toggle is on (the check mark); it is enabled with the state.
    Graphic* graphic() const { return graphic_.Get(); }
    void SetGraphic(Graphic* g);
    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void InternalToggle();
    void ShowState();
    void JoinGroup(ToggleGroup* group);

    bool isOn_ = true;
    Ref<Graphic> graphic_;
    Ref<ToggleGroup> group_;
};

class ToggleGroup : public Component {
public:
    // With it off, one toggle of the group is always on.
    bool allowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool on) { allowSwitchOff_ = on; }

    // A toggle of the group was turned on: the others go off (raising their events when notify).
    void NotifyToggleOn(Toggle* toggle, bool notify = true);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    bool AnyTogglesOn() const;
    // The toggles of the group that are on.
    std::vector<Toggle*> ActiveToggles() const;
    // The first toggle of the group that is on; null when none is.
    Toggle* GetFirstActiveToggle() const;
    // Every toggle off, raising their events (as far as allowSwitchOff lets them).
    void SetAllTogglesOff(bool notify = true);
    // Without allowSwitchOff, a group with toggles and none on turns its first one on; with
    // more than one on, only the first stays on.
    void EnsureValidState();

protected:
    void Start() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    std::vector<Ref<Toggle>> toggles_;
    bool allowSwitchOff_ = false;
};

// Which way a slider or scrollbar grows.
enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
// The axis a slider or scrollbar runs along (0 horizontal, 1 vertical), and whether its value
// grows against that axis.
inline int AxisOf(SliderDirection d) { return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1; }
inline bool IsReversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }

class Slider : public Selectable, public IDragHandler, public IBeginDragHandler {
public:
    using Direction = SliderDirection;
    using SliderEvent = UIEvent<float>;
    SliderEvent onValueChanged;

    float minValue() const { return minValue_; }
    void SetMinValue(float v);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    // Values rounded to whole numbers.
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool on);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);

    // Kept within minValue..maxValue (rounded with wholeNumbers).
    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // The value as 0..1 of the range.
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    // The filled part (anchored from the start to the value) and the handle (anchored at the
    // value); either may be missing.
    RectTransform* fillRect() const { return fillRect_.Get(); }
    void SetFillRect(RectTransform* r);
    RectTransform* handleRect() const { return handleRect_.Get(); }
    void SetHandleRect(RectTransform* r);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;

protected:
    void OnEnable() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void Set(float v, bool notify);
    float ClampValue(float v) const;
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& eventData);
    int axis() const { return AxisOf(direction_); }
    bool reversed() const { return IsReversed(direction_); }

    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
    Direction direction_ = Direction::LeftToRight;
    Ref<RectTransform> fillRect_;
    Ref<RectTransform> handleRect_;
};

class Scrollbar : public Selectable, public IDragHandler, public IBeginDragHandler {
public:
    using Direction = SliderDirection;
    using ScrollEvent = UIEvent<float>;
    ScrollEvent onValueChanged;

    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    // The handle's position, 0..1 (stepped with numberOfSteps above 1).
    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // The handle's share of the bar, 0..1.
    float size() const { return size_; }
    void SetSize(float s);
    int numberOfSteps() const { return numberOfSteps_; }
    void SetNumberOfSteps(int n);
    RectTransform* handleRect() const { return handleRect_.Get(); }
    void SetHandleRect(RectTransform* r);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;

protected:
    void OnEnable() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void Set(float v, bool notify);
    float Stepped(float v) const;
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& eventData);
    int axis() const { return AxisOf(direction_); }
    bool reversed() const { return IsReversed(direction_); }

    Direction direction_ = Direction::LeftToRight;
    float value_ = 0;
    float size_ = 0.2f;
    int numberOfSteps_ = 0;
    Ref<RectTransform> handleRect_;
};

}  // namespace engine
