// Canvas graphics' meshes as their renderers hold them after the frame's canvas update: the
// vertex builder, the image types, raw images, mesh modifiers and effects, what marks a mesh for
// rebuilding, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/canvas_renderer.h"
#include "engine/image.h"
#include "engine/mesh_effects.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "engine/ui_vertex.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

class CanvasMesh : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(1440, 720);
        Graphic::SetDefaultTexture(nullptr);
        player = std::make_unique<Player>();
        canvas = SceneObject::Create("Canvas")->AddComponent<Canvas>();
    }
    void TearDown() override {
        player->Shutdown();
        player.reset();
        Screen::SetSize(1280, 720);
    }
    template <class T>
    T* Add(const char* name, Vector2 size) {
        SceneObject* o = SceneObject::Create(name, canvas->sceneObject());
        T* t = o->AddComponent<T>();
        o->rectTransform()->SetSizeDelta(size);
        return t;
    }
    void Frame() { player->Tick(1.0 / 60.0); }
    static const std::vector<UIVertex>& Mesh(const Graphic* g) { return g->canvasRenderer()->vertices(); }
    static const std::vector<int>& Triangles(const Graphic* g) { return g->canvasRenderer()->indices(); }

    LogCapture capture;
    std::unique_ptr<Player> player;
    Canvas* canvas = nullptr;
};

std::shared_ptr<Sprite> MakeSprite(int w, int h, Vector4 border = {}, Rect rect = {}) {
    auto t = std::make_shared<Texture2D>("tex", w, h);
    if (rect.width == 0) rect = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    return std::make_shared<Sprite>("sprite", t, rect, Vector2{0.5f, 0.5f}, border, 100.0f);
}

std::vector<float> Xs(const std::vector<UIVertex>& vs) {
    std::vector<float> out;
    for (const UIVertex& v : vs) out.push_back(v.position.x);
    return out;
}

// Area of the mesh's triangles (each counted once).
float Area(const Graphic* g) {
    const auto& v = g->canvasRenderer()->vertices();
    const auto& t = g->canvasRenderer()->indices();
    float sum = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vector3 a = v[static_cast<std::size_t>(t[i])].position, b = v[static_cast<std::size_t>(t[i + 1])].position,
                      c = v[static_cast<std::size_t>(t[i + 2])].position;
        sum += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return sum;
}

