/*
 * Implements the widgets that take pointer and submit input: buttons, toggles with their groups,
 * sliders and scrollbars, on a common base that tracks selection and pressing. Enabled widgets are
 * kept in one shared list of raw pointers, which they enter and leave through OnEnable and
 * OnDisable, so overrides must call the base versions. Input handlers check the button and whether
 * the widget is interactable, then change the value. Changes made by a value setter are shown
 * first and reported to listeners afterwards. Sliders and scrollbars show their value by moving
 * the anchors of their handle or fill.
 */
#include "engine/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/clone.h"

namespace engine {

namespace {

// Never deleted, so a widget destroyed during exit can still take itself off the list.
std::vector<Selectable*>& Selectables() {
    static auto* list = new std::vector<Selectable*>();
    return *list;
}

// The rectangle a pointer is measured in: where the handle or the fill moves, else the widget.
RectTransform* DragArea(RectTransform* handle, RectTransform* fill, RectTransform* own) {
    // The handle is preferred to the fill. The parent is measured because the piece itself moves
    // with the value, which would shift the scale under the pointer. The result may be null when
    // the widget has no rectangle, so callers check it.
    for (RectTransform* r : {handle, fill}) {
        if (r == nullptr) continue;
        SceneObject* p = r->sceneObject()->parent();
        if (p != nullptr && p->rectTransform() != nullptr) return p->rectTransform();
    }
    return own;
}

// The pointer's place along an axis of the area, 0..1; nothing when it misses the area's plane
// or the area has no size.
bool PointerFraction(const RectTransform& area, const PointerEventData& e, int axis, float& out) {
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera(), local))
        return false;
    const Rect r = area.rect();
    const float size = axis == 0 ? r.width : r.height;
    // Written as a negation so that a NaN size is refused as well.
    if (!(size > 0.0f)) return false;
    const float from = axis == 0 ? r.x : r.y;
    // With an area starting at -50 and 200 wide, a local x of 0 gives 50 / 200 = 0.25. A pointer
    // beyond either end counts as being at that end.
    out = std::clamp(((axis == 0 ? local.x : local.y) - from) / size, 0.0f, 1.0f);
    return true;
}

void SetAxis(Vector2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

}  // namespace

// ---- Selectable ----

Selectable::Selectable() = default;

// The list holds raw pointers, so the entry must go even if OnDisable did not run before.
Selectable::~Selectable() { std::erase(Selectables(), this); }

// This is the live list: enabling or disabling a widget while looping over it changes it, so such
// a loop needs a copy.
const std::vector<Selectable*>& Selectable::allSelectables() { return Selectables(); }

void Selectable::SetInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    if (!on) {
        // Drops a press that is under way.
        pointerDown_ = false;
        // A widget that stops taking input gives up the selection.
        EventSystem* es = EventSystem::current();
        if (es != nullptr && es->currentSelectedGameObject() == sceneObject() && !es->alreadySelecting())
            es->SetSelectedGameObject(nullptr);
    }
}

// An assigned graphic wins; the component lookup is only the fallback.
void Selectable::Awake() {
    if (!targetGraphic_) targetGraphic_ = GetComponent<Graphic>();
}

// The search keeps a widget from being listed twice.
void Selectable::OnEnable() {
    if (std::find(Selectables().begin(), Selectables().end(), this) == Selectables().end()) Selectables().push_back(this);
}

void Selectable::OnDisable() {
    std::erase(Selectables(), this);
    // Without this a widget enabled again would start out hovered, pressed or selected from
    // before.
    pointerInside_ = pointerDown_ = hasSelection_ = false;
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // A selection change that is still running is not interrupted by another one.
    if (es == nullptr || es->alreadySelecting()) return;
    es->SetSelectedGameObject(sceneObject());
}

// The press is noted even when the widget is not interactable; only taking the selection depends
// on that.
void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    if (IsInteractable()) {
        EventSystem* es = EventSystem::current();
        if (es != nullptr && !es->alreadySelecting()) es->SetSelectedGameObject(sceneObject(), &e);
    }
    pointerDown_ = true;
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    pointerDown_ = false;
}

void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }
void Selectable::OnSelect(BaseEventData&) { hasSelection_ = true; }
void Selectable::OnDeselect(BaseEventData&) { hasSelection_ = false; }

// Hover, press and selection flags belong to the original and are not copied.
void Selectable::CopyFrom(const Component& original, const CloneMap& map) {
    const auto& o = static_cast<const Selectable&>(original);
    interactable_ = o.interactable_;
    targetGraphic_ = map.Map(o.targetGraphic_);
}

