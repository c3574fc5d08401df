/*
 * Registers the widget library's component types under the names templates use, each with a
 * function that copies JSON fields into a new component where it has fields to read. A reader
 * usually lets an engine Apply function take the shared fields and then reads the type's own.
 * Field lists are declared separately with DeclareFields, so a reader and its list have to be
 * changed together. The same call also switches bundle atlases to UIAtlasHolder and registers the
 * penetrate components.
 */
#include "ui/ui_components.h"

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/canvas_components.h"
#include "engine/widget_components.h"
#include "engine/debug.h"
#include "ui/empty_graphic.h"
#include "ui/raw_image_border.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_depth.h"
#include "ui/ui_graphics.h"
#include "ui/ui_image.h"
#include "ui/ui_mask.h"
#include "ui/ui_rich_text.h"
#include "ui/ui_sequence_frame.h"
#include "ui/ui_text.h"
#include "ui/ui_layout.h"
#include "ui/ui_widgets.h"
#include "ui/ui_scroll_rect.h"
#include "ui/penetrate_eventer.h"

void RegisterUIComponents() {
    using engine::ComponentRegistry;
    using nlohmann::json;
    // Registered by name alone: no reader is given, so no template field reaches this component
    // from here.
    ComponentRegistry::Register<UI::UIDepth>("UI.UIDepth");
    // The present value is passed to f.value as the default, so an absent field leaves the
    // component as it was. A field that is there with a type nlohmann cannot convert throws
    // instead. The other readers in this function rely on the same pattern.
    ComponentRegistry::Register<UILib::Image>("UILib.Image", [](UILib::Image& i, const json& f) {
        engine::ApplyImageFields(i, f);
        i.autoNativeSize = f.value("autoNativeSize", i.autoNativeSize);
        i.atlas = f.value("atlas", i.atlas);
        if (auto it = f.find("spriteList"); it != f.end() && it->is_array()) {
            // The list is built aside and replaces the old one whole. Entries that are not strings
            // are dropped and later ones move up: ["a", 3, "b"] gives two names, with "b" at index
            // 1, which matters for curSpriteIndex. An absent or non-array field leaves the old
            // list alone.
            std::vector<std::string> names;
            for (const auto& n : *it)
                if (n.is_string()) names.push_back(n.get<std::string>());
            i.spriteList = std::move(names);
        }
        i.curSpriteIndex = f.value("curSpriteIndex", i.curSpriteIndex);
    });
    ComponentRegistry::Register<UILib::RawImage>("UILib.RawImage", [](UILib::RawImage& r, const json& f) {
        engine::ApplyRawImageFields(r, f);
        r.autoNativeSize = f.value("autoNativeSize", r.autoNativeSize);
        // Both numbers or nothing: [100, 40] sets the size, while [100] or a text keeps the
        // present one without a message.
        if (auto it = f.find("eventSize"); it != f.end() && it->is_array() && it->size() == 2 && (*it)[0].is_number() &&
                                           (*it)[1].is_number())
            r.eventSize = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    });
    ComponentRegistry::Register<UILib::EmptyGraphic>(
        "UILib.EmptyGraphic", [](UILib::EmptyGraphic& g, const json& f) { engine::ApplyGraphicFields(g, f); });
    // ColorGraphic takes the full set of image fields, PolygonGraphic below only those of a plain
    // graphic; their declared lists further down follow the same split.
    ComponentRegistry::Register<ColorGraphic>("ColorGraphic", [](ColorGraphic& g, const json& f) { engine::ApplyImageFields(g, f); });
    ComponentRegistry::Register<PolygonGraphic>("PolygonGraphic",
                                                [](PolygonGraphic& g, const json& f) { engine::ApplyGraphicFields(g, f); });
    // Sprites are looked up by name in TemplateAssets while the fields are read, so they must be
    // available by then. A name that is not found is left out and the later frames close up: three
    // names with the second unknown add two frames. Found sprites are appended to those already in
    // the component, unlike spriteList above, which is replaced.
    ComponentRegistry::Register<UISequenceFrame>("UISequenceFrame", [](UISequenceFrame& s, const json& f) {
        s.interval = f.value("interval", s.interval);
        if (auto it = f.find("sprites"); it != f.end() && it->is_array())
            for (const auto& n : *it) {
                if (!n.is_string()) continue;
                if (auto sprite = engine::TemplateAssets::Find<engine::Sprite>(n.get<std::string>())) s.sprites.push_back(sprite);
            }
    });
    ComponentRegistry::Register<RawImageBorder>("RawImageBorder", [](RawImageBorder& b, const json& f) {
        if (auto it = f.find("border"); it != f.end()) {
            // The shape is checked in full before anything is written, so a bad border never
            // changes only some of its sides. [4, 4, 8, 8] is taken as left 4, bottom 4, right 8,
            // top 8; three numbers give the warning. An absent field is silent.
            if (it->is_array() && it->size() == 4 && (*it)[0].is_number() && (*it)[1].is_number() && (*it)[2].is_number() &&
                (*it)[3].is_number())
                b.border = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
            else
                engine::Debug::LogWarning("RawImageBorder: \"border\" needs [left, bottom, right, top]; ignored");
        }
    });
    ComponentRegistry::Register<UILib::Mask>("UILib.Mask", [](UILib::Mask& m, const json& f) { engine::ApplyMaskFields(m, f); });
    ComponentRegistry::Register<UILib::RectMask2D>(
        "UILib.RectMask2D", [](UILib::RectMask2D& m, const json& f) { engine::ApplyRectMask2DFields(m, f); });
    ComponentRegistry::Register<UILib::PositionAsUV1>("UILib.PositionAsUV1");
    ComponentRegistry::Register<UILib::Text>("UILib.Text", [](UILib::Text& t, const json& f) { engine::ApplyTextFields(t, f); });
    ComponentRegistry::Register<UILib::Shadow>("UILib.Shadow",
                                               [](UILib::Shadow& s, const json& f) { engine::ApplyShadowFields(s, f); });
    using namespace engine;
    // The engine namespace is opened just above, so the readers and field-name helpers from here
    // on go without a prefix.
    ComponentRegistry::Register<UILib::Selectable>("UILib.Selectable", [](UILib::Selectable& s, const json& f) { ApplySelectableFields(s, f); });
    // A button has no reader of its own; the selectable one covers what a template can set on it.
    ComponentRegistry::Register<UILib::Button>("UILib.Button", [](UILib::Button& b, const json& f) { ApplySelectableFields(b, f); });
    ComponentRegistry::Register<UILib::Scrollbar>("UILib.Scrollbar", [](UILib::Scrollbar& s, const json& f) { ApplyScrollbarFields(s, f); });
    ComponentRegistry::Register<UILib::ToggleGroup>("UILib.ToggleGroup",
                                                    [](UILib::ToggleGroup& g, const json& f) { ApplyToggleGroupFields(g, f); });
    ComponentRegistry::Register<UILib::Dropdown>("UILib.Dropdown", [](UILib::Dropdown& d, const json& f) { ApplyDropdownFields(d, f); });
    // The engine reader fills the standard input field first, then the library's own switch is
    // read on top.
    ComponentRegistry::Register<UILib::InputField>("UILib.InputField", [](UILib::InputField& i, const json& f) {
        ApplyInputFieldFields(i, f);
        i.isSelectHidePlaceHolder = f.value("isSelectHidePlaceHolder", i.isSelectHidePlaceHolder);
    });
    ComponentRegistry::Register<UILib::Slider>("UILib.Slider", [](UILib::Slider& s, const json& f) { ApplySliderFields(s, f); });
    ComponentRegistry::Register<UILib::Toggle>("UILib.Toggle", [](UILib::Toggle& t, const json& f) { ApplyToggleFields(t, f); });
    // What the readers above read, so that the packing tool can refuse a misspelt field.
    ComponentRegistry::DeclareFields("UILib.Image", ImageFieldNames({"autoNativeSize", "atlas", "spriteList", "curSpriteIndex"}));
    // The names in braces are added to the engine's own list. They must match the keys read by
    // hand above: a key that is read but not declared would be refused by the packing tool as
    // misspelt.
    ComponentRegistry::DeclareFields("UILib.RawImage", RawImageFieldNames({"autoNativeSize", "eventSize"}));
    ComponentRegistry::DeclareFields("UILib.EmptyGraphic", GraphicFieldNames());
    // These short lists are written out here instead of coming from an engine helper, so they need
    // changing by hand when the reader of the type learns a new field.
    ComponentRegistry::DeclareFields("UILib.Mask", {"showMaskGraphic"});
    ComponentRegistry::DeclareFields("UILib.RectMask2D", {"softness"});
    ComponentRegistry::DeclareFields("UILib.Text", TextFieldNames());
    ComponentRegistry::DeclareFields("UILib.Shadow", ShadowFieldNames());
    ComponentRegistry::DeclareFields("UILib.Button", {"interactable", "targetGraphic"});
    ComponentRegistry::DeclareFields("ColorGraphic", ImageFieldNames());
    ComponentRegistry::DeclareFields("PolygonGraphic", GraphicFieldNames());
    ComponentRegistry::DeclareFields("UISequenceFrame", {"interval", "sprites"});
    ComponentRegistry::DeclareFields("RawImageBorder", {"border"});
    ComponentRegistry::DeclareFields("UILib.Selectable", WidgetFieldNames("Selectable"));
    ComponentRegistry::DeclareFields("UILib.Scrollbar", WidgetFieldNames("Scrollbar"));
    ComponentRegistry::DeclareFields("UILib.ToggleGroup", WidgetFieldNames("ToggleGroup"));
    ComponentRegistry::DeclareFields("UILib.Dropdown", WidgetFieldNames("Dropdown"));
    ComponentRegistry::DeclareFields("UILib.InputField", WidgetFieldNames("InputField", {"isSelectHidePlaceHolder"}));
    ComponentRegistry::DeclareFields("UILib.Slider", WidgetFieldNames("Slider"));
    ComponentRegistry::DeclareFields("UILib.Toggle", WidgetFieldNames("Toggle"));
    ComponentRegistry::Register<UILib::AspectRatioFitter>(
        "UILib.AspectRatioFitter", [](UILib::AspectRatioFitter& a, const json& f) { ApplyAspectRatioFitterFields(a, f); });
    ComponentRegistry::Register<UILib::ContentSizeFitter>(
        "UILib.ContentSizeFitter", [](UILib::ContentSizeFitter& c, const json& f) { ApplyContentSizeFitterFields(c, f); });
    ComponentRegistry::Register<UILib::LayoutElement>("UILib.LayoutElement",
                                                      [](UILib::LayoutElement& e, const json& f) { ApplyLayoutElementFields(e, f); });
    ComponentRegistry::Register<UILib::GridLayoutGroup>(
        "UILib.GridLayoutGroup", [](UILib::GridLayoutGroup& g, const json& f) { ApplyGridLayoutGroupFields(g, f); });
    // The horizontal and vertical groups share one engine reader, so a field added there reaches
    // both.
    ComponentRegistry::Register<UILib::HorizontalLayoutGroup>(
        "UILib.HorizontalLayoutGroup",
        [](UILib::HorizontalLayoutGroup& g, const json& f) { ApplyHorizontalOrVerticalLayoutGroupFields(g, f); });
    ComponentRegistry::Register<UILib::VerticalLayoutGroup>(
        "UILib.VerticalLayoutGroup",
        [](UILib::VerticalLayoutGroup& g, const json& f) { ApplyHorizontalOrVerticalLayoutGroupFields(g, f); });
    // One short name serves twice: "LayoutElement" is declared as "UILib.LayoutElement" with the
    // fields of WidgetFieldNames("LayoutElement"). The std::string is needed because two character
    // pointers cannot be joined with +. A layout type registered above has to be added to this
    // list too.
    for (const char* type : {"AspectRatioFitter", "ContentSizeFitter", "LayoutElement", "GridLayoutGroup", "HorizontalLayoutGroup",
                             "VerticalLayoutGroup"})
        ComponentRegistry::DeclareFields(std::string("UILib.") + type, WidgetFieldNames(type));
    ComponentRegistry::Register<UIRichText>("UIRichText", [](UIRichText& r, const json& f) {
        // Reads an enum as a number from 0 to count - 1. With count 4, a 3 is accepted, while 4 or
        // -1 gives the warning and keeps the current value; an absent key returns the current
        // value through the default.
        auto enumField = [&f](const char* key, int count, int current) {
            const int v = f.value(key, current);
            if (v >= 0 && v < count) return v;
            engine::Debug::LogWarning(std::string("UIRichText: \"") + key + "\" out of range; ignored");
            return current;
        };
        // The counts 4, 3 and 3 are the limits for the casts, so an enumerator added at or past
        // its count is refused until the count is raised as well.
        r.renderData.alignType = static_cast<UIRichText::AlignType>(enumField("alignType", 4, static_cast<int>(r.renderData.alignType)));
        r.renderData.hAlignType = static_cast<UIRichText::HAlignType>(enumField("hAlignType", 3, static_cast<int>(r.renderData.hAlignType)));
        r.renderData.vAlignType = static_cast<UIRichText::VAlignType>(enumField("vAlignType", 3, static_cast<int>(r.renderData.vAlignType)));
        r.renderData.rectWidth = f.value("rectWidth", r.renderData.rectWidth);
        r.renderData.lineHeight = f.value("lineHeight", r.renderData.lineHeight);
        r.renderData.lineSpace = f.value("lineSpace", r.renderData.lineSpace);
        r.renderData.globalRaycastTarget = f.value("globalRaycastTarget", r.renderData.globalRaycastTarget);
        r.frameInterval = f.value("frameInterval", r.frameInterval);
    });
    ComponentRegistry::DeclareFields("UIRichText", {"alignType", "hAlignType", "vAlignType", "rectWidth", "lineHeight", "lineSpace",
                                                    "globalRaycastTarget", "frameInterval"});
    // This registers no component but sets how the bundle reader makes atlases, so it has to run
    // before the first atlas bundle is read for that atlas to be a UIAtlasHolder.
    UIAtlasHolder::Register();
    // The two switches go through setters, which are called even when the template lacks the keys;
    // they then receive the value the getter has just given. The JSON keys keep the m_ prefix, and
    // the declared list below has to spell them the same way.
    ComponentRegistry::Register<UILib::ScrollRect>("UILib.ScrollRect", [](UILib::ScrollRect& s, const json& f) {
        ApplyScrollRectFields(s, f);
        s.SetNeedExtension(f.value("m_NeedExtend", s.needExtension()));
        s.SetNeedFilterMove(f.value("m_NeedFilterMove", s.needFilterMove()));
    });
    ComponentRegistry::DeclareFields("UILib.ScrollRect", WidgetFieldNames("ScrollRect", {"m_NeedExtend", "m_NeedFilterMove"}));
    UI::RegisterPenetrateComponents();
}
