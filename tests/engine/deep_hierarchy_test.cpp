// Very deep object trees: every hierarchy walk works from a list, never a call per level, and a
// bundle cannot carry a template deeper than its writer makes.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/game_object_template.h"
#include "engine/clone.h"
#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

constexpr int kDeep = 200'000;

class Marker : public Component {};

TEST(DeepHierarchy, ActivationLookupPlacementCloneAndDestructionWalkAChainOf200000) {
    Player player;
    SceneObject* root = SceneObject::Create("root");
    SceneObject* leaf = root;
    for (int i = 1; i < kDeep; ++i) leaf = SceneObject::Create("n", leaf);
    leaf->SetName("leaf");
    leaf->AddComponent<Marker>();

    root->SetActive(false);
    EXPECT_FALSE(leaf->activeInHierarchy());
    EXPECT_EQ(SceneObject::Find("leaf"), nullptr);
    root->SetActive(true);
    EXPECT_TRUE(leaf->activeInHierarchy());
    EXPECT_EQ(SceneObject::Find("leaf"), leaf);
    EXPECT_NE(root->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 1u);

    // Moving the root moves the whole chain, worked out from the leaf.
    root->SetPosition({1, 2, 3});
    EXPECT_EQ(leaf->position().y, 2.0f);

    SceneObject* copy = Instantiate(root);
    ASSERT_NE(copy, nullptr);
    SceneObject* copiedLeaf = copy;
    while (copiedLeaf->childCount() == 1) copiedLeaf = copiedLeaf->GetChild(0);
    EXPECT_EQ(copiedLeaf->name(), "leaf");
    EXPECT_NE(copiedLeaf, leaf);

    Ref<SceneObject> leafRef(leaf);
    Destroy(root);
    Destroy(copy);
    player.Tick(0.02);
    EXPECT_FALSE(leafRef);
    EXPECT_EQ(player.rootCount(), 0);
}

// A template bundle whose nodes form a chain `depth` deep, written as the writer would write a
// flat one (each node "n", parent then fields) with the parents patched into a chain.
Bytes ChainTemplateBundle(int nodes) {
    BundleWriter w("deep");
    std::vector<TemplateNode> flat(static_cast<std::size_t>(nodes));
    for (std::size_t i = 0; i < flat.size(); ++i) {
        flat[i].name = "n";
        flat[i].parent = i == 0 ? -1 : 0;
    }
    EXPECT_TRUE(w.AddTemplate("view", flat)) << w.error();
    Bytes bytes = *w.ToBytes();
    // Node i starts 4 (count) + 30 i bytes into the payload: parent 4, name 4+1, tag 4+8, layer 4,
    // active 1, components 4. The only payload ends the file.
    const std::size_t payload = bytes.size() - 4 - 30 * flat.size();
    EXPECT_EQ(bytes[payload] | bytes[payload + 1] << 8 | bytes[payload + 2] << 16, nodes);
    for (std::size_t i = 1; i < flat.size(); ++i) {
        const std::uint32_t parent = static_cast<std::uint32_t>(i - 1);
        for (int b = 0; b < 4; ++b) bytes[payload + 4 + 30 * i + b] = static_cast<std::uint8_t>(parent >> (8 * b));
    }
    return bytes;
}

TEST(DeepHierarchy, ABundleRefusesATemplateDeeperThanTheWriterAllowsWithItsName) {
    Player player;
    {
        // As deep as the writer goes: it loads and instantiates.
        const auto bundle = AssetBundle::LoadFromMemory(ChainTemplateBundle(GameObjectTemplate::kMaxDepth + 1));
        ASSERT_TRUE(bundle);
        auto tmpl = bundle->LoadAsset<GameObjectTemplate>("view");
        ASSERT_TRUE(tmpl);
        SceneObject* made = Instantiate(tmpl);
        ASSERT_NE(made, nullptr);
        std::string path = "n";
        for (int i = 1; i < GameObjectTemplate::kMaxDepth; ++i) path += "/n";
        EXPECT_NE(made->FindByPath(path), nullptr);
        EXPECT_EQ(made->FindByPath(path + "/n"), nullptr);
        bundle->Unload(true);
    }
    LogCapture log;
    const auto bundle = AssetBundle::LoadFromMemory(ChainTemplateBundle(kDeep));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadAsset("view"), nullptr);
    EXPECT_TRUE(log.Has(LogType::Error, "nested deeper than 128"));
    EXPECT_TRUE(log.Has(LogType::Error, "'view'"));
    bundle->Unload(true);
}

}  // namespace
