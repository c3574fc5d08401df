#pragma once
// Layout groups: they place the rectangles of their active children (those not ignoring layout)
// inside their own rectangle less its padding, and tell their own layout figures from them.
//
// Horizontal and vertical groups put the children in a row or a column, `spacing` apart. Along
// the other axis a child takes the inner size (within its minimum and, without a flexible share,
// its preferred size). Along the group's axis each child gets its minimum size, then up to its
// preferred size as far as the group's size allows, then a share of what is left by its
// flexible size; forcing expansion gives every child a flexible share of at least 1. A group
// that controls a child's size along an axis sets it from those figures; otherwise the child
// keeps its size and is placed within its cell. What is left over when nothing is flexible is
// distributed by the child alignment, TextAnchor order: upper left 0, upper centre 1, upper
// right 2, middle left 3 ... lower right 8.
//
// The grid group places children in cells of cellSize, `spacing` apart, filling rows (or
// columns) from the start corner, as many per row as fit unless a column or row count is set.
#include <vector>

#include "engine/layout.h"
#include "engine/text_anchor.h"

namespace engine {

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    bool operator==(const RectOffset&) const = default;
};

class LayoutGroup : public LayoutComponent, public ILayoutElement, public ILayoutGroup {
public:
    // The record itself: a change written into it is taken at the next rebuild (nothing is
    // marked); SetPadding marks the group.
    RectOffset& padding() { return padding_; }
    const RectOffset& padding() const { return padding_; }
    void SetPadding(const RectOffset& p);
    TextAnchor childAlignment() const { return childAlignment_; }
    void SetChildAlignment(TextAnchor a);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override = 0;
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }
    int layoutPriority() const override { return 0; }

    // The children laid out by the last figures' pass.
    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;
    std::uint64_t InputKey() const override;

    float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
    float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
    float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }
    // Where a block of the given size (padding not included) starts along the axis.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetAlignmentOnAxis(int axis) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Places the child at pos from the group's left (axis 0) or top (axis 1) edge, sized or not.
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos);
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
    float SizeOf(int axis) const;

    template <class T>
    void Change(T& field, const T& v) {
        if (field == v) return;
        field = v;
        SetDirty();
    }

    std::vector<RectTransform*> rectChildren_;

private:
    RectOffset padding_;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    float totalMin_[2] = {0, 0};
    float totalPreferred_[2] = {0, 0};
    float totalFlexible_[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return spacing_; }
    void SetSpacing(float s) { Change(spacing_, s); }
    bool childForceExpandWidth() const { return forceExpand_[0]; }
    void SetChildForceExpandWidth(bool on) { Change(forceExpand_[0], on); }
    bool childForceExpandHeight() const { return forceExpand_[1]; }
    void SetChildForceExpandHeight(bool on) { Change(forceExpand_[1], on); }
    bool childControlWidth() const { return control_[0]; }
    void SetChildControlWidth(bool on) { Change(control_[0], on); }
    bool childControlHeight() const { return control_[1]; }
    void SetChildControlHeight(bool on) { Change(control_[1], on); }

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(const RectTransform& child, int axis, float& min, float& preferred, float& flexible) const;
    float spacing_ = 0;
    bool forceExpand_[2] = {true, true};
    bool control_[2] = {true, true};
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override {
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, false);
    }
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override {
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, true);
    }
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner() const { return startCorner_; }
    void SetStartCorner(Corner c) { Change(startCorner_, c); }
    Axis startAxis() const { return startAxis_; }
    void SetStartAxis(Axis a) { Change(startAxis_, a); }
    Vector2 cellSize() const { return cellSize_; }
    void SetCellSize(Vector2 s) { Change(cellSize_, s); }
    Vector2 spacing() const { return spacing_; }
    void SetSpacing(Vector2 s) { Change(spacing_, s); }
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint c) { Change(constraint_, c); }
    int constraintCount() const { return constraintCount_; }
    // At least 1.
    void SetConstraintCount(int n) { Change(constraintCount_, n < 1 ? 1 : n); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void SetCellsAlongAxis(int axis);
    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Vector2 cellSize_{100, 100};
    Vector2 spacing_{0, 0};
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
};

}  // namespace engine
