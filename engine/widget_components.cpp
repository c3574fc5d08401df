/*
 * Turns the JSON fields of a template into setter calls on UI widgets and makes the widget types
 * known to ComponentRegistry. Each Apply function mostly reads a field with the widget's present
 * value as the fallback, so a field left out keeps what the widget already has. Functions for
 * derived widgets run the one for their shared base first, then their own fields, with a widget's
 * value or text set last. RegisterWidgetComponents ties each type name to its Apply function and
 * declares the field names that WidgetFieldNames lists for it, so the two must be kept in step.
 */
#include "engine/widget_components.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/debug.h"
#include "engine/dropdown.h"
#include "engine/input_field.h"
#include "engine/layout.h"
#include "engine/layout_group.h"
#include "engine/scroll_rect.h"
#include "engine/selectable.h"

namespace engine {

namespace {

using nlohmann::json;

// Reads an enum given either by number or by name. The position in names is the enumerator's
// numeric value, so a table must follow the enum's order from 0 without gaps. With kDirections,
// both 2 and "BottomToTop" give the enumerator of value 2. The fallback comes back silently when
// the field is missing, and with a warning when it can't be matched.
template <class E, std::size_t N>
E EnumOf(const json& f, const char* key, E fallback, const std::array<std::string_view, N>& names) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    // True for signed and unsigned whole numbers only; a number written as 2.0 is a float in
    // nlohmann::json, matches neither branch and ends at the warning.
    if (it->is_number_integer()) {
        const int v = it->get<int>();
        if (v >= 0 && static_cast<std::size_t>(v) < N) return static_cast<E>(v);
    } else if (it->is_string()) {
        // The comparison is exact, including case: "elastic" does not match "Elastic".
        const std::string s = it->get<std::string>();
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == s) return static_cast<E>(i);
    }
    // Reached by an index outside 0..N-1, an unknown name or a value of another JSON type. dump()
    // prints the value as JSON, so a string shows with its quotes in the log.
    Debug::LogWarning(std::string("Template field \"") + key + "\" has the unknown value " + it->dump() + "; ignored");
    return fallback;
}

