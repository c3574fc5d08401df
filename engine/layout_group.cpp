/*
 * Measures the children of a rectangle and places them in a row, a column or a grid. The
 * horizontal measuring pass collects the children that count into rectChildren_, and the later
 * passes reuse that list, so it has to run first. Measuring stores totals per axis through
 * SetLayoutInputForAxis; rows and columns weigh these totals against the actual size of the
 * rectangle to size and place the children. The grid derives its cell counts again when placing,
 * and holds all placing back to the vertical pass because it needs both width and height.
 */
#include "engine/layout_group.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "engine/clone.h"

namespace engine {

namespace {

float Axis(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }

// Folds the exact bits of the float into the key, so even 0 and -0 count as different. The
// multiplication after each step makes the order of the values matter.
std::uint64_t Mix(std::uint64_t h, float v) { return (h ^ std::bit_cast<std::uint32_t>(v)) * 0x100000001b3ull; }

}  // namespace

// ---- LayoutGroup ----

void LayoutGroup::SetPadding(const RectOffset& p) { Change(padding_, p); }

void LayoutGroup::SetChildAlignment(TextAnchor a) { Change(childAlignment_, a); }

// Refills the list from the direct children in sibling order, which is also the order of
// placement. The pointers are borrowed from the scene and are only as fresh as the last horizontal
// pass.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    rectChildren_.clear();
    const SceneObject* o = sceneObject();
    for (int i = 0; i < o->childCount(); ++i) {
        SceneObject* c = o->GetChild(i);
        RectTransform* rt = c->rectTransform();
        // Children without a rectangle, inactive ones and those that ask to be ignored take no
        // space and are not moved.
        if (rt == nullptr || !c->activeInHierarchy() || LayoutUtility::IgnoresLayout(*rt)) continue;
        rectChildren_.push_back(rt);
    }
}

float LayoutGroup::SizeOf(int axis) const {
    const RectTransform* rt = sceneObject()->rectTransform();
    return rt ? Axis(rt->rect().size(), axis) : 0.0f;
}

