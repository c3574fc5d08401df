// Rich text images on a real atlas bundle in a package folder, loaded through the asset service:
// a one-sprite image shows its sprite, a frame-animated one steps through its frames on real
// time, and the paragraph gives its atlas back when it is destroyed.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/client_info.h"
#include "core/common_const.h"
#include "engine/assets/bundle_writer.h"
#include "engine/rect_transform.h"
#include "foundation/audit_manager.h"
#include "foundation/singleton.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "tests/resources/res_test_support.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_image.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_rich_text.h"

using namespace res_test;

namespace {

std::string Url(const std::string& abPath) { return "/assetbundle/android/ugui/" + abPath; }

Bytes AtlasBundle(const std::string& name) {
    engine::BundleWriter w(Url("uiatlas/" + name));
    w.AddTexture(name + "_tex", 6, 2, engine::TextureFormat::RGBA32, false, Bytes(6 * 2 * 4, 0xff));
    engine::bundle_format::AtlasData atlas;
    atlas.texture = name + "_tex";
    for (int k = 0; k < 3; ++k) {
        const char* names[] = {"f1", "f2", "still"};
        atlas.sprites.push_back({names[k], "", engine::Rect{2.0f * k, 0, 2, 2}, {0.5f, 0.5f}, {}});
    }
    w.AddSpriteAtlas(name, atlas);
    w.SetMainAsset(name);
    return *w.ToBytes();
}

class RichTextAssets : public testing::Test {
protected:
    RichTextAssets() {
        env.RunBundleLoadsOnTheTaskHost();
        QLog::OpenLog();
        UIAtlasHolder::Register();
        const Bytes atlas = AtlasBundle("demo");
        env.PackageBytes(Util::StripFirstSplash(Url("uiatlas/demo")), atlas);
        env.PackagedList({{Url("uiatlas/demo"), PathInfo(1, Md5::OfText(std::string(atlas.begin(), atlas.end())))}});
        env.Service()->Reset();
        UI::UIResManager::Instance()->Init();
        engine::SceneObject* canvas = engine::SceneObject::Create("canvas");
        canvas->AddComponent<engine::RectTransform>();
        engine::SceneObject* o = engine::SceneObject::Create("rich", canvas);
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({200, 40});
        rich = o->AddComponent<UIRichText>();
    }
    ~RichTextAssets() override {
        WWWLoader::SetTaskRunner({});
        env.player.reset();
        UIRichText::defaultFont = nullptr;
        SingletonRegistry::DestroyAll();
    }
    void Frame(double seconds = 0.1) {
        env.player->Tick(seconds);
        BatchManager::Instance()->OnLateUpdate();
        BundleCacheManager::Instance()->OnUpdate();
    }
    std::string Shown(int image) {
        const UILib::Image* img = rich->_cacheImgElements[static_cast<std::size_t>(image)].gameObject->GetComponent<UILib::Image>();
        return img->sprite() ? std::string(img->sprite()->name()) : "none";
    }

    ResEnv env;
    UIRichText* rich = nullptr;
};

TEST_F(RichTextAssets, ImagesShowTheirSpritesAndTheAtlasIsGivenBackWithTheParagraph) {
    Frame(1.0);
    rich->InsertElementImage("demo", {"f1", "f2"}, {}, 20, 20);
    rich->InsertElementImage("demo", {"still"}, {}, 20, 20);
    rich->RendererData();
    ASSERT_EQ(rich->_cacheImgElements.size(), 2u);
    for (int k = 0; k < 10 && Shown(1) == "none"; ++k) Frame();
    EXPECT_EQ(Shown(1), "still");
    EXPECT_EQ(Shown(0), "f1");  // the first animation tick came with the first frame after the layout

    // Frames change once the interval of real time has passed, whatever the frames in between.
    std::string seen = Shown(0);
    for (int k = 0; k < 12; ++k) {
        Frame();
        if (Shown(0) != seen.substr(seen.rfind(' ') + 1)) seen += " " + Shown(0);
    }
    EXPECT_EQ(seen, "f1 f2 f1 f2");

    UI::IUIResourceUser* user = rich;
    EXPECT_EQ(UI::UIResManager::Instance()->AssetUserCacheKeysMap.count(user), 1u);
    engine::Destroy(rich->sceneObject());
    Frame();
    EXPECT_EQ(UI::UIResManager::Instance()->AssetUserCacheKeysMap.count(user), 0u);
}

}  // namespace
