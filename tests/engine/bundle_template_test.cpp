// Templates stored in bundles: components made by registered type name, fields before Awake.
#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

// Records what the fields held when Awake ran, which shows whether they were set before it.
class Spinner : public Component {
public:
    float speed = 0;
    std::string label;
    // Starts at -1 because speed starts at 0: an Awake that ran too early would leave 0 here, one
    // that never ran leaves -1.
    float speedSeenInAwake = -1;
    int awakeCount = 0;

protected:
    void Awake() override {
        speedSeenInAwake = speed;
        ++awakeCount;
    }
};

class Marker : public Component {};

// Registers the component types for the length of one test. The destructor takes them out again
// even when a failed ASSERT_ leaves the test early, so the process-wide registry does not carry
// them into the next one.
struct Registered {
    Registered() {
        ComponentRegistry::Register<Spinner>("Spinner", [](Spinner& s, const nlohmann::json& f) {
            // A missing key gives the default, but a value of the wrong type makes value() throw,
            // and the assignments after it are then not reached.
            s.speed = f.value("speed", 0.0f);
            s.label = f.value("label", std::string());
        });
        // Registered without a function for its fields, so there is nothing to read for this type.
        ComponentRegistry::Register<Marker>("Marker");
    }
    ~Registered() {
        ComponentRegistry::Unregister("Spinner");
        ComponentRegistry::Unregister("Marker");
    }
};

// The parent is an index into the same node list, and -1 marks the root.
TemplateNode Node(int parent, std::string name, bool active = true) {
    TemplateNode n;
    n.parent = parent;
    n.name = std::move(name);
    n.active = active;
    return n;
}

// Sends the nodes through the writer and a load from memory, so the tests use stored templates.
// Unload(false) keeps the template alive for the caller and frees the bundle name for the next
// call.
std::shared_ptr<GameObjectTemplate> LoadView(const std::vector<TemplateNode>& nodes) {
    BundleWriter w("templates");
    EXPECT_TRUE(w.AddTemplate("view", nodes)) << w.error();
    w.SetMainAsset("view");
    auto bundle = AssetBundle::LoadFromMemory(*w.ToBytes());
    if (!bundle) return nullptr;
    auto t = std::dynamic_pointer_cast<GameObjectTemplate>(bundle->mainAsset());
    bundle->Unload(false);
    return t;
}

TEST(BundleTemplate, InstantiateBuildsTheTreeWithFieldsSetBeforeAwake) {
    Registered reg;
    Player player;
    LogCapture log;
    // Root has the children Hidden and Shown, and Deep sits under Hidden. Children are later found
    // in list order, so GetChild(0) is Hidden and GetChild(1) is Shown.
    std::vector<TemplateNode> nodes = {Node(-1, "Root"), Node(0, "Hidden", false), Node(1, "Deep"), Node(0, "Shown")};
    nodes[0].tag = "Player";
    nodes[0].layer = 5;
    nodes[0].components = {{"Spinner", {{"speed", 3.5}, {"label", "root"}}}, {"Marker", nlohmann::json::object()}};
    nodes[2].components = {{"Spinner", {{"speed", 1}}}};
    nodes[3].layer = 31;
    auto tmpl = LoadView(nodes);
    ASSERT_TRUE(tmpl);

    SceneObject* parent = SceneObject::Create("Canvas");
    SceneObject* root = Instantiate(tmpl, parent);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->parent(), parent);
    EXPECT_EQ(root->name(), "Root");
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_TRUE(root->activeInHierarchy());
    ASSERT_EQ(root->childCount(), 2);
    SceneObject* hidden = root->GetChild(0);
    EXPECT_EQ(hidden->name(), "Hidden");
    EXPECT_FALSE(hidden->activeSelf());
    ASSERT_EQ(hidden->childCount(), 1);
    SceneObject* deep = hidden->GetChild(0);
    // Deep is active itself, but its inactive parent keeps it inactive in the hierarchy, and that
    // is what holds back Awake.
    EXPECT_TRUE(deep->activeSelf());
    EXPECT_FALSE(deep->activeInHierarchy());
    EXPECT_EQ(root->GetChild(1)->layer(), 31);

    auto* spinner = root->GetComponent<Spinner>();
    ASSERT_TRUE(spinner);
    EXPECT_FLOAT_EQ(spinner->speed, 3.5f);
    EXPECT_EQ(spinner->label, "root");
    EXPECT_FLOAT_EQ(spinner->speedSeenInAwake, 3.5f);
    EXPECT_TRUE(root->GetComponent<Marker>());

    // Inside an inactive branch Awake waits for activation, and then sees the fields too.
    auto* deepSpinner = deep->GetComponent<Spinner>();
    ASSERT_TRUE(deepSpinner);
    EXPECT_EQ(deepSpinner->awakeCount, 0);
    hidden->SetActive(true);
    EXPECT_EQ(deepSpinner->awakeCount, 1);
    EXPECT_FLOAT_EQ(deepSpinner->speedSeenInAwake, 1.0f);

    // A second copy is a tree of its own.
    SceneObject* copy = Instantiate(tmpl);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, root);
    EXPECT_EQ(copy->parent(), nullptr);
    // Hidden was activated in the first tree only. The new copy starts from the template's values
    // again.
    EXPECT_FALSE(copy->GetChild(0)->activeSelf());
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Warning), 0);
}

