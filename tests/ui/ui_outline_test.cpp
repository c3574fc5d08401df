// The library outline: the engine's outline, then empty quads dropped wherever they are.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/ui_image.h"
#include "ui/ui_outline.h"

namespace {

using engine::UIVertex;
using engine::Vector3;

UIVertex At(float x, float y) {
    UIVertex v;
    v.position = {x, y, 0};
    return v;
}

// Six stream vertices of a quad at x, its vertices 0 and 1 at one point when empty.
std::vector<UIVertex> Quad(float x, bool empty) {
    const float top = empty ? 0.0f : 10.0f;
    return {At(x, 0), At(x, top), At(x + 5, top), At(x + 5, top), At(x + 5, 0), At(x, 0)};
}

std::vector<float> QuadXs(const std::vector<UIVertex>& stream) {
    std::vector<float> xs;
    for (std::size_t i = 0; i < stream.size(); i += 6) xs.push_back(stream[i].position.x);
    return xs;
}

TEST(LibraryOutline, EmptyQuadsGoWhereverTheyAreAndTheRestKeepOrder) {
    struct Case {
        std::vector<std::pair<float, bool>> quads;  // x, empty
        int tail;                                    // vertices after the last whole quad
        std::vector<float> want;
    };
    const Case cases[] = {
        {{{0, false}, {10, true}, {20, false}}, 0, {0, 20}},
        {{{0, true}, {10, true}, {20, false}, {30, true}}, 0, {20}},
        {{{0, false}, {10, false}}, 3, {0, 10}},  // a short tail goes
        {{}, 5, {}},                              // fewer than six: nothing
        {{{0, true}}, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<UIVertex> stream;
        for (auto [x, empty] : c.quads)
            for (const UIVertex& v : Quad(x, empty)) stream.push_back(v);
        for (int i = 0; i < c.tail; ++i) stream.push_back(At(99, 99));
        UILib::Outline::DropEmptyQuads(stream);
        EXPECT_EQ(stream.size(), c.want.size() * 6);
        EXPECT_EQ(QuadXs(stream), c.want);
        for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(stream[i * 6 + 1].position.y, 10);
    }
}

TEST_F(UIScene, TheLibraryOutlineDropsEmptyQuadsFromEveryCopy) {
    auto* image = Widget<UILib::Image>("image", 0, 0, 10, 10);
    auto* outline = image->sceneObject()->AddComponent<UILib::Outline>();
    outline->SetEffectDistance({2, 3});
    engine::VertexHelper vh;
    std::vector<UIVertex> stream;
    for (auto [x, empty] : {std::pair{0.0f, false}, {10.0f, true}, {20.0f, false}})
        for (const UIVertex& v : Quad(x, empty)) stream.push_back(v);
    vh.AddUIVertexTriangleStream(stream);
    outline->ModifyMesh(vh);
    std::vector<UIVertex> out;
    vh.GetUIVertexStream(out);
    // Four shifted copies and the original, two quads each.
    ASSERT_EQ(out.size(), 5u * 12u);
    const float shifts[5][2] = {{2, 3}, {2, -3}, {-2, 3}, {-2, -3}, {0, 0}};
    for (int copy = 0; copy < 5; ++copy) {
        EXPECT_EQ(out[copy * 12].position, (Vector3{shifts[copy][0], shifts[copy][1], 0})) << copy;
        EXPECT_EQ(out[copy * 12 + 6].position, (Vector3{20 + shifts[copy][0], shifts[copy][1], 0})) << copy;
    }
    // Disabled, it leaves the mesh alone.
    outline->SetEnabled(false);
    engine::VertexHelper plain;
    plain.AddUIVertexTriangleStream(stream);
    outline->ModifyMesh(plain);
    EXPECT_EQ(plain.currentVertCount(), 18);
}

// Written in one pass, the library outline's mesh is still the engine outline's with its empty
// quads dropped, vertex for vertex (colours, alpha under the graphic's), whole quads or not.
TEST_F(UIScene, TheLibraryOutlineMakesTheEngineOutlineWithoutItsEmptyQuads) {
    auto* lib = Widget<UILib::Image>("library", 0, 0, 10, 10)->sceneObject()->AddComponent<UILib::Outline>();
    auto* plain = Widget<UILib::Image>("engine", 0, 0, 10, 10)->sceneObject()->AddComponent<engine::Outline>();
    for (auto* o : {static_cast<engine::Shadow*>(lib), static_cast<engine::Shadow*>(plain)}) {
        o->SetEffectDistance({1.5f, -2.25f});
        o->SetEffectColor({0.2f, 0.4f, 0.6f, 0.7f});
    }
    for (int tail : {0, 3}) {
        std::vector<UIVertex> stream;
        int k = 0;
        for (auto [x, empty] : {std::pair{0.0f, true}, {10.0f, false}, {20.0f, true}, {30.0f, false}})
            for (UIVertex v : Quad(x, empty)) {
                v.color = {static_cast<unsigned char>(k * 9), 200, 30, static_cast<unsigned char>(255 - k * 7)};
                v.uv0 = {static_cast<float>(k++), 0.5f, 0, 0};
                stream.push_back(v);
            }
        for (int i = 0; i < tail; ++i) stream.push_back(At(40.0f + static_cast<float>(i), 10.0f * static_cast<float>(i % 2)));
        engine::VertexHelper a, b;
        a.AddUIVertexTriangleStream(stream);
        b.AddUIVertexTriangleStream(stream);
        lib->ModifyMesh(a);
        plain->ModifyMesh(b);
        std::vector<UIVertex> got, want;
        a.GetUIVertexStream(got);
        b.GetUIVertexStream(want);
        UILib::Outline::DropEmptyQuads(want);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(got, want) << "tail " << tail;
    }
}

}  // namespace
