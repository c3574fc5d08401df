// Mesh texts from a real atlas bundle in a package folder, loaded through the UI asset service:
// the quads of the named sprites, the length characters (':' for 10, lengths past the text cut,
// characters below '0' skipped), rebuilds only on a new text or atlas, alpha per renderer, the
// shared material, a missing atlas or sprite, and the atlas given back on destroy.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/client_info.h"
#include "core/common_const.h"
#include "engine/assets/bundle_writer.h"
#include "engine/canvas.h"
#include "foundation/audit_manager.h"
#include "foundation/singleton.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/shader_manager.h"
#include "tests/engine/engine_test_util.h"
#include "tests/resources/res_test_support.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_image.h"
#include "ui/ui_mesh_text.h"
#include "ui/ui_res_manager.h"

using namespace res_test;
using engine::Vector2;
using engine::Vector3;

namespace {

// Packs one small atlas into a bundle, serves it from a test package folder and checks the meshes
// that UIMeshText builds from it. The fixture registers the shader, the sorting layers and the
// packaged file first, then starts the UI asset manager. Loads run on the task host and finish
// only while frames are pumped, so the tests call Frame or FrameUntil before they look at an
// atlas. A length string must be set before the text it describes, because a new text is what
// triggers the build. Results are read from the mesh filter, the renderer, the cache entry's user
// list and the client log.
std::string Url(const std::string& abPath) { return "/assetbundle/android/ugui/" + abPath; }

// A 128 x 64 atlas: "hit" 30 x 30, "1" 10 x 20, "2" 12 x 20 and a ten-letter name 8 x 8.
Bytes HudAtlas() {
    engine::BundleWriter w(Url("uiatlas/hud"));
    w.AddTexture("hud_tex", 128, 64, engine::TextureFormat::RGBA32, false, Bytes(128 * 64 * 4, 0xff));
    engine::bundle_format::AtlasData atlas;
    atlas.texture = "hud_tex";
    // Rects are x, y, width and height in pixels, and the uv checks divide them by 128 and 64: "1"
    // starts at 30 and is 10 wide, so its right edge is 40 / 128.
    atlas.sprites = {{"hit", "", engine::Rect{0, 0, 30, 30}, {0.5f, 0.5f}, {}},
                     {"1", "", engine::Rect{30, 0, 10, 20}, {0.5f, 0.5f}, {}},
                     {"2", "", engine::Rect{40, 0, 12, 20}, {0.5f, 0.5f}, {}},
                     {"abcdefghij", "", engine::Rect{60, 32, 8, 8}, {0.5f, 0.5f}, {}}};
    w.AddSpriteAtlas("hud", atlas);
    w.SetMainAsset("hud");
    return *w.ToBytes();
}

class MeshText : public testing::Test {
protected:
    MeshText() {
        env.RunBundleLoadsOnTheTaskHost();
        // This count and the sorting layers are process-wide, so the destructor puts them back for
        // the tests that follow.
        CommonConst::BatchCallBackCntEachFrame = 8;
        engine::SortingLayer::SetLayers({"UILowest", "UIBottom", "UINormal"});
        QLog::OpenLog();
        UIAtlasHolder::Register();
        // Registered before any text is created, as the shared material looks its shader up by
        // this name.
        ShaderManager::Instance()->mShaderList[UIMeshText::kShaderName] = std::make_shared<engine::Shader>(UIMeshText::kShaderName);
        const Bytes atlas = HudAtlas();
        env.PackageBytes(Util::StripFirstSplash(Url("uiatlas/hud")), atlas);
        // The listed hash is taken from the very bytes that were packaged, so the two stay in step
        // when the atlas changes.
        env.PackagedList({{Url("uiatlas/hud"), PathInfo(1, Md5::OfText(std::string(atlas.begin(), atlas.end())))}});
        env.Service()->Reset();
        UI::UIResManager::Instance()->Init();
        parent = engine::SceneObject::Create("hud parent");
        parent->SetLayer(5);
    }
    // The members are still alive while this body runs, so the player is dropped first and the
    // singletons are destroyed before env itself goes.
    ~MeshText() override {
        WWWLoader::SetTaskRunner({});
        env.player.reset();
        SingletonRegistry::DestroyAll();
        CommonConst::BatchCallBackCntEachFrame = 1;
        engine::SortingLayer::SetLayers({});
    }

