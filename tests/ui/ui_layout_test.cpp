// Layout groups, fitters and layout elements of the widget library: placement by padding,
// spacing, alignment and the control and expand flags; grids; fitting and the layout figures
// scripts ask for; padding written in place; rebuilds in the player's frame.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/ui_layout.h"
#include "ui/ui_util.h"

namespace {

using engine::RectTransform;
using engine::Vector2;

// Lets a frame of the player run the layout and then compares where the children ended up.
// Children makes plain rectangles of a known size, and TopLeft turns their positions into
// distances from the parent's upper left corner, so expected values read like padding and offsets.
class Layouts : public UIScene {
protected:
    // n children of w x h under the component's object.
    std::vector<RectTransform*> Children(engine::Component* parent, int n, float w, float h) {
        std::vector<RectTransform*> out;
        for (int i = 0; i < n; ++i) {
            auto* rt = engine::SceneObject::Create("c", parent->sceneObject())->AddComponent<RectTransform>();
            rt->SetSizeDelta({w, h});
            out.push_back(rt);
        }
        return out;
    }
    // A child's lower-left corner relative to the parent's upper-left corner (x right, y down to
    // its top edge).
    static Vector2 TopLeft(const RectTransform* child) {
        const RectTransform* parent = child->sceneObject()->parent()->rectTransform();
        // The local position is that of the pivot, and the rectangle's x and y are measured from
        // it, so adding them gives the left edge and, with the height, the top edge.
        const Vector2 local{child->sceneObject()->localPosition().x + child->rect().x,
                            child->sceneObject()->localPosition().y + child->rect().y + child->rect().height};
        // Turns y to point down. With a 400 x 100 parent whose pivot is in its centre, a child
        // with its left edge at -190 and its top at 40 comes out as (10, 10).
        return {local.x - parent->rect().x, parent->rect().y + parent->rect().height - local.y};
    }
};

// Children 300, gaps 10 and padding 20 make 330, the preferred width, and leave 70 free. Centred,
// the row starts at 10 + 35 = 45, and at the right at 10 + 70 = 80. In height 100 - 20 - 50 = 30
// is free, so the tops lie at 10, 25 or 40.
TEST_F(Layouts, AHorizontalGroupPlacesChildrenByPaddingSpacingAndAlignment) {
    struct Case {
        engine::TextAnchor alignment;
        std::vector<float> xs;
        float y;
    };
    // 3 children of 100 x 50 in 400 x 100, padding 10 each side, spacing 5: 320 of 400 used.
    for (const Case& c : {Case{engine::TextAnchor::UpperLeft, {10, 115, 220}, 10},
                          Case{engine::TextAnchor::MiddleCenter, {45, 150, 255}, 25},
                          Case{engine::TextAnchor::LowerRight, {80, 185, 290}, 40}}) {
        auto* group = Widget<UILib::HorizontalLayoutGroup>("row", 0, 0, 400, 100);
        group->SetPadding(engine::RectOffset{10, 10, 10, 10});
        group->SetSpacing(5);
        // With control and expansion off, the children keep their 100 x 50 and only padding,
        // spacing and alignment decide where they go.
        group->SetChildControlWidth(false);
        group->SetChildControlHeight(false);
        group->SetChildForceExpandWidth(false);
        group->SetChildForceExpandHeight(false);
        group->SetChildAlignment(c.alignment);
        auto kids = Children(group, 3, 100, 50);
        Frame();  // the canvas update of the frame lays it out
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(TopLeft(kids[i]).x, c.xs[i]) << static_cast<int>(c.alignment) << " child " << i;
            EXPECT_FLOAT_EQ(TopLeft(kids[i]).y, c.y) << static_cast<int>(c.alignment);
            EXPECT_EQ(kids[i]->rect().size(), (Vector2{100, 50}));
        }
        EXPECT_FLOAT_EQ(group->preferredWidth(), 330);
        engine::DestroyImmediate(group->sceneObject());
    }
}

