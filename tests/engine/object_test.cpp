// Scene objects: hierarchy, lookup, handles, destruction and scene changes.
#include <gtest/gtest.h>

#include <set>

#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::Journal;
using engine_test::LogCapture;
using engine_test::Probe;

namespace {

// The scene change test expects exactly one FixedUpdate in its second tick, so another frame
// length could change the journal it compares.
constexpr double kFrame = 0.02;

// The two types have no behaviour; they exist so that a lookup by type has something to find and
// something to pass over.
class Marker : public Component {};
class OtherMarker : public Component {};

// As in the other tests with a log, LogCapture is declared before Player, so it is destroyed after
// it and still stands while the player shuts down.
TEST(SceneObjects, HierarchyKeepsChildrenInOrderAndRefusesCycles) {
    LogCapture log;
    Player player;
    auto* root = SceneObject::Create("root");
    auto* a = SceneObject::Create("a", root);
    auto* b = SceneObject::Create("b", root);
    auto* c = SceneObject::Create("c", root);
    // Switched off early for two uses: it must still be counted and listed as a child, and later
    // it serves as the inactive parent.
    b->SetActive(false);
    auto* grandchild = SceneObject::Create("g", a);

    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->GetChild(0), a);
    EXPECT_EQ(root->GetChild(1), b) << "inactive children are listed";
    EXPECT_EQ(root->GetChild(2), c);
    EXPECT_EQ(root->GetChild(3), nullptr);
    EXPECT_EQ(root->GetChild(-1), nullptr);
    EXPECT_EQ(grandchild->root(), root);
    EXPECT_TRUE(grandchild->IsChildOf(root));
    EXPECT_FALSE(root->IsChildOf(grandchild));

    // Accepting this would close the loop root, a, g, root, and a walk up the parents would never
    // end. A refusal returns false, logs an error and leaves the old parent in place.
    EXPECT_FALSE(root->SetParent(grandchild));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_TRUE(log.Has(LogType::Error, "cannot be the parent"));
    EXPECT_EQ(root->parent(), nullptr);

    // Moving to the end of another parent's list; the old list closes up.
    EXPECT_TRUE(a->SetParent(c));
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->GetChild(0), b);
    EXPECT_EQ(c->GetChild(0), a);
    // The chain is now g, a, c, root: the grandchild moved along with its parent, one level
    // deeper.
    EXPECT_EQ(grandchild->root(), root);

    // Under an inactive parent the subtree is inactive in the hierarchy.
    EXPECT_TRUE(c->SetParent(b));
    EXPECT_FALSE(grandchild->activeInHierarchy());
    EXPECT_TRUE(grandchild->activeSelf());
    // A null parent turns c into a root, placed after the existing one, which is why GetRoot(1)
    // finds it below.
    EXPECT_TRUE(c->SetParent(nullptr));
    EXPECT_TRUE(grandchild->activeInHierarchy());
    EXPECT_EQ(player.rootCount(), 2);
    EXPECT_EQ(player.GetRoot(1), c);
}

TEST(SceneObjects, NameTagLayerAndInstanceIds) {
    LogCapture log;
    Player player;
    auto* o = SceneObject::Create("cam");
    auto* m = o->AddComponent<Marker>();
    EXPECT_EQ(o->tag(), "Untagged");
    o->SetTag("MainCamera");
    EXPECT_TRUE(o->CompareTag("MainCamera"));
    EXPECT_EQ(m->name(), "cam") << "a component shares its object's name";
    m->SetName("renamed");
    EXPECT_EQ(o->name(), "renamed");

    o->SetLayer(31);
    EXPECT_EQ(o->layer(), 31);
    // The values just outside the valid range 0 to 31. Each is refused with one error and the
    // layer stays at 31, hence the two errors counted after the loop.
    for (int bad : {32, -1}) {
        o->SetLayer(bad);
        EXPECT_EQ(o->layer(), 31);
    }
    EXPECT_EQ(log.Count(LogType::Error), 2);

    std::set<int> ids;
    // Components and scene objects go into the same list because their ids must not collide with
    // each other either. A set drops duplicates, so equal sizes for the 52 entries mean that no id
    // repeats.
    std::vector<Object*> objects = {o, m};
    for (int i = 0; i < 50; ++i) objects.push_back(SceneObject::Create("x"));
    for (Object* obj : objects) ids.insert(obj->GetInstanceID());
    EXPECT_EQ(ids.size(), objects.size());
    const int id = o->GetInstanceID();
    o->SetName("again");
    player.Tick(kFrame);
    EXPECT_EQ(o->GetInstanceID(), id);
}

