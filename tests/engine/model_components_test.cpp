// Model components from a stored template and through a clone: renderers with their bones and
// bounds, the collider, the body and both animation components keep every field; bad fields are
// warned about and left at their defaults. And where renderers say they draw.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation.h"
#include "engine/animator.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/game_object_template.h"
#include "engine/clone.h"
#include "engine/matrix4x4.h"
#include "engine/mesh.h"
#include "engine/model_components.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::ExpectNear;
using nlohmann::json;

namespace {

// The parent is an index into the node list handed to AddTemplate, with -1 for the root. In the
// list below, hero is 0 and Bip is 1, so Spine, with parent 1, has the path Bip/Spine.
TemplateNode Node(int parent, std::string name, std::vector<TemplateComponent> components = {}) {
    TemplateNode n;
    n.parent = parent;
    n.name = std::move(name);
    n.components = std::move(components);
    return n;
}

class ModelComponents : public ::testing::Test {
protected:
    // Builds a bundle in memory and loads it back, so the tests see fields that went through the
    // stored form. Things are added before what names them: the shader before the material, the
    // clips before the controller, and all of these before the template.
    void SetUp() override {
        RegisterModelComponents();
        BundleWriter w("model/hero");
        w.AddShader("Test/Skin");
        bundle_format::MaterialData m;
        m.shader = "Test/Skin";
        w.AddMaterial("skin", m);
        w.AddAnimationClip("idle", 1.5f);
        w.AddAnimationClip("run", 0.5f);
        // The first clip listed, idle, is the state the animator is expected to start in.
        w.AddAnimatorController("hero_anim", {"idle", "run"});
        // Good and bad values are mixed on purpose. The bone path Bip/Nowhere, the material lost
        // and the fields of the node bad cannot be resolved or read, yet the template must still
        // be stored and made into objects. In the json lists, doubled braces around a pair make an
        // object, so a bone is stored as an object with the key ref.
        const std::vector<TemplateNode> nodes = {
            Node(-1, "hero",
                 {{"Animator", json{{"controller", "hero_anim"}, {"speed", 1.25}, {"cullingMode", "CullUpdateTransforms"}}},
                  {"BoxCollider", json{{"center", {0, 1, 0}}, {"size", {1, 2, 1}}, {"isTrigger", true}}},
                  {"Rigidbody",
                   json{{"isKinematic", true}, {"useGravity", false}, {"constraints", {"FreezeRotation", "FreezePositionY"}}}},
                  {"Animation", json{{"clips", {"idle", "run"}}, {"clip", "run"}, {"wrapMode", "Loop"}, {"playAutomatically", false}}}}),
            Node(0, "Bip"),
            Node(1, "Spine"),
            Node(0, "body",
                 {{"SkinnedMeshRenderer",
                   json{{"materials", {"skin"}},
                        {"shadowCastingMode", "Off"},
                        {"receiveShadows", false},
                        {"bones", {{{"ref", "Bip"}}, {{"ref", "Bip/Spine"}}, {{"ref", "Bip/Nowhere"}}, nullptr}},
                        {"rootBone", {{"ref", "Bip"}}},
                        {"localBounds", {{"center", {0, 1, 0}}, {"extents", {0.5, 1, 0.25}}}},
                        {"quality", "Bone2"},
                        {"updateWhenOffscreen", true}}}}),
            Node(0, "weapon", {{"MeshFilter", json::object()}, {"MeshRenderer", json{{"materials", {"skin", "lost"}}, {"shadowCastingMode", 3}}}}),
            Node(0, "bad",
                 {{"SkinnedMeshRenderer", json{{"quality", 3}, {"bones", 5}, {"localBounds", {1}}}},
                  {"Rigidbody", json{{"constraints", {"FreezeEverything"}}}}}),
        };
        // The asserts stop the set-up at the first failure, and GoogleTest then skips the test
        // body, so the tests can use hero without checking it.
        ASSERT_TRUE(w.AddTemplate("hero", nodes)) << w.error();
        w.SetMainAsset("hero");
        bundle = AssetBundle::LoadFromMemory(*w.ToBytes());
        ASSERT_NE(bundle, nullptr);
        // The main asset comes back as a general asset pointer; the cast gives null if it is of
        // another kind, which the next line catches.
        hero = std::dynamic_pointer_cast<GameObjectTemplate>(bundle->mainAsset());
        ASSERT_NE(hero, nullptr);
    }
    // GoogleTest calls this even when SetUp failed half way, so the bundle may still be null. The
    // player is shut down first, so that its objects are gone before the bundle unloads the assets
    // they use.
    void TearDown() override {
        player.Shutdown();
        if (bundle) bundle->Unload(true);
    }