TEST_F(Layouts, AVerticalGroupSizesControlledChildrenFromTheirFiguresAndFlexibleShares) {
    auto* column = Widget<UILib::VerticalLayoutGroup>("column", 0, 0, 200, 300);
    column->SetSpacing(10);
    // Without forced expansion, leftover height goes only to children that ask for a flexible
    // share, so the first child stays at its minimum of 40.
    column->SetChildForceExpandHeight(false);
    auto kids = Children(column, 3, 10, 10);
    auto* fixed = kids[0]->sceneObject()->AddComponent<UILib::LayoutElement>();
    fixed->SetMinHeight(40);
    auto* grow = kids[1]->sceneObject()->AddComponent<UILib::LayoutElement>();
    grow->SetPreferredHeight(50);
    grow->SetFlexibleHeight(1);
    auto* ignored = kids[2]->sceneObject()->AddComponent<UILib::LayoutElement>();
    // An ignored child takes no space and no spacing either: the sums below hold a single gap of
    // 10.
    ignored->SetIgnoreLayout(true);
    Frame();
    // Width: every child takes the column's 200 (forced to expand); height: 40, then 50 plus
    // everything left over (300 - 40 - 50 - 10).
    EXPECT_EQ(kids[0]->rect().size(), (Vector2{200, 40}));
    EXPECT_EQ(kids[1]->rect().size(), (Vector2{200, 250}));
    // The second child starts after the first child's 40 and the gap of 10.
    EXPECT_FLOAT_EQ(TopLeft(kids[1]).y, 50);
    EXPECT_EQ(kids[2]->rect().size(), (Vector2{10, 10}));  // left as it was
    // The second child sets no minimum and adds 0. In the preferred height the first child counts
    // with its minimum, as it has no preferred figure of its own.
    EXPECT_FLOAT_EQ(engine::LayoutUtility::GetMinHeight(*column->sceneObject()->rectTransform()), 40 + 0 + 10);
    EXPECT_FLOAT_EQ(engine::LayoutUtility::GetPreferredHeight(*column->sceneObject()->rectTransform()), 40 + 50 + 10);
}

// Three cells and two gaps need 320 of the 330, and a fourth would not fit. From the upper right
// the first cell is at 220, not 230, because the block of 320 itself still sits at the left.
TEST_F(Layouts, AGridFillsRowsFromItsStartCornerWithinItsWidth) {
    struct Case {
        engine::GridLayoutGroup::Corner corner;
        engine::GridLayoutGroup::Axis axis;
        std::vector<Vector2> at;  // of the first, second and fourth child
    };
    using G = engine::GridLayoutGroup;
    // Cells 100 x 50, spacing 10 x 5, in 330 wide: three per row.
    for (const Case& c : {Case{G::Corner::UpperLeft, G::Axis::Horizontal, {{0, 0}, {110, 0}, {0, 55}}},
                          Case{G::Corner::UpperRight, G::Axis::Horizontal, {{220, 0}, {110, 0}, {220, 55}}},
                          Case{G::Corner::UpperLeft, G::Axis::Vertical, {{0, 0}, {0, 55}, {110, 0}}}}) {
        auto* grid = Widget<UILib::GridLayoutGroup>("grid", 0, 0, 330, 200);
        grid->SetCellSize({100, 50});
        grid->SetSpacing({10, 5});
        grid->SetStartCorner(c.corner);
        grid->SetStartAxis(c.axis);
        if (c.axis == G::Axis::Vertical) {
            // Filling by columns needs to know how many rows a column holds. With three, the
            // fourth child starts the second column, at (110, 0).
            grid->SetConstraint(G::Constraint::FixedRowCount);
            grid->SetConstraintCount(3);
        }
        auto kids = Children(grid, 5, 7, 7);
        Frame();
        EXPECT_EQ(TopLeft(kids[0]), c.at[0]);
        EXPECT_EQ(TopLeft(kids[1]), c.at[1]);
        EXPECT_EQ(TopLeft(kids[3]), c.at[2]);
        // The children were made 7 x 7; the grid gives them the cell size whatever they had
        // before.
        EXPECT_EQ(kids[4]->rect().size(), (Vector2{100, 50}));
        engine::DestroyImmediate(grid->sceneObject());
    }
}