TEST(SceneObjects, FindByNameAndTagSeesOnlyActiveObjects) {
    Player player;
    // The hidden target is made before the visible one, so it comes first in scene order. Only its
    // parent is switched off, so the search has to go by the state in the hierarchy and not by the
    // object's own flag.
    auto* hiddenParent = SceneObject::Create("hiddenParent");
    auto* hidden = SceneObject::Create("target", hiddenParent);
    hidden->SetTag("MainCamera");
    hiddenParent->SetActive(false);
    auto* root = SceneObject::Create("root");
    auto* deep = SceneObject::Create("deep", SceneObject::Create("mid", root));
    auto* visible = SceneObject::Create("target");
    visible->SetTag("MainCamera");

    EXPECT_EQ(SceneObject::Find("target"), visible);
    EXPECT_EQ(SceneObject::FindWithTag("MainCamera"), visible);
    EXPECT_EQ(SceneObject::Find("deep"), deep);
    EXPECT_EQ(SceneObject::Find("missing"), nullptr);
    EXPECT_EQ(SceneObject::FindWithTag("zudang01"), nullptr);
    hiddenParent->SetActive(true);
    EXPECT_EQ(SceneObject::Find("target"), hidden) << "first in scene order";
}

TEST(SceneObjects, ComponentLookupInChildren) {
    Player player;
    auto* root = SceneObject::Create("root");
    // The inactive child comes first, so letting inactive objects in changes the answer from
    // onMarker to offMarker instead of leaving it the same.
    auto* off = SceneObject::Create("off", root);
    auto* on = SceneObject::Create("on", root);
    off->SetActive(false);
    auto* offMarker = off->AddComponent<Marker>();
    auto* onMarker = on->AddComponent<Marker>();
    auto* other = root->AddComponent<OtherMarker>();

    // GetComponent looks at the object itself only; both markers sit on children.
    EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(root->GetComponent<OtherMarker>(), other);
    // A lookup by base class also matches derived components.
    EXPECT_EQ(root->GetComponent<Component>(), other);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), onMarker);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true), offMarker);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(), std::vector<Marker*>{onMarker});
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true), (std::vector<Marker*>{offMarker, onMarker}));
    EXPECT_EQ(onMarker->GetComponent<Marker>(), onMarker);
}