    // One frame in a fixed order: the player's tick, then the batch callbacks, then the cache
    // update.
    void Frame() {
        env.player->Tick(0.1);
        BatchManager::Instance()->OnLateUpdate();
        BundleCacheManager::Instance()->OnUpdate();
    }
    // The condition is tested before each frame and once more at the end, so one already true
    // costs no frame and one met in the last frame still counts. It is called repeatedly and must
    // have no side effects.
    bool FrameUntil(const std::function<bool()>& done, int frames = 40) {
        for (int i = 0; i < frames && !done(); ++i) Frame();
        return done();
    }
    // A mesh text with the atlas arrived.
    UIMeshText* Loaded(const char* atlas = "hud") {
        UIMeshText* t = UIMeshText::Create(parent);
        t->SetAtlasName(atlas);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. After a timeout the text is still returned, without its atlas.
        EXPECT_TRUE(FrameUntil([t] { return t->uiAtlasHolder != nullptr; })) << atlas;
        return t;
    }
    static const std::shared_ptr<engine::Mesh>& Drawn(UIMeshText* t) { return t->meshFilter->sharedMesh(); }
    // The number of users holding the atlas. The key is the bundle path followed by the asset
    // name; -1 means there is no cache entry, while 0 means cached but unused.
    int Pins() const {
        const auto* e = BundleCacheManager::Instance()->UICache()->Find(Url("uiatlas/hud/hud"));
        return e ? static_cast<int>(e->userReferences->size()) : -1;
    }
    // The log is closed around the read and opened again so that later warnings still have
    // somewhere to go.
    std::string Log() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog();
        return text;
    }

    // Declared before env, so it is built first and destroyed last and also sees what env logs on
    // its way up and down.
    engine_test::LogCapture capture;
    ResEnv env;
    engine::SceneObject* parent = nullptr;
};

TEST_F(MeshText, EachNamedSpriteIsOneQuadInAtlasPixels) {
    UIMeshText* t = Loaded();
    EXPECT_EQ(t->sceneObject()->name(), "meshtext");
    EXPECT_EQ(t->sceneObject()->parent(), parent);
    EXPECT_EQ(t->sceneObject()->layer(), 5);
    EXPECT_EQ(t->meshRenderer->sortingLayerName(), "UILowest");
    EXPECT_EQ(Drawn(t), nullptr);  // no text yet

    t->ExtraOffset = {2, 1};
    // Each character is the length of one sprite name: "311" cuts "hit12" into "hit", "1" and "2".
    t->SetTextLen("311");
    t->SetText("hit12");
    ASSERT_NE(Drawn(t), nullptr);
    const engine::Mesh& m = *Drawn(t);
    // "hit" is the tallest (b 0); "1" at k 1 sits at 1 x 4 + (30 - 20) / 2 = 9, "2" at k 2 at 13;
    // 2 pixels after each sprite.
    const std::vector<Vector3> v = {{0, 30, 0},  {0, 0, 0},  {30, 30, 0}, {30, 0, 0},  {32, 29, 0}, {32, 9, 0},
                                    {42, 29, 0}, {42, 9, 0}, {44, 33, 0}, {44, 13, 0}, {56, 33, 0}, {56, 13, 0}};
    EXPECT_EQ(m.vertices(), v);
    // Vertices run top left, bottom left, top right, bottom right, and each quad adds 4 to the
    // pattern 0 3 1, 0 2 3.
    EXPECT_EQ(m.triangles(), (std::vector<int>{0, 3, 1, 0, 2, 3, 4, 7, 5, 4, 6, 7, 8, 11, 9, 8, 10, 11}));
    ASSERT_EQ(m.uv().size(), 12u);
    EXPECT_EQ(m.uv()[0], (Vector2{0, 30.0f / 64}));
    EXPECT_EQ(m.uv()[3], (Vector2{30.0f / 128, 0}));
    EXPECT_EQ(m.uv()[6], (Vector2{40.0f / 128, 20.0f / 64}));
    // The gap after the last sprite is included: 30 + 2 + 10 + 2 + 12 + 2 = 58. The height is that
    // of the tallest sprite, although the raised "2" reaches up to 33.
    EXPECT_EQ(t->GetMeshOffetX(), 58.0f);
    EXPECT_EQ(t->GetMeshOffetY(), 30.0f);

    // Every mesh text draws with the one material, showing the atlas that arrived.
    UIMeshText* other = Loaded();
    EXPECT_EQ(t->meshRenderer->sharedMaterial(), UIMeshText::spriteMaterial());
    EXPECT_EQ(other->meshRenderer->sharedMaterial(), UIMeshText::spriteMaterial());
    EXPECT_EQ(UIMeshText::spriteMaterial()->mainTexture(), t->uiAtlasHolder->uiAtlas());
    EXPECT_EQ(UIMeshText::spriteMaterial()->shader()->name(), "Unlit/Transparent Colored_Alpha");
}

