// The instance view over real scene objects: which renderers it picks and keeps, bones by name and
// id, components of inactive objects, replacing a placeholder, parenting, and the layer walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/common_const.h"
#include "engine/animator.h"
#include "engine/layer_mask.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "model/instance.h"
#include "tests/engine/engine_test_util.h"

using engine::SceneObject;
using engine::SkinnedMeshRenderer;
using engine_test::ExpectNear;

namespace {

// Counts how often the engine enables it, so a test can tell whether a lookup woke an inactive
// object for a moment.
class EnableCounter : public engine::Component {
public:
    int enables = 0;

protected:
    void OnEnable() override { ++enables; }
};

class InstanceView : public ::testing::Test {
protected:
    void SetUp() override {
        // The names have to be in place before InitLayer, and the layer walk test looks the same
        // names up again by NameToLayer.
        engine::LayerMask::SetLayerName(8, "Player");
        engine::LayerMask::SetLayerName(9, "AttachEffect");
        engine::LayerMask::SetLayerName(10, "FightingHideEffect");
        CommonConst::InitLayer();
    }
    void TearDown() override {
        // The player shuts down while this fixture's layers are still named. InitLayer then runs
        // once more after the reset, so that the shared constants follow the built-in names again
        // for later tests.
        player.Shutdown();
        engine::LayerMask::ResetToBuiltIn();
        CommonConst::InitLayer();
    }

    SceneObject* Child(SceneObject* parent, const char* name) { return SceneObject::Create(name, parent); }
    SkinnedMeshRenderer* Skin(SceneObject* parent, const char* name) {
        return Child(parent, name)->AddComponent<SkinnedMeshRenderer>();
    }
    static std::vector<std::string> Names(const std::vector<engine::Ref<SkinnedMeshRenderer>>& list) {
        std::vector<std::string> out;
        // A reference whose object was destroyed is listed as "<gone>" instead of being followed,
        // so a failed comparison shows it.
        for (const auto& r : list) out.push_back(r ? r->name() : "<gone>");
        return out;
    }