TEST(SceneObjects, HandleHeldElsewhereReadsNullOnceDestroyed) {
    LogCapture log;
    Player player;
    auto* parent = SceneObject::Create("parent");
    auto* child = SceneObject::Create("child", parent);
    // Handles of several static types, made from raw pointers, from other handles and by copying.
    // They must all go null together, although only the parent is destroyed by name.
    Ref<SceneObject> parentRef = parent;
    Ref<SceneObject> childRef = child;
    Ref<Marker> markerRef = child->AddComponent<Marker>();
    Ref<Component> asComponent = markerRef;
    Ref<Object> asObject = childRef;
    Ref<SceneObject> copy = childRef;

    Destroy(parent);
    EXPECT_TRUE(childRef) << "destruction waits for the end of the frame";
    EXPECT_EQ(SceneObject::Find("child"), child);
    player.Tick(kFrame);

    for (bool alive : {static_cast<bool>(parentRef), static_cast<bool>(childRef), static_cast<bool>(markerRef),
                       static_cast<bool>(asComponent), static_cast<bool>(asObject), static_cast<bool>(copy)})
        EXPECT_FALSE(alive);
    EXPECT_EQ(childRef.Get(), nullptr);
    EXPECT_TRUE(childRef == nullptr);
    // Access through a dead handle throws instead of reading freed memory.
    EXPECT_THROW(childRef->name(), MissingReferenceError);
    EXPECT_EQ(SceneObject::Find("child"), nullptr);
    EXPECT_EQ(player.rootCount(), 0);

    // Destroying twice, or through a dead handle, does nothing.
    Destroy(childRef);
    DestroyImmediate(childRef);
    player.Tick(kFrame);

    auto* now = SceneObject::Create("now");
    Ref<SceneObject> nowRef = now;
    // As gives an empty handle when the object is not of the wanted type, while a cast to a base
    // type keeps the same object.
    Ref<Marker> wrongType = nowRef.As<Marker>();
    EXPECT_FALSE(wrongType);
    EXPECT_EQ(nowRef.As<Object>().Get(), now);
    DestroyImmediate(now);
    EXPECT_FALSE(nowRef) << "immediate destruction is visible at once";
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST(SceneObjects, NoComponentsOnAnObjectBeingDestroyed) {
    LogCapture log;
    // Tries to add a component to its own object while that object is being torn down.
    class AddsOnDestroy : public Component {
    protected:
        void OnDestroy() override {
            // Without this flag a null in added would prove nothing, as it would also be null if
            // the callback had never run.
            ran = true;
            added = sceneObject()->AddComponent<Marker>();
        }

    public:
        bool ran = false;
        Marker* added = nullptr;
    };
    Player player;
    auto* o = SceneObject::Create("o");
    auto* c = o->AddComponent<AddsOnDestroy>();
    Ref<AddsOnDestroy> ref = c;
    DestroyImmediate(o);
    ASSERT_TRUE(c->ran);  // memory is kept until the end of the frame
    EXPECT_EQ(c->added, nullptr);
    EXPECT_TRUE(log.Has(LogType::Error, "is being destroyed"));
    // The raw pointer c must not be used after this tick, so everything read through it is checked
    // before.
    player.Tick(kFrame);
}

TEST(SceneObjects, SceneChangeKeepsMarkedRootsAndDestroysTheRest) {
    LogCapture log;
    // The probes hold a pointer to the journal, so it is declared before the player and outlives
    // them.
    Journal j;
    Player player;
    auto* kept = SceneObject::Create("kept");
    kept->AddComponent<Probe>(&j, "Kept");
    auto* keptChild = SceneObject::Create("keptChild", kept);
    auto* leaving = SceneObject::Create("leaving", kept);  // taken out below: stays kept
    // Given a component, the call marks the object that carries it, and the children below that
    // root are kept with it.
    DontDestroyOnLoad(kept->GetComponent<Probe>());
    auto* dropped = SceneObject::Create("dropped");
    dropped->AddComponent<Probe>(&j, "Dropped");
    auto* droppedChild = SceneObject::Create("droppedChild", dropped);
    DontDestroyOnLoad(droppedChild);  // not a root: ignored
    EXPECT_TRUE(log.Has(LogType::Warning, "not a root object"));
    Ref<SceneObject> keptRef = kept, keptChildRef = keptChild, leavingRef = leaving;
    Ref<SceneObject> droppedRef = dropped, droppedChildRef = droppedChild;

    player.Tick(kFrame);
    // Now a root of its own, with no marked parent above it, yet it must survive the change.
    leaving->SetParent(nullptr);
    // Drops the lines of the first frame, so that the comparison below holds only what the scene
    // change and the second frame wrote.
    j.Clear();
    player.LoadScene("town");
    EXPECT_TRUE(droppedRef) << "the change happens at the start of the next frame";
    player.Tick(kFrame);

    EXPECT_EQ(player.activeSceneName(), "town");
    EXPECT_TRUE(keptRef && keptChildRef && leavingRef);
    EXPECT_TRUE(keptRef->keptAcrossScenes());
    EXPECT_FALSE(droppedRef);
    EXPECT_FALSE(droppedChildRef);
    // The order shows that the old scene is torn down before the first fixed step of the frame:
    // the dropped probe gets no update in frame 2, and the kept one gets its full round.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"Dropped:OnDisable@2", "Dropped:OnDestroy@2", "Kept:FixedUpdate@2",
                                                 "Kept:Update@2", "Kept:LateUpdate@2"}));
    // The roots are kept and leaving; keptChild still hangs below kept.
    EXPECT_EQ(player.rootCount(), 2);
}

}  // namespace