    // Every stored field, as a model made from the template (or a clone of one) holds it.
    static void ExpectHero(SceneObject& root) {
        // A failed assert leaves this helper but not the test that called it. The trace adds the
        // root's name to each failure, which helps to tell the model's checks from the clone's.
        SCOPED_TRACE(root.name());
        const auto* animator = root.GetComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(animator->runtimeAnimatorController(), nullptr);
        EXPECT_EQ(animator->runtimeAnimatorController()->animationClips().size(), 2u);
        EXPECT_FLOAT_EQ(animator->speed(), 1.25f);
        EXPECT_EQ(animator->cullingMode(), AnimatorCullingMode::CullUpdateTransforms);
        // This also holds for a clone whose source was playing run at the time, because the
        // playing state is not copied.
        EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle"));

        const auto* box = root.GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->center, (Vector3{0, 1, 0}));
        EXPECT_EQ(box->size, (Vector3{1, 2, 1}));
        EXPECT_TRUE(box->isTrigger());

        const auto* body = root.GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isKinematic);
        EXPECT_FALSE(body->useGravity);
        // The stored list of names is combined into one set of flags, so both bits must be there
        // and no others.
        EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionY);

        const auto* clips = root.GetComponent<Animation>();
        ASSERT_NE(clips, nullptr);
        EXPECT_EQ(clips->GetClipCount(), 2);
        ASSERT_NE(clips->clip(), nullptr);
        // The chosen clip is stored by name and is the second of the two, so falling back to the
        // first clip would be noticed here.
        EXPECT_EQ(clips->clip()->name(), "run");
        EXPECT_EQ(clips->wrapMode, WrapMode::Loop);
        EXPECT_FALSE(clips->playAutomatically);
        EXPECT_FALSE(clips->isPlaying());

        const auto* skin = root.FindByPath("body")->GetComponent<SkinnedMeshRenderer>();
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(skin->sharedMaterials().size(), 1u);
        EXPECT_EQ(skin->sharedMaterial()->name(), "skin");
        EXPECT_EQ(skin->shadowCastingMode, ShadowCastingMode::Off);
        EXPECT_FALSE(skin->receiveShadows);
        // Bones are this model's own objects; a path outside the tree and a null stay empty slots.
        ASSERT_EQ(skin->bones().size(), 4u);
        // Comparing addresses with objects found under this root is what proves the bones belong
        // to this copy; equal names would not.
        EXPECT_EQ(skin->bones()[0].Get(), root.FindByPath("Bip"));
        EXPECT_EQ(skin->bones()[1].Get(), root.FindByPath("Bip/Spine"));
        EXPECT_EQ(skin->bones()[2].Get(), nullptr);
        EXPECT_EQ(skin->bones()[3].Get(), nullptr);
        EXPECT_EQ(skin->rootBone(), root.FindByPath("Bip"));
        // The template stores extents, that is half sizes, while this constructor takes the full
        // size: extents (0.5, 1, 0.25) become size (1, 2, 0.5).
        EXPECT_EQ(skin->localBounds, Bounds({0, 1, 0}, {1, 2, 0.5f}));
        EXPECT_EQ(skin->quality, SkinQuality::Bone2);
        EXPECT_TRUE(skin->updateWhenOffscreen);

        const auto* weapon = root.FindByPath("weapon")->GetComponent<MeshRenderer>();
        ASSERT_NE(weapon, nullptr);
        ASSERT_EQ(weapon->sharedMaterials().size(), 2u);  // the missing one is an empty slot
        EXPECT_EQ(weapon->sharedMaterials()[1], nullptr);
        // Stored as the number 3, not as a name: enum fields accept both forms. The same 3 is
        // refused for quality below, where no value matches it.
        EXPECT_EQ(weapon->shadowCastingMode, ShadowCastingMode::ShadowsOnly);
        // Not stored for this node, so the default of true must remain, unlike on the body, where
        // the template turns it off.
        EXPECT_TRUE(weapon->receiveShadows);
        EXPECT_NE(root.FindByPath("weapon")->GetComponent<MeshFilter>(), nullptr);

        const auto* bad = root.FindByPath("bad")->GetComponent<SkinnedMeshRenderer>();
        ASSERT_NE(bad, nullptr);
        // A field that cannot be read leaves its default and does not stop the component from
        // being made: 3 is no known quality, 5 is no list of bones, and a list with one number is
        // no box.
        EXPECT_EQ(bad->quality, SkinQuality::Auto);
        EXPECT_TRUE(bad->bones().empty());
        EXPECT_EQ(bad->localBounds, Bounds{});
        EXPECT_EQ(root.FindByPath("bad")->GetComponent<Rigidbody>()->constraints, RigidbodyConstraints::None);
    }

    // Members are built in this order and destroyed in reverse, so the capture is in place before
    // the player exists and is still there when the player goes.
    engine_test::LogCapture log;
    Player player;
    std::shared_ptr<AssetBundle> bundle;
    std::shared_ptr<GameObjectTemplate> hero;
};