TEST(BundleTemplate, AnInactiveRootStaysInactiveAndAwakesLater) {
    Registered reg;
    Player player;
    std::vector<TemplateNode> nodes = {Node(-1, "Off", false)};
    nodes[0].components = {{"Spinner", {{"speed", 2}}}};
    SceneObject* root = Instantiate(LoadView(nodes));
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->activeSelf());
    auto* s = root->GetComponent<Spinner>();
    // The component exists on the inactive object, but its Awake has not run yet.
    EXPECT_EQ(s->awakeCount, 0);
    root->SetActive(true);
    EXPECT_EQ(s->awakeCount, 1);
    EXPECT_FLOAT_EQ(s->speedSeenInAwake, 2.0f);
}

TEST(BundleTemplate, UnknownTypesAndBadFieldsAreLoggedAndSkipped) {
    Registered reg;
    Player player;
    LogCapture log;
    std::vector<TemplateNode> nodes = {Node(-1, "Root")};
    nodes[0].components = {{"Nobody", nlohmann::json::object()}, {"Spinner", {{"speed", "fast"}}}, {"Marker", {}}};
    // An empty pair of braces makes a JSON null, so the fields are replaced by an empty object to
    // leave Marker valid.
    nodes[0].components[2].fields = nlohmann::json::object();
    SceneObject* root = Instantiate(LoadView(nodes));
    ASSERT_TRUE(root);
    EXPECT_TRUE(log.Has(LogType::Warning, "unknown component type 'Nobody'"));
    EXPECT_TRUE(log.Has(LogType::Error, "fields of 'Spinner'"));
    EXPECT_EQ(root->componentCount(), 2);  // the Spinner stays, with its defaults
    // The string "fast" fails to convert before anything is assigned, so speed keeps its initial
    // 0.
    EXPECT_FLOAT_EQ(root->GetComponent<Spinner>()->speed, 0.0f);
    EXPECT_TRUE(root->GetComponent<Marker>());
}

TEST(BundleTemplate, NullDestroyedOrMalformedTemplatesGiveNull) {
    Registered reg;
    LogCapture log;
    auto tmpl = LoadView({Node(-1, "Root")});
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(Instantiate(tmpl), nullptr);  // no Player
    Player player;
    EXPECT_EQ(Instantiate(nullptr), nullptr);
    // Built directly because AddTemplate refuses a parent that is out of range. Index 7 does not
    // exist in a list of two.
    auto broken = std::make_shared<GameObjectTemplate>("broken", std::vector<TemplateNode>{Node(-1, "a"), Node(7, "b")});
    EXPECT_EQ(Instantiate(broken), nullptr);
    EXPECT_TRUE(log.Has(LogType::Error, "malformed"));
    Resources::UnloadAsset(tmpl);
    EXPECT_TRUE(tmpl->destroyed());
    EXPECT_EQ(Instantiate(tmpl), nullptr);
    // The failed calls leave nothing in the scene, not even the root "a" of the malformed
    // template, which is valid by itself.
    EXPECT_EQ(player.rootCount(), 0);
}

TEST(BundleTemplate, TheRegistryFindsTypesByNameAndByCppType) {
    Registered reg;
    ASSERT_TRUE(ComponentRegistry::IsRegistered("Spinner"));
    auto byName = ComponentRegistry::Find("Spinner");
    auto byType = ComponentRegistry::Find(std::type_index(typeid(Spinner)));
    ASSERT_TRUE(byName && byType);
    EXPECT_EQ(byType->name, "Spinner");
    EXPECT_FALSE(ComponentRegistry::Find(std::type_index(typeid(int))));
    // The destructor of reg will unregister the name once more at the end of the test, so doing it
    // twice has to be allowed.
    ComponentRegistry::Unregister("Spinner");
    EXPECT_FALSE(ComponentRegistry::IsRegistered("Spinner"));

    Player player;
    SceneObject* o = SceneObject::Create("o");
    // The entry found before Unregister can still create its component afterwards.
    Component* c = byName->create(*o);
    EXPECT_TRUE(dynamic_cast<Spinner*>(c));
}

}  // namespace