// ---- Button ----

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    Press();
}

// A submit has no mouse button to check; Press does the test for interactable that a click gets
// too.
void Button::OnSubmit(BaseEventData&) { Press(); }

void Button::CopyFrom(const Component& original, const CloneMap& map) { Selectable::CopyFrom(original, map); }

// ---- Toggle ----

void Toggle::SetGraphic(Graphic* g) {
    graphic_ = g;
    ShowState();
}

void Toggle::SetGroup(ToggleGroup* group) {
    // Membership has to be settled first, so that the group knows this toggle when it switches the
    // others off.
    JoinGroup(group);
    // Joining a group with a toggle that is on makes it the group's one.
    if (group != nullptr && isOn_ && isActiveAndEnabled()) group->NotifyToggleOn(this);
}

void Toggle::JoinGroup(ToggleGroup* group) {
    // Setting the same group again does not unregister first; RegisterToggle then ignores the
    // duplicate. An inactive toggle only stores the group and is registered by OnEnable.
    if (ToggleGroup* old = group_.Get(); old != nullptr && old != group) old->UnregisterToggle(this);
    group_ = group;
    if (group != nullptr && isActiveAndEnabled()) group->RegisterToggle(this);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.Get()) g->RegisterToggle(this);
    ShowState();
}

// A disabled toggle leaves the group's list and no longer counts as its one that is on, but group_
// is kept so that OnEnable can join again.
void Toggle::OnDisable() {
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on) return;
    // Written before the group is asked, because the group's answer must include the new state.
    // When B goes on while A is on, A is switched off, finds B on and may stay off. When the only
    // one on is switched off, the group finds none and it is put back on.
    isOn_ = on;
    ToggleGroup* g = group_.Get();
    if (g != nullptr && g->isActiveAndEnabled() && isActiveAndEnabled()) {
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
            // The last toggle of a group that must keep one on stays on.
            isOn_ = true;
            g->NotifyToggleOn(this, notify);
        }
    }
    ShowState();
    // The comparison fails when the group kept the toggle on; nothing changed then, so no event is
    // raised.
    if (notify && isOn_ == on) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowState() {
    if (Graphic* g = graphic_.Get()) g->SetEnabled(isOn_);
}

