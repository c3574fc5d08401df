// The widget library's drawing half: frame lists, the black fallback on enable, invisible and
// polygon hit targets, sprite sequences, raw images turned into sliced images, the white mask
// sprite and clip mask softness.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/canvas_rasterizer.h"
#include "engine/canvas_renderer.h"
#include "engine/event_system.h"
#include "engine/physics2d.h"
#include "engine/time.h"
#include "tests/ui/ui_test_support.h"
#include "ui/empty_graphic.h"
#include "ui/raw_image_border.h"
#include "ui/ui_graphics.h"
#include "ui/ui_image.h"
#include "ui/ui_mask.h"
#include "ui/ui_sequence_frame.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::Rect;
using engine::Sprite;
using engine::Texture2D;
using engine::Vector2;

std::shared_ptr<Sprite> Solid(const char* name, int w = 8, int h = 8) {
    return std::make_shared<Sprite>(name, std::make_shared<Texture2D>(name, w, h),
                                    Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
}

TEST_F(UIScene, FrameListsNameEveryFrameInTurnFromTheGivenIndex) {
    UILib::Image* image = Widget<UILib::Image>("frames", 0, 0, 10, 10);
    EXPECT_EQ(image->curSpriteIndex, 1);
    EXPECT_EQ(image->GetNextFrameSpriteName(), std::nullopt);  // no list
    image->spriteList = std::vector<std::string>{"a"};
    EXPECT_EQ(image->GetNextFrameSpriteName(), std::nullopt);  // one name is no animation
    image->spriteList = std::vector<std::string>{"a", "b", "c"};
    std::string seen;
    // After construction the first name given is the second frame.
    seen += image->GetNextFrameSpriteName().value();
    image->curSpriteIndex = 0;
    for (int i = 0; i < 6; ++i) {
        seen += image->GetNextFrameSpriteName().value();
        image->ToNextSpriteIndex();
    }
    EXPECT_EQ(seen, "babcabc");
    EXPECT_EQ(image->curSpriteIndex, 3);
}

TEST_F(UIScene, EnablingALibraryImageMakesTheFallbackTextureBlack) {
    engine::Graphic::SetDefaultTexture(nullptr);
    auto* plain = Widget<engine::Image>("plain", 0, 0, 10, 10);
    Frame();
    EXPECT_EQ(plain->canvasRenderer()->texture(), Texture2D::whiteTexture());
    Widget<UILib::Image>("lib", 20, 0, 10, 10);
    EXPECT_EQ(engine::Graphic::defaultTexture(), Texture2D::blackTexture());
    plain->SetMaterialDirty();
    Frame();
    EXPECT_EQ(plain->canvasRenderer()->texture(), Texture2D::blackTexture());
    engine::Graphic::SetDefaultTexture(nullptr);
}

TEST_F(UIScene, InvisibleTargetsTakeHitsAndPolygonsOnlyInsideTheirOutline) {
    auto* empty = Widget<UILib::EmptyGraphic>("empty", -200, 0, 100, 100);
    auto* poly = Widget<PolygonGraphic>("poly", 200, 0, 100, 100);
    poly->SetColor({1, 0, 0, 1});
    // A triangle over the left half of its rectangle (local units, the pivot at its centre).
    poly->sceneObject()->AddComponent<engine::PolygonCollider2D>()->SetPoints({{-50, -50}, {0, -50}, {-50, 50}});
    Frame();
    EXPECT_EQ(empty->canvasRenderer()->vertexCount(), 0);
    EXPECT_EQ(poly->canvasRenderer()->vertexCount(), 0);
    empty->SetColor({1, 1, 1, 1});
    empty->rectTransform()->SetSizeDelta({120, 100});
    Frame();
    EXPECT_EQ(empty->canvasRenderer()->vertexCount(), 0);

    auto topName = [&](Vector2 at) -> std::string {
        engine::PointerEventData data(events);
        data.position = at;
        std::vector<engine::RaycastResult> hits;
        events->RaycastAll(data, hits);
        return hits.empty() ? "" : hits[0].gameObject->name();
    };
    // The screen's centre is (720, 360).
    EXPECT_EQ(topName({520, 360}), "empty");
    EXPECT_EQ(topName({880, 330}), "poly");  // inside the triangle
    EXPECT_EQ(topName({940, 400}), "");      // inside the rectangle, outside the triangle
    EXPECT_FALSE(poly->IsRaycastLocationValid({940, 400}, nullptr));
    // Nothing drawn: the picture stays black where both are.
    engine::PixelBuffer picture;
    engine::CanvasRasterizer::Render(picture);
    EXPECT_EQ(picture.GetPixel(520, 360), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(picture.GetPixel(880, 330), (Color32{0, 0, 0, 255}));
}

TEST_F(UIScene, SequenceFramesStepOnceAFrameAtTheirInterval) {
    UILib::Image* image = Widget<UILib::Image>("seq", 0, 0, 10, 10);
    auto* seq = image->sceneObject()->AddComponent<UISequenceFrame>();
    Frame();  // no sprites: nothing happens
    EXPECT_EQ(image->sprite(), nullptr);
    seq->sprites = {Solid("a"), Solid("b"), Solid("c")};
    // Long frames count whole.
    const double cap = engine::Time::maximumDeltaTime();
    engine::Time::SetMaximumDeltaTime(10);
    player->Tick(1.2);  // one step for the long frame; the rest is dropped
    EXPECT_EQ(image->sprite(), seq->sprites[1]);
    player->Tick(0.3);
    EXPECT_EQ(image->sprite(), seq->sprites[1]);
    seq->SetEnabled(false);
    player->Tick(5);
    seq->SetEnabled(true);
    player->Tick(0.2);  // 0.3 + 0.2: the phase was kept
    EXPECT_EQ(image->sprite(), seq->sprites[2]);
    player->Tick(0.5);
    EXPECT_EQ(image->sprite(), seq->sprites[0]);
    engine::Time::SetMaximumDeltaTime(cap);
}

TEST_F(UIScene, RawImageBordersBecomeSlicedImagesOnce) {
    auto texture = std::make_shared<Texture2D>("panel", 30, 20);
    {
        auto* raw = Widget<UILib::RawImage>("bordered", 0, 0, 100, 50);
        raw->SetTexture(texture);
        raw->SetColor({0, 1, 0, 0.5f});
        raw->raycastTarget = false;
        auto* border = raw->sceneObject()->AddComponent<RawImageBorder>();
        border->border = {4, 3, 4, 3};
        engine::SceneObject* o = raw->sceneObject();
        Frame();
        EXPECT_EQ(o->GetComponent<UILib::RawImage>(), nullptr);
        auto* image = o->GetComponent<UILib::Image>();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->type(), engine::Image::Type::Sliced);
        EXPECT_EQ(image->color(), (Color{0, 1, 0, 0.5f}));
        EXPECT_FALSE(image->raycastTarget);
        ASSERT_EQ(image->sprite(), border->sprite());
        EXPECT_EQ(image->sprite()->rect(), (Rect{0, 0, 30, 20}));
        EXPECT_EQ(image->sprite()->border(), (engine::Vector4{4, 3, 4, 3}));
        EXPECT_EQ(image->sprite()->pixelsPerUnit(), 100.0f);
        EXPECT_EQ(image->sprite()->pivot(), (Vector2{0, 0}));
        // Acted once: a later ForceStart finds no raw image; the sprite goes with the component.
        border->ForceStart();
        EXPECT_EQ(o->GetComponents<UILib::Image>().size(), 1u);
        const std::shared_ptr<Sprite> built = border->sprite();
        engine::DestroyImmediate(border);
        EXPECT_TRUE(built->destroyed());
    }
    {
        // A zero border leaves neither the raw image nor an image.
        auto* raw = Widget<UILib::RawImage>("zero", 0, 0, 100, 50);
        raw->SetTexture(texture);
        engine::SceneObject* o = raw->sceneObject();
        o->AddComponent<RawImageBorder>();
        Frame();
        EXPECT_EQ(o->GetComponent<UILib::RawImage>(), nullptr);
        EXPECT_EQ(o->GetComponent<UILib::Image>(), nullptr);
    }
    {
        // No texture at the start: nothing until framework code assigns one and forces it.
        auto* raw = Widget<UILib::RawImage>("late", 0, 0, 100, 50);
        engine::SceneObject* o = raw->sceneObject();
        auto* border = o->AddComponent<RawImageBorder>();
        border->border = {1, 1, 1, 1};
        Frame();
        border->ForceStart();
        EXPECT_NE(o->GetComponent<UILib::RawImage>(), nullptr);
        raw->SetTexture(texture);
        border->ForceStart();
        EXPECT_EQ(o->GetComponent<UILib::RawImage>(), nullptr);
        ASSERT_NE(o->GetComponent<UILib::Image>(), nullptr);
        border->ForceStart();
        EXPECT_EQ(o->GetComponents<UILib::Image>().size(), 1u);
    }
    EXPECT_EQ(RawImageBorder::GetSprite(nullptr, {1, 1, 1, 1}), nullptr);
}

TEST_F(UIScene, LibraryMasksCoverWithTheWhiteSprite) {
    UILib::Image* image = Widget<UILib::Image>("mask", 0, 0, 100, 100);
    image->SetSprite(Solid("frame"));
    auto* mask = image->sceneObject()->AddComponent<UILib::Mask>();
    EXPECT_EQ(image->sprite(), UILib::Image::DefaultWhiteSprite());
    image->SetSprite(Solid("again"));
    mask->SetEnabled(false);
    mask->SetEnabled(true);
    EXPECT_EQ(image->sprite(), UILib::Image::DefaultWhiteSprite());
    // Its children show only over it.
    auto* child = Widget<UILib::Image>("child", 100, 0, 200, 50, image->sceneObject());
    child->SetSprite(UILib::Image::DefaultWhiteSprite());
    child->SetColor({0, 0, 1, 1});
    engine::PixelBuffer picture;
    engine::CanvasRasterizer::Render(picture);
    EXPECT_EQ(picture.GetPixel(740, 360), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(picture.GetPixel(800, 360), (Color32{0, 0, 0, 255}));
}

TEST_F(UIScene, ClipMaskSoftnessIsSetOnlyWhenItChanges) {
    auto* panel = Widget<engine::RectTransform>("panel", 0, 0, 100, 100);
    auto* clip = panel->sceneObject()->AddComponent<UILib::RectMask2D>();
    auto* child = Widget<UILib::Image>("child", 0, 0, 50, 50, panel->sceneObject());
    clip->SetSoftness(5, 6);
    Frame();
    engine::CanvasRenderer* cr = child->canvasRenderer();
    EXPECT_EQ(cr->clippingSoftness(), (Vector2{5, 6}));
    // Someone else changes the renderer: the same softness again does not clip anew.
    cr->SetClippingSoftness({0, 0});
    clip->SetSoftness(5, 6);
    Frame();
    EXPECT_EQ(cr->clippingSoftness(), (Vector2{0, 0}));
    clip->SetSoftness(7, 6);
    Frame();
    EXPECT_EQ(cr->clippingSoftness(), (Vector2{7, 6}));
    EXPECT_EQ(clip->softness(), (Vector2{7, 6}));
}

}  // namespace
