// The widget library core: atlases, the shared default pictures, pictures at their native size and
// the raw image's own hit area.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/input.h"
#include "tests/ui/ui_test_support.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_com_util.h"
#include "ui/ui_image.h"
#include "ui/ui_util.h"

namespace {

using engine::LogType;
using engine::Rect;
using engine::Sprite;
using engine::Texture2D;

// Exercises the picture side of the UI library through the UIScene fixture: sprite lookups in an
// atlas, the shared fallback pictures, native sizing and the raw image's hit test. This helper
// builds the atlas that the lookup test works on, while the other tests make their own textures
// and widgets. The default textures and the atlas maker are reached through static calls, so a
// test that destroys or registers one acts on state outside its own objects. Log checks read the
// fixture's capture, and their counts add up through a test, which makes the order of lookups
// matter.
std::shared_ptr<UIAtlasHolder> Atlas() {
    auto tex = std::make_shared<Texture2D>("common_atlas", 64, 32);
    // Sprites, names, rects, pivots and borders are parallel lists matched by index. Index 1 is
    // "frame": its sprite is null, but its rect, pivot and border are filled in, which is all
    // GetWebpSprite needs to build it later.
    std::vector<std::shared_ptr<Sprite>> sprites = {
        std::make_shared<Sprite>("icon", tex, Rect{0, 0, 16, 16}),
        nullptr,  // an entry built on demand
        std::make_shared<Sprite>("bar", tex, Rect{16, 0, 32, 8}),
    };
    return std::make_shared<UIAtlasHolder>("common", tex, sprites, std::vector<std::string>{"icon", "frame", "bar"},
                                           std::vector<Rect>{{0, 0, 16, 16}, {32, 16, 24, 12}, {16, 0, 32, 8}},
                                           std::vector<engine::Vector2>{{0.5f, 0.5f}, {0, 1}, {0.5f, 0.5f}},
                                           std::vector<engine::Vector4>{{}, {2, 3, 4, 5}, {}});
}

TEST_F(UIScene, AtlasLookupsCacheNamesAndMissesAndFallBackToTheTransparentSprite) {
    auto atlas = Atlas();
    EXPECT_FALSE(atlas->isInitialized());
    atlas->Init();
    // A second Init must be harmless: the lookups below still find their entries at the original
    // indices.
    atlas->Init();
    EXPECT_TRUE(atlas->isInitialized());

    EXPECT_EQ(atlas->GetSpriteIndex(std::nullopt), -1);
    EXPECT_TRUE(capture.entries.empty());  // a null name is silent
    EXPECT_EQ(atlas->GetSpriteIndex("bar"), 2);
    EXPECT_EQ(atlas->GetSpriteIndex("missing"), -1);
    // The repeated miss is answered from the cache, so two failed lookups leave one error in the
    // log rather than two.
    EXPECT_EQ(atlas->GetSpriteIndex("missing"), -1);
    ASSERT_EQ(capture.Count(LogType::Error), 1);
    EXPECT_EQ(capture.entries.back().text, "[UIAtlasHolder](Error): GetSpriteIndex common_atlas missing is not exist!");

    EXPECT_EQ(atlas->GetUGUISprite("icon"), atlas->spriteArray()[0]);
    EXPECT_EQ(atlas->GetSprite("icon"), atlas->spriteArray()[0]);
    EXPECT_EQ(atlas->GetUGUISprite("frame"), nullptr);  // an empty entry comes back as it is
    // A name the atlas lacks gets the shared transparent sprite and a warning, unlike "frame"
    // above, which is known but unbuilt and gives null.
    const auto fallback = atlas->GetUGUISprite("missing");
    EXPECT_EQ(fallback, UILib::Image::DefaultTransparentSprite());
    EXPECT_TRUE(capture.Has(LogType::Warning,
                            "UIAtlasHolder GetUGUISprite fail to get sprite: missing, use default sprite instead."));
    EXPECT_EQ(capture.Count(LogType::Error), 1);  // the miss was remembered

    // The empty entry is built from the atlas texture and kept.
    const auto frame = atlas->GetWebpSprite("frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->rect(), (Rect{32, 16, 24, 12}));
    EXPECT_EQ(frame->pivot(), (engine::Vector2{0, 1}));
    EXPECT_EQ(frame->border(), (engine::Vector4{2, 3, 4, 5}));
    EXPECT_EQ(frame->texture(), atlas->uiAtlas());
    EXPECT_FLOAT_EQ(frame->pixelsPerUnit(), 100);
    // The built sprite is stored in the atlas, so GetUGUISprite, which gave null for "frame"
    // before, now returns the same object.
    EXPECT_EQ(atlas->GetWebpSprite("frame"), frame);
    EXPECT_EQ(atlas->GetUGUISprite("frame"), frame);

    // Covered share: (16*16 + 24*12 + 32*8) / (64*32).
    EXPECT_NEAR(atlas->effectiveRate(), (256.0 + 288.0 + 256.0) / 2048.0, 1e-6);
    // Dispose also drops the remembered misses, which is why the same missing name raises the
    // error count from 1 to 2.
    atlas->Dispose();
    EXPECT_EQ(atlas->GetSpriteIndex("missing"), -1);  // a fresh cache: told again
    EXPECT_EQ(capture.Count(LogType::Error), 2);
}

TEST_F(UIScene, AtlasesFromBundlesAreUIAtlasesOnceRegistered) {
    engine::BundleWriter w("uiatlas/common");
    ASSERT_TRUE(w.AddTexture("common_atlas", 8, 8, engine::TextureFormat::RGBA32, false,
                             std::vector<std::uint8_t>(8 * 8 * 4, 255)));
    engine::bundle_format::AtlasData atlas;
    atlas.texture = "common_atlas";
    engine::bundle_format::SpriteData a, b;
    a.name = "a";
    a.rect = {0, 0, 4, 4};
    b.name = "b";
    b.rect = {4, 4, 4, 4};
    atlas.sprites = {a, b};
    ASSERT_TRUE(w.AddSpriteAtlas("common", atlas));
    auto bytes = w.ToBytes();
    // Stops here with the writer's own error text if packing failed, since the bytes are
    // dereferenced below.
    ASSERT_TRUE(bytes) << w.error();
    // Registration has to come before the atlas is loaded, so that the loaded holder can be taken
    // as a UIAtlasHolder by From.
    UIAtlasHolder::Register();
    auto bundle = engine::AssetBundle::LoadFromMemory(*bytes);
    ASSERT_NE(bundle, nullptr);
    auto holder = UIAtlasHolder::From(bundle->LoadAsset("common", engine::AssetType::SpriteAtlasHolder));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->nameArray(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(holder->GetSpriteIndex("b"), 1);
    EXPECT_EQ(holder->GetUGUISprite("b")->rect(), (Rect{4, 4, 4, 4}));
    // Unloading with true destroys the loaded assets too. The local shared pointer keeps the
    // holder's memory alive, so its destroyed flag can still be read.
    bundle->Unload(true);
    EXPECT_TRUE(holder->destroyed());
    // The maker is static and would outlive this test, so it is cleared to keep later tests from
    // inheriting it.
    engine::SpriteAtlasHolder::SetMaker(nullptr);
}

TEST_F(UIScene, SharedDefaultsAreMadeOnceAndAgainWhenDestroyed) {
    const auto clear = UILib::Image::DefaultClearTexture();
    EXPECT_EQ(clear->width(), 5);
    EXPECT_EQ(clear->height(), 5);
    EXPECT_EQ(clear->format(), engine::TextureFormat::RGBA32);
    // Four bytes for each of the 25 pixels, 100 zero bytes in all: fully transparent black.
    EXPECT_EQ(clear->pixels(), std::vector<std::uint8_t>(5 * 5 * 4, 0));
    EXPECT_EQ(UILib::Image::DefaultClearTexture(), clear);

    const auto transparent = UILib::Image::DefaultTransparentSprite();
    EXPECT_EQ(transparent->texture(), clear);
    EXPECT_EQ(transparent->rect(), (Rect{0, 0, 5, 5}));
    EXPECT_EQ(transparent->pivot(), (engine::Vector2{0, 0}));
    EXPECT_FLOAT_EQ(transparent->pixelsPerUnit(), 100);
    const auto white = UILib::Image::DefaultWhiteSprite();
    EXPECT_EQ(white->texture(), Texture2D::whiteTexture());
    EXPECT_EQ(white->rect(), (Rect{0, 0, 4, 4}));

    const auto alpha = UILib::RawImage::DefaultTransparentTexture();
    EXPECT_EQ(alpha->format(), engine::TextureFormat::Alpha8);
    EXPECT_FALSE(alpha->mipChain());
    // Alpha8 takes one byte a pixel, and with no mip chain the buffer holds the 16 base pixels and
    // nothing more.
    EXPECT_EQ(alpha->pixels(), std::vector<std::uint8_t>(16, 0));

    // The local pointer still owns the old object after the destroy, so its address can't be
    // reused and the inequality below proves that a new texture was made.
    engine::DestroyAsset(clear.get());
    const auto clear2 = UILib::Image::DefaultClearTexture();
    EXPECT_NE(clear2, clear);
    EXPECT_EQ(UILib::Image::DefaultTransparentSprite()->texture(), clear2);  // the sprite follows
    engine::DestroyAsset(alpha.get());
    EXPECT_NE(UILib::RawImage::DefaultTransparentTexture(), alpha);
}

TEST_F(UIScene, PicturesTakeTheirNativeSizeWhenTheWidgetAsksForIt) {
    auto tex = std::make_shared<Texture2D>("tex", 64, 32);
    auto sprite = std::make_shared<Sprite>("s", tex, Rect{0, 0, 40, 30});
    auto* image = Widget<UILib::Image>("image", 0, 0, 10, 10);
    UI::UIComUtil::SetImage(image, sprite);
    EXPECT_EQ(image->sprite(), sprite);
    EXPECT_EQ(image->rectTransform()->sizeDelta(), (engine::Vector2{10, 10}));  // not asked
    image->autoNativeSize = true;
    // Setting the same sprite again still resizes the widget. The size comes from the sprite's 40
    // by 30 rect, not from the 64 by 32 texture behind it.
    UI::UIComUtil::SetImage(image, sprite);
    EXPECT_EQ(image->rectTransform()->sizeDelta(), (engine::Vector2{40, 30}));
    EXPECT_EQ(image->mainTexture(), tex);

    auto* raw = Widget<UILib::RawImage>("raw", 0, 0, 10, 10);
    raw->autoNativeSize = true;
    // Set before the texture, because the native size is worked out in SetRawImage and counts only
    // the part shown: 64 * 0.5 by 32 * 1 gives 32 by 32.
    raw->SetUVRect({0, 0, 0.5f, 1});
    UI::UIComUtil::SetRawImage(raw, tex);
    EXPECT_EQ(raw->rectTransform()->sizeDelta(), (engine::Vector2{32, 32}));
    UI::UIComUtil::SetRawImage(nullptr, tex);  // logged, nothing done

    UI::UIComUtil::SetImageColor(image, 0.2f, 0.4f, 0.6f);
    // Replaces the alpha alone; the red, green and blue set on the line before must survive.
    UI::UIComUtil::SetImageAlpha(image, 0.5f);
    EXPECT_TRUE(UI::UIUtil::CompareColors(image->color(), {0.2f, 0.4f, 0.6f, 0.5f}));
    UI::UIComUtil::SetRawImageColorC4(raw, 1, 0, 0, 0.25f);
    UI::UIComUtil::SetRawImageAlpha(raw, 1);
    EXPECT_TRUE(UI::UIUtil::CompareColors(raw->color(), {1, 0, 0, 1}));
}

TEST_F(UIScene, ARawImageDrawsItsTextureThenItsMaterialsThenTheTransparentDefault) {
    auto* raw = Widget<UILib::RawImage>("raw", 0, 0, 10, 10);
    // Neither a texture nor a material has been given yet, so the last fallback answers.
    EXPECT_EQ(raw->mainTexture(), UILib::RawImage::DefaultTransparentTexture());
    auto material = std::make_shared<engine::Material>("m");
    auto fromMaterial = std::make_shared<Texture2D>("m_tex", 2, 2);
    material->SetMainTexture(fromMaterial);
    raw->SetMaterial(material);
    EXPECT_EQ(raw->mainTexture(), fromMaterial);
    auto own = std::make_shared<Texture2D>("own", 2, 2);
    raw->SetTexture(own);
    // The material is still set here, so this shows that the widget's own texture wins over it.
    EXPECT_EQ(raw->mainTexture(), own);
}

TEST_F(UIScene, ARawImagesHitAreaNarrowsAroundItsPivotAndLeavesItsLayout) {
    auto* raw = Widget<UILib::RawImage>("raw", 0, 0, 100, 100);  // screen 670..770, 310..410
    // Kept to prove at the end that the event size changes hit testing only, not the layout.
    const Rect before = raw->rectTransform()->rect();
    // The whole widget while the area is (0, 0).
    EXPECT_TRUE(raw->IsRaycastLocationValid({672, 312}, nullptr));
    EXPECT_FALSE(raw->IsRaycastLocationValid({660, 360}, nullptr));
    raw->SetEventSize(10, 10);
    struct Case {
        engine::Vector2 at;
        bool hit;
    };
    // The pivot sits at (720, 360), so a 10 by 10 area spans 715..725 and 355..365. The corner
    // (715, 365) hits because edges count as inside, while 726 and 354 are one unit out. (672,
    // 312) hit before the area was narrowed and now misses.
    const Case cases[] = {{{720, 360}, true},  {{724, 364}, true},  {{715, 365}, true}, {{726, 360}, false},
                          {{720, 354}, false}, {{672, 312}, false}, {{660, 360}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(raw->IsRaycastLocationValid(c.at, nullptr), c.hit) << c.at.x << "," << c.at.y;
        // The full pointer query must agree with the direct test: one widget found on a hit, none
        // on a miss.
        EXPECT_EQ(UI::UIUtil::GetPointerRaycastUI(c.at).size(), c.hit ? 1u : 0u) << c.at.x << "," << c.at.y;
    }
    EXPECT_EQ(raw->rectTransform()->rect(), before);
    // A larger area never widens the test.
    raw->SetEventSize(300, 300);
    // A 300 by 300 area would reach from 570 to 870 across, yet x = 660 still misses because the
    // widget's own left edge at 670 also applies.
    EXPECT_FALSE(raw->IsRaycastLocationValid({660, 360}, nullptr));
    EXPECT_TRUE(raw->IsRaycastLocationValid({672, 312}, nullptr));
}

}  // namespace
