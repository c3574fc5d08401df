// Mesh effects on graphics, read back from the meshes their graphics hand to the renderer:
// gradients, flips, mirrors of simple, sliced and filled images, and native sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine/canvas_renderer.h"
#include "engine/image.h"
#include "foundation/ui_list_pool.h"
#include "tests/ui/ui_test_support.h"
#include "ui/graphic_mesh_effects.h"
#include "ui/ui_image.h"

namespace {

using engine::Color32;
using engine::Rect;
using engine::Sprite;
using engine::Texture2D;
using engine::UIVertex;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};

// The sprite covers its whole texture and has a centred pivot. In border, x is the left width and
// z the right one, which is how the sliced cases below use it.
std::shared_ptr<Sprite> SpriteOf(int w, int h, Vector4 border = {}) {
    return std::make_shared<Sprite>("s", std::make_shared<Texture2D>("t", w, h),
                                    Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, Vector2{0.5f, 0.5f}, border);
}

UIVertex At(Vector3 p) {
    UIVertex v;
    v.position = p;
    return v;
}

// A vertex builder holding one vertex per position, no triangles.
engine::VertexHelper Points(const std::vector<Vector3>& positions) {
    // Every vertex starts opaque white, so any other colour found after ModifyMesh was put there
    // by the effect.
    engine::VertexHelper vh;
    for (const Vector3& p : positions) vh.AddVert(p, {255, 255, 255, 255}, {});
    return vh;
}

// Tests here either run a frame and read the mesh from the canvas renderer, or call ModifyMesh
// directly on a hand-made vertex list. The first way needs the graphic marked dirty after an
// effect's plain fields change, or the old mesh is read again.
class MeshEffects : public UIScene {
protected:
    // A library image with its rectangle's lower left at its pivot, so its centre is not (0, 0).
    UILib::Image* LowerLeftImage(float w, float h) {
        // With the pivot at (0, 0) the local rectangle runs from (0, 0) to (w, h), so a mirrored x
        // is w - x. A centred pivot would hide an effect that mirrors about the origin instead of
        // the centre.
        auto* image = Widget<UILib::Image>("image", 0, 0, w, h);
        image->rectTransform()->SetPivot({0, 0});
        return image;
    }
    // Returns a copy, so the result can still be compared after a later frame has rebuilt the
    // mesh.
    static std::vector<Vector3> Positions(const engine::Graphic* g) {
        std::vector<Vector3> out;
        for (const UIVertex& v : g->canvasRenderer()->vertices()) out.push_back(v.position);
        return out;
    }
};

TEST_F(MeshEffects, VerticalGradientRunsFromStartAtTheTopToEndAtTheBottom) {
    auto* image = Widget<UILib::Image>("image", 0, 0, 100, 100);
    // No field is set, so this also pins the defaults: a vertical gradient from red at the top to
    // blue at the bottom.
    auto* gradient = image->sceneObject()->AddComponent<GraphicColorGradientEffect>();
    Frame();
    for (const UIVertex& v : image->canvasRenderer()->vertices())
        EXPECT_EQ(v.color, v.position.y > 0 ? kRed : kBlue) << v.position.y;

    // Heights over the 100-unit span from -50: a shift of 50 puts mid height and below at endColor.
    struct Case {
        float adjust, y;
        Color32 want;
    };
    // The share of red is (y + 50 - adjust) / 100, held between 0 and 1. For adjust 50 and y 25
    // that is 0.25, giving red 63.75, stored as 64, and blue 191.25, stored as 191. The last two
    // cases come to 1.55 and -1 and are clamped.
    const Case cases[] = {
        {0, -50, kBlue},  {0, 50, kRed},           {0, 0, {128, 0, 128, 255}},  // 127.5 rounds to even
        {50, -20, kBlue}, {50, 0, kBlue},          {50, 25, {64, 0, 191, 255}}, {50, 50, {128, 0, 128, 255}},
        {-60, 45, kRed}, {200, 50, kBlue},
    };
    for (const Case& c : cases) {
        gradient->gradientAdjust = c.adjust;
        // The first two vertices fix the span at -50 to 50 and the third is the one measured. The
        // list is built anew for each case because ModifyMesh changes it in place.
        engine::VertexHelper vh = Points({{0, -50, 0}, {0, 50, 0}, {0, c.y, 0}});
        gradient->ModifyMesh(vh);
        EXPECT_EQ(vh.vertices()[2].color, c.want) << c.adjust << " " << c.y;
    }
}