TEST_F(MeshText, TheSharedMaterialTakesItsShaderOnceItIsRegistered) {
    // The first text makes the shared material exist, so the test has something to spoil.
    UIMeshText::Create(parent);
    const std::shared_ptr<engine::Material> material = UIMeshText::spriteMaterial();
    ASSERT_NE(material, nullptr);
    // As if the first text had started before the shader bundle was registered.
    material->SetShader(std::make_shared<engine::Shader>("Z9/Default"));
    UIMeshText::Create(parent);
    EXPECT_EQ(UIMeshText::spriteMaterial(), material);  // still the one material
    EXPECT_EQ(material->shader()->name(), "Unlit/Transparent Colored_Alpha");
}

TEST_F(MeshText, LengthCharactersAreReadSafely) {
    UIMeshText* t = Loaded();
    struct Case {
        const char* lengths;
        const char* text;
        int quads;
        // A negative value skips the width check, for the case where the transparent sprite's own
        // width enters the sum.
        float width;     // offetX
        const char* warning;  // part of a client-log warning, or ""
    };
    const Case cases[] = {
        {":", "abcdefghij", 1, 8, ""},                 // ':' is 10
        {"35", "hit1", 2, 40, "runs past the text"},  // 5 cut to the one character left
        {"/3", "hit", 1, 30, "is below '0'"},          // '/' is -1: skipped
        // "hit", then "12" (no such sprite: the transparent one), then nothing left to name.
        {"321", "hit12", 2, -1, "runs past the text"},
        {"", "hit", 0, 0, ""},
    };
    // ExtraOffset is left at its default, so widths are plain sums: "35" over "hit1" gives 30 + 10
    // = 40. Empty lengths give a mesh with no vertices, not a null one.
    for (const Case& c : cases) {
        t->SetTextLen(c.lengths);
        t->SetText(c.text);
        ASSERT_NE(Drawn(t), nullptr) << c.lengths;
        EXPECT_EQ(Drawn(t)->vertexCount(), 4 * c.quads) << c.lengths;
        EXPECT_EQ(Drawn(t)->triangles().size(), 6u * c.quads) << c.lengths;
        if (c.width >= 0) {
            EXPECT_EQ(t->GetMeshOffetX(), c.width) << c.lengths;
        }
        if (*c.warning) {
            EXPECT_NE(Log().find(c.warning), std::string::npos) << c.lengths;
        }
        t->SetText("");
    }
}