TEST_F(ModelComponents, ATemplateGivesEveryComponentItsFieldsAndWarnsAboutBadOnes) {
    SceneObject* model = Instantiate(hero);
    ASSERT_NE(model, nullptr);
    // The same check runs on the clone in the next test, so a field added to the template needs
    // one new expectation in ExpectHero to cover both ways.
    ExpectHero(*model);
    // The warning names the template's root and the path that was not found, while the bone keeps
    // its empty slot.
    EXPECT_TRUE(log.Has(LogType::Warning, "'hero' has no object at 'Bip/Nowhere'"));
    EXPECT_TRUE(log.Has(LogType::Warning, "\"quality\" has the unknown value 3"));
    EXPECT_TRUE(log.Has(LogType::Warning, "\"bones\" needs a list"));
    EXPECT_TRUE(log.Has(LogType::Warning, "\"localBounds\" needs"));
    EXPECT_TRUE(log.Has(LogType::Warning, "\"constraints\" has the unknown value"));
    EXPECT_TRUE(log.Has(LogType::Warning, "lost"));
}

TEST_F(ModelComponents, AClonesComponentsAreWholeAndItsBonesAreItsOwn) {
    SceneObject* model = Instantiate(hero);
    ASSERT_NE(model, nullptr);
    // Puts the model into a state other than the entry state before it is cloned. Otherwise the
    // idle that ExpectHero finds on the copy would prove nothing.
    model->GetComponent<Animator>()->Play("run", 0, 0.5f);
    SceneObject* copy = Instantiate(model);
    ASSERT_NE(copy, nullptr);
    ExpectHero(*copy);
    const auto* skin = copy->FindByPath("body")->GetComponent<SkinnedMeshRenderer>();
    EXPECT_NE(skin->bones()[0].Get(), model->FindByPath("Bip"));
    // The clone shares the model's material until it asks for its own.
    auto* copyWeapon = copy->FindByPath("weapon")->GetComponent<MeshRenderer>();
    auto* modelWeapon = model->FindByPath("weapon")->GetComponent<MeshRenderer>();
    // The order matters: material() on the next line gives the copy a material of its own, after
    // which the two shared materials would no longer be equal.
    EXPECT_EQ(copyWeapon->sharedMaterial(), modelWeapon->sharedMaterial());
    EXPECT_NE(copyWeapon->material(), modelWeapon->sharedMaterial());
    EXPECT_EQ(modelWeapon->sharedMaterial()->name(), "skin");
    // Settings travel, the running state does not: the clone starts at the entry state.
    EXPECT_TRUE(model->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("run"));
}

