// The bundle manifest asset: the graph as stored, transitive dependencies, and refused payloads.
#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/bundle_writer.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
namespace bf = engine::bundle_format;

namespace {

// Stores the manifest under the asset name the tests load it by. The caller must hold the returned
// bundle while it loads from it.
std::shared_ptr<AssetBundle> ManifestBundle(const bf::ManifestData& data, const char* name = "tree/tree") {
    BundleWriter w(name);
    EXPECT_TRUE(w.AddManifest("AssetBundleManifest", data));
    auto bytes = w.ToBytes();
    EXPECT_TRUE(bytes.has_value());
    return AssetBundle::LoadFromMemory(std::move(*bytes));
}

using V = std::vector<std::string>;

}  // namespace

TEST(BundleManifest, AnswersDirectAndTransitiveDependenciesEachOnceWithCyclesCut) {
    bf::ManifestData d;
    // The graph has two cycles, a to c to a and b to d to b, and d is reached from both b and c.
    d.bundles = {{"a", {"b", "c"}}, {"b", {"d"}}, {"c", {"d", "a"}}, {"d", {"b"}}, {"e", {}}};
    auto bundle = ManifestBundle(d);
    ASSERT_TRUE(bundle);
    auto m = bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type(), AssetType::AssetBundleManifest);
    EXPECT_STREQ(AssetTypeName(m->type()), "AssetBundleManifest");
    EXPECT_EQ(m->GetAllAssetBundles(), (V{"a", "b", "c", "d", "e"}));
    // Direct dependencies keep their stored order and are not sorted.
    EXPECT_EQ(m->GetDirectDependencies("c"), (V{"d", "a"}));
    // The direct ones, b and c, come first. Then b adds d, while c offers d again and a itself,
    // and both are dropped.
    EXPECT_EQ(m->GetAllDependencies("a"), (V{"b", "c", "d"}));
    EXPECT_EQ(m->GetAllDependencies("d"), (V{"b"}));
    EXPECT_TRUE(m->GetAllDependencies("e").empty());
    // An unknown bundle gives an empty list, the same answer as a known one without dependencies,
    // so the two cannot be told apart here.
    EXPECT_TRUE(m->GetAllDependencies("missing").empty());
    EXPECT_TRUE(m->GetDirectDependencies("missing").empty());
}

TEST(BundleManifest, WritesTheSameListOverAReusedOne) {
    bf::ManifestData d;
    d.bundles = {{"a", {"b", "c"}}, {"b", {"d"}}, {"c", {"d", "a"}}, {"d", {"b"}}, {"e", {}},
                 {"f", {"e", "c", "b"}}};
    auto bundle = ManifestBundle(d);
    ASSERT_TRUE(bundle);
    auto m = bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
    ASSERT_TRUE(m);
    // One list asked again and again, longer and shorter answers in turn, from a stale start.
    V reused{"stale-1", "stale-2", "stale-3", "stale-4", "stale-5", "stale-6", "stale-7"};
    // For "f" the direct e, c and b come first, e adds nothing, c adds d and a, and b offers only
    // d again. The order of the cases puts short answers after long ones, where leftovers would
    // show.
    const struct {
        const char* bundle;
        V all;
    } cases[] = {
        {"f", {"e", "c", "b", "d", "a"}}, {"d", {"b"}}, {"a", {"b", "c", "d"}}, {"e", {}},
        {"missing", {}},                  {"c", {"d", "a", "b"}},
    };
    for (const auto& c : cases) {
        m->GetAllDependencies(c.bundle, reused);
        EXPECT_EQ(reused, c.all) << c.bundle;
        EXPECT_EQ(m->GetAllDependencies(c.bundle), c.all) << c.bundle;
    }
}

TEST(BundleManifest, RefusesPayloadsOutOfShape) {
    struct Case {
        const char* what;
        bf::ManifestData data;
        int cut;  // bytes taken off the encoded payload
    };
    const Case cases[] = {
        {"truncated", {{{"a", {"b"}}, {"b", {}}}}, 3},
        {"unnamed bundle", {{{"", {}}}}, 0},
        {"listed twice", {{{"a", {}}, {"a", {}}}}, 0},
        {"unknown dependency", {{{"a", {"zz"}}}}, 0},
    };
    for (const Case& c : cases) {
        Bytes payload = bf::Encode(c.data);
        // A cut of 0 leaves the payload whole, so those cases fail on their content. Encode writes
        // such data without complaint, and the checking is left to Decode.
        payload.resize(payload.size() - c.cut);
        bf::ManifestData out;
        std::string error;
        EXPECT_FALSE(bf::Decode(payload, out, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The same through a bundle: a logged error and no asset; the bundle stays readable.
    engine_test::LogCapture log;
    bf::ManifestData bad;
    bad.bundles = {{"a", {"zz"}}};
    // The writer accepts the bad manifest and the bundle opens; the error appears only when the
    // asset is loaded.
    auto bundle = ManifestBundle(bad, "tree/bad");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest"), nullptr);
    EXPECT_TRUE(log.Has(LogType::Error, "does not list"));
}
