#pragma once
// Automatic layout of canvas rectangles.
//
// Layout elements tell what size they want (minimum, preferred, flexible share of what is left;
// a negative figure means "no opinion"); layout controllers set rectangles from those figures:
// layout groups place their children (engine/layout_group.h), self controllers (the content
// size fitter, the aspect ratio fitter) size their own rectangle.
//
// A layout root is a rectangle with a controller whose parent is not a layout group. A rebuild of
// a root works out, for the horizontal axis and then the vertical one, the elements' figures from
// the leaves up and then the rectangles from the root down (self controllers of a rectangle
// before the groups on it), so a vertical figure may depend on the width just set.
//
// Rebuilds run in the canvas update, before graphics rebuild their meshes, for every root marked
// since the last one; a controller marks itself when one of its settings changes, when it is
// enabled or disabled, when its own rectangle changes size, when the size of one of its children
// changes and whenever the shape of the scene changes. ForceRebuildLayoutImmediate rebuilds at
// once.
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/rect_transform.h"

namespace engine {

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    // Among the elements of one rectangle, the figures of the highest priority count.
    virtual int layoutPriority() const = 0;
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// Places the children of its rectangle.
class ILayoutGroup : public ILayoutController {};
// Sizes its own rectangle.
class ILayoutSelfController : public ILayoutController {};

// A rectangle whose component says so is left out of its parent's layout group.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

// Axis 0 is horizontal, 1 vertical.
class LayoutUtility {
public:
    // The figures of the rectangle's enabled layout elements, by priority (0 without any; a
    // flexible size is 0 without one).
    static float GetMinSize(const RectTransform& rect, int axis);
    // At least the minimum size.
    static float GetPreferredSize(const RectTransform& rect, int axis);
    static float GetFlexibleSize(const RectTransform& rect, int axis);
    static float GetMinWidth(const RectTransform& rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(const RectTransform& rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(const RectTransform& rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(const RectTransform& rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(const RectTransform& rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(const RectTransform& rect) { return GetFlexibleSize(rect, 1); }
    // Whether a component on the rectangle's object asks to be left out of layout groups.
    static bool IgnoresLayout(const RectTransform& rect);
};

class LayoutRebuilder {
public:
    // Rebuilds the layout of the rectangle now, as a root (its own controllers and those below
    // it).
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
    // Marks the layout root that contains the rectangle for the next canvas update.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // The canvas update's layout step: every marked root rebuilt, outer roots first.
    static void RebuildMarked();
};

// A component that takes part in layout, as the base of groups and fitters: it is known to the
// canvas update, which asks it each time whether its layout must be rebuilt.
class LayoutComponent : public Component {
public:
    LayoutComponent();
    ~LayoutComponent() override;

    // Its layout root is rebuilt in the next canvas update.
    void SetDirty();

protected:
    bool RequiresRectTransform() const override { return true; }
    void OnEnable() override;
    void OnDisable() override;
    // A key of what its layout depends on besides its settings; a change marks it (the size of
    // its rectangle unless overridden).
    virtual std::uint64_t InputKey() const;

private:
    friend class LayoutRebuilder;
    bool dirty_ = true;
    std::uint64_t lastKey_ = 0;
    std::uint64_t lastHierarchy_ = 0;
};

// Figures of its own for its rectangle, over the other elements there (priority 1). Each figure
// is used when 0 or more.
class LayoutElement : public LayoutComponent, public ILayoutElement, public ILayoutIgnorer {
public:
    bool ignoreLayout() const override { return ignoreLayout_; }
    void SetIgnoreLayout(bool on);
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return minWidth_; }
    void SetMinWidth(float v) { Change(minWidth_, v); }
    float minHeight() const override { return minHeight_; }
    void SetMinHeight(float v) { Change(minHeight_, v); }
    float preferredWidth() const override { return preferredWidth_; }
    void SetPreferredWidth(float v) { Change(preferredWidth_, v); }
    float preferredHeight() const override { return preferredHeight_; }
    void SetPreferredHeight(float v) { Change(preferredHeight_, v); }
    float flexibleWidth() const override { return flexibleWidth_; }
    void SetFlexibleWidth(float v) { Change(flexibleWidth_, v); }
    float flexibleHeight() const override { return flexibleHeight_; }
    void SetFlexibleHeight(float v) { Change(flexibleHeight_, v); }
    int layoutPriority() const override { return layoutPriority_; }
    void SetLayoutPriority(int p);

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void Change(float& field, float v);
    bool ignoreLayout_ = false;
    float minWidth_ = -1, minHeight_ = -1, preferredWidth_ = -1, preferredHeight_ = -1, flexibleWidth_ = -1,
          flexibleHeight_ = -1;
    int layoutPriority_ = 1;
};

// Sizes its rectangle to its layout figures, per axis.
class ContentSizeFitter : public LayoutComponent, public ILayoutSelfController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    FitMode horizontalFit() const { return horizontalFit_; }
    void SetHorizontalFit(FitMode m);
    FitMode verticalFit() const { return verticalFit_; }
    void SetVerticalFit(FitMode m);

    // Apply the horizontal or vertical size now (the layout rebuild calls these).
    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void Fit(int axis);
    FitMode horizontalFit_ = FitMode::Unconstrained;
    FitMode verticalFit_ = FitMode::Unconstrained;
};

// Keeps its rectangle at an aspect ratio (width over height).
class AspectRatioFitter : public LayoutComponent, public ILayoutSelfController {
public:
    enum class AspectMode { None = 0, WidthControlsHeight = 1, HeightControlsWidth = 2, FitInParent = 3, EnvelopeParent = 4 };

    AspectMode aspectMode() const { return aspectMode_; }
    void SetAspectMode(AspectMode m);
    float aspectRatio() const { return aspectRatio_; }
    // Kept at 0.001 or more.
    void SetAspectRatio(float r);

    // The rebuild sizes the rectangle with the horizontal step.
    void SetLayoutHorizontal() override { UpdateRect(); }
    void SetLayoutVertical() override {}
    // Sizes the rectangle now.
    void UpdateRect();

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;
    std::uint64_t InputKey() const override;

private:
    AspectMode aspectMode_ = AspectMode::None;
    float aspectRatio_ = 1;
};

}  // namespace engine