// Gives an empty optional both for a missing field and for a malformed one, and only the malformed
// one logs. Callers then skip the setter, so the widget keeps its vector. Whole numbers and
// fractions are both accepted: [100, 37.5] gives x 100 and y 37.5.
std::optional<Vector2> Vec2(const json& f, const char* key) {
    auto it = f.find(key);
    if (it == f.end()) return std::nullopt;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
        Debug::LogWarning(std::string("Template field \"") + key + "\" needs [x, y]; ignored");
        return std::nullopt;
    }
    return Vector2{(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// The component a reference field names; nothing when the field is missing.
template <class T>
std::optional<T*> RefField(const json& f, const char* key) {
    auto it = f.find(key);
    // An explicit null counts as missing, so a template can't clear a reference by writing null.
    if (it == f.end() || it->is_null()) return std::nullopt;
    T* t = TemplateRefs::Find<T>(*it);
    // A reference that finds no component is also reported as nothing. A filled optional therefore
    // never holds a null pointer, and callers dereference it without a second check.
    if (t == nullptr) return std::nullopt;
    return t;
}

// Shared by Slider and Scrollbar; the order is the numeric order of the enum, because EnumOf casts
// the position.
constexpr std::array<std::string_view, 4> kDirections{"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};

}  // namespace

// Shared first step of the Toggle, Slider, Scrollbar, InputField and Dropdown functions, and all
// that Button needs. Here, as in the other functions, json::value returns the fallback only when
// the key is absent; a value of an unconvertible type, such as a string for interactable, throws a
// json type_error instead of logging a warning.
void ApplySelectableFields(Selectable& s, const json& f) {
    s.SetInteractable(f.value("interactable", s.interactable()));
    if (auto g = RefField<Graphic>(f, "targetGraphic")) s.SetTargetGraphic(*g);
}

void ApplyToggleFields(Toggle& t, const json& f) {
    ApplySelectableFields(t, f);
    // The state is set before the group below, so SetGroup receives a toggle that already has the
    // template's isOn.
    t.SetIsOnWithoutNotify(f.value("isOn", t.isOn()));
    if (auto g = RefField<Graphic>(f, "graphic")) t.SetGraphic(*g);
    if (auto g = RefField<ToggleGroup>(f, "group")) t.SetGroup(*g);
}

void ApplyToggleGroupFields(ToggleGroup& g, const json& f) { g.SetAllowSwitchOff(f.value("allowSwitchOff", g.allowSwitchOff())); }

// The order matters: the range and the whole-number mode are in place before the value is set. For
// minValue 10, maxValue 20 and value 15, the slider already has the range 10 to 20 when 15
// arrives.
void ApplySliderFields(Slider& s, const json& f) {
    ApplySelectableFields(s, f);
    s.SetMinValue(f.value("minValue", s.minValue()));
    s.SetMaxValue(f.value("maxValue", s.maxValue()));
    s.SetWholeNumbers(f.value("wholeNumbers", s.wholeNumbers()));
    s.SetDirection(EnumOf(f, "direction", s.direction(), kDirections));
    if (auto r = RefField<RectTransform>(f, "fillRect")) s.SetFillRect(*r);
    if (auto r = RefField<RectTransform>(f, "handleRect")) s.SetHandleRect(*r);
    // The fallback s.value() is read here, after the range calls, so without a "value" field the
    // slider is handed back whatever value it holds at this point.
    s.SetValueWithoutNotify(f.value("value", s.value()));
}

// As with the slider, the value comes last, once direction, size and step count are those of the
// template.
void ApplyScrollbarFields(Scrollbar& s, const json& f) {
    ApplySelectableFields(s, f);
    s.SetDirection(EnumOf(f, "direction", s.direction(), kDirections));
    s.SetSize(f.value("size", s.size()));
    s.SetNumberOfSteps(f.value("numberOfSteps", s.numberOfSteps()));
    if (auto r = RefField<RectTransform>(f, "handleRect")) s.SetHandleRect(*r);
    s.SetValueWithoutNotify(f.value("value", s.value()));
}

void ApplyScrollRectFields(ScrollRect& s, const json& f) {
    if (auto r = RefField<RectTransform>(f, "content")) s.SetContent(*r);
    if (auto r = RefField<RectTransform>(f, "viewport")) s.SetViewport(*r);
    // From here on the settings are plain public members, so these assignments run no setter code
    // and do no range check.
    s.horizontal = f.value("horizontal", s.horizontal);
    s.vertical = f.value("vertical", s.vertical);
    s.movementType = EnumOf(f, "movementType", s.movementType, std::array<std::string_view, 3>{"Unrestricted", "Elastic", "Clamped"});
    s.elasticity = f.value("elasticity", s.elasticity);
    s.inertia = f.value("inertia", s.inertia);
    s.decelerationRate = f.value("decelerationRate", s.decelerationRate);
    s.scrollSensitivity = f.value("scrollSensitivity", s.scrollSensitivity);
}

// The character limit and line type go in before the text, so the template's text is set under the
// template's own limits and not under the earlier ones.
void ApplyInputFieldFields(InputField& i, const json& f) {
    ApplySelectableFields(i, f);
    i.SetCharacterLimit(f.value("characterLimit", i.characterLimit()));
    i.SetLineType(EnumOf(f, "lineType", i.lineType(),
                         std::array<std::string_view, 3>{"SingleLine", "MultiLineSubmit", "MultiLineNewline"}));
    i.readOnly = f.value("readOnly", i.readOnly);
    if (auto g = RefField<Graphic>(f, "textComponent")) i.SetTextComponent(*g);
    if (auto g = RefField<Graphic>(f, "placeholder")) i.SetPlaceholder(*g);
    i.SetTextWithoutNotify(f.value("text", i.text()));
}

void ApplyDropdownFields(Dropdown& d, const json& f) {
    ApplySelectableFields(d, f);
    if (auto g = RefField<Graphic>(f, "captionText")) d.SetCaptionText(*g);
    if (auto i = RefField<Image>(f, "captionImage")) d.SetCaptionImage(*i);
    if (auto t = RefField<RectTransform>(f, "template")) d.SetTemplate(*t);
    if (auto g = RefField<Graphic>(f, "itemText")) d.SetItemText(*g);
    if (auto i = RefField<Image>(f, "itemImage")) d.SetItemImage(*i);
    // A value that is not an array is passed over without a warning, and so are entries that are
    // not strings. Skipped entries leave no gap: ["A", 5, "B"] adds "A" and "B", with "B" second
    // in the added list.
    if (auto it = f.find("options"); it != f.end() && it->is_array()) {
        std::vector<std::string> texts;
        for (const auto& o : *it)
            if (o.is_string()) texts.push_back(o.get<std::string>());
        d.AddOptions(texts);
    }
    // Must follow AddOptions, so that the value is applied to a dropdown that already has the
    // template's entries.
    d.SetValueWithoutNotify(f.value("value", d.value()));
}

void ApplyLayoutGroupFields(LayoutGroup& g, const json& f) {
    if (auto it = f.find("padding"); it != f.end()) {
        // All or nothing: one entry that is not a whole number, such as 4.0, rejects the whole
        // field, and the group keeps its old padding.
        if (it->is_array() && it->size() == 4 && (*it)[0].is_number_integer() && (*it)[1].is_number_integer() &&
            (*it)[2].is_number_integer() && (*it)[3].is_number_integer())
            g.SetPadding({(*it)[0].get<int>(), (*it)[1].get<int>(), (*it)[2].get<int>(), (*it)[3].get<int>()});
        else
            Debug::LogWarning("Template field \"padding\" needs [left, right, top, bottom] in whole numbers; ignored");
    }
    // The names run row by row, three to a row, so the index is row * 3 + column: MiddleRight is 1
    // * 3 + 2 = 5.
    g.SetChildAlignment(EnumOf(f, "childAlignment", g.childAlignment(),
                               std::array<std::string_view, 9>{"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                                               "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"}));
}

// Common to the horizontal and vertical groups, which add no fields of their own. Here "spacing"
// is a single number, unlike the [x, y] pair of the grid.
void ApplyHorizontalOrVerticalLayoutGroupFields(HorizontalOrVerticalLayoutGroup& g, const json& f) {
    ApplyLayoutGroupFields(g, f);
    g.SetSpacing(f.value("spacing", g.spacing()));
    g.SetChildForceExpandWidth(f.value("childForceExpandWidth", g.childForceExpandWidth()));
    g.SetChildForceExpandHeight(f.value("childForceExpandHeight", g.childForceExpandHeight()));
    g.SetChildControlWidth(f.value("childControlWidth", g.childControlWidth()));
    g.SetChildControlHeight(f.value("childControlHeight", g.childControlHeight()));
}

void ApplyGridLayoutGroupFields(GridLayoutGroup& g, const json& f) {
    ApplyLayoutGroupFields(g, f);
    // Vec2 takes no fallback; when it yields nothing the setter is not called at all.
    if (auto v = Vec2(f, "cellSize")) g.SetCellSize(*v);
    if (auto v = Vec2(f, "spacing")) g.SetSpacing(*v);
    g.SetStartCorner(EnumOf(f, "startCorner", g.startCorner(),
                            std::array<std::string_view, 4>{"UpperLeft", "UpperRight", "LowerLeft", "LowerRight"}));
    g.SetStartAxis(EnumOf(f, "startAxis", g.startAxis(), std::array<std::string_view, 2>{"Horizontal", "Vertical"}));
    g.SetConstraint(EnumOf(f, "constraint", g.constraint(),
                           std::array<std::string_view, 3>{"Flexible", "FixedColumnCount", "FixedRowCount"}));
    g.SetConstraintCount(f.value("constraintCount", g.constraintCount()));
}

void ApplyContentSizeFitterFields(ContentSizeFitter& c, const json& f) {
    // One table for both axes, since horizontalFit and verticalFit take the same modes.
    constexpr std::array<std::string_view, 3> modes{"Unconstrained", "MinSize", "PreferredSize"};
    c.SetHorizontalFit(EnumOf(f, "horizontalFit", c.horizontalFit(), modes));
    c.SetVerticalFit(EnumOf(f, "verticalFit", c.verticalFit(), modes));
}

void ApplyAspectRatioFitterFields(AspectRatioFitter& a, const json& f) {
    a.SetAspectMode(EnumOf(f, "aspectMode", a.aspectMode(),
                           std::array<std::string_view, 5>{"None", "WidthControlsHeight", "HeightControlsWidth", "FitInParent",
                                                           "EnvelopeParent"}));
    a.SetAspectRatio(f.value("aspectRatio", a.aspectRatio()));
}

// Numbers go to the setters as written, with no range check here; a negative size is passed on
// unchanged.
void ApplyLayoutElementFields(LayoutElement& e, const json& f) {
    e.SetIgnoreLayout(f.value("ignoreLayout", e.ignoreLayout()));
    e.SetMinWidth(f.value("minWidth", e.minWidth()));
    e.SetMinHeight(f.value("minHeight", e.minHeight()));
    e.SetPreferredWidth(f.value("preferredWidth", e.preferredWidth()));
    e.SetPreferredHeight(f.value("preferredHeight", e.preferredHeight()));
    e.SetFlexibleWidth(f.value("flexibleWidth", e.flexibleWidth()));
    e.SetFlexibleHeight(f.value("flexibleHeight", e.flexibleHeight()));
    e.SetLayoutPriority(f.value("layoutPriority", e.layoutPriority()));
}

// Lists the fields of a type in the order shared base fields, own fields, then the caller's
// additions. For "Toggle" with {"sound"} the result is interactable, targetGraphic, isOn, graphic,
// group, sound. A field newly read by an Apply function has to be added here too, or it is not
// declared.
std::vector<std::string> WidgetFieldNames(std::string_view type, std::vector<std::string> more) {
    using Names = std::vector<std::string>;
    // Mirrors the keys read by ApplySelectableFields, as layoutGroup below mirrors those of
    // ApplyLayoutGroupFields.
    const Names selectable{"interactable", "targetGraphic"};
    const Names layoutGroup{"padding", "childAlignment"};
    // Takes the first list by value, so appending changes a copy and leaves the shared base lists
    // intact.
    const auto with = [](Names a, const Names& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Stays empty for a type matched by no branch; the result is then just the names in more.
    Names names;
    if (type == "Selectable" || type == "Button")
        names = selectable;
    else if (type == "Toggle")
        names = with(selectable, {"isOn", "graphic", "group"});
    else if (type == "ToggleGroup")
        names = {"allowSwitchOff"};
    else if (type == "Slider")
        names = with(selectable, {"minValue", "maxValue", "wholeNumbers", "direction", "fillRect", "handleRect", "value"});
    else if (type == "Scrollbar")
        names = with(selectable, {"direction", "size", "numberOfSteps", "handleRect", "value"});
    else if (type == "ScrollRect")
        names = {"content", "viewport", "horizontal", "vertical", "movementType", "elasticity", "inertia", "decelerationRate",
                 "scrollSensitivity"};
    else if (type == "InputField")
        names = with(selectable, {"characterLimit", "lineType", "readOnly", "textComponent", "placeholder", "text"});
    else if (type == "Dropdown")
        names = with(selectable, {"captionText", "captionImage", "template", "itemText", "itemImage", "options", "value"});
    else if (type == "HorizontalLayoutGroup" || type == "VerticalLayoutGroup")
        names = with(layoutGroup, {"spacing", "childForceExpandWidth", "childForceExpandHeight", "childControlWidth",
                                   "childControlHeight"});
    else if (type == "GridLayoutGroup")
        names = with(layoutGroup, {"cellSize", "spacing", "startCorner", "startAxis", "constraint", "constraintCount"});
    else if (type == "ContentSizeFitter")
        names = {"horizontalFit", "verticalFit"};
    else if (type == "AspectRatioFitter")
        names = {"aspectMode", "aspectRatio"};
    else if (type == "LayoutElement")
        names = {"ignoreLayout", "minWidth", "minHeight", "preferredWidth", "preferredHeight", "flexibleWidth",
                 "flexibleHeight", "layoutPriority"};
    return with(std::move(names), more);
}

void RegisterWidgetComponents() {
    ComponentRegistry::Register<Selectable>("Selectable", &ApplySelectableFields);
    // The lambda supplies a function taking Button&; a pointer to a function taking Selectable&
    // does not convert to that type. The two layout groups below use lambdas for the same reason.
    ComponentRegistry::Register<Button>("Button", [](Button& b, const json& f) { ApplySelectableFields(b, f); });
    ComponentRegistry::Register<Toggle>("Toggle", &ApplyToggleFields);
    ComponentRegistry::Register<ToggleGroup>("ToggleGroup", &ApplyToggleGroupFields);
    ComponentRegistry::Register<Slider>("Slider", &ApplySliderFields);
    ComponentRegistry::Register<Scrollbar>("Scrollbar", &ApplyScrollbarFields);
    ComponentRegistry::Register<ScrollRect>("ScrollRect", &ApplyScrollRectFields);
    ComponentRegistry::Register<InputField>("InputField", &ApplyInputFieldFields);
    ComponentRegistry::Register<Dropdown>("Dropdown", &ApplyDropdownFields);
    ComponentRegistry::Register<HorizontalLayoutGroup>(
        "HorizontalLayoutGroup", [](HorizontalLayoutGroup& g, const json& f) { ApplyHorizontalOrVerticalLayoutGroupFields(g, f); });
    ComponentRegistry::Register<VerticalLayoutGroup>(
        "VerticalLayoutGroup", [](VerticalLayoutGroup& g, const json& f) { ApplyHorizontalOrVerticalLayoutGroupFields(g, f); });
    ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup", &ApplyGridLayoutGroupFields);
    ComponentRegistry::Register<ContentSizeFitter>("ContentSizeFitter", &ApplyContentSizeFitterFields);
    ComponentRegistry::Register<AspectRatioFitter>("AspectRatioFitter", &ApplyAspectRatioFitterFields);
    ComponentRegistry::Register<LayoutElement>("LayoutElement", &ApplyLayoutElementFields);
    // This list is separate from the Register calls above. A new widget type needs an entry in
    // both, and a branch in WidgetFieldNames under exactly the same name, otherwise it is declared
    // with no fields.
    for (const char* type : {"Selectable", "Button", "Toggle", "ToggleGroup", "Slider", "Scrollbar", "ScrollRect", "InputField",
                             "Dropdown", "HorizontalLayoutGroup", "VerticalLayoutGroup", "GridLayoutGroup", "ContentSizeFitter",
                             "AspectRatioFitter", "LayoutElement"})
        ComponentRegistry::DeclareFields(type, WidgetFieldNames(type));
}

}  // namespace engine