// The interactable test guards user input only; Set itself does not make it.
void Toggle::InternalToggle() {
    if (!IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void Toggle::CopyFrom(const Component& original, const CloneMap& map) {
    Selectable::CopyFrom(original, map);
    const auto& o = static_cast<const Toggle&>(original);
    // Written directly, so cloning raises no event and does not disturb a group. The clone
    // registers with its mapped group in OnEnable.
    isOn_ = o.isOn_;
    graphic_ = map.Map(o.graphic_);
    group_ = map.Map(o.group_);
}

// ---- ToggleGroup ----

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (toggle == nullptr) return;
    // One entry per toggle, in the order they registered. That order decides which toggle
    // EnsureValidState keeps.
    for (const auto& t : toggles_)
        if (t.Get() == toggle) return;
    toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    // Clears out empty references in the same pass.
    std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return !t || t.Get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
    // Loops over a copy, since listeners called on the way may register or unregister toggles and
    // change toggles_.
    const std::vector<Ref<Toggle>> now = toggles_;
    for (const auto& ref : now) {
        Toggle* t = ref.Get();
        if (t == nullptr || t == toggle) continue;
        if (notify)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const { return GetFirstActiveToggle() != nullptr; }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& ref : toggles_)
        if (Toggle* t = ref.Get(); t != nullptr && t->isOn()) out.push_back(t);
    return out;
}

// Goes by registration order, and active means switched on here.
Toggle* ToggleGroup::GetFirstActiveToggle() const {
    for (const auto& ref : toggles_)
        if (Toggle* t = ref.Get(); t != nullptr && t->isOn()) return t;
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const bool keep = allowSwitchOff_;
    // While this is false, Toggle::Set would turn the last toggle back on, so switching off is
    // allowed for the length of the loop and the setting is restored afterwards.
    allowSwitchOff_ = true;
    const std::vector<Ref<Toggle>> now = toggles_;
    for (const auto& ref : now) {
        Toggle* t = ref.Get();
        if (t == nullptr) continue;
        if (notify)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff_ = keep;
}

// Brings the group to at most one toggle on, and to exactly one when it may not be empty. With A
// to D registered and B and D on, B stays and D goes off.
void ToggleGroup::EnsureValidState() {
    // Has to come first, so that front() below refers to a living toggle.
    std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
    if (!allowSwitchOff_ && !AnyTogglesOn() && !toggles_.empty()) {
        toggles_.front()->SetIsOn(true);
        // Toggle::Set skips the group while either of them is inactive; this call covers that
        // case.
        NotifyToggleOn(toggles_.front().Get());
    }
    const std::vector<Toggle*> on = ActiveToggles();
    for (std::size_t i = 1; i < on.size(); ++i) on[i]->SetIsOn(false);
}

void ToggleGroup::Start() { EnsureValidState(); }

// The list of toggles is left out: cloned toggles register themselves when they are enabled.
void ToggleGroup::CopyFrom(const Component& original, const CloneMap&) {
    allowSwitchOff_ = static_cast<const ToggleGroup&>(original).allowSwitchOff_;
}

// ---- Slider ----

void Slider::SetMinValue(float v) {
    if (minValue_ == v) return;
    minValue_ = v;
    // Pulls the value into the new range and reports it if it changed.
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    if (maxValue_ == v) return;
    maxValue_ = v;
    Set(value_, true);
    // Needed even when the value stays the same: 5 in 0..10 sits at 0.5, but in 0..20 at 0.25.
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
    if (wholeNumbers_ == on) return;
    wholeNumbers_ = on;
    // Turning this on rounds the present value, such as 2.6 to 3, and reports the change.
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetDirection(Direction d) {
    if (direction_ == d) return;
    direction_ = d;
    UpdateVisuals();
}

float Slider::ClampValue(float v) const {
    // The limits may be given in reverse, while std::clamp requires the lower one first.
    const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    float c = std::clamp(v, lo, hi);
    // In the default rounding mode halves go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
    if (wholeNumbers_) c = std::nearbyint(c);
    return c;
}

float Slider::value() const { return ClampValue(value_); }

// Equal limits would divide by zero and read as 0. Reversed limits work: 7 between 10 and 0 is -3
// / -10 = 0.3.
float Slider::normalizedValue() const {
    if (minValue_ == maxValue_) return 0;
    return std::clamp((value() - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) { SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(v, 0.0f, 1.0f)); }

void Slider::Set(float v, bool notify) {
    const float c = ClampValue(v);
    // Compared after clamping, so dragging on past the end raises no further events.
    if (value_ == c) return;
    value_ = c;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(c);
}

void Slider::SetFillRect(RectTransform* r) {
    fillRect_ = r;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* r) {
    handleRect_ = r;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const int a = axis();
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect_.Get()) {
        Vector2 lo = fill->anchorMin(), hi = fill->anchorMax();
        if (reversed()) {
            SetAxis(lo, a, 1.0f - n);
            SetAxis(hi, a, 1.0f);
        } else {
            SetAxis(lo, a, 0.0f);
            SetAxis(hi, a, n);
        }
        fill->SetAnchorMin(lo);
        fill->SetAnchorMax(hi);
    }
    if (RectTransform* handle = handleRect_.Get()) {
        Vector2 lo = handle->anchorMin(), hi = handle->anchorMax();
        const float at = reversed() ? 1.0f - n : n;
        SetAxis(lo, a, at);
        SetAxis(hi, a, at);
        handle->SetAnchorMin(lo);
        handle->SetAnchorMax(hi);
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Clamps the stored value without raising an event.
    value_ = ClampValue(value_);
    UpdateVisuals();
}

void Slider::UpdateDrag(const PointerEventData& e) {
    RectTransform* area = DragArea(handleRect_.Get(), fillRect_.Get(), sceneObject()->rectTransform());
    float f = 0;
    if (area == nullptr || !PointerFraction(*area, e, axis(), f)) return;
    // The fraction runs from the low end of the area, so a reversed slider counts it from the
    // other end.
    SetNormalizedValue(reversed() ? 1.0f - f : f);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    // The base has dealt with the selection by now; the value then jumps to the pointer without
    // waiting for a drag.
    if (e.button == InputButton::Left && IsInteractable()) UpdateDrag(e);
}

// There is nothing to record, as UpdateDrag uses the pointer's absolute place and not the distance
// from the start.
void Slider::OnBeginDrag(PointerEventData&) {}

void Slider::OnDrag(PointerEventData& e) {
    if (e.button == InputButton::Left && IsInteractable()) UpdateDrag(e);
}

void Slider::CopyFrom(const Component& original, const CloneMap& map) {
    Selectable::CopyFrom(original, map);
    const auto& o = static_cast<const Slider&>(original);
    // The fields are set directly, so cloning raises no events; OnEnable clamps the value and
    // places the fill and handle.
    minValue_ = o.minValue_;
    maxValue_ = o.maxValue_;
    wholeNumbers_ = o.wholeNumbers_;
    value_ = o.value_;
    direction_ = o.direction_;
    fillRect_ = map.Map(o.fillRect_);
    handleRect_ = map.Map(o.handleRect_);
}

// ---- Scrollbar ----

void Scrollbar::SetDirection(Direction d) {
    if (direction_ == d) return;
    direction_ = d;
    UpdateVisuals();
}

// Snaps to evenly spaced stops, both ends included. With 5 steps, 0.3 becomes nearbyint(1.2) / 4 =
// 0.25. With 0 or 1 steps the value is continuous, which also avoids dividing by zero.
float Scrollbar::Stepped(float v) const {
    float c = std::clamp(v, 0.0f, 1.0f);
    if (numberOfSteps_ > 1) c = std::nearbyint(c * static_cast<float>(numberOfSteps_ - 1)) / static_cast<float>(numberOfSteps_ - 1);
    return c;
}

float Scrollbar::value() const { return Stepped(value_); }

void Scrollbar::Set(float v, bool notify) {
    const float before = value();
    // The value is kept unsnapped and snapped on reading. With 5 steps, going from 0.3 to 0.35
    // reads as 0.25 both times and raises no event.
    value_ = std::clamp(v, 0.0f, 1.0f);
    const float now = value();
    UpdateVisuals();
    if (notify && now != before) onValueChanged.Invoke(now);
}

// The size is the handle's share of the bar. It changes where the handle is drawn but not the
// value.
void Scrollbar::SetSize(float s) {
    const float c = std::clamp(s, 0.0f, 1.0f);
    if (size_ == c) return;
    size_ = c;
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int n) {
    if (numberOfSteps_ == n) return;
    numberOfSteps_ = std::clamp(n, 0, 11);
    Set(value_, true);
}

void Scrollbar::SetHandleRect(RectTransform* r) {
    handleRect_ = r;
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect_.Get();
    if (handle == nullptr) return;
    const int a = axis();
    // The handle can only travel over what its size leaves free. With size 0.2 and value 0.25 it
    // starts at 0.2 and spans 0.2..0.4, or 0.6..0.8 when reversed.
    const float start = value() * (1.0f - size_);
    Vector2 lo = handle->anchorMin(), hi = handle->anchorMax();
    if (reversed()) {
        SetAxis(lo, a, 1.0f - start - size_);
        SetAxis(hi, a, 1.0f - start);
    } else {
        SetAxis(lo, a, start);
        SetAxis(hi, a, start + size_);
    }
    handle->SetAnchorMin(lo);
    handle->SetAnchorMax(hi);
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::UpdateDrag(const PointerEventData& e) {
    RectTransform* area = DragArea(handleRect_.Get(), nullptr, sceneObject()->rectTransform());
    float f = 0;
    if (area == nullptr || !PointerFraction(*area, e, axis(), f)) return;
    // The handle's middle follows the pointer over the part of the bar it can travel.
    const float travel = 1.0f - size_;
    // With size 0.2, a pointer at 0.5 gives 0.4 / 0.8 = 0.5 and one at 0.1 gives 0. Nearer the
    // ends the result leaves 0..1. A handle that fills the bar cannot travel, so zero is taken in
    // place of a division by zero.
    float v = travel > 0.0f ? (f - size_ * 0.5f) / travel : 0.0f;
    if (reversed()) v = 1.0f - v;
    SetValue(v);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button == InputButton::Left && IsInteractable()) UpdateDrag(e);
}

// Nothing to record here either: each drag event places the handle from the pointer alone.
void Scrollbar::OnBeginDrag(PointerEventData&) {}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (e.button == InputButton::Left && IsInteractable()) UpdateDrag(e);
}

void Scrollbar::CopyFrom(const Component& original, const CloneMap& map) {
    Selectable::CopyFrom(original, map);
    const auto& o = static_cast<const Scrollbar&>(original);
    // Set directly and without events; OnEnable places the clone's handle.
    direction_ = o.direction_;
    value_ = o.value_;
    size_ = o.size_;
    numberOfSteps_ = o.numberOfSteps_;
    handleRect_ = map.Map(o.handleRect_);
}

}  // namespace engine