TEST_F(MeshText, OnlyANewTextOrAtlasRebuilds) {
    UIMeshText* t = Loaded();
    t->SetTextLen("3");
    t->SetText("hit");
    const std::shared_ptr<engine::Mesh> mesh = Drawn(t);
    ASSERT_NE(mesh, nullptr);
    // The version is what shows a rebuild; the pointer cannot, because the same mesh is filled
    // again.
    const auto built = mesh->version();
    t->SetText("hit");
    t->SetTextLen("11");  // describes the next text only
    EXPECT_EQ(mesh->version(), built);
    EXPECT_EQ(Drawn(t)->vertexCount(), 4);
    // Now the lengths "11" apply, giving "1" and "2": two quads, 8 vertices.
    t->SetText("12");
    EXPECT_NE(mesh->version(), built);
    EXPECT_EQ(Drawn(t)->vertexCount(), 8);
    EXPECT_EQ(Drawn(t), mesh);  // the same mesh, refilled
}

TEST_F(MeshText, AlphaIsPerRendererAndTheSharedMaterialStaysUnchanged) {
    UIMeshText* a = Loaded();
    UIMeshText* b = Loaded();
    a->ChangeAlpha(0.25f);
    engine::MaterialPropertyBlock block;
    a->meshRenderer->GetPropertyBlock(block);
    EXPECT_EQ(block.GetFloat("_Alpha"), 0.25f);
    EXPECT_FALSE(b->meshRenderer->HasPropertyBlock());
    // A value written to the shared material would fade every mesh text, so the alpha must live in
    // the renderer's property block.
    EXPECT_FALSE(UIMeshText::spriteMaterial()->HasProperty("_Alpha"));
    EXPECT_EQ(a->meshRenderer->sharedMaterial(), b->meshRenderer->sharedMaterial());

    a->ChangeSorting("UIBottom", 12);
    EXPECT_EQ(a->meshRenderer->sortingLayerName(), "UIBottom");
    EXPECT_EQ(a->meshRenderer->sortingOrder(), 12);
}

TEST_F(MeshText, AMissingAtlasLeavesTheTextEmptyUntilAnotherNameArrives) {
    // Text and lengths are given before any atlas and have to be kept until one arrives.
    UIMeshText* t = UIMeshText::Create(parent);
    t->SetTextLen("3");
    t->SetText("hit");
    t->SetAtlasName("nothere");
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(t->uiAtlasHolder, nullptr);
    EXPECT_EQ(Drawn(t), nullptr);
    t->SetAtlasName("hud");
    // The text is not set again here: the atlas arriving is enough to build the mesh.
    ASSERT_TRUE(FrameUntil([t] { return Drawn(t) != nullptr; }));
    EXPECT_EQ(Drawn(t)->vertexCount(), 4);
}

TEST_F(MeshText, AMissingSpriteDrawsTheTransparentSpriteWithAWarning) {
    UIMeshText* t = Loaded();
    t->SetTextLen("13");
    t->SetText("xhit");
    ASSERT_NE(Drawn(t), nullptr);
    EXPECT_EQ(Drawn(t)->vertexCount(), 8);
    // Read from the default sprite rather than written as a number, so the sum holds whatever its
    // size.
    const float w = UILib::Image::DefaultTransparentSprite()->rect().width;
    EXPECT_EQ(t->GetMeshOffetX(), w + 30);
    EXPECT_TRUE(capture.Has(engine::LogType::Warning, "fail to get sprite: x"));
}

TEST_F(MeshText, TheAtlasIsGivenBackWhenTheTextGoes) {
    UIMeshText* t = Loaded();
    UIMeshText* u = Loaded();
    // Both texts share one cache entry, and each counts as a user of its own.
    EXPECT_EQ(Pins(), 2);
    engine::Destroy(t->sceneObject());
    Frame();
    EXPECT_EQ(Pins(), 1);
    engine::Destroy(u->sceneObject());
    Frame();
    EXPECT_EQ(Pins(), 0);
}

TEST_F(MeshText, AnAtlasArrivingAfterItsTextWentIsGivenBack) {
    UIMeshText* t = UIMeshText::Create(nullptr);
    t->SetAtlasName("hud");
    // Destroyed before any frame has run, so the request is still open when its text goes.
    engine::Destroy(t->sceneObject());
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Pins(), 0);  // loaded and cached, but held by nobody
}

}  // namespace