TEST_F(MeshEffects, HorizontalGradientSpansLeftmostToRightmostAndOneLineGivesTheStart) {
    auto* image = Widget<UILib::Image>("image", 0, 0, 100, 100);
    auto* gradient = image->sceneObject()->AddComponent<GraphicColorGradientEffect>();
    gradient->type = GraphicColorGradientEffect::DirectionType::Horizontal;
    gradient->startColor = {1, 1, 1, 1};
    gradient->endColor = {0, 0, 0, 0};
    // The first vertex is neither end.
    engine::VertexHelper vh = Points({{30, 0, 0}, {-20, 5, 0}, {80, 1, 0}, {0, 0, 0}});
    gradient->ModifyMesh(vh);
    std::vector<unsigned> reds;
    for (const UIVertex& v : vh.vertices()) reds.push_back(v.color.r);
    // The span is -20 to 80, so x = 30 lies halfway (127.5, stored as 128), and x = 0 is a fifth
    // of the way from white to clear: 0.8 * 255 = 204.
    EXPECT_EQ(reds, (std::vector<unsigned>{128, 255, 0, 204}));
    EXPECT_EQ(vh.vertices()[1].position, (Vector3{-20, 5, 0}));  // positions stay

    // Every vertex on one line: no span to blend over, no NaN colour.
    struct Case {
        GraphicColorGradientEffect::DirectionType type;
        std::vector<Vector3> points;
        Color32 want;
    };
    // Without a span the blend stays at its zero point. Horizontal blending counts from the left,
    // where startColor is; vertical blending counts from the bottom, where endColor is. Hence
    // white for the first case and clear for the second.
    const Case cases[] = {
        {GraphicColorGradientEffect::DirectionType::Horizontal, {{7, 0, 0}, {7, 40, 0}}, {255, 255, 255, 255}},
        {GraphicColorGradientEffect::DirectionType::Vertical, {{0, 3, 0}, {90, 3, 0}}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        gradient->type = c.type;
        engine::VertexHelper line = Points(c.points);
        gradient->ModifyMesh(line);
        for (const UIVertex& v : line.vertices()) EXPECT_EQ(v.color, c.want);
    }
}

TEST_F(MeshEffects, FlipMirrorsAboutTheWidgetsCentre) {
    UILib::Image* image = LowerLeftImage(100, 50);
    Frame();
    const std::vector<Vector3> plain = Positions(image);
    // The quad's order is lower left, upper left, upper right, lower right. The expected lists
    // below keep this order, so each entry shows where that same vertex went.
    ASSERT_EQ(plain, (std::vector<Vector3>{{0, 0, 0}, {0, 50, 0}, {100, 50, 0}, {100, 0, 0}}));
    auto* flip = image->sceneObject()->AddComponent<GraphicFlipEffect>();
    struct Case {
        GraphicFlipEffect::FlipType type;
        std::vector<Vector3> want;
    };
    // A horizontal flip maps x to 100 - x and a vertical one maps y to 50 - y, so vertex 0 at (0,
    // 0) goes to (100, 0), (0, 50) or, with both, (100, 50).
    const Case cases[] = {
        {GraphicFlipEffect::FlipType::None, plain},
        {GraphicFlipEffect::FlipType::Horizontal, {{100, 0, 0}, {100, 50, 0}, {0, 50, 0}, {0, 0, 0}}},
        {GraphicFlipEffect::FlipType::Vertical, {{0, 50, 0}, {0, 0, 0}, {100, 0, 0}, {100, 50, 0}}},
        // Turned by 180 degrees about (50, 25).
        {GraphicFlipEffect::FlipType::HorizontalAndVertical, {{100, 50, 0}, {100, 0, 0}, {0, 0, 0}, {0, 50, 0}}},
    };
    for (const Case& c : cases) {
        flip->type = c.type;
        image->SetVerticesDirty();
        Frame();
        EXPECT_EQ(Positions(image), c.want) << static_cast<int>(c.type);
        // The flip moves vertices only; the triangles keep their indices, even where a single flip
        // reverses their winding.
        EXPECT_EQ(image->canvasRenderer()->indices(), (std::vector<int>{0, 1, 2, 2, 3, 0}));
    }
    flip->SetEnabled(false);  // marks the graphic itself
    Frame();
    EXPECT_EQ(Positions(image), plain);
}

TEST_F(MeshEffects, MirrorOfASimpleImageSqueezesTheSourceAndAddsMirroredCopies) {
    UILib::Image* image = LowerLeftImage(100, 60);
    auto* mirror = image->sceneObject()->AddComponent<GraphicMirrorEffect>();
    struct Case {
        GraphicMirrorEffect::MirrorType type;
        std::size_t count;
        float sourceRight, sourceTop;
    };
    // The effect works on unshared triangle corners, so the quad's two triangles count as 6
    // vertices. One mirrored axis doubles that to 12 and two give 24. The source shrinks to half
    // along each mirrored axis: 100 to 50, 60 to 30.
    const Case cases[] = {
        {GraphicMirrorEffect::MirrorType::Horizontal, 12, 50, 60},
        {GraphicMirrorEffect::MirrorType::Vertical, 12, 100, 30},
        {GraphicMirrorEffect::MirrorType::Quarter, 24, 50, 30},
    };
    for (const Case& c : cases) {
        mirror->mirrorType = c.type;
        image->SetVerticesDirty();
        Frame();
        const std::vector<Vector3> p = Positions(image);
        ASSERT_EQ(p.size(), c.count) << static_cast<int>(c.type);
        std::set<std::pair<float, float>> source, whole;
        for (std::size_t i = 0; i < p.size(); ++i) {
            // The source's six corners come first in the list. The set merges the two corners both
            // triangles share, leaving four points.
            if (i < 6) source.insert({p[i].x, p[i].y});
            whole.insert({p[i].x, p[i].y});
        }
        EXPECT_EQ(source, (std::set<std::pair<float, float>>{{0, 0}, {0, c.sourceTop}, {c.sourceRight, c.sourceTop}, {c.sourceRight, 0}}));
        // The source no longer reaches the far edges, so finding all four outer corners shows that
        // the copies fill the rest of the rectangle.
        EXPECT_TRUE(whole.count({100, 60}) && whole.count({0, 0}) && whole.count({100, 0}) && whole.count({0, 60}));
    }
    // Quarter: the horizontal copies of the six, then the vertical copies of all twelve.
    const std::vector<Vector3> p = Positions(image);
    // The last case, Quarter, is still in the mesh. A source corner at (0, 0) is copied to (100,
    // 0) here, and the next loop copies those two to (0, 60) and (100, 60).
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(p[6 + i], (Vector3{100 - p[i].x, p[i].y, 0}));
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(p[12 + i], (Vector3{p[i].x, 60 - p[i].y, 0}));
}

TEST_F(MeshEffects, MirrorLeavesFilledAndTiledImagesAsTheyWere) {
    for (engine::Image::Type type : {engine::Image::Type::Filled, engine::Image::Type::Tiled}) {
        UILib::Image* image = LowerLeftImage(100, 60);
        image->SetSprite(SpriteOf(16, 16));
        image->SetType(type);
        // A partial fill makes the filled mesh lopsided, so mirroring it by mistake would change
        // the vertices.
        image->SetFillAmount(0.4f);
        Frame();
        // The reference mesh is copied before the effect is added; the forced rebuild further down
        // then makes the second mesh go through the effect.
        const std::vector<UIVertex> vertices = image->canvasRenderer()->vertices();
        const std::vector<int> indices = image->canvasRenderer()->indices();
        image->sceneObject()->AddComponent<GraphicMirrorEffect>();
        image->SetVerticesDirty();
        Frame();
        EXPECT_EQ(image->canvasRenderer()->vertices(), vertices);
        EXPECT_EQ(image->canvasRenderer()->indices(), indices);
        engine::DestroyImmediate(image->sceneObject());
    }
}

TEST_F(MeshEffects, SlicedMirrorFitsTheBordersAndDropsCollapsedTriangles) {
    struct Case {
        Vector4 border;
        std::set<float> sourceXs;
    };
    // Borders totalling 8 on a width of 6 are scaled by 6 / 8 = 0.75. The centre is at x = 3, and
    // no source column may lie beyond it.
    const Case cases[] = {
        // 4 + 4 on a 6-wide image: both borders scaled to 3, then the right part squeezed.
        {{4, 0, 4, 0}, {0, 1.5f, 3}},
        // 6 + 2 become 4.5 + 1.5: the left border is wider than half, so all beyond the centre
        // collapses onto it and those triangles go.
        {{6, 0, 2, 0}, {0, 3}},
    };
    for (const Case& c : cases) {
        UILib::Image* image = LowerLeftImage(6, 40);
        image->SetSprite(SpriteOf(16, 16, c.border));
        image->SetType(engine::Image::Type::Sliced);
        // The mirror type is left at its default, which is horizontal, so only x positions are
        // checked below.
        image->sceneObject()->AddComponent<GraphicMirrorEffect>();
        Frame();
        const std::vector<Vector3> p = Positions(image);
        ASSERT_FALSE(p.empty());
        ASSERT_EQ(p.size() % 6, 0u);
        // Source and copies are equally long and the copies come second, so vertex n + i belongs
        // to the second half. The size check above makes sure that both halves hold whole
        // triangles.
        const std::size_t n = p.size() / 2;
        std::set<float> xs, mirrored;
        for (std::size_t i = 0; i < n; ++i) {
            xs.insert(p[i].x);
            mirrored.insert(p[n + i].x);
        }
        EXPECT_EQ(xs, c.sourceXs);
        // Mirroring about x = 3 turns x into 6 - x: the column at 1.5 must reappear at 4.5, while
        // the one at 3 stays on the seam.
        for (float x : c.sourceXs) EXPECT_TRUE(mirrored.count(6 - x)) << x;
        // Triangles are three vertices in a row here, and one counts as collapsed when two of its
        // corners coincide.
        for (std::size_t t = 0; t < p.size(); t += 3) {
            EXPECT_FALSE(p[t] == p[t + 1] || p[t + 1] == p[t + 2] || p[t] == p[t + 2]) << "triangle " << t / 3;
        }
        engine::DestroyImmediate(image->sceneObject());
    }
}

TEST_F(MeshEffects, MirrorNativeSizeDoublesTheSourceAlongTheMirroredAxes) {
    auto* image = Widget<UILib::Image>("image", 0, 0, 10, 10);
    image->SetSprite(SpriteOf(16, 8));
    auto* onImage = image->sceneObject()->AddComponent<GraphicMirrorEffect>();
    onImage->mirrorType = GraphicMirrorEffect::MirrorType::Quarter;
    // Quarter mirrors both axes, so the 16 x 8 sprite gives 32 x 16. The raw image below keeps the
    // default horizontal type, so only its width doubles, from 20 to 40.
    onImage->SetNativeSize();
    EXPECT_EQ(image->rectTransform()->sizeDelta(), (Vector2{32, 16}));

    auto* raw = Widget<UILib::RawImage>("raw", 0, 0, 10, 10);
    auto* onRaw = raw->sceneObject()->AddComponent<GraphicMirrorEffect>();
    onRaw->SetNativeSize();  // no texture: nothing
    EXPECT_EQ(raw->rectTransform()->sizeDelta(), (Vector2{10, 10}));
    raw->SetTexture(std::make_shared<Texture2D>("t", 20, 10));
    onRaw->SetNativeSize();
    EXPECT_EQ(raw->rectTransform()->sizeDelta(), (Vector2{40, 10}));

    // An engine image is not a library one.
    auto* plain = Widget<engine::Image>("plain", 0, 0, 10, 10);
    plain->SetSprite(SpriteOf(16, 8));
    // The sprite is set, so the unchanged 10 x 10 size comes from the image's class and not from a
    // missing source.
    plain->sceneObject()->AddComponent<GraphicMirrorEffect>()->SetNativeSize();
    EXPECT_EQ(plain->rectTransform()->sizeDelta(), (Vector2{10, 10}));
}

TEST_F(MeshEffects, ImageMirrorAddsVerticesAndTrianglesToTheSimpleQuad) {
    UILib::Image* image = LowerLeftImage(100, 60);
    auto* mirror = image->sceneObject()->AddComponent<ImageMirror>();
    struct Case {
        ImageMirror::MirrorDir dir;
        std::vector<Vector3> positions;
        std::vector<int> indices;
    };
    // Unlike GraphicMirrorEffect, this one shares vertices along the seam. Horizontal keeps the
    // halved quad, adds two vertices at x = 100 and reuses 2 and 3 at x = 50. Both directions
    // together make a 3 x 3 grid: 9 vertices and 8 triangles, so 24 indices.
    const Case cases[] = {
        {ImageMirror::MirrorDir::Horizontal,
         {{0, 0, 0}, {0, 60, 0}, {50, 60, 0}, {50, 0, 0}, {100, 0, 0}, {100, 60, 0}},
         {0, 1, 2, 2, 3, 0, 2, 4, 3, 2, 5, 4}},
        {ImageMirror::MirrorDir::Vertical,
         {{0, 0, 0}, {0, 30, 0}, {100, 30, 0}, {100, 0, 0}, {0, 60, 0}, {100, 60, 0}},
         {0, 1, 2, 2, 3, 0, 2, 1, 4, 2, 4, 5}},
        {ImageMirror::MirrorDir::Quater,
         {{0, 0, 0}, {0, 30, 0}, {50, 30, 0}, {50, 0, 0}, {100, 0, 0}, {100, 30, 0}, {0, 60, 0}, {50, 60, 0}, {100, 60, 0}},
         {0, 1, 2, 2, 3, 0, 2, 4, 3, 2, 5, 4, 7, 1, 6, 7, 2, 1, 7, 5, 2, 7, 8, 5}},
    };
    for (const Case& c : cases) {
        mirror->_direction = c.dir;
        image->SetVerticesDirty();
        Frame();
        EXPECT_EQ(Positions(image), c.positions) << static_cast<int>(c.dir);
        EXPECT_EQ(image->canvasRenderer()->indices(), c.indices) << static_cast<int>(c.dir);
    }
    // Native size: anchors collapsed to the minimum, the sprite doubled both ways, the mesh rebuilt.
    image->SetSprite(SpriteOf(16, 8));
    // The anchors must differ to begin with. While they do, sizeDelta is measured against the
    // stretched anchor area, so 32 x 16 is the real size only once the maximum has moved onto the
    // minimum.
    image->rectTransform()->SetAnchorMin({0.2f, 0.3f});
    image->rectTransform()->SetAnchorMax({0.8f, 0.9f});
    // This frame uses up the rebuild requested by the changes above, so the dirty flag checked
    // below can only come from SetNativeSize.
    Frame();
    mirror->SetNativeSize();
    EXPECT_EQ(image->rectTransform()->anchorMax(), (Vector2{0.2f, 0.3f}));
    EXPECT_EQ(image->rectTransform()->sizeDelta(), (Vector2{32, 16}));
    EXPECT_TRUE(image->verticesDirty());
    EXPECT_EQ(mirror->RectTrans(), image->rectTransform());

    // A sliced image is left alone.
    image->SetSprite(SpriteOf(16, 16, {4, 4, 4, 4}));
    image->SetType(engine::Image::Type::Sliced);
    // The reference mesh is taken with the mirror switched off, so its enabled state is the only
    // difference between the two sliced meshes.
    mirror->SetEnabled(false);
    Frame();
    const std::vector<UIVertex> sliced = image->canvasRenderer()->vertices();
    mirror->SetEnabled(true);
    Frame();
    EXPECT_EQ(image->canvasRenderer()->vertices(), sliced);

    // Only axis 0 or 1 can be mirrored in this mesh. Index 2 returns the vertex unmoved and logs
    // an error instead of failing.
    EXPECT_EQ(ImageMirror::Mirror(At({3, 4, 5}), 2, 10).position, (Vector3{3, 4, 5}));
    EXPECT_TRUE(capture.Has(engine::LogType::Error, "Invalid Vector3 index!"));
}

TEST_F(MeshEffects, EffectsWithoutTheirGraphicOrRectangleDoNothing) {
    engine::SceneObject* bare = engine::SceneObject::Create("bare");
    // The object was created without a parent and has neither a rectangle nor a graphic. The test
    // means nothing if that changes, so it is asserted first.
    ASSERT_EQ(bare->rectTransform(), nullptr);
    std::vector<engine::BaseMeshEffect*> effects = {
        bare->AddComponent<GraphicFlipEffect>(), bare->AddComponent<GraphicMirrorEffect>(), bare->AddComponent<ImageMirror>()};
    engine::VertexHelper vh;
    vh.AddUIVertexQuad({At({0, 0, 0}), At({0, 1, 0}), At({1, 1, 0}), At({1, 0, 0})});
    const std::vector<UIVertex> before = vh.vertices();
    // All three effects get the same builder in turn, so each must leave it untouched for the next
    // comparison to hold. The index count is checked too, since added triangles would not show in
    // the vertices.
    for (engine::BaseMeshEffect* e : effects) {
        e->ModifyMesh(vh);
        EXPECT_EQ(vh.vertices(), before);
        EXPECT_EQ(vh.currentIndexCount(), 6);
    }
}

TEST_F(MeshEffects, WorkingListsComeFromThePoolOnWakeAndGoBackOnDestroy) {
    auto& pool = UILib::ListPool<UIVertex>::s_ListPool();
    engine::SceneObject* o = Widget<UILib::Image>("image", 0, 0, 10, 10)->sceneObject();
    // The image exists before the counts are taken, so any lists it uses itself do not affect the
    // difference.
    const int free = pool.countInactive();
    const int all = pool.countAll();
    o->AddComponent<GraphicColorGradientEffect>();
    o->AddComponent<GraphicFlipEffect>();
    o->AddComponent<GraphicMirrorEffect>();
    // Lists in use are all minus idle. Neither count is enough alone, because the pool may reuse
    // an idle list or make a new one: with 3 lists, 1 of them idle, three effects raise the total
    // to 5 with none idle, and use goes from 2 to 5.
    EXPECT_EQ(pool.countAll() - pool.countInactive(), all - free + 3);
    // A frame runs before the object goes, so the lists are returned after the effects have had a
    // chance to work with them.
    Frame();
    engine::DestroyImmediate(o);
    EXPECT_EQ(pool.countAll() - pool.countInactive(), all - free);
}

}  // namespace