TEST(VertexHelper, QuadsReadAsSixStreamVerticesAndStreamsFillBack) {
    VertexHelper vh;
    UIVertex q[4];
    for (int i = 0; i < 4; ++i) q[i].position = {static_cast<float>(i), 0, 0};
    vh.AddUIVertexQuad(q);
    ASSERT_EQ(vh.currentVertCount(), 4);
    EXPECT_EQ(vh.indices(), (std::vector<int>{0, 1, 2, 2, 3, 0}));
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 6u);
    EXPECT_EQ(Xs(stream), (std::vector<float>{0, 1, 2, 2, 3, 0}));

    // Filled back from the stream: one vertex per stream entry, triangles in order.
    vh.Clear();
    vh.AddUIVertexTriangleStream(stream);
    EXPECT_EQ(vh.currentVertCount(), 6);
    EXPECT_EQ(vh.indices(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    UIVertex v;
    vh.PopulateUIVertex(v, 4);
    EXPECT_EQ(v.position.x, 3);
    v.color = {1, 2, 3, 4};
    vh.SetUIVertex(v, 4);
    vh.PopulateUIVertex(v, 4);
    EXPECT_EQ(v.color, (Color32{1, 2, 3, 4}));
    vh.AddVert({9, 9, 0}, {}, {0.5f, 0.25f});
    vh.AddTriangle(6, 6, 6);
    EXPECT_EQ(vh.currentVertCount(), 7);
    EXPECT_EQ(vh.currentIndexCount(), 9);

    LogCapture capture;
    vh.SetUIVertex(v, 99);
    vh.PopulateUIVertex(v, -1);
    EXPECT_EQ(capture.Count(LogType::Error), 2);
    EXPECT_EQ(v, UIVertex{});
    // A triangle naming a vertex the mesh lacks is left out of the stream.
    vh.AddTriangle(0, 1, 42);
    vh.GetUIVertexStream(stream);
    EXPECT_EQ(stream.size(), 9u);
}

TEST(Color32Conversion, ChannelsAreLimitedAndRoundedHalvesToEven) {
    EXPECT_EQ(Color32::From({1.5f, -1, 0.5f, 1}), (Color32{255, 0, 128, 255}));
    // 0.5 * 255 = 127.5 rounds to 128 (even); 2.5 / 255 * 255 rounds to 2.
    EXPECT_EQ(Color32::From({2.5f / 255.0f, 3.5f / 255.0f, NAN, 0}).r, 2);
    EXPECT_EQ(Color32::From({2.5f / 255.0f, 3.5f / 255.0f, NAN, 0}).g, 4);
    EXPECT_EQ(Color32::From({0, 0, NAN, 0}).b, 0);
}

TEST_F(CanvasMesh, ASimpleImageIsOneQuadFromTheBottomLeftClockwise) {
    Image* image = Add<Image>("image", {100, 50});
    image->SetSprite(MakeSprite(64, 32, {}, {16, 8, 32, 16}));
    image->SetColor({1, 0, 0, 0.5f});
    Frame();
    const auto& v = Mesh(image);
    ASSERT_EQ(v.size(), 4u);
    const Vector3 want[4] = {{-50, -25, 0}, {-50, 25, 0}, {50, 25, 0}, {50, -25, 0}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[static_cast<std::size_t>(i)].position, want[i]) << i;
    EXPECT_EQ(Triangles(image), (std::vector<int>{0, 1, 2, 2, 3, 0}));
    // The sprite's rectangle in texture coordinates, the colour in 8 bits.
    EXPECT_EQ(v[0].uv0, (Vector4{0.25f, 0.25f, 0, 0}));
    EXPECT_EQ(v[2].uv0, (Vector4{0.75f, 0.75f, 0, 0}));
    EXPECT_EQ(v[1].color, (Color32{255, 0, 0, 128}));
    EXPECT_EQ(image->canvasRenderer()->texture(), image->sprite()->texture());
}

TEST_F(CanvasMesh, SlicedImagesCutNineQuadsAndScaleBordersDownToFit) {
    Image* image = Add<Image>("sliced", {30, 40});
    image->SetSprite(MakeSprite(40, 40, {10, 10, 10, 10}));
    image->SetType(Image::Type::Sliced);
    Frame();
    ASSERT_EQ(Mesh(image).size(), 36u);
    // Columns at the borders; the first quad is the bottom-left corner, the second above it.
    auto column = [&](int quad) { return Mesh(image)[static_cast<std::size_t>(quad * 4)].position; };
    EXPECT_EQ(column(0), (Vector3{-15, -20, 0}));
    EXPECT_EQ(column(1), (Vector3{-15, -10, 0}));
    EXPECT_EQ(column(3), (Vector3{-5, -20, 0}));
    EXPECT_EQ(column(6), (Vector3{5, -20, 0}));
    EXPECT_EQ(Mesh(image)[2].uv0, (Vector4{0.25f, 0.25f, 0, 0}));

    // Narrower than its two borders: both shrink in proportion.
    image->rectTransform()->SetSizeDelta({16, 40});
    Frame();
    EXPECT_EQ(column(3), (Vector3{0, -20, 0}));  // -8 + 8
    EXPECT_EQ(Mesh(image)[36 - 2].position.x, 8);
    // Without the middle: eight quads.
    image->SetFillCenter(false);
    Frame();
    EXPECT_EQ(Mesh(image).size(), 32u);
    // A sprite without a border draws as a simple image.
    image->SetSprite(MakeSprite(40, 40));
    Frame();
    EXPECT_EQ(Mesh(image).size(), 4u);
}

TEST_F(CanvasMesh, TiledImagesRepeatTheSpriteAtItsSizeAndCutTheLastTile) {
    Image* image = Add<Image>("tiled", {100, 40});
    image->SetSprite(MakeSprite(40, 40));
    image->SetType(Image::Type::Tiled);
    Frame();
    const auto& v = Mesh(image);
    ASSERT_EQ(v.size(), 12u);  // three columns, one row
    EXPECT_EQ(v[0].position.x, -50);
    EXPECT_EQ(v[4].position.x, -10);
    EXPECT_EQ(v[8].position.x, 30);
    EXPECT_EQ(v[10].position.x, 50);
    EXPECT_FLOAT_EQ(v[10].uv0.x, 0.5f);  // half of the last tile shows
    EXPECT_FLOAT_EQ(v[6].uv0.x, 1.0f);

    // Borders: the middle tiles, then the edge pieces and the four corners.
    image->SetSprite(MakeSprite(40, 40, {10, 10, 10, 10}));
    Frame();
    // Middle 80 x 20 in tiles of 20 x 20: 4 x 1; edges 1 + 1 + 4 + 4; corners 4.
    EXPECT_EQ(Mesh(image).size(), (4u + 10u + 4u) * 4u);
    EXPECT_NEAR(Area(image), 100 * 40, 1e-3);
}

TEST_F(CanvasMesh, FilledImagesCoverTheirShareOfTheRectangle) {
    Image* image = Add<Image>("filled", {100, 60});
    image->SetSprite(MakeSprite(10, 10));
    image->SetType(Image::Type::Filled);
    image->SetFillMethod(Image::FillMethod::Horizontal);
    image->SetFillAmount(0.5f);
    Frame();
    ASSERT_EQ(Mesh(image).size(), 4u);
    EXPECT_EQ(Mesh(image)[0].position, (Vector3{-50, -30, 0}));
    EXPECT_EQ(Mesh(image)[2].position, (Vector3{0, 30, 0}));
    EXPECT_EQ(Mesh(image)[2].uv0.x, 0.5f);
    // From the right, from the top.
    image->SetFillOrigin(static_cast<int>(Image::OriginHorizontal::Right));
    Frame();
    EXPECT_EQ(Mesh(image)[0].position.x, 0);
    EXPECT_EQ(Mesh(image)[0].uv0.x, 0.5f);
    image->SetFillMethod(Image::FillMethod::Vertical);
    image->SetFillOrigin(static_cast<int>(Image::OriginVertical::Top));
    image->SetFillAmount(0.25f);
    Frame();
    EXPECT_EQ(Mesh(image)[0].position.y, 15);
    EXPECT_EQ(Mesh(image)[2].position.y, 30);

    struct Case {
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        float area;  // share of the rectangle
    };
    for (const Case& c : {Case{Image::FillMethod::Radial360, 0, true, 0.25f, 0.25f},
                          Case{Image::FillMethod::Radial360, 1, false, 0.625f, 0.625f},
                          Case{Image::FillMethod::Radial360, 3, true, 1.0f, 1.0f},
                          Case{Image::FillMethod::Radial90, 0, true, 0.5f, 0.5f},
                          Case{Image::FillMethod::Radial90, 2, false, 0.5f, 0.5f},
                          Case{Image::FillMethod::Radial180, 0, true, 0.5f, 0.5f},
                          Case{Image::FillMethod::Radial180, 1, true, 0.25f, 0.25f}}) {
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillClockwise(c.clockwise);
        image->SetFillAmount(c.amount);
        Frame();
        EXPECT_NEAR(Area(image), c.area * 6000, 1) << static_cast<int>(c.method) << " " << c.origin << " " << c.amount;
    }
    // A radial quarter from the bottom, clockwise, is the rectangle's lower-left quarter.
    image->SetFillMethod(Image::FillMethod::Radial360);
    image->SetFillOrigin(0);
    image->SetFillClockwise(true);
    image->SetFillAmount(0.25f);
    Frame();
    for (const UIVertex& v : Mesh(image)) {
        EXPECT_LE(v.position.x, 1e-4f);
        EXPECT_LE(v.position.y, 1e-4f);
    }
    image->SetFillAmount(0.0005f);
    Frame();
    EXPECT_TRUE(Mesh(image).empty());
}

TEST_F(CanvasMesh, RawImagesShowTheirUvRectAndPlainImagesTheWholeFallback) {
    RawImage* raw = Add<RawImage>("raw", {40, 20});
    raw->SetTexture(std::make_shared<Texture2D>("photo", 8, 8));
    raw->SetUVRect({0.25f, 0.5f, 0.5f, -0.5f});
    Image* plain = Add<Image>("plain", {10, 10});
    Frame();
    ASSERT_EQ(Mesh(raw).size(), 4u);
    EXPECT_EQ(Mesh(raw)[0].uv0, (Vector4{0.25f, 0.5f, 0, 0}));
    EXPECT_EQ(Mesh(raw)[2].uv0, (Vector4{0.75f, 0.0f, 0, 0}));  // a negative height flips it
    EXPECT_EQ(raw->canvasRenderer()->texture(), raw->texture());
    ASSERT_EQ(Mesh(plain).size(), 4u);
    EXPECT_EQ(Mesh(plain)[2].uv0, (Vector4{1, 1, 0, 0}));
    EXPECT_EQ(plain->canvasRenderer()->texture(), Texture2D::whiteTexture());
    // The engine-wide fallback is what graphics without a texture draw with.
    Graphic::SetDefaultTexture(Texture2D::blackTexture());
    plain->SetMaterialDirty();
    Frame();
    EXPECT_EQ(plain->canvasRenderer()->texture(), Texture2D::blackTexture());
    Graphic::SetDefaultTexture(nullptr);
}

// Records the vertex count it sees and adds one vertex.
class Counter : public Component, public IMeshModifier {
public:
    explicit Counter(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void ModifyMesh(VertexHelper& vh) override {
        log_->push_back(name_ + ":" + std::to_string(vh.currentVertCount()));
        vh.AddVert({}, {}, {});
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

TEST_F(CanvasMesh, ModifiersRunInComponentOrderAtEachRebuildEnabledOrNot) {
    std::vector<std::string> log;
    Image* image = Add<Image>("image", {10, 10});
    image->sceneObject()->AddComponent<Counter>(&log, "a");
    Counter* b = image->sceneObject()->AddComponent<Counter>(&log, "b");
    b->SetEnabled(false);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a:4", "b:5"}));
    EXPECT_EQ(Mesh(image).size(), 6u);
    // Nothing changed: no rebuild.
    Frame();
    EXPECT_EQ(log.size(), 2u);
    // Marked twice in a frame: rebuilt once.
    image->SetVerticesDirty();
    image->SetColor({0, 1, 0, 1});
    Frame();
    EXPECT_EQ(log.size(), 4u);
    // A new size is noticed by the canvas update.
    image->rectTransform()->SetSizeDelta({20, 10});
    Frame();
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(Mesh(image)[2].position.x, 10);
    // Moving the object does not change its mesh.
    image->sceneObject()->SetLocalPosition({100, 0, 0});
    Frame();
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(CanvasMesh, ShadowAndOutlineDrawCopiesBeneathTheOriginal) {
    Image* image = Add<Image>("image", {10, 10});
    image->SetColor({1, 1, 1, 0.5f});
    Outline* outline = image->sceneObject()->AddComponent<Outline>();
    outline->SetEffectDistance({2, 3});
    outline->SetEffectColor({1, 0, 0, 1});
    Frame();
    const auto& v = Mesh(image);
    ASSERT_EQ(v.size(), 30u);
    // Four shaded copies of the six-vertex stream, then the original.
    EXPECT_EQ(v[0].position, (Vector3{-3, -2, 0}));
    EXPECT_EQ(v[6].position, (Vector3{-3, -8, 0}));
    EXPECT_EQ(v[12].position, (Vector3{-7, -2, 0}));
    EXPECT_EQ(v[18].position, (Vector3{-7, -8, 0}));
    EXPECT_EQ(v[24].position, (Vector3{-5, -5, 0}));
    // The effect colour with the graphic's alpha; the original keeps its own.
    EXPECT_EQ(v[0].color, (Color32{255, 0, 0, 128}));
    EXPECT_EQ(v[24].color, (Color32{255, 255, 255, 128}));
    outline->SetUseGraphicAlpha(false);
    Frame();
    EXPECT_EQ(Mesh(image)[0].color.a, 255);

    // Disabled, the effect leaves the mesh alone; a shadow adds one copy.
    outline->SetEnabled(false);
    Shadow* shadow = image->sceneObject()->AddComponent<Shadow>();
    Frame();
    ASSERT_EQ(Mesh(image).size(), 12u);
    EXPECT_EQ(Mesh(image)[0].position, (Vector3{-4, -6, 0}));
    EXPECT_EQ(Mesh(image)[0].color, (Color32{0, 0, 0, 64}));
    engine::DestroyImmediate(shadow);
    Frame();
    EXPECT_EQ(Mesh(image).size(), 4u);
}

TEST_F(CanvasMesh, PositionAsUV1IsKeptOnlyWhereTheCanvasPassesTheChannel) {
    Image* image = Add<Image>("image", {10, 20});
    image->sceneObject()->AddComponent<PositionAsUV1>();
    Frame();
    EXPECT_EQ(Mesh(image)[1].uv1, Vector4{});
    canvas->SetAdditionalShaderChannels(static_cast<std::uint32_t>(AdditionalCanvasShaderChannels::TexCoord1));
    Frame();
    EXPECT_EQ(Mesh(image)[1].uv1, (Vector4{-5, 10, 0, 0}));
}

TEST_F(CanvasMesh, BadInputDrawsNothingAndIsLoggedOnce) {
    // A sprite without a texture.
    Image* image = Add<Image>("image", {10, 10});
    image->SetSprite(std::make_shared<Sprite>("lost", nullptr, Rect{0, 0, 4, 4}));
    Frame();
    image->SetColor({0, 0, 1, 1});
    Frame();
    EXPECT_TRUE(Mesh(image).empty());
    EXPECT_EQ(capture.Count(LogType::Warning), 1);
    EXPECT_TRUE(capture.Has(LogType::Warning, "sprite 'lost' of 'image' has no texture"));
    // A rectangle of no size.
    Image* flat = Add<Image>("flat", {0, 10});
    Frame();
    flat->SetColor({0, 0, 1, 1});
    Frame();
    EXPECT_TRUE(Mesh(flat).empty());
    EXPECT_TRUE(capture.Has(LogType::Log, "'flat' has an empty rectangle"));
    int lines = 0;
    for (const auto& e : capture.entries) lines += e.text.find("'flat' has an empty") != std::string::npos;
    EXPECT_EQ(lines, 1);
    flat->rectTransform()->SetSizeDelta({5, 5});
    Frame();
    EXPECT_EQ(Mesh(flat).size(), 4u);
    // Enumerations from outside are checked.
    image->SetType(static_cast<Image::Type>(9));
    EXPECT_EQ(image->type(), Image::Type::Simple);
}

TEST_F(CanvasMesh, PixelPerfectCanvasesSnapRectanglesToScreenPixels) {
    Image* image = Add<Image>("image", {10.4f, 10});
    image->rectTransform()->SetAnchoredPosition({0.3f, 0});
    Frame();
    EXPECT_FLOAT_EQ(Mesh(image)[0].position.x, -5.2f);
    canvas->SetPixelPerfect(true);
    Frame();
    // The screen is 1440 wide, its centre at 720: x from 715.1 to 725.5 snaps to 715 and 726.
    EXPECT_NEAR(Mesh(image)[0].position.x, 715 - 720.3f, 1e-4);
    EXPECT_NEAR(Mesh(image)[2].position.x, 726 - 720.3f, 1e-4);
    EXPECT_NEAR(image->GetPixelAdjustedRect().width, 11, 1e-4);
}

}  // namespace
