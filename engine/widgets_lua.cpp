/*
 * Binds the canvas widgets and layout components to Lua, so that scripts can read and write them
 * through handles. One function runs a flat list of builder statements against the given Lua
 * state: event types first, then an enumeration, then the classes, with a base bound here placed
 * ahead of the classes derived from it. Property writes go to the components' setters, directly or
 * through small lambdas that fix argument types, and the integer-coded modes are range-checked
 * before they become C++ enumerations. Event fields take a separate path, through a helper that
 * wraps the member in a script-side event object.
 */
#include "engine/clone.h"
#include "engine/dropdown.h"
#include "engine/engine_lua.h"
#include "engine/input_field.h"
#include "engine/layout.h"
#include "engine/layout_group.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/scroll_rect.h"
#include "engine/selectable.h"
#include "engine/ui_event_lua.h"

namespace {

using engine::lua::ClassBuilder;
using engine::lua::LuaUIEvent;

// Turns a pointer to an event member into a property getter. Both the owning class and the
// argument list are deduced from the pointer, so a call site names only the member: for a
// UIEvent<bool> field, A is bool and the getter yields LuaUIEvent<bool>.
template <class W, class... A>
auto EventOf(engine::UIEvent<A...> W::*member) {
    // The lambda captures just the member pointer and gets the widget at each read, so one getter
    // serves every instance. Of receives the widget together with the member and not the event
    // alone.
    return [member](W& w) { return LuaUIEvent<A...>::Of(w, member); };
}

}  // namespace

