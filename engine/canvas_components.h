#pragma once
// The canvas UI's component types by name, for templates and scripts: "RectTransform",
// "Canvas", "CanvasScaler", "GraphicRaycaster", "EventSystem", "StandaloneInputModule",
// "CanvasRenderer", "Image", "RawImage", "Mask", "RectMask2D", "Shadow", "Outline",
// "PositionAsUV1", "PolygonCollider2D", "Text". Called once by the composition root.
//
// Fields that name assets ("sprite", "texture", "material") give asset names of the template's
// bundle (or its dependencies); a sprite may also be {"atlas": NAME, "sprite": NAME}, a sprite of
// an atlas. Enumerations take their value or their name ("type": "Sliced").
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Graphic;
class Image;
class RawImage;
class Mask;
class RectMask2D;
class Shadow;
class Text;

void RegisterCanvasComponents();

// The field readers, for subclasses that other libraries register under their own names.
// "color" [r, g, b, a], "raycastTarget", "material".
void ApplyGraphicFields(Graphic& g, const nlohmann::json& f);
// The graphic's fields and "sprite", "type", "fillCenter", "fillMethod", "fillAmount",
// "fillClockwise", "fillOrigin".
void ApplyImageFields(Image& image, const nlohmann::json& f);
// The graphic's fields and "texture", "uvRect" [x, y, width, height].
void ApplyRawImageFields(RawImage& raw, const nlohmann::json& f);
// "showMaskGraphic".
void ApplyMaskFields(Mask& mask, const nlohmann::json& f);
// "softness" [x, y].
void ApplyRectMask2DFields(RectMask2D& mask, const nlohmann::json& f);
// "effectColor", "effectDistance" [x, y], "useGraphicAlpha".
void ApplyShadowFields(Shadow& shadow, const nlohmann::json& f);
// The graphic's fields and "text", "font" (a built-in resource's name, else an asset name),
// "fontSize", "fontStyle", "supportRichText", "lineSpacing", "alignment", "horizontalOverflow",
// "verticalOverflow", "resizeTextForBestFit", "resizeTextMinSize", "resizeTextMaxSize".
void ApplyTextFields(Text& text, const nlohmann::json& f);

// The names each reader above reads, for ComponentRegistry::DeclareFields; `more` are the
// caller's own.
std::vector<std::string> GraphicFieldNames(std::vector<std::string> more = {});
std::vector<std::string> ImageFieldNames(std::vector<std::string> more = {});
std::vector<std::string> RawImageFieldNames(std::vector<std::string> more = {});
std::vector<std::string> TextFieldNames(std::vector<std::string> more = {});
std::vector<std::string> ShadowFieldNames();

}  // namespace engine
