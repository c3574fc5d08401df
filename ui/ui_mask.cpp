/*
 * Gives a mask its white sprite ahead of the engine's enable step, and passes softness on only
 * when the converted value differs.
 */
#include "ui/ui_mask.h"

#include "ui/ui_image.h"

namespace UILib {

void Mask::OnEnable() {
    if (auto* image = GetComponent<UILib::Image>()) image->SetSprite(UILib::Image::DefaultWhiteSprite());
    engine::Mask::OnEnable();
}

void RectMask2D::SetSoftness(int x, int y) {
    const engine::Vector2 s{static_cast<float>(x), static_cast<float>(y)};
    if (s == softness()) return;
    engine::RectMask2D::SetSoftness(s);
}

}  // namespace UILib