// Each statement builds a temporary that is finished at its semicolon, so nothing outlives the
// call except what was registered in L. The second template argument of ClassBuilder names the
// base class whose members the derived one builds on.
void BindWidgetsLua(lua_State* L) {
    using namespace engine;
    // Each instantiation of LuaUIEvent is an unrelated C++ type, so every argument list has its
    // own Bind call and its own script name. EventOf picks among these types through the deduced
    // arguments, which makes this list the counterpart of the event properties below.
    LuaUIEvent<>::Bind(L, "UIEvent");
    LuaUIEvent<bool>::Bind(L, "UIEventBool");
    LuaUIEvent<float>::Bind(L, "UIEventFloat");
    LuaUIEvent<int>::Bind(L, "UIEventInt");
    LuaUIEvent<std::string>::Bind(L, "UIEventString");
    LuaUIEvent<Vector2>::Bind(L, "UIEventVector2");
    // Names are paired with enumerators and not with literal numbers, so reordering the C++
    // enumeration leaves the script names correct. The alignment, constraint, fit and aspect modes
    // further down travel as plain integers instead.
    lua::EnumBuilder<SliderDirection>(L, "SliderDirection")
        .Value("LeftToRight", SliderDirection::LeftToRight)
        .Value("RightToLeft", SliderDirection::RightToLeft)
        .Value("BottomToTop", SliderDirection::BottomToTop)
        .Value("TopToBottom", SliderDirection::TopToBottom);
    // targetGraphic is written through a lambda taking a raw Graphic pointer, which settles the
    // argument type the binding converts to. The same pattern recurs below for the other object
    // references.
    ClassBuilder<Selectable, Component>(L, "Selectable")
        .Property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
        .Property("targetGraphic", &Selectable::targetGraphic, [](Selectable& s, Graphic* g) { s.SetTargetGraphic(g); })
        .Method("IsInteractable", &Selectable::IsInteractable)
        .Method("Select", &Selectable::Select);
    // onClick has a getter and no setter: a script reaches the event to work with it but can't
    // replace the event object.
    ClassBuilder<Button, Selectable>(L, "Button").Property("onClick", EventOf(&Button::onClick));
    // Assigning isOn runs SetIsOn and is not a bare field write; SetIsOnWithoutNotify is a
    // separate method, since a property assignment has no room for a second variant. Slider,
    // Scrollbar and Dropdown follow the same split for value.
    ClassBuilder<Toggle, Selectable>(L, "Toggle")
        .Property("isOn", &Toggle::isOn, &Toggle::SetIsOn)
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
        .Property("onValueChanged", EventOf(&Toggle::onValueChanged))
        .Property("graphic", &Toggle::graphic, [](Toggle& t, Graphic* g) { t.SetGraphic(g); })
        .Property("group", &Toggle::group, [](Toggle& t, ToggleGroup* g) { t.SetGroup(g); });
    // Derives from Component and not Selectable, so it has no interactable or targetGraphic. The
    // lambdas for SetAllTogglesOff and NotifyToggleOn fix the argument list scripts see: none for
    // the first, a single toggle for the second.
    ClassBuilder<ToggleGroup, Component>(L, "ToggleGroup")
        .Property("allowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::SetAllowSwitchOff)
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
        .Method("GetFirstActiveToggle", &ToggleGroup::GetFirstActiveToggle)
        .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); })
        .Method("NotifyToggleOn", [](ToggleGroup& g, Toggle* t) { g.NotifyToggleOn(t); })
        .Method("RegisterToggle", &ToggleGroup::RegisterToggle)
        .Method("UnregisterToggle", &ToggleGroup::UnregisterToggle)
        .Method("EnsureValidState", &ToggleGroup::EnsureValidState);
    // value and normalizedValue are two views with a setter each, so a write to either goes
    // through the slider's own code and not around it.
    ClassBuilder<Slider, Selectable>(L, "Slider")
        .Property("value", &Slider::value, &Slider::SetValue)
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
        .Property("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
        .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
        .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
        .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .Property("direction", &Slider::direction, &Slider::SetDirection)
        .Property("fillRect", &Slider::fillRect, [](Slider& s, RectTransform* r) { s.SetFillRect(r); })
        .Property("handleRect", &Slider::handleRect, [](Slider& s, RectTransform* r) { s.SetHandleRect(r); })
        .Property("onValueChanged", EventOf(&Slider::onValueChanged));
    // Repeats the members it shares with Slider, because the two are siblings under Selectable and
    // inherit nothing from each other.
    ClassBuilder<Scrollbar, Selectable>(L, "Scrollbar")
        .Property("value", &Scrollbar::value, &Scrollbar::SetValue)
        .Method("SetValueWithoutNotify", &Scrollbar::SetValueWithoutNotify)
        .Property("size", &Scrollbar::size, &Scrollbar::SetSize)
        .Property("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps)
        .Property("direction", &Scrollbar::direction, &Scrollbar::SetDirection)
        .Property("handleRect", &Scrollbar::handleRect, [](Scrollbar& s, RectTransform* r) { s.SetHandleRect(r); })
        .Property("onValueChanged", EventOf(&Scrollbar::onValueChanged));
    // The text getter is a lambda with a deduced return type, which never deduces a reference, so
    // the string is handed over by value. isFocused has no setter here; focus is changed with
    // ActivateInputField and DeactivateInputField.
    ClassBuilder<InputField, Selectable>(L, "InputField")
        .Property("text", [](InputField& i) { return i.text(); }, [](InputField& i, const std::string& t) { i.SetText(t); })
        .Method("SetTextWithoutNotify", [](InputField& i, const std::string& t) { i.SetTextWithoutNotify(t); })
        .Property("characterLimit", &InputField::characterLimit, &InputField::SetCharacterLimit)
        .Property("readOnly", &InputField::readOnly)
        .Property("isFocused", &InputField::isFocused)
        .Property("textComponent", &InputField::textComponent, [](InputField& i, Graphic* g) { i.SetTextComponent(g); })
        .Property("placeholder", &InputField::placeholder, [](InputField& i, Graphic* g) { i.SetPlaceholder(g); })
        .Method("ActivateInputField", &InputField::ActivateInputField)
        .Method("DeactivateInputField", &InputField::DeactivateInputField)
        .Property("onValueChanged", EventOf(&InputField::onValueChanged))
        .Property("onEndEdit", EventOf(&InputField::onEndEdit));
    // The option list itself is not exposed. Scripts change it through AddOptions and ClearOptions
    // and read back just its length, with size() narrowed to int: three options read as 3.
    ClassBuilder<Dropdown, Selectable>(L, "Dropdown")
        .Property("value", &Dropdown::value, &Dropdown::SetValue)
        .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
        .Method("AddOptions", &Dropdown::AddOptions)
        .Method("ClearOptions", &Dropdown::ClearOptions)
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide)
        .Method("IsExpanded", &Dropdown::IsExpanded)
        .Property("optionCount", [](Dropdown& d) { return static_cast<int>(d.options().size()); })
        .Property("onValueChanged", EventOf(&Dropdown::onValueChanged));
    // The scroll position can be written as a whole or one axis at a time, each through its own
    // setter. Like ToggleGroup this is a plain Component, without the selectable's members.
    ClassBuilder<ScrollRect, Component>(L, "ScrollRect")
        .Property("content", &ScrollRect::content, [](ScrollRect& s, RectTransform* r) { s.SetContent(r); })
        .Property("viewport", &ScrollRect::viewport, [](ScrollRect& s, RectTransform* r) { s.SetViewport(r); })
        .Property("horizontal", &ScrollRect::horizontal)
        .Property("vertical", &ScrollRect::vertical)
        .Property("inertia", &ScrollRect::inertia)
        .Property("decelerationRate", &ScrollRect::decelerationRate)
        .Property("elasticity", &ScrollRect::elasticity)
        .Property("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Property("velocity", &ScrollRect::velocity, &ScrollRect::SetVelocity)
        .Property("dragging", &ScrollRect::dragging)
        .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition)
        .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                  &ScrollRect::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition, &ScrollRect::SetVerticalNormalizedPosition)
        .Method("StopMovement", &ScrollRect::StopMovement)
        .Property("onValueChanged", EventOf(&ScrollRect::onValueChanged));

    // The members shared by all the layout groups. The four sizes have getters alone because they
    // are results of the group; LayoutElement below has the writable ones. The calculate and set
    // steps are bound separately for each axis, so the calling script decides their order.
    ClassBuilder<LayoutGroup, Component>(L, "LayoutGroup")
        .Property("childAlignment", [](LayoutGroup& g) { return static_cast<int>(g.childAlignment()); },
                  [](LayoutGroup& g, int a) {
                      // Both ends are accepted: 8 passes, 9 and -1 throw. The throw comes before
                      // the setter, so a rejected write leaves the group's alignment as it was.
                      if (a < 0 || a > 8) throw lua::LuaException("childAlignment is 0 to 8");
                      // A cast does no checking of its own, so the test above is what keeps
                      // numbers outside the range from becoming a TextAnchor. The getter casts the
                      // other way, so a value read can be written back unchanged.
                      g.SetChildAlignment(static_cast<TextAnchor>(a));
                  })
        .Property("preferredWidth", [](LayoutGroup& g) { return g.preferredWidth(); })
        .Property("preferredHeight", [](LayoutGroup& g) { return g.preferredHeight(); })
        .Property("minWidth", [](LayoutGroup& g) { return g.minWidth(); })
        .Property("minHeight", [](LayoutGroup& g) { return g.minHeight(); })
        .Method("CalculateLayoutInputHorizontal", [](LayoutGroup& g) { g.CalculateLayoutInputHorizontal(); })
        .Method("CalculateLayoutInputVertical", [](LayoutGroup& g) { g.CalculateLayoutInputVertical(); })
        .Method("SetLayoutHorizontal", [](LayoutGroup& g) { g.SetLayoutHorizontal(); })
        .Method("SetLayoutVertical", [](LayoutGroup& g) { g.SetLayoutVertical(); });
    // An intermediate class that holds what the row and column groups share. spacing is bound here
    // and not on LayoutGroup because the grid's spacing is a pair [x, y] under the same name.
    ClassBuilder<HorizontalOrVerticalLayoutGroup, LayoutGroup>(L, "HorizontalOrVerticalLayoutGroup")
        .Property("spacing", &HorizontalOrVerticalLayoutGroup::spacing, &HorizontalOrVerticalLayoutGroup::SetSpacing)
        .Property("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth,
                  &HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth)
        .Property("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight,
                  &HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight)
        .Property("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth,
                  &HorizontalOrVerticalLayoutGroup::SetChildControlWidth)
        .Property("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight,
                  &HorizontalOrVerticalLayoutGroup::SetChildControlHeight);
    // Adds no members: constructing the builder is enough to give the type its own script name,
    // and everything else comes from the two bases above it.
    ClassBuilder<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup>(L, "HorizontalLayoutGroup");
    ClassBuilder<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup>(L, "VerticalLayoutGroup");
    ClassBuilder<GridLayoutGroup, LayoutGroup>(L, "GridLayoutGroup")
        .Property("cellSize", &GridLayoutGroup::cellSize, &GridLayoutGroup::SetCellSize)
        .Property("spacing", &GridLayoutGroup::spacing, &GridLayoutGroup::SetSpacing)
        .Property("constraintCount", &GridLayoutGroup::constraintCount, &GridLayoutGroup::SetConstraintCount)
        .Property("constraint", [](GridLayoutGroup& g) { return static_cast<int>(g.constraint()); },
                  [](GridLayoutGroup& g, int c) {
                      // Three constraints are accepted, 0, 1 and 2; a 3 throws and the current
                      // constraint stays.
                      if (c < 0 || c > 2) throw lua::LuaException("constraint is 0 to 2");
                      g.SetConstraint(static_cast<GridLayoutGroup::Constraint>(c));
                  });
    ClassBuilder<ContentSizeFitter, Component>(L, "ContentSizeFitter")
        .Property("horizontalFit", [](ContentSizeFitter& c) { return static_cast<int>(c.horizontalFit()); },
                  [](ContentSizeFitter& c, int m) {
                      // The check is written out per axis, so a change to the range of fit modes
                      // has to be made here and in the vertical setter alike.
                      if (m < 0 || m > 2) throw lua::LuaException("a fit mode is 0 to 2");
                      c.SetHorizontalFit(static_cast<ContentSizeFitter::FitMode>(m));
                  })
        .Property("verticalFit", [](ContentSizeFitter& c) { return static_cast<int>(c.verticalFit()); },
                  [](ContentSizeFitter& c, int m) {
                      if (m < 0 || m > 2) throw lua::LuaException("a fit mode is 0 to 2");
                      c.SetVerticalFit(static_cast<ContentSizeFitter::FitMode>(m));
                  })
        .Method("SetLayoutHorizontal", [](ContentSizeFitter& c) { c.SetLayoutHorizontal(); })
        .Method("SetLayoutVertical", [](ContentSizeFitter& c) { c.SetLayoutVertical(); });
    ClassBuilder<AspectRatioFitter, Component>(L, "AspectRatioFitter")
        .Property("aspectMode", [](AspectRatioFitter& a) { return static_cast<int>(a.aspectMode()); },
                  [](AspectRatioFitter& a, int m) {
                      // Five modes, 0 to 4; 5 throws before SetAspectMode is reached.
                      if (m < 0 || m > 4) throw lua::LuaException("an aspect mode is 0 to 4");
                      a.SetAspectMode(static_cast<AspectRatioFitter::AspectMode>(m));
                  })
        .Property("aspectRatio", &AspectRatioFitter::aspectRatio, &AspectRatioFitter::SetAspectRatio);
    // Unlike the group's computed sizes, these can be written, and each write goes through a
    // setter of the element.
    ClassBuilder<LayoutElement, Component>(L, "LayoutElement")
        .Property("ignoreLayout", [](LayoutElement& e) { return e.ignoreLayout(); }, &LayoutElement::SetIgnoreLayout)
        .Property("minWidth", [](LayoutElement& e) { return e.minWidth(); }, &LayoutElement::SetMinWidth)
        .Property("minHeight", [](LayoutElement& e) { return e.minHeight(); }, &LayoutElement::SetMinHeight)
        .Property("preferredWidth", [](LayoutElement& e) { return e.preferredWidth(); }, &LayoutElement::SetPreferredWidth)
        .Property("preferredHeight", [](LayoutElement& e) { return e.preferredHeight(); }, &LayoutElement::SetPreferredHeight)
        .Property("flexibleWidth", [](LayoutElement& e) { return e.flexibleWidth(); }, &LayoutElement::SetFlexibleWidth)
        .Property("flexibleHeight", [](LayoutElement& e) { return e.flexibleHeight(); }, &LayoutElement::SetFlexibleHeight)
        .Property("layoutPriority", [](LayoutElement& e) { return e.layoutPriority(); }, &LayoutElement::SetLayoutPriority);
    // Has no base and no instance members: scripts call the functions on the class itself and pass
    // the RectTransform to work on.
    ClassBuilder<LayoutRebuilder>(L, "LayoutRebuilder")
        .StaticFunction("ForceRebuildLayoutImmediate", [](RectTransform* r) { LayoutRebuilder::ForceRebuildLayoutImmediate(r); })
        .StaticFunction("MarkLayoutForRebuild", [](RectTransform* r) { LayoutRebuilder::MarkLayoutForRebuild(r); });
    // These take the RectTransform by reference, where LayoutRebuilder takes a pointer, so the
    // engine functions have no null case here. One function covers both directions, with axis as
    // the selector.
    ClassBuilder<LayoutUtility>(L, "LayoutUtility")
        .StaticFunction("GetMinSize", [](RectTransform& r, int axis) { return LayoutUtility::GetMinSize(r, axis); })
        .StaticFunction("GetPreferredSize", [](RectTransform& r, int axis) { return LayoutUtility::GetPreferredSize(r, axis); })
        .StaticFunction("GetFlexibleSize", [](RectTransform& r, int axis) { return LayoutUtility::GetFlexibleSize(r, axis); });
}
