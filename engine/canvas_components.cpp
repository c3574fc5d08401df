/*
 * Registers canvas, graphic, text, input and 2D collider components by name, and fills them from
 * the JSON fields of an object template. RegisterCanvasComponents pairs a name with a callback
 * that takes the component and its JSON object; the Apply functions are those callbacks, and the
 * ones for images and text run ApplyGraphicFields first for the fields they share. A field that is
 * absent leaves the component's current value, except for a RectTransform's anchored position,
 * which falls back to zero. Field names are written twice, once where they are read and once in
 * the lists given to DeclareFields, so the two must be changed together.
 */
#include "engine/canvas_components.h"

#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/canvas.h"
#include "engine/canvas_renderer.h"
#include "engine/debug.h"
#include "engine/event_system.h"
#include "engine/graphic_raycaster.h"
#include "engine/image.h"
#include "engine/input_module.h"
#include "engine/mask.h"
#include "engine/mesh_effects.h"
#include "engine/physics2d.h"
#include "engine/rect_transform.h"
#include "engine/text.h"

namespace engine {

namespace {

using nlohmann::json;

// n numbers under key, or nothing when it is missing or not n numbers.
template <std::size_t N>
std::optional<std::array<float, N>> Numbers(const json& f, const char* key) {
    auto it = f.find(key);
    // The length must match exactly: a "pivot" of [0.5] has size 1, not 2, and counts as missing.
    // Nothing is logged, so the caller's fallback applies silently.
    if (it == f.end() || !it->is_array() || it->size() != N) return std::nullopt;
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        // One element that is not a number discards the whole array, so a caller never sees a
        // half-filled result. Testing first also matters because get<float>() throws on a string.
        if (!(*it)[i].is_number()) return std::nullopt;
        out[i] = (*it)[i].get<float>();
    }
    return out;
}

// [x, y] of a field, or the fallback when it is missing or not two numbers.
Vector2 Vec2(const json& f, const char* key, Vector2 fallback) {
    auto v = Numbers<2>(f, key);
    return v ? Vector2{(*v)[0], (*v)[1]} : fallback;
}

Color ColorOf(const json& f, const char* key, Color fallback) {
    // Alpha is required: [1, 0, 0] has three numbers and gives the fallback, not an opaque red.
    auto v = Numbers<4>(f, key);
    return v ? Color{(*v)[0], (*v)[1], (*v)[2], (*v)[3]} : fallback;
}

// An enumeration field: its number, or its name among `names` (index = value).
template <class E, std::size_t N>
E EnumOf(const json& f, const char* key, E fallback, const std::array<std::string_view, N>& names) {
    auto it = f.find(key);
    // A missing key is normal and returns quietly; only a value that is present but unusable
    // reaches the warning at the end.
    if (it == f.end()) return fallback;
    if (it->is_number_integer()) {
        const int v = it->get<int>();
        // Both the range and the name are checked before the cast. With the four image types, 2
        // gives the value named "Tiled", while 4 is out of range and falls through to the warning.
        // An empty name marks a number that is not accepted. A number written as 2.0 is not an
        // integer to the JSON library and is refused too.
        if (v >= 0 && static_cast<std::size_t>(v) < N && !names[static_cast<std::size_t>(v)].empty()) return static_cast<E>(v);
    } else if (it->is_string()) {
        const std::string s = it->get<std::string>();
        // Names are compared exactly, including case: "tiled" does not match "Tiled".
        for (std::size_t i = 0; i < N; ++i)
            if (!names[i].empty() && names[i] == s) return static_cast<E>(i);
    }
    Debug::LogWarning(std::string("Template field \"") + key + "\" has the unknown value " + it->dump() + "; ignored");
    return fallback;
}

// Accepts a sprite's own name, or an object naming an atlas and a sprite within it. Null means
// nothing usable was found, and ApplyImageFields then keeps the sprite the image has.
std::shared_ptr<Sprite> SpriteOf(const json& v) {
    if (v.is_string()) return TemplateAssets::Find<Sprite>(v.get<std::string>());
    if (v.is_object() && v.contains("atlas") && v.contains("sprite") && v["atlas"].is_string() && v["sprite"].is_string()) {
        auto atlas = TemplateAssets::Find<SpriteAtlasHolder>(v["atlas"].get<std::string>());
        // This return adds no message of its own; the warning below is for an atlas that was found
        // but lacks the sprite.
        if (!atlas) return nullptr;
        auto s = atlas->GetSprite(v["sprite"].get<std::string>());
        if (!s)
            Debug::LogWarning("Template field \"sprite\": atlas '" + atlas->name() + "' has no sprite '" +
                              v["sprite"].get<std::string>() + "'");
        return s;
    }
    Debug::LogWarning("Template field \"sprite\" must be a sprite name or {\"atlas\", \"sprite\"}; ignored");
    return nullptr;
}

}  // namespace