// Widths add up along the row: 60 + 60 + 4 = 124 preferred and 20 + 20 + 4 = 44 minimum. Heights
// do not add; the tallest child counts, 30 preferred or 15 minimum.
TEST_F(Layouts, AContentSizeFitterFollowsItsGroupAndTheScriptQueryFollowsItsModes) {
    auto* group = Widget<UILib::HorizontalLayoutGroup>("row", 0, 0, 10, 10);
    group->SetChildControlWidth(true);
    group->SetChildControlHeight(true);
    group->SetSpacing(4);
    auto kids = Children(group, 2, 10, 10);
    for (RectTransform* k : kids) {
        auto* e = k->sceneObject()->AddComponent<UILib::LayoutElement>();
        e->SetMinWidth(20);
        e->SetPreferredWidth(60);
        e->SetMinHeight(15);
        e->SetPreferredHeight(30);
    }
    auto* fitter = group->sceneObject()->AddComponent<UILib::ContentSizeFitter>();
    RectTransform* rect = group->sceneObject()->rectTransform();
    using Fit = engine::ContentSizeFitter::FitMode;
    struct Case {
        Fit h, v;
        Vector2 size;
    };
    for (const Case& c : {Case{Fit::PreferredSize, Fit::PreferredSize, {124, 30}}, Case{Fit::MinSize, Fit::PreferredSize, {44, 30}},
                          Case{Fit::PreferredSize, Fit::MinSize, {124, 15}}, Case{Fit::Unconstrained, Fit::MinSize, {124, 15}}}) {
        fitter->SetHorizontalFit(c.h);
        fitter->SetVerticalFit(c.v);
        // The query comes before the frame, so it must work out the size for the modes just set
        // and not read the rectangle, which still has the size of the case before.
        EXPECT_EQ(UI::UIUtil::GetLayoutPreferredSize(rect, fitter), c.size) << static_cast<int>(c.h) << static_cast<int>(c.v);
        Frame();
        // An unconstrained width is not driven by the fitter, so the rectangle is not compared.
        // The query still answers with the preferred 124.
        if (c.h != Fit::Unconstrained) {
            EXPECT_FLOAT_EQ(rect->rect().width, c.size.x);
        }
        EXPECT_FLOAT_EQ(rect->rect().height, c.size.y);
    }
    // The query takes its modes from the fitter, and a null one throws.
    EXPECT_THROW(UI::UIUtil::GetLayoutPreferredSize(rect, nullptr), std::invalid_argument);
}

TEST_F(Layouts, SetPaddingIsTakenAtTheNextRebuildOnly) {
    auto* group = Widget<UILib::HorizontalLayoutGroup>("row", 0, 0, 400, 100);
    group->SetChildControlWidth(false);
    group->SetChildForceExpandWidth(false);
    auto kids = Children(group, 1, 100, 50);
    Frame();
    ASSERT_FLOAT_EQ(TopLeft(kids[0]).x, 0);
    // Setting the four sides this way stores the values without asking for a rebuild, so two whole
    // frames pass with the child still at 0.
    group->SetPadding(30, 0, 0, 0);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(TopLeft(kids[0]).x, 0);  // nothing marked the group
    UI::UIUtil::ForceRebuildLayoutImmediate(group->sceneObject()->rectTransform());
    EXPECT_FLOAT_EQ(TopLeft(kids[0]).x, 30);
    group->SetPadding(50, 0, 0, 0);
    // The group does not control widths, so the child's own size matters to the row and changing
    // it marks the group. The waiting padding of 50 is picked up by the same rebuild.
    kids[0]->SetSizeDelta({90, 50});  // a child's change rebuilds in the next canvas update
    Frame();
    EXPECT_FLOAT_EQ(TopLeft(kids[0]).x, 50);
}

// With a ratio of 2, a width of 80 gives a height of 40, and a height of 30 gives a width of 60.
// In the 400 x 100 parent the largest fit inside is 200 x 100 and the smallest that covers it is
// 400 x 200.
TEST_F(Layouts, AnAspectRatioFitterSizesItsRectangleByMode) {
    using M = engine::AspectRatioFitter::AspectMode;
    struct Case {
        M mode;
        Vector2 size;
    };
    auto* parent = Widget<RectTransform>("parent", 0, 0, 400, 100);
    for (const Case& c : {Case{M::WidthControlsHeight, {80, 40}}, Case{M::HeightControlsWidth, {60, 30}},
                          Case{M::FitInParent, {200, 100}}, Case{M::EnvelopeParent, {400, 200}}}) {
        // Each case gets a new object, because the fitter overwrites the size and the first two
        // modes compute from the starting 80 x 30.
        auto* fitter = Widget<UILib::AspectRatioFitter>("f", 0, 0, 80, 30, parent->sceneObject());
        fitter->SetAspectRatio(2);
        fitter->SetAspectMode(c.mode);
        Frame();
        EXPECT_EQ(fitter->sceneObject()->rectTransform()->rect().size(), c.size) << static_cast<int>(c.mode);
        engine::DestroyImmediate(fitter->sceneObject());
    }
}

}  // namespace
