#include "ui/ui_rich_text_types.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/image.h"
#include "ui/ui_util.h"

namespace {

using Types = UIRichTextTypes;

// The engine's colour equality: channels whose squared differences sum to almost nothing.
bool SameColor(const engine::Color& a, const engine::Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

bool SameColors(const engine::Color& a, const engine::Color& b) { return UI::UIUtil::CompareColors(a, b); }

}  // namespace

bool UIRichTextTypes::Approximately(float a, float b) { return UI::UIUtil::Approximately(a, b); }

bool Types::RichElement::Equals(const RichElement& other) const {
    return type == other.type && SameColors(color, other.color);
}

Types::RichElementText::RichElementText(engine::Color color_, std::string txt_, int size_, bool b_, bool i_,
                                        bool underline_, bool outline_, bool shadow_, bool gradient_,
                                        engine::Color oColor_, int oWidth_, engine::Color sColor_, float sX_, float sY_,
                                        engine::Color gColorTop_, engine::Color gColorBottom_, std::string font_,
                                        engine::lua::LuaFunction onClick_)
    : RichElement(RichType::Text, color_, std::move(onClick_)),
      txt(std::move(txt_)),
      size(size_),
      b(b_),
      i(i_),
      underline(underline_),
      outline(outline_),
      shadow(shadow_),
      oColor(oColor_),
      oWidth(oWidth_),
      sColor(sColor_),
      sX(sX_),
      sY(sY_),
      font(std::move(font_)),
      gradient(gradient_),
      gColorTop(gColorTop_),
      gColorBottom(gColorBottom_) {}

bool Types::RichElementText::Equals(const RichElement& other) const {
    if (!RichElement::Equals(other)) return false;
    const auto* o = dynamic_cast<const RichElementText*>(&other);
    return o != nullptr && txt == o->txt && size == o->size && b == o->b && i == o->i && underline == o->underline &&
           outline == o->outline && shadow == o->shadow && SameColors(oColor, o->oColor) && oWidth == o->oWidth &&
           SameColors(sColor, o->sColor) && Approximately(sX, o->sX) && Approximately(sY, o->sY) && font == o->font &&
           gradient == o->gradient && SameColors(gColorTop, o->gColorTop) && SameColors(gColorBottom, o->gColorBottom);
}

Types::RichElementImage::RichElementImage(std::string atlas_, std::vector<std::string> spriteList_, int width_,
                                          int height_, engine::lua::LuaFunction onClick_)
    : RichElement(RichType::Image, {0, 0, 0, 0}, std::move(onClick_)),
      atlas(std::move(atlas_)),
      spriteList(std::move(spriteList_)),
      width(width_),
      height(height_) {}

bool Types::RichElementImage::Equals(const RichElement& other) const {
    if (!RichElement::Equals(other)) return false;
    const auto* o = dynamic_cast<const RichElementImage*>(&other);
    return o != nullptr && atlas == o->atlas && width == o->width && height == o->height && spriteList == o->spriteList;
}

bool Types::RenderData::Equals(const RenderData& other) const {
    if (richElements.size() != other.richElements.size()) return false;
    for (std::size_t k = 0; k < richElements.size(); ++k)
        if (!richElements[k]->Equals(*other.richElements[k])) return false;
    return alignType == other.alignType && hAlignType == other.hAlignType && vAlignType == other.vAlignType &&
           Approximately(rectWidth, other.rectWidth) && lineHeight == other.lineHeight && lineSpace == other.lineSpace &&
           globalRaycastTarget == other.globalRaycastTarget;
}

bool Types::RenderElement::IsSameTextStyle(const RenderElement& e) const {
    return SameColor(color, e.color) && font == e.font && size == e.size && b == e.b && i == e.i &&
           underline == e.underline && outline == e.outline && shadow == e.shadow && gradient == e.gradient &&
           SameColor(gColorTop, e.gColorTop) && SameColor(gColorBottom, e.gColorBottom) && SameColor(oColor, e.oColor) &&
           oWidth == e.oWidth && SameColor(sColor, e.sColor) && sX == e.sX && sY == e.sY;
}

void Types::RichCacheElement::ResetCacheImage() {
    engine::SceneObject* o = gameObject.Get();
    if (o == nullptr) return;
    if (auto* image = o->GetComponent<engine::Image>()) {
        image->SetSprite(nullptr);
        image->SetColor({1, 1, 1, 1});
    }
}
