#pragma once
// The widget library's layout components: the fitters and the layout element add nothing; the
// three groups take their padding from scripts in place, for the next rebuild.
#include "engine/layout.h"
#include "engine/layout_group.h"

namespace UILib {

class AspectRatioFitter : public engine::AspectRatioFitter {};
class ContentSizeFitter : public engine::ContentSizeFitter {};
class LayoutElement : public engine::LayoutElement {};

// Writes into the group's padding record; the layout takes it at its next rebuild (the group is
// not marked for one).
template <class Group>
class PaddedGroup : public Group {
public:
    using Group::SetPadding;
    void SetPadding(int left, int right, int top, int bottom) {
        engine::RectOffset& p = this->padding();
        p.left = left;
        p.right = right;
        p.top = top;
        p.bottom = bottom;
    }
};

class GridLayoutGroup : public PaddedGroup<engine::GridLayoutGroup> {};
class HorizontalLayoutGroup : public PaddedGroup<engine::HorizontalLayoutGroup> {};
class VerticalLayoutGroup : public PaddedGroup<engine::VerticalLayoutGroup> {};

}  // namespace UILib
