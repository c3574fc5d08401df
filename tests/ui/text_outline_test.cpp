// The text outline's quad rewrite and set-up, and the rectangle clipper, on real canvases.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/canvas_renderer.h"
#include "engine/text.h"
#include "resources/shader_manager.h"
#include "tests/ui/ui_test_support.h"
#include "ui/text_outline.h"
#include "ui/ui_clipper.h"
#include "ui/ui_image.h"
#include "ui/ui_text.h"

namespace {

using engine::UIVertex;
using engine::Vector4;

// A quad of w x h with its lower left at (x, y), texture rectangle (u0, v0)..(u1, v1), made as
// graphics make quads: four vertices, triangles (0, 1, 2) and (2, 3, 0).
engine::VertexHelper Quad(float x, float y, float w, float h, float u0 = 0.25f, float v0 = 0.5f, float u1 = 0.75f,
                          float v1 = 1.0f) {
    // The corners run lower left, upper left, upper right, lower right. Position and texture
    // arrays use the same order, so each corner gets the matching end of the texture rectangle.
    UIVertex q[4];
    const float xs[4] = {x, x, x + w, x + w}, ys[4] = {y, y + h, y + h, y};
    const float us[4] = {u0, u0, u1, u1}, vs[4] = {v0, v1, v1, v0};
    for (int i = 0; i < 4; ++i) {
        q[i].position = {xs[i], ys[i], 0};
        q[i].uv0 = {us[i], vs[i], 0, 0};
    }
    engine::VertexHelper vh;
    vh.AddUIVertexQuad(q);
    return vh;
}

// The starting values are inside out, so the first vertex replaces them all, and a mesh without
// vertices keeps them. The expected boxes below are written by position, so the order of the
// fields matters: x and y limits first, then the texture's.
struct Box {
    float xMin = 1e9f, yMin = 1e9f, xMax = -1e9f, yMax = -1e9f;
    float uMin = 1e9f, vMin = 1e9f, uMax = -1e9f, vMax = -1e9f;
};

// This reads the vertices and ignores the indices, so it works the same for shared quads and for
// triangle streams.
Box Bounds(const engine::VertexHelper& vh) {
    Box b;
    for (const UIVertex& v : vh.vertices()) {
        b.xMin = std::min(b.xMin, v.position.x), b.xMax = std::max(b.xMax, v.position.x);
        b.yMin = std::min(b.yMin, v.position.y), b.yMax = std::max(b.yMax, v.position.y);
        b.uMin = std::min(b.uMin, v.uv0.x), b.uMax = std::max(b.uMax, v.uv0.x);
        b.vMin = std::min(b.vMin, v.uv0.y), b.vMax = std::max(b.vMax, v.uv0.y);
    }
    return b;
}

// The fixture registers the outline shader next to the default one, so a test can tell a
// successful lookup from the fallback by the shader's name.
class Outline : public UIScene {
protected:
    void SetUp() override {
        UIScene::SetUp();
        auto* shaders = ShaderManager::Instance();
        shaders->mDefaultShader = std::make_shared<engine::Shader>("Z9/Default");
        shaders->mShaderList["UI/UITextOutline"] = std::make_shared<engine::Shader>("UI/UITextOutline");
    }
    UILib::Text* Label(const char* text) {
        auto* label = Widget<UILib::Text>("label", 0, 0, 300, 60);
        // The font is read when a test first asks for a label. Tests that work on hand-made quads
        // do not need the file.
        if (!font) {
            std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
            // The extra parentheses around the first iterator are needed: without them the line
            // would declare a function called bytes.
            engine::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            font = std::make_shared<engine::Font>("sans", nullptr, std::move(bytes));
        }
        label->SetFont(font);
        label->SetFontSize(24);
        label->SetText(text);
        return label;
    }
    std::shared_ptr<engine::Font> font;
};

TEST_F(Outline, GlyphQuadsGrowByTheWidthAboutTheirCentreWithTheGlyphRectangleInUv1AndUv2) {
    struct Case {
        float w;
        Box want;
    };
    // A 10 x 10 quad at (20, 30) showing the texture rectangle (0.25, 0.5)..(0.75, 1): half a
    // texture unit per 10 units, so 0.05 per unit of width.
    const Case cases[] = {
        {1.0f, {19, 29, 31, 41, 0.2f, 0.45f, 0.8f, 1.05f}},
        {0.0f, {20, 30, 30, 40, 0.25f, 0.5f, 0.75f, 1.0f}},
        {2.5f, {17.5f, 27.5f, 32.5f, 42.5f, 0.125f, 0.375f, 0.875f, 1.125f}},
    };
    // For the width of 2.5 the texture moves by 2.5 x 0.05 = 0.125: the left edge goes from 0.25
    // to 0.125 and the top from 1 to 1.125. Values above 1 are expected and must not be clamped.
    for (const Case& c : cases) {
        auto* outline = Widget<UILib::Image>("glyph", 0, 0, 10, 10)->sceneObject()->AddComponent<UI::TextOutline>();
        // ModifyMesh is called directly on a hand-made mesh, with no frame in between, so the
        // width is simply set on the field first.
        outline->OutlineWidth = c.w;
        engine::VertexHelper vh = Quad(20, 30, 10, 10);
        outline->ModifyMesh(vh);
        ASSERT_EQ(vh.currentVertCount(), 6) << c.w;  // written back as a triangle stream
        const Box b = Bounds(vh);
        EXPECT_FLOAT_EQ(b.xMin, c.want.xMin) << c.w;
        EXPECT_FLOAT_EQ(b.yMin, c.want.yMin) << c.w;
        EXPECT_FLOAT_EQ(b.xMax, c.want.xMax) << c.w;
        EXPECT_FLOAT_EQ(b.yMax, c.want.yMax) << c.w;
        // The texture limits come out of a division and a sum, so they are compared with a small
        // tolerance.
        EXPECT_NEAR(b.uMin, c.want.uMin, 1e-6) << c.w;
        EXPECT_NEAR(b.vMin, c.want.vMin, 1e-6) << c.w;
        EXPECT_NEAR(b.uMax, c.want.uMax, 1e-6) << c.w;
        EXPECT_NEAR(b.vMax, c.want.vMax, 1e-6) << c.w;
        for (const UIVertex& v : vh.vertices()) {
            // Every vertex carries the lower left corner of the original texture rectangle in uv1
            // and the upper right in uv2. They must not grow with the width, because uv0 alone no
            // longer tells where the glyph ends.
            EXPECT_EQ(v.uv1, (Vector4{0.25f, 0.5f, 0, 0})) << c.w;
            EXPECT_EQ(v.uv2, (Vector4{0.75f, 1.0f, 0, 0})) << c.w;
            // Each corner moved outward on both axes: the texture follows the position exactly.
            EXPECT_NEAR(v.uv0.x, 0.25f + (v.position.x - 20) * 0.05f, 1e-5) << c.w;
            EXPECT_NEAR(v.uv0.y, 0.5f + (v.position.y - 30) * 0.05f, 1e-5) << c.w;
        }
        engine::DestroyImmediate(outline->sceneObject());
    }
}

TEST_F(Outline, MeshesWithoutAWholeTriangleStayAsTheyAreAndCollapsedGlyphsGetNoBrokenCoordinates) {
    auto* outline = Widget<UILib::Image>("glyph", 0, 0, 10, 10)->sceneObject()->AddComponent<UI::TextOutline>();
    outline->OutlineWidth = 1;
    // Two vertices without an index form no triangle, so the mesh must come back exactly as it
    // went in.
    engine::VertexHelper two;
    two.AddVert({1, 2, 0}, {255, 255, 255, 255}, {0.5f, 0.5f});
    two.AddVert({3, 4, 0}, {255, 255, 255, 255}, {0.6f, 0.6f});
    const std::vector<UIVertex> before = two.vertices();
    outline->ModifyMesh(two);
    EXPECT_EQ(two.vertices(), before);

    // Every corner at one point (a space): it still grows, and its texture stays put.
    engine::VertexHelper dot = Quad(5, 5, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f);
    outline->ModifyMesh(dot);
    for (const UIVertex& v : dot.vertices()) {
        // With no extent in position, the texture change per unit would be 0 / 0, which is NaN, so
        // the rewrite has to handle that case apart.
        EXPECT_FALSE(std::isnan(v.uv0.x) || std::isnan(v.uv0.y));
        // A corner counts as right of the centre only if it lies beyond it. Here none does, so
        // each one moves left, from 5 to 4.
        EXPECT_EQ(v.position.x, 4);  // on the centre: moved by -w
        EXPECT_FLOAT_EQ(v.uv0.x, 0.5f);
    }
}

TEST_F(Outline, StartGivesTheTextItsOwnMaterialAndTheExtraChannelsAndRebuildsTheQuads) {
    // The canvas starts with one channel the outline needs and one it does not. The outline has to
    // add to this set: replacing it would lose Normal.
    canvas->SetAdditionalShaderChannels(static_cast<std::uint32_t>(engine::AdditionalCanvasShaderChannels::TexCoord1) |
                                        static_cast<std::uint32_t>(engine::AdditionalCanvasShaderChannels::Normal));
    UILib::Text* label = Label("Hi");
    Frame();
    // The bounds are taken before the outline exists and serve as the baseline for all later
    // growth. Bounds takes a VertexHelper, so the lambda first copies the drawn vertices into one.
    const Box plain = Bounds([&] {
        engine::VertexHelper vh;
        for (const UIVertex& v : label->canvasRenderer()->vertices()) vh.AddVert(v);
        return vh;
    }());
    auto* outline = label->sceneObject()->AddComponent<UI::TextOutline>();
    // The values are set after AddComponent but before the first frame. Start runs in that frame
    // and copies them into the new material.
    outline->OutlineColor = {0, 0, 0, 1};
    outline->OutlineWidth = 2;
    Frame();

    const std::shared_ptr<engine::Material> m = label->material();
    ASSERT_NE(m, engine::Graphic::defaultGraphicMaterial());
    ASSERT_TRUE(m->shader());
    EXPECT_EQ(m->shader()->name(), "UI/UITextOutline");
    EXPECT_EQ(m->GetColor("_OutlineColor"), (engine::Color{0, 0, 0, 1}));
    EXPECT_EQ(m->GetFloat("_OutlineWidth"), 2);
    using Ch = engine::AdditionalCanvasShaderChannels;
    // TexCoord1 was already on, TexCoord2 is new and Normal is kept.
    EXPECT_EQ(canvas->additionalShaderChannels(), static_cast<std::uint32_t>(Ch::TexCoord1) |
                                                      static_cast<std::uint32_t>(Ch::TexCoord2) |
                                                      static_cast<std::uint32_t>(Ch::Normal));

    // The renderer keeps the glyph rectangles now that the canvas passes them on.
    const auto& verts = label->canvasRenderer()->vertices();
    ASSERT_FALSE(verts.empty());
    // A uv2 that is not zero shows that the second corner of the glyph rectangle got through to
    // the renderer.
    EXPECT_NE(verts[0].uv2, Vector4{});
    engine::VertexHelper drawn;
    for (const UIVertex& v : verts) drawn.AddVert(v);
    const Box grown = Bounds(drawn);
    EXPECT_FLOAT_EQ(grown.xMin, plain.xMin - 2);
    EXPECT_FLOAT_EQ(grown.xMax, plain.xMax + 2);
    EXPECT_FLOAT_EQ(grown.yMin, plain.yMin - 2);

    // The width reaches the material at once, the quads only at the next rebuild.
    outline->SetWidth(5);
    EXPECT_EQ(m->GetFloat("_OutlineWidth"), 5);
    Frame();
    engine::VertexHelper same;
    for (const UIVertex& v : label->canvasRenderer()->vertices()) same.AddVert(v);
    EXPECT_FLOAT_EQ(Bounds(same).xMin, plain.xMin - 2);
    // SetWidth does not mark the mesh, so the rebuild is requested by hand. The glyphs are then
    // made afresh and grow by 5 from their plain size, not by another 5 on top of the earlier 2.
    label->SetVerticesDirty();
    Frame();
    engine::VertexHelper rebuilt;
    for (const UIVertex& v : label->canvasRenderer()->vertices()) rebuilt.AddVert(v);
    EXPECT_FLOAT_EQ(Bounds(rebuilt).xMin, plain.xMin - 5);

    outline->SetColor({1, 0, 0, 1});
    EXPECT_EQ(m->GetColor("_OutlineColor"), (engine::Color{1, 0, 0, 1}));
    // Only the alpha changes: the red set just before must survive.
    outline->SetAlpha(0.25f);
    EXPECT_EQ(m->GetColor("_OutlineColor"), (engine::Color{1, 0, 0, 0.25f}));

    engine::Destroy(outline);
    // The outline is gone after this frame, and the label must be back on the shared default
    // material.
    Frame();
    EXPECT_EQ(label->material(), engine::Graphic::defaultGraphicMaterial());
    // The shared default material never took an outline's values.
    EXPECT_FALSE(engine::Graphic::defaultGraphicMaterial()->HasProperty("_OutlineColor"));
}

TEST_F(Outline, BeforeStartTheSettersLeaveTheSharedDefaultMaterialAloneAndAMissingShaderFallsBack) {
    // With an empty list the lookup of the outline shader misses and yields the default shader.
    ShaderManager::Instance()->mShaderList.clear();
    UILib::Text* label = Label("Hi");
    auto* outline = label->sceneObject()->AddComponent<UI::TextOutline>();
    // Until Start has run, the label still shows the default material it shares with other
    // graphics. Writing the colour there would reach them all, so the setters may store it in the
    // fields and nothing more.
    outline->SetColor({0, 1, 0, 1});
    outline->SetWidth(3);
    EXPECT_FALSE(engine::Graphic::defaultGraphicMaterial()->HasProperty("_OutlineColor"));
    EXPECT_FALSE(engine::Graphic::defaultGraphicMaterial()->HasProperty("_OutlineWidth"));
    EXPECT_EQ(outline->OutlineWidth, 3);
    Frame();
    ASSERT_TRUE(label->material()->shader());
    EXPECT_EQ(label->material()->shader()->name(), "Z9/Default");
    // The colour stored before Start was not lost: Start passed it on to the label's own material.
    EXPECT_EQ(label->material()->GetColor("_OutlineColor"), (engine::Color{0, 1, 0, 1}));
}

// ---- the clipper ----

class Clipper : public UIScene {};

TEST_F(Clipper, RenderersBelowAreClippedToTheRectangleInTheirRootCanvasSpace) {
    auto* frame = Widget<UILib::Image>("frame", 0, 0, 200, 100);
    auto* clipper = frame->sceneObject()->AddComponent<UI::UIClipper>();
    auto* inside = Widget<UILib::Image>("inside", 50, 0, 100, 40, frame->sceneObject());
    auto* hidden = Widget<UILib::Image>("hidden", 0, 0, 10, 10, frame->sceneObject());
    // The object is switched off before Begin, which skips inactive renderers below the clipper.
    hidden->sceneObject()->SetActive(false);
    // The area is not a child of the frame. It supplies the rectangle and must not be clipped
    // itself.
    auto* area = Widget<UILib::Image>("area", 500, 0, 80, 60);  // wholly to the right of the frame
    // The frame lets the canvas lay everything out before rectangles are read from it.
    Frame();

    clipper->Begin(area->rectTransform());
    // The overlay canvas's own units, about its pivot at the screen's centre.
    for (engine::CanvasRenderer* cr : {frame->canvasRenderer(), inside->canvasRenderer()}) {
        ASSERT_TRUE(cr->hasRectClipping());
        // The area is 80 x 60 about (500, 0), so its left edge is 500 - 40 = 460 and its lower
        // edge -30. Both renderers get the same rectangle although they sit at different places,
        // because it is given in canvas units and not in their own.
        const engine::Rect r = cr->clipRect();
        EXPECT_FLOAT_EQ(r.x, 500 - 40);
        EXPECT_FLOAT_EQ(r.y, -30);
        EXPECT_FLOAT_EQ(r.width, 80);
        EXPECT_FLOAT_EQ(r.height, 60);
    }
    EXPECT_FALSE(hidden->canvasRenderer()->hasRectClipping());
    EXPECT_FALSE(area->canvasRenderer()->hasRectClipping());  // not below the clipper
    EXPECT_EQ(clipper->m_rectTrans.Get(), area->rectTransform());

    // A rectangle of no width changes nothing; the clip stays as it was.
    auto* flat = Widget<UILib::Image>("flat", 0, 0, 0, 50);
    frame->sceneObject()->AddComponent<UI::UIClipper>();
    // This image joins after the first Begin, so it has no clip until a later call reaches it.
    auto* late = Widget<UILib::Image>("late", 0, 0, 10, 10, frame->sceneObject());
    clipper->Begin(flat->rectTransform());
    EXPECT_FLOAT_EQ(frame->canvasRenderer()->clipRect().width, 80);
    // The call with the flat rectangle must stop before it touches a renderer: the frame keeps its
    // old width and the new image stays unclipped.
    EXPECT_FALSE(late->canvasRenderer()->hasRectClipping());

    // A new Begin reaches renderers added since.
    clipper->Begin(frame->rectTransform());
    EXPECT_TRUE(late->canvasRenderer()->hasRectClipping());
    // The frame is 200 wide about 0, so its left edge is at -100.
    EXPECT_FLOAT_EQ(late->canvasRenderer()->clipRect().x, -100);
    // Null is accepted and clears the remembered rectangle.
    clipper->Begin(nullptr);
    EXPECT_EQ(clipper->m_rectTrans.Get(), nullptr);
}

}  // namespace