// Reads the anchor as a cell of a 3 by 3 table, row by row, and returns 0, 0.5 or 1. Value 5 gives
// 5 % 3 = 2, so 1 horizontally, and 5 / 3 = 1, so 0.5 vertically.
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    const int a = static_cast<int>(childAlignment_);
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// Offset from the left or top edge at which content of the given size starts. Padding is added
// here, so callers pass the size without it. With size 200, padding 10 on both sides and content
// of 100, the surplus is 80 and centring starts at 10 + 40 = 50. A negative surplus shifts the
// start back by the same share, so centred content overflows on both sides.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
    const float surplus = SizeOf(axis) - required;
    return static_cast<float>(axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) {
    SetChildAlongAxis(child, axis, pos, Axis(child.sizeDelta(), axis));
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
    child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

// Extends the base key with the size of each child, so resizing a child changes the key even when
// this rectangle keeps its size. Inactive and ignored children are included too.
std::uint64_t LayoutGroup::InputKey() const {
    std::uint64_t h = LayoutComponent::InputKey();
    const SceneObject* o = sceneObject();
    for (int i = 0; i < o->childCount(); ++i)
        if (const RectTransform* rt = o->GetChild(i)->rectTransform()) {
            const Vector2 s = rt->sizeDelta();
            h = Mix(Mix(h, s.x), s.y);
        }
    return h;
}

// Only settings are copied. The child list and totals belong to the original's children, and the
// copy gets its own in its next measuring pass.
void LayoutGroup::CopyFrom(const Component& original, const CloneMap&) {
    const auto& o = static_cast<const LayoutGroup&>(original);
    padding_ = o.padding_;
    childAlignment_ = o.childAlignment_;
}

// ---- HorizontalOrVerticalLayoutGroup ----

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis, float& min, float& preferred,
                                                    float& flexible) const {
    // A child whose size the group does not control counts with its current size as both minimum
    // and preferred, so it neither shrinks nor grows.
    if (!control_[axis]) {
        min = Axis(child.sizeDelta(), axis);
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Forced expansion gives each child a share of at least 1, so children without a flexible size
    // also take part in the surplus.
    if (forceExpand_[axis]) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float pad = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
    // True when the axis runs across the stacking direction: the width of a column or the height
    // of a row. There the largest child decides; along the stacking direction the sizes add up.
    const bool alongOtherAxis = isVertical != (axis == 1);
    for (RectTransform* child : rectChildren_) {
        float min = 0, preferred = 0, flexible = 0;
        GetChildSizes(*child, axis, min, preferred, flexible);
        if (alongOtherAxis) {
            totalMin = std::max(min + pad, totalMin);
            totalPreferred = std::max(preferred + pad, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing_;
            totalPreferred += preferred + spacing_;
            totalFlexible += flexible;
        }
    }
    // The loop adds a gap after each child, but there is none after the last. Three children of 30
    // with spacing 5 and padding 20 give 20 + 3 * 35 - 5 = 120. An empty group has no gap to take
    // back.
    if (!alongOtherAxis && !rectChildren_.empty()) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Needs the totals of CalcAlongAxis for the same axis, computed from the same child list.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const float size = SizeOf(axis);
    const float pad = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    const float alignment = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical != (axis == 1);
    if (alongOtherAxis) {
        const float inner = size - pad;
        for (RectTransform* child : rectChildren_) {
            float min = 0, preferred = 0, flexible = 0;
            GetChildSizes(*child, axis, min, preferred, flexible);
            // The child fills the inner space if it is flexible and otherwise stops at its
            // preferred size, but never drops below its minimum. With size 200, padding 20,
            // minimum 50 and preferred 100 it gets 100, or 180 when flexible. The inner max keeps
            // the upper bound from falling below the lower one, which std::clamp requires.
            const float required = std::clamp(inner, min, std::max(min, flexible > 0 ? size : preferred));
            const float start = GetStartOffset(axis, required);
            // A controlled child is resized to its slot; any other keeps its size and is aligned
            // within the slot.
            if (control_[axis])
                SetChildAlongAxis(*child, axis, start, required);
            else
                SetChildAlongAxis(*child, axis, start + (required - Axis(child->sizeDelta(), axis)) * alignment);
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding().left : padding().top);
    float flexibleMultiplier = 0;
    const float surplus = size - GetTotalPreferredSize(axis);
    // Surplus goes to the flexible children in proportion to their shares; if there are none, the
    // whole block is aligned instead. The padding is subtracted because GetStartOffset adds it
    // again.
    if (surplus > 0) {
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - pad);
        else if (GetTotalFlexibleSize(axis) > 0)
            flexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    // Tells how far children grow from minimum to preferred size. Two children of 20 to 50 with
    // spacing 10 total 50 to 110; a size of 80 gives 0.5, so each gets 35 and 35 + 10 + 35 = 80.
    // Equal totals would divide by zero, and then the minimum already is the preferred size.
    float minMaxLerp = 0;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)), 0.0f, 1.0f);
    for (RectTransform* child : rectChildren_) {
        float min = 0, preferred = 0, flexible = 0;
        GetChildSizes(*child, axis, min, preferred, flexible);
        float childSize = min + (preferred - min) * minMaxLerp;
        // Non-zero only when there is surplus. If 40 is left over and the shares are 1 and 3, the
        // multiplier is 10 and the children gain 10 and 30.
        childSize += flexible * flexibleMultiplier;
        if (control_[axis])
            SetChildAlongAxis(*child, axis, pos, childSize);
        else
            SetChildAlongAxis(*child, axis, pos + (childSize - Axis(child->sizeDelta(), axis)) * alignment);
        pos += childSize + spacing_;
    }
}

void HorizontalOrVerticalLayoutGroup::CopyFrom(const Component& original, const CloneMap& map) {
    LayoutGroup::CopyFrom(original, map);
    const auto& o = static_cast<const HorizontalOrVerticalLayoutGroup&>(original);
    spacing_ = o.spacing_;
    forceExpand_[0] = o.forceExpand_[0];
    forceExpand_[1] = o.forceExpand_[1];
    control_[0] = o.control_[0];
    control_[1] = o.control_[1];
}

