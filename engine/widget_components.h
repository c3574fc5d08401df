#pragma once
// The canvas widgets and layout components by name, for templates and scripts: "Selectable",
// "Button", "Toggle", "ToggleGroup", "Slider", "Scrollbar", "ScrollRect", "InputField", "Dropdown",
// "HorizontalLayoutGroup", "VerticalLayoutGroup", "GridLayoutGroup", "ContentSizeFitter",
// "AspectRatioFitter", "LayoutElement". Called once by the composition root.
//
// Fields that name another object of the template or a component of it take the reference form
// of engine/assets/game_object_template.h ({"ref": PATH[, "component": TYPE]}). Enumerations
// take their value or their name.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Selectable;
class Toggle;
class ToggleGroup;
class Slider;
class Scrollbar;
class ScrollRect;
class InputField;
class Dropdown;
class LayoutGroup;
class HorizontalOrVerticalLayoutGroup;
class GridLayoutGroup;
class ContentSizeFitter;
class AspectRatioFitter;
class LayoutElement;

void RegisterWidgetComponents();

// The field readers, for subclasses that other libraries register under their own names.
// "interactable", "targetGraphic" (a reference).
void ApplySelectableFields(Selectable& s, const nlohmann::json& f);
// The selectable's and "isOn", "graphic", "group" (references).
void ApplyToggleFields(Toggle& t, const nlohmann::json& f);
// "allowSwitchOff".
void ApplyToggleGroupFields(ToggleGroup& g, const nlohmann::json& f);
// The selectable's and "minValue", "maxValue", "wholeNumbers", "value", "direction",
// "fillRect", "handleRect" (references).
void ApplySliderFields(Slider& s, const nlohmann::json& f);
// The selectable's and "direction", "value", "size", "numberOfSteps", "handleRect".
void ApplyScrollbarFields(Scrollbar& s, const nlohmann::json& f);
// "content", "viewport" (references), "horizontal", "vertical", "movementType", "elasticity",
// "inertia", "decelerationRate", "scrollSensitivity".
void ApplyScrollRectFields(ScrollRect& s, const nlohmann::json& f);
// The selectable's and "text", "characterLimit", "lineType", "readOnly", "textComponent",
// "placeholder" (references).
void ApplyInputFieldFields(InputField& i, const nlohmann::json& f);
// The selectable's and "captionText", "captionImage" (references), "options" (texts), "value".
void ApplyDropdownFields(Dropdown& d, const nlohmann::json& f);
// "padding" [left, right, top, bottom], "childAlignment".
void ApplyLayoutGroupFields(LayoutGroup& g, const nlohmann::json& f);
// The group's and "spacing", "childForceExpandWidth", "childForceExpandHeight",
// "childControlWidth", "childControlHeight".
void ApplyHorizontalOrVerticalLayoutGroupFields(HorizontalOrVerticalLayoutGroup& g, const nlohmann::json& f);
// The group's and "cellSize" [x, y], "spacing" [x, y], "startCorner", "startAxis",
// "constraint", "constraintCount".
void ApplyGridLayoutGroupFields(GridLayoutGroup& g, const nlohmann::json& f);
// "horizontalFit", "verticalFit".
void ApplyContentSizeFitterFields(ContentSizeFitter& c, const nlohmann::json& f);
// "aspectMode", "aspectRatio".
void ApplyAspectRatioFitterFields(AspectRatioFitter& a, const nlohmann::json& f);
// "ignoreLayout", "minWidth", "minHeight", "preferredWidth", "preferredHeight",
// "flexibleWidth", "flexibleHeight", "layoutPriority".
void ApplyLayoutElementFields(LayoutElement& e, const nlohmann::json& f);

// The names the reader of a type registered here ("Slider", "VerticalLayoutGroup", ...) reads,
// and `more`, for ComponentRegistry::DeclareFields by the subclasses' registrations.
std::vector<std::string> WidgetFieldNames(std::string_view type, std::vector<std::string> more = {});

}  // namespace engine