    engine_test::LogCapture log;
    engine::Player player;
    // Declared last, so it is destroyed before the player.
    Instance view;
};

TEST_F(InstanceView, TheMainRendererIsTheLastOrdinarySkinAndOverlaysAreListedApart) {
    SceneObject* model = SceneObject::Create("model");
    Skin(model, "body");
    Skin(model, "bodyuv");
    Skin(model, "wingwq");
    // Pooled copies are kept inactive: the model's own flag does not hide its parts.
    model->SetActive(false);
    view.Cast(model, false);
    ASSERT_NE(view.Renderer(), nullptr);
    EXPECT_EQ(view.Renderer()->name(), "body");
    // Names ending in "uv" or "wq" mark overlays. They are listed here in hierarchy order and
    // passed over for the main renderer as long as an ordinary skin is there.
    EXPECT_EQ(Names(view.UvRenderers()), (std::vector<std::string>{"bodyuv", "wingwq"}));
    EXPECT_EQ(Names(view.AllSkinnedMeshRenders()), (std::vector<std::string>{"body", "bodyuv", "wingwq"}));

    struct Case {
        std::vector<std::string> skins;  // children in order; "-" before a name: an inactive child
        const char* onSelf;              // a skin on the bound object itself, whatever its name
        const char* want;
    };
    // An overlay is taken when there is no ordinary active skin, as in the first and fourth cases.
    // Among ordinary skins the last active one wins: head and body give body, but head when body
    // is inactive. A skin on the bound object itself beats its children, even under an overlay's
    // name. With only an inactive child there is no renderer.
    const Case cases[] = {
        {{"bodyuv"}, nullptr, "bodyuv"},
        {{"head", "body", "capewq"}, nullptr, "body"},
        {{"head", "-body"}, nullptr, "head"},
        {{"-body", "capeuv"}, nullptr, "capeuv"},
        {{"body"}, "selfuv", "selfuv"},
        {{"-body"}, nullptr, ""},
    };
    for (const Case& c : cases) {
        SceneObject* o = SceneObject::Create(c.onSelf ? c.onSelf : "m");
        if (c.onSelf) o->AddComponent<SkinnedMeshRenderer>();
        for (const std::string& s : c.skins) {
            const bool off = s[0] == '-';
            // The '-' is a mark for this table and is cut off before the object is named.
            Skin(o, off ? s.c_str() + 1 : s.c_str())->sceneObject()->SetActive(!off);
        }
        view.Cast(o, false);
        SkinnedMeshRenderer* r = view.Renderer();
        // A null renderer is compared as an empty string, which is what the last case expects.
        EXPECT_EQ(r ? r->name() : std::string(), c.want) << c.want;
    }
}

TEST_F(InstanceView, LookupsAreKeptUntilTheNextBindAndAMissingOverlayListIsNotSearchedAgain) {
    SceneObject* model = SceneObject::Create("model");
    SkinnedMeshRenderer* body = Skin(model, "body");
    auto* mesh = Child(model, "sword")->AddComponent<engine::MeshRenderer>();
    view.Cast(model, false);
    // These first calls fill the kept lists. The empty overlay list is remembered as well, so the
    // capewq added below must not appear in it before the next bind.
    EXPECT_TRUE(view.UvRenderers().empty());
    EXPECT_EQ(view.Renderer(), body);
    EXPECT_EQ(view.MeshRenders().size(), 1u);
    EXPECT_EQ(view.AllSkinnedMeshRenders().size(), 1u);
    // The bound object counts as a bone itself: model, body and sword.
    EXPECT_EQ(view.Bones().size(), 3u);

    // What appears later is not seen until the object is bound again.
    Skin(model, "capewq");
    Child(model, "shield")->AddComponent<engine::MeshRenderer>();
    EXPECT_TRUE(view.UvRenderers().empty());
    EXPECT_EQ(view.AllSkinnedMeshRenders().size(), 1u);
    EXPECT_EQ(view.MeshRenders().size(), 1u);
    // Binding the same object again is enough to drop the kept lookups; it need not be a different
    // one.
    view.Cast(model, false);
    EXPECT_EQ(Names(view.UvRenderers()), std::vector<std::string>{"capewq"});
    EXPECT_EQ(view.MeshRenders().size(), 2u);
    // The three from before plus capewq and shield.
    EXPECT_EQ(view.Bones().size(), 5u);

    // Unbinding with Cast(null) leaves nothing of the old object behind.
    view.Cast(nullptr, false);
    EXPECT_TRUE(view.Empty());
    EXPECT_EQ(view.Renderer(), nullptr);
    EXPECT_TRUE(view.AllSkinnedMeshRenders().empty());
    EXPECT_TRUE(view.UvRenderers().empty());
    EXPECT_TRUE(view.MeshRenders().empty());
    EXPECT_TRUE(view.Bones().empty());
    EXPECT_EQ(view.Boxcollider(), nullptr);
    EXPECT_EQ(view.ObjAnimation(), nullptr);
    // With no renderer to ask, the view counts as visible.
    EXPECT_TRUE(view.IsVisible());
    EXPECT_EQ(view.GetTransform(), nullptr);

    // A kept renderer that is destroyed reads as gone and is looked up afresh.
    view.Cast(model, false);
    // This call makes body the kept renderer, so that destroying it next tests a kept reference
    // and not a first lookup.
    EXPECT_EQ(view.Renderer(), body);
    engine::DestroyImmediate(body->sceneObject());
    // Only the overlay is left, so the new lookup falls back to it.
    EXPECT_EQ(view.Renderer()->name(), "capewq");
    EXPECT_EQ(view.MeshRenders()[0].Get(), mesh);
}

TEST_F(InstanceView, BonesByNameAndId) {
    SceneObject* model = SceneObject::Create("model");
    SceneObject* bip = Child(model, "Bip");
    SceneObject* spine = Child(bip, "Spine");
    SceneObject* hidden = Child(bip, "Hidden");
    Child(hidden, "Deep");
    Child(model, "Spine");  // a second of the name: the first in hierarchy order wins
    // Takes both Hidden and its child Deep out of the bone list, which holds active objects only.
    hidden->SetActive(false);
    view.Cast(model, false);

    EXPECT_EQ(view.Bones().size(), 4u);  // model, Bip, Spine, Spine
    // Ids are positions in a depth-first walk: model 0, Bip 1, the Spine under Bip 2, the Spine
    // under model 3. A walk level by level would put the other Spine at 2.
    EXPECT_EQ(view.GetBoneIDByName("Spine"), 2);
    EXPECT_EQ(view.GetBoneByID(2), spine);
    EXPECT_EQ(view.GetBoneByName("Spine", false), spine);
    EXPECT_EQ(view.GetBoneIDByName("Deep"), Instance::kNoBone);
    EXPECT_EQ(view.GetBoneByName("Deep", false), nullptr);
    // The second argument extends the search to inactive objects; without it Deep is not found.
    EXPECT_EQ(view.GetBoneByName("Deep", true)->parent(), hidden);
    // Four bones have ids 0 to 3, so 4 is the first one past the end.
    for (int id : {Instance::kNoBone, -1, 4, 1000}) EXPECT_EQ(view.GetBoneByID(id), nullptr) << id;
    EXPECT_EQ(view.GetBoneByName("", true), nullptr);
    EXPECT_EQ(view.GetBoneIDByName("Nowhere"), Instance::kNoBone);

    // Ids stop at 254: a bone further down the list has none.
    SceneObject* wide = SceneObject::Create("wide");
    // wide itself takes id 0, so b0 has id 1, b253 has 254 and b254 would need 255.
    for (int i = 0; i < 300; ++i) Child(wide, ("b" + std::to_string(i)).c_str());
    view.Cast(wide, false);
    EXPECT_EQ(view.GetBoneIDByName("b253"), 254);
    EXPECT_EQ(view.GetBoneIDByName("b254"), Instance::kNoBone);
    EXPECT_NE(view.GetBoneByName("b253", true), nullptr);
    // The limit holds for the lookup by name too, although the object exists and is active.
    EXPECT_EQ(view.GetBoneByName("b254", true), nullptr);
}

TEST_F(InstanceView, ComponentsOfAnInactiveObjectAreFoundWithoutWakingIt) {
    SceneObject* model = SceneObject::Create("model");
    model->SetActive(false);
    // Added while the object is inactive, so OnEnable has not run; the count stays 0 unless a
    // lookup activates the object.
    auto* counter = model->AddComponent<EnableCounter>();
    auto* box = model->AddComponent<engine::BoxCollider>();
    view.Cast(model, false);
    EXPECT_EQ(view.GetComponent<EnableCounter>(), counter);
    EXPECT_EQ(view.Boxcollider(), box);
    EXPECT_EQ(counter->enables, 0);
    EXPECT_FALSE(model->activeSelf());
    EXPECT_FALSE(view.IsActive());

    // The animator on the object culls while unseen; one found below it always animates.
    auto* own = model->AddComponent<engine::Animator>();
    EXPECT_EQ(view.ObjAnimation(), own);
    EXPECT_EQ(own->cullingMode(), engine::AnimatorCullingMode::CullUpdateTransforms);
    SceneObject* rider = SceneObject::Create("rider");
    auto* below = Child(rider, "mesh")->AddComponent<engine::Animator>();
    // Starts from another mode, so the AlwaysAnimate expected below can only come from the lookup.
    below->SetCullingMode(engine::AnimatorCullingMode::CullCompletely);
    view.Cast(rider, false);
    EXPECT_EQ(view.ObjAnimation(), below);
    EXPECT_EQ(below->cullingMode(), engine::AnimatorCullingMode::AlwaysAnimate);

    // Visibility reads the kept renderer only.
    auto* skin = Child(rider, "body")->AddComponent<SkinnedMeshRenderer>();
    // The skin exists but has not been looked up since the bind, so there is no kept renderer and
    // the answer is true. The Renderer() call that follows keeps it, and from then on its own
    // visibility counts.
    EXPECT_TRUE(view.IsVisible());
    EXPECT_EQ(view.Renderer(), skin);
    EXPECT_FALSE(view.IsVisible());
    skin->SetVisible(true);
    EXPECT_TRUE(view.IsVisible());
    // Disabling the kept renderer does not make the view report itself as unseen.
    skin->SetEnabled(false);
    EXPECT_TRUE(view.IsVisible());
}

TEST_F(InstanceView, ReplacingAPlaceholderKeepsItsPlaceAndTheNewObjectsOwnTurn) {
    SceneObject* holder = SceneObject::Create("holder");
    // Moves the holder off the origin so that local and world positions differ: the placeholder's
    // local (1, 2, 3) is (6, 2, 3) in the world, and a copy of the wrong one would fail.
    holder->SetPosition({5, 0, 0});
    struct Case {
        engine::Vector3 newEuler;
        engine::Vector3 wantEuler;
    };
    // A new object with a turn of its own keeps it (90 stays 90). One with no turn takes the
    // placeholder's 30.
    const Case cases[] = {{{0, 90, 0}, {0, 90, 0}}, {{0, 0, 0}, {0, 30, 0}}};
    for (const Case& c : cases) {
        SceneObject* placeholder = SceneObject::Create("_tempFxObj", holder);
        placeholder->SetLocalPosition({1, 2, 3});
        placeholder->SetLocalEulerAngles({0, 30, 0});
        placeholder->SetLocalScale({2, 2, 2});
        view.Cast(placeholder, false);
        // Created without a parent, so the holder it ends up under comes from the replacement.
        SceneObject* loaded = SceneObject::Create("fx");
        loaded->SetLocalEulerAngles(c.newEuler);
        EXPECT_EQ(view.ReplaceInstanceObject(loaded), placeholder);
        EXPECT_EQ(view.InstanceObject(), loaded);
        EXPECT_EQ(loaded->parent(), holder);
        ExpectNear(loaded->localPosition(), {1, 2, 3});
        ExpectNear(loaded->localScale(), {2, 2, 2});
        ExpectNear(loaded->localEulerAngles(), c.wantEuler, 1e-3f);
        EXPECT_TRUE(placeholder->activeSelf());  // handed back, not destroyed
    }
    Instance fresh;
    SceneObject* o = SceneObject::Create("o");
    // With nothing bound there is no old object to hand back, and the call simply binds the new
    // one.
    EXPECT_EQ(fresh.ReplaceInstanceObject(o), nullptr);
    EXPECT_EQ(fresh.InstanceObject(), o);
}

TEST_F(InstanceView, PlacementAndParentingWithAndWithoutAnObject) {
    // An empty view answers with an all-zero quaternion, which is not the identity (0, 0, 0, 1).
    // Callers must not use it as a rotation.
    EXPECT_EQ(view.Rotate(), (engine::Quaternion{0, 0, 0, 0}));
    EXPECT_EQ(view.LocalRotate(), (engine::Quaternion{0, 0, 0, 0}));
    EXPECT_EQ(view.Pos(), engine::Vector3{});
    EXPECT_EQ(view.Scale(), engine::Vector3{});
    EXPECT_EQ(view.GetLayer(), 0);
    view.SetPos({1, 1, 1});
    view.Parent(nullptr);
    view.SetLayer(3);  // nothing to do, nothing to fail

    SceneObject* mount = SceneObject::Create("mount");
    mount->SetPosition({0, 10, 0});
    mount->SetLocalEulerAngles({0, 90, 0});
    mount->SetLocalScale({2, 2, 2});
    SceneObject* o = SceneObject::Create("o");
    view.Cast(o, false);
    // A turn is set first so that the reset to identity by Parent can be seen.
    o->SetLocalEulerAngles({0, 45, 0});
    o->SetLocalScale({3, 3, 3});
    view.Parent(mount);
    EXPECT_EQ(o->parent(), mount);
    ExpectNear(view.LocalPos(), {});
    EXPECT_EQ(view.LocalRotate(), engine::Quaternion::identity());
    view.Parent(mount, {1, 0, 0});
    // The offset (1, 0, 0) is in the mount's space: scaled by 2 it is (2, 0, 0), turned 90 degrees
    // about y it is (0, 0, -2), and the mount's height adds 10.
    ExpectNear(view.Pos(), {0, 10, -2});
    view.UnParent();
    EXPECT_EQ(o->parent(), nullptr);
    // Leaving the parent keeps the world position.
    ExpectNear(view.Pos(), {0, 10, -2});
    // Sets a world turn that differs from the mount's 90, so keeping it under the mount requires a
    // local turn of -45.
    o->SetEulerAngles({0, 45, 0});
    view.ParentReserveRotation(mount, {0, 1, 0});
    ExpectNear(o->eulerAngles(), {0, 45, 0}, 1e-3f);
    ExpectNear(view.LocalPos(), {0, 1, 0});
    view.ParentFixedScale(mount, {0, 0, 1});
    EXPECT_EQ(view.LocalRotate(), engine::Quaternion::identity());
    // Replaces the scale of 3 given to the object at the start.
    EXPECT_EQ(view.Scale(), engine::Vector3::one());

    engine::Matrix4x4 m = engine::Matrix4x4::TRS({4, 5, 6}, engine::Quaternion::identity(), {0.5f, 0.5f, 0.5f});
    view.SetMatrix(m);
    // The object was last parented to the mount, so the matrix's translation is taken as a world
    // position and not as an offset from it.
    ExpectNear(view.Pos(), {4, 5, 6});
    EXPECT_EQ(view.Scale(), (engine::Vector3{0.5f, 0.5f, 0.5f}));

    // Cast with destroyOldObject gives the old object to the engine to destroy.
    engine::Ref<SceneObject> old(o);
    view.Cast(SceneObject::Create("next"), true);
    player.Tick(0.016);
    EXPECT_FALSE(old);
    EXPECT_EQ(view.InstanceObject()->name(), "next");
    // Destroyed behind the view's back: the view must notice by itself that its object is gone.
    engine::DestroyImmediate(view.InstanceObject());
    EXPECT_TRUE(view.Empty());
}

TEST_F(InstanceView, TheLayerWalkKeepsWhatIsAlreadySetSpecialLayersAndEffects) {
    const int target = engine::LayerMask::NameToLayer("Player");
    const int attach = engine::LayerMask::NameToLayer("AttachEffect");
    const int ui = engine::LayerMask::NameToLayer("UI");
    const int fight = engine::LayerMask::NameToLayer("FightingHideEffect");
    enum class Op { SetLayer, ExcludeSpecial, NoContainEffect };
    struct Case {
        Op op;
        std::vector<std::string> changed;  // the objects that end on the target; the rest keep theirs
    };
    // Objects that end on the target in all three walks. "already" was there from the start, but
    // "under" below it is missing, because the walk does not go below an object that is already on
    // the target.
    const std::vector<std::string> always = {"model", "a", "a1", "already"};
    // ui, fight and their children are in no list, so each walk stops at those layers. SetLayer
    // changes the rest. ExcludeSpecial also stops at the layer passed to it, here attach.
    // NoContainEffect goes through attach but stops at the two objects with effect names, together
    // with their children.
    const Case cases[] = {
        {Op::SetLayer, {"attach", "aChild", "hit_tempFxObj", "tChild", "modeleffect/zq_fire", "zChild"}},
        {Op::ExcludeSpecial, {"hit_tempFxObj", "tChild", "modeleffect/zq_fire", "zChild"}},
        {Op::NoContainEffect, {"attach", "aChild"}},
    };
    for (const Case& c : cases) {
        SceneObject* model = SceneObject::Create("model");
        std::map<std::string, SceneObject*> all{{"model", model}};
        // Parents are found by name through at(), which throws for an unknown one, so a parent has
        // to be added before its children.
        auto add = [&](const char* parent, const char* name, int layer) {
            SceneObject* o = SceneObject::Create(name, all.at(parent));
            o->SetLayer(layer);
            all[name] = o;
        };
        add("model", "a", 0);
        add("a", "a1", 0);
        add("model", "already", target);
        add("already", "under", 0);
        add("model", "ui", ui);
        add("ui", "uiChild", 0);
        add("model", "fight", fight);
        add("fight", "fChild", 0);
        add("model", "attach", attach);
        add("attach", "aChild", 0);
        add("model", "hit_tempFxObj", 0);
        add("hit_tempFxObj", "tChild", 0);
        // The slash belongs to the name of a single object; it is not a path to a child.
        add("model", "modeleffect/zq_fire", 0);
        add("modeleffect/zq_fire", "zChild", 0);
        all["a"]->SetActive(false);  // inactive objects change too
        // Layers are noted before the walk, since objects left alone must keep their own layer and
        // not merely miss the target.
        std::map<std::string, int> before;
        for (const auto& [name, o] : all) before[name] = o->layer();

        view.Cast(model, false);
        if (c.op == Op::SetLayer) view.SetLayer(target);
        if (c.op == Op::ExcludeSpecial) view.SetLayerExcludeSpecialLayer(target, attach);
        if (c.op == Op::NoContainEffect) view.SetLayerNoContainEffect(target);

        std::vector<std::string> changed = always;
        changed.insert(changed.end(), c.changed.begin(), c.changed.end());
        for (const auto& [name, o] : all) {
            const bool wantChanged = std::find(changed.begin(), changed.end(), name) != changed.end();
            EXPECT_EQ(o->layer(), wantChanged ? target : before[name]) << static_cast<int>(c.op) << " " << name;
        }
        EXPECT_EQ(view.GetLayer(), target);
        // Removes the tree at once; the next case builds another one with the same names.
        engine::DestroyImmediate(model);
    }
}

}  // namespace