TEST_F(ModelComponents, RenderersDrawWithinTheirMeshOrTheirRootBonesBounds) {
    SceneObject* model = Instantiate(hero);
    ASSERT_NE(model, nullptr);
    // Position and scale differ from the defaults so that bounds left in local space, or not
    // scaled, would miss the expected numbers.
    model->SetPosition({10, 0, 0});
    model->SetLocalScale({2, 2, 2});

    // A skinned renderer's local bounds sit in its root bone's space.
    SceneObject* bip = model->FindByPath("Bip");
    bip->SetLocalPosition({0, 1, 0});
    const auto* skin = model->FindByPath("body")->GetComponent<SkinnedMeshRenderer>();
    Bounds b = skin->bounds();
    // Bip stands at 10,0,0 plus twice its local (0,1,0), so at (10,2,0). The local centre (0,1,0),
    // doubled, lifts that to (10,4,0), and the extents (0.5, 1, 0.25) double to (1, 2, 0.5).
    ExpectNear(b.center, {10, 4, 0});
    ExpectNear(b.extents, {1, 2, 0.5f});
    bip->SetLocalEulerAngles({0, 90, 0});
    // A quarter turn about y swaps the x and z extents. The bounds follow the bone at once,
    // without a frame step in between.
    ExpectNear(skin->bounds().extents, {0.5f, 2, 1});

    // A mesh renderer's from its filter's mesh; without a mesh, an empty box at the object.
    SceneObject* weapon = model->FindByPath("weapon");
    weapon->SetLocalPosition({0, 0, 1});
    auto* renderer = weapon->GetComponent<MeshRenderer>();
    // The local offset of 1 along z is doubled by the model's scale, which puts the weapon at
    // (10,0,2).
    EXPECT_EQ(renderer->bounds(), Bounds({10, 0, 2}, {}));
    auto mesh = std::make_shared<Mesh>("blade");
    EXPECT_EQ(mesh->bounds(), Bounds{});
    const Vector3 v[] = {{0, 0, 0}, {1, 3, 0}, {-1, 0, 0.5f}};
    mesh->SetVertices(v);
    // No triangles are set, so the box is worked out from the vertices alone.
    EXPECT_EQ(mesh->bounds(), Bounds::FromMinMax({-1, 0, 0}, {1, 3, 0.5f}));
    weapon->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
    b = renderer->bounds();
    // Mesh corners doubled and moved by (10,0,2): the lower one (-1,0,0) lands on (8,0,2) and the
    // upper one (1,3,0.5) on (12,6,3).
    ExpectNear(b.min(), {8, 0, 2});
    ExpectNear(b.max(), {12, 6, 3});
    mesh->Clear();
    EXPECT_EQ(mesh->bounds(), Bounds{});  // worked out again after a change
}

TEST(BoundsValues, EncapsulateContainsAndIntersect) {
    // Centre and full size, so this box reaches from -1 to 1 on each axis.
    Bounds b({0, 0, 0}, {2, 2, 2});
    EXPECT_EQ(b.min(), (Vector3{-1, -1, -1}));
    EXPECT_TRUE(b.Contains({1, 1, 1}));  // faces included
    EXPECT_FALSE(b.Contains({1.01f, 0, 0}));
    b.Encapsulate(Vector3{3, 0, 0});
    EXPECT_EQ(b.max(), (Vector3{3, 1, 1}));
    // Stretching x from -1..1 to -1..3 moves the centre to 1; a point inside the old y and z
    // ranges leaves those axes alone.
    EXPECT_EQ(b.center, (Vector3{1, 0, 0}));
    b.Encapsulate(Bounds({0, -5, 0}, {1, 1, 1}));
    // The added box is centred at y -5 with size 1, so its lower face is at -5.5.
    EXPECT_EQ(b.min(), (Vector3{-1, -5.5f, -1}));
    // Its x range is 3..5 and touches this box's face at 3, which counts as meeting. Half a unit
    // further on, 3.5..5.5 leaves a gap.
    EXPECT_TRUE(b.Intersects(Bounds({4, 0, 0}, {2, 2, 2})));
    EXPECT_FALSE(b.Intersects(Bounds({4.5f, 0, 0}, {2, 2, 2})));
    // The result is the axis-aligned box around the turned one. A corner at (1,1) in x and z lies
    // the square root of 2 from the axis, and after 45 degrees it points straight along one, so
    // both extents grow to that length.
    const Bounds turned = Matrix4x4::TRS({}, Quaternion::AngleAxis(45, Vector3::up()), Vector3::one())
                              .TransformBounds(Bounds({0, 0, 0}, {2, 2, 2}));
    ExpectNear(turned.extents, {std::sqrt(2.0f), 1, std::sqrt(2.0f)});
}

}  // namespace