void ApplyGraphicFields(Graphic& g, const json& f) {
    // The setter is skipped when the field is absent, so the colour is not set again for nothing.
    // A malformed colour sets the current one once more.
    if (f.contains("color")) g.SetColor(ColorOf(f, "color", g.color()));
    // value() returns its second argument only when the key is missing. A value that is present
    // with the wrong type, such as a string here, makes it throw instead of falling back; this
    // holds for the other value() calls below as well.
    g.raycastTarget = f.value("raycastTarget", g.raycastTarget);
    // The material is replaced only when the lookup finds one, because SetMaterial with null would
    // drop the graphic's present material.
    if (auto it = f.find("material"); it != f.end() && it->is_string())
        if (auto m = TemplateAssets::Find<Material>(it->get<std::string>())) g.SetMaterial(std::move(m));
}

void ApplyImageFields(Image& image, const json& f) {
    ApplyGraphicFields(image, f);
    if (auto it = f.find("sprite"); it != f.end())
        if (auto s = SpriteOf(*it)) image.SetSprite(std::move(s));
    // The current value is the fallback here and in the calls below, so a template that names only
    // "fillAmount" changes that alone even though each setter runs.
    image.SetType(EnumOf<Image::Type, 4>(f, "type", image.type(), {"Simple", "Sliced", "Tiled", "Filled"}));
    image.SetFillCenter(f.value("fillCenter", image.fillCenter()));
    image.SetFillMethod(EnumOf<Image::FillMethod, 5>(f, "fillMethod", image.fillMethod(),
                                                     {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"}));
    image.SetFillAmount(f.value("fillAmount", image.fillAmount()));
    image.SetFillClockwise(f.value("fillClockwise", image.fillClockwise()));
    image.SetFillOrigin(f.value("fillOrigin", image.fillOrigin()));
}

void ApplyRawImageFields(RawImage& raw, const json& f) {
    ApplyGraphicFields(raw, f);
    if (auto it = f.find("texture"); it != f.end() && it->is_string())
        if (auto t = TemplateAssets::Find<Texture2D>(it->get<std::string>())) raw.SetTexture(std::move(t));
    // All four numbers are needed; otherwise the current rectangle stays.
    if (auto v = Numbers<4>(f, "uvRect")) raw.SetUVRect({(*v)[0], (*v)[1], (*v)[2], (*v)[3]});
}

void ApplyMaskFields(Mask& mask, const json& f) { mask.SetShowMaskGraphic(f.value("showMaskGraphic", mask.showMaskGraphic())); }

void ApplyRectMask2DFields(RectMask2D& mask, const json& f) {
    if (f.contains("softness")) mask.SetSoftness(Vec2(f, "softness", mask.softness()));
}

void ApplyShadowFields(Shadow& shadow, const json& f) {
    shadow.SetEffectColor(ColorOf(f, "effectColor", shadow.effectColor()));
    shadow.SetEffectDistance(Vec2(f, "effectDistance", shadow.effectDistance()));
    shadow.SetUseGraphicAlpha(f.value("useGraphicAlpha", shadow.useGraphicAlpha()));
}

void ApplyTextFields(Text& text, const json& f) {
    ApplyGraphicFields(text, f);
    if (auto it = f.find("text"); it != f.end() && it->is_string()) text.SetText(it->get<std::string>());
    if (auto it = f.find("font"); it != f.end() && it->is_string()) {
        const std::string name = it->get<std::string>();
        // Resources are asked first, so a font there wins over a template asset of the same name.
        // When neither has it, the text keeps its font.
        std::shared_ptr<Font> font = Resources::Load<Font>(name);
        if (!font) font = TemplateAssets::Find<Font>(name);
        if (font) text.SetFont(std::move(font));
    }
    text.SetFontSize(f.value("fontSize", text.fontSize()));
    text.SetFontStyle(EnumOf<FontStyle, 4>(f, "fontStyle", text.fontStyle(), {"Normal", "Bold", "Italic", "BoldAndItalic"}));
    text.SetSupportRichText(f.value("supportRichText", text.supportRichText()));
    text.SetLineSpacing(f.value("lineSpacing", text.lineSpacing()));
    // The names run row by row, so the index is 3 * row + column: "LowerLeft" is 3 * 2 + 0 = 6.
    text.SetAlignment(EnumOf<TextAnchor, 9>(f, "alignment", text.alignment(),
                                            {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                             "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"}));
    text.SetHorizontalOverflow(
        EnumOf<HorizontalWrapMode, 2>(f, "horizontalOverflow", text.horizontalOverflow(), {"Wrap", "Overflow"}));
    text.SetVerticalOverflow(EnumOf<VerticalWrapMode, 2>(f, "verticalOverflow", text.verticalOverflow(), {"Truncate", "Overflow"}));
    text.SetResizeTextForBestFit(f.value("resizeTextForBestFit", text.resizeTextForBestFit()));
    text.SetResizeTextMinSize(f.value("resizeTextMinSize", text.resizeTextMinSize()));
    text.SetResizeTextMaxSize(f.value("resizeTextMaxSize", text.resizeTextMaxSize()));
}

namespace {
// Takes its first list by value and appends to that copy, keeping the order of both lists.
// Duplicates are not removed.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
}  // namespace

// The names ApplyGraphicFields reads, followed by the caller's own. A field added to that function
// has to be added here too.
std::vector<std::string> GraphicFieldNames(std::vector<std::string> more) {
    return Joined({"color", "raycastTarget", "material"}, more);
}
// The lists nest: ImageFieldNames({"extra"}) gives the three graphic names, the seven image names,
// then "extra".
std::vector<std::string> ImageFieldNames(std::vector<std::string> more) {
    return GraphicFieldNames(
        Joined({"sprite", "type", "fillCenter", "fillMethod", "fillAmount", "fillClockwise", "fillOrigin"}, more));
}
std::vector<std::string> RawImageFieldNames(std::vector<std::string> more) {
    return GraphicFieldNames(Joined({"texture", "uvRect"}, more));
}
std::vector<std::string> TextFieldNames(std::vector<std::string> more) {
    return GraphicFieldNames(Joined({"text", "font", "fontSize", "fontStyle", "supportRichText", "lineSpacing", "alignment",
                                     "horizontalOverflow", "verticalOverflow", "resizeTextForBestFit", "resizeTextMinSize",
                                     "resizeTextMaxSize"},
                                    more));
}
// Serves both Shadow and Outline, as ApplyShadowFields does.
std::vector<std::string> ShadowFieldNames() { return {"effectColor", "effectDistance", "useGraphicAlpha"}; }

void RegisterCanvasComponents() {
    ComponentRegistry::Register<RectTransform>("RectTransform", [](RectTransform& r, const json& f) {
        // The anchored position is set after the anchors, pivot and size, so whatever those
        // setters do to it is overwritten by the stored one.
        r.SetAnchorMin(Vec2(f, "anchorMin", r.anchorMin()));
        r.SetAnchorMax(Vec2(f, "anchorMax", r.anchorMax()));
        r.SetPivot(Vec2(f, "pivot", r.pivot()));
        r.SetSizeDelta(Vec2(f, "sizeDelta", r.sizeDelta()));
        // A template's object starts at its anchors: what attaching worked out from the parent's
        // pivot is not the stored position.
        r.SetAnchoredPosition(Vec2(f, "anchoredPosition", {0, 0}));
    });
    ComponentRegistry::Register<Canvas>("Canvas", [](Canvas& c, const json& f) {
        // Only sorting is read from a template; render mode, camera and plane distance stay as the
        // canvas has them.
        c.SetOverrideSorting(f.value("overrideSorting", c.overrideSorting()));
        c.SetSortingOrder(f.value("sortingOrder", c.sortingOrder()));
        if (auto it = f.find("sortingLayerName"); it != f.end() && it->is_string())
            c.SetSortingLayerName(it->get<std::string>());
    });
    ComponentRegistry::Register<CanvasScaler>("CanvasScaler", [](CanvasScaler& s, const json& f) {
        s.referenceResolution = Vec2(f, "referenceResolution", s.referenceResolution);
        s.referencePixelsPerUnit = f.value("referencePixelsPerUnit", s.referencePixelsPerUnit);
    });
    ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster", [](GraphicRaycaster& g, const json& f) {
        g.ignoreReversedGraphics = f.value("ignoreReversedGraphics", g.ignoreReversedGraphics);
    });
    ComponentRegistry::Register<EventSystem>("EventSystem");
    ComponentRegistry::Register<StandaloneInputModule>("StandaloneInputModule");
    // Every graphic brings its renderer: a template that names one as well gets the same one.
    ComponentRegistry::Register(ComponentType{"CanvasRenderer", typeid(CanvasRenderer), [](SceneObject& o) -> Component* {
                                                  // When the object already has a renderer it is
                                                  // returned instead of a second being added, so the
                                                  // order in which a graphic and its renderer are
                                                  // listed after it does not matter.
                                                  if (auto* r = o.GetComponent<CanvasRenderer>()) return r;
                                                  return o.AddComponent<CanvasRenderer>();
                                              }});
    ComponentRegistry::Register<Image>("Image", &ApplyImageFields);
    ComponentRegistry::Register<RawImage>("RawImage", &ApplyRawImageFields);
    ComponentRegistry::Register<Mask>("Mask", &ApplyMaskFields);
    ComponentRegistry::Register<RectMask2D>("RectMask2D", &ApplyRectMask2DFields);
    ComponentRegistry::Register<Shadow>("Shadow", &ApplyShadowFields);
    // The wrapper takes an Outline& and passes it on as the Shadow& that ApplyShadowFields
    // expects.
    ComponentRegistry::Register<Outline>("Outline", [](Outline& o, const json& f) { ApplyShadowFields(o, f); });
    ComponentRegistry::Register<PositionAsUV1>("PositionAsUV1");
    ComponentRegistry::Register<Text>("Text", &ApplyTextFields);
    // The names here must match those used in Register. Components registered without a field
    // callback have no list.
    ComponentRegistry::DeclareFields("RectTransform", {"anchorMin", "anchorMax", "pivot", "sizeDelta", "anchoredPosition"});
    ComponentRegistry::DeclareFields("Image", ImageFieldNames());
    ComponentRegistry::DeclareFields("RawImage", RawImageFieldNames());
    ComponentRegistry::DeclareFields("Mask", {"showMaskGraphic"});
    ComponentRegistry::DeclareFields("RectMask2D", {"softness"});
    ComponentRegistry::DeclareFields("Shadow", ShadowFieldNames());
    ComponentRegistry::DeclareFields("Outline", ShadowFieldNames());
    ComponentRegistry::DeclareFields("Text", TextFieldNames());
    ComponentRegistry::DeclareFields("Canvas", {"overrideSorting", "sortingOrder", "sortingLayerName"});
    ComponentRegistry::DeclareFields("CanvasScaler", {"referenceResolution", "referencePixelsPerUnit"});
    ComponentRegistry::DeclareFields("GraphicRaycaster", {"ignoreReversedGraphics"});
    ComponentRegistry::DeclareFields("PolygonCollider2D", {"offset", "points"});
    ComponentRegistry::Register<PolygonCollider2D>("PolygonCollider2D", [](PolygonCollider2D& c, const json& f) {
        // Applied before the points are examined, so a new offset stays even when the point list
        // is refused.
        c.offset = Vec2(f, "offset", c.offset);
        if (auto it = f.find("points"); it != f.end() && it->is_array()) {
            std::vector<Vector2> points;
            for (const auto& p : *it) {
                // One bad entry refuses the whole list: in [[0, 0], [1, 0], [1]] the third has one
                // number, so the two pairs already collected are dropped and the collider keeps
                // its former points.
                if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
                    Debug::LogWarning("Template field \"points\" of PolygonCollider2D needs [x, y] pairs; ignored");
                    return;
                }
                points.push_back({p[0].get<float>(), p[1].get<float>()});
            }
            // Reached only when every pair was good. An empty array also gets here and passes on
            // an empty list, unlike a missing field, which leaves the points alone.
            c.SetPoints(std::move(points));
        }
    });
}

}  // namespace engine