// ---- GridLayoutGroup ----

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int count = static_cast<int>(rectChildren_.size());
    int minColumns = 0, preferredColumns = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        // The small deduction keeps a rounding error in the division from adding a column: 6
        // children in 3 rows need 2 columns, 7 need 3.
        minColumns = preferredColumns = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(constraintCount_) - 0.001f));
    } else {
        minColumns = 1;
        // Prefers a roughly square grid: 10 children ask for 4 columns.
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    }
    const float pad = static_cast<float>(padding().horizontal());
    // One gap is taken back because n cells have n - 1 gaps: 4 cells of 100 with spacing 10 need
    // 430 plus padding. The flexible figure of -1 means no opinion.
    SetLayoutInputForAxis(pad + (cellSize_.x + spacing_.x) * static_cast<float>(minColumns) - spacing_.x,
                          pad + (cellSize_.x + spacing_.x) * static_cast<float>(preferredColumns) - spacing_.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int count = static_cast<int>(rectChildren_.size());
    int minRows = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minRows = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(constraintCount_) - 0.001f));
    } else if (constraint_ == Constraint::FixedRowCount) {
        minRows = constraintCount_;
    } else {
        // Uses the width set by the horizontal pass, so this must run after it. Width 330 without
        // padding, with cells of 100 and spacing 10, holds floor(340 / 110) = 3 per row, so 7
        // children need 3 rows.
        const float width = SizeOf(0);
        const int perRow = std::max(
            1, static_cast<int>(std::floor((width - static_cast<float>(padding().horizontal()) + spacing_.x + 0.001f) / (cellSize_.x + spacing_.x))));
        minRows = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(perRow)));
    }
    const float space = static_cast<float>(padding().vertical()) + (cellSize_.y + spacing_.y) * static_cast<float>(minRows) - spacing_.y;
    SetLayoutInputForAxis(space, space, -1, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const int count = static_cast<int>(rectChildren_.size());
    if (axis == 0) {
        // Sizes first; the vertical pass places them once the width is known.
        for (RectTransform* child : rectChildren_) {
            child->SetAnchorMin({0, 1});
            child->SetAnchorMax({0, 1});
            child->SetSizeDelta(cellSize_);
        }
        return;
    }
    // The clamps below use count as upper bound and 1 as lower, which needs at least one child.
    if (count == 0) return;
    const float width = SizeOf(0), height = SizeOf(1);
    int cellsX = 1, cellsY = 1;
    auto fit = [](float room, float cell, float gap) {
        // A step of zero or less cannot be divided by, so the number of cells counts as unlimited;
        // the clamps below bring it back to the child count.
        if (cell + gap <= 0) return INT_MAX;
        return std::max(1, static_cast<int>(std::floor((room + gap + 0.001f) / (cell + gap))));
    };
    if (constraint_ == Constraint::FixedColumnCount) {
        cellsX = constraintCount_;
        if (count > cellsX) cellsY = count / cellsX + (count % cellsX > 0 ? 1 : 0);
    } else if (constraint_ == Constraint::FixedRowCount) {
        cellsY = constraintCount_;
        if (count > cellsY) cellsX = count / cellsY + (count % cellsY > 0 ? 1 : 0);
    } else {
        cellsX = fit(width - static_cast<float>(padding().horizontal()), cellSize_.x, spacing_.x);
        cellsY = fit(height - static_cast<float>(padding().vertical()), cellSize_.y, spacing_.y);
    }
    const int cornerX = static_cast<int>(startCorner_) % 2;
    const int cornerY = static_cast<int>(startCorner_) / 2;
    // perMainAxis is the number of cells before the index wraps; actualX and actualY are the
    // extent used for alignment. With room for 4 columns but only 3 children, actualX is 3, so
    // those three are centred rather than four.
    int perMainAxis = 0, actualX = 0, actualY = 0;
    auto ceilDiv = [](int a, int b) { return a / b + (a % b > 0 ? 1 : 0); };
    if (startAxis_ == Axis::Horizontal) {
        perMainAxis = cellsX;
        actualX = std::clamp(cellsX, 1, count);
        actualY = std::clamp(cellsY, 1, ceilDiv(count, perMainAxis));
    } else {
        perMainAxis = cellsY;
        actualY = std::clamp(cellsY, 1, count);
        actualX = std::clamp(cellsX, 1, ceilDiv(count, perMainAxis));
    }
    const float requiredX = static_cast<float>(actualX) * cellSize_.x + static_cast<float>(actualX - 1) * spacing_.x;
    const float requiredY = static_cast<float>(actualY) * cellSize_.y + static_cast<float>(actualY - 1) * spacing_.y;
    const float startX = GetStartOffset(0, requiredX), startY = GetStartOffset(1, requiredY);
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0;
        // With 3 cells per line, index 5 lands at x 2, y 1 when filling rows, and at x 1, y 2 when
        // filling columns.
        if (startAxis_ == Axis::Horizontal) {
            x = i % perMainAxis;
            y = i / perMainAxis;
        } else {
            x = i / perMainAxis;
            y = i % perMainAxis;
        }
        // Starting from the right or bottom mirrors the index within the used extent: with 3
        // columns, x 0 becomes 2.
        if (cornerX == 1) x = actualX - 1 - x;
        if (cornerY == 1) y = actualY - 1 - y;
        RectTransform& child = *rectChildren_[static_cast<std::size_t>(i)];
        SetChildAlongAxis(child, 0, startX + (cellSize_.x + spacing_.x) * static_cast<float>(x), cellSize_.x);
        SetChildAlongAxis(child, 1, startY + (cellSize_.y + spacing_.y) * static_cast<float>(y), cellSize_.y);
    }
}

void GridLayoutGroup::CopyFrom(const Component& original, const CloneMap& map) {
    LayoutGroup::CopyFrom(original, map);
    const auto& o = static_cast<const GridLayoutGroup&>(original);
    startCorner_ = o.startCorner_;
    startAxis_ = o.startAxis_;
    cellSize_ = o.cellSize_;
    spacing_ = o.spacing_;
    constraint_ = o.constraint_;
    constraintCount_ = o.constraintCount_;
}

}  // namespace engine
