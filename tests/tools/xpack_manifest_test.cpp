// xpack manifest over real bundle files: the graph the client reads back, and refused trees.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/bundle_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"

namespace {

// Runs the tool in this process. When err is given it is overwritten with the error text of this
// run, and the normal output is dropped.
int RunXpack(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::ostringstream out, e;
    const int rc = xpack::Run(args, out, e);
    if (err) *err = e.str();
    return rc;
}

// ASSERT_TRUE needs a function that returns void, and its failure leaves only this helper: the
// calling test goes on. The empty text asset "t" gives the bundle some content, while the tests
// care about its name and dependencies.
void Write(const std::filesystem::path& file, const std::string& name, const std::vector<std::string>& deps) {
    engine::BundleWriter w(name);
    for (const auto& d : deps) w.AddDependency(d);
    w.AddText("t", {});
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(w.WriteToFile(file)) << w.error();
}

}  // namespace

TEST(XpackManifest, FiveBundlesAnswerTheirTransitiveDependencies) {
    testing_support::TempDir dir;
    const auto root = dir / "tree";
    // By stored name, by path below the root, and by a key that ends in the path.
    Write(root / "model/characters/hero", "tree/model/characters/hero",
          {"tree/model/model_shader", "model/characters/hero_anim"});
    Write(root / "model/characters/hero_anim", "tree/model/characters/hero_anim", {});
    Write(root / "model/model_shader", "/assetbundle/android/tree/model/model_shader", {});
    Write(root / "model/monster", "tree/model/monster", {"/assetbundle/android/tree/model/fx"});
    // Completes a chain of two steps: monster needs fx, and fx needs model_shader.
    Write(root / "model/fx", "tree/model/fx", {"tree/model/model_shader"});
    // The output lies inside the root, so the second run below meets the first run's manifest
    // among the bundles.
    const std::string out = (root / "tree").string();
    ASSERT_EQ(RunXpack({"manifest", "--root", root.string(), "--name", "tree/tree", "--out", out}), 0);
    // A second run over the tree with the manifest inside it leaves the manifest out.
    ASSERT_EQ(RunXpack({"manifest", "--root", root.string(), "--name", "tree/tree", "--out", out}), 0);

    auto bundle = engine::AssetBundle::LoadFromFile(out);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->name(), "tree/tree");
    auto m = bundle->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_TRUE(m);
    using V = std::vector<std::string>;
    // Names are paths below the root in sorted order, whatever form the stored name has:
    // "/assetbundle/android/tree/model/model_shader" comes back as "model/model_shader".
    EXPECT_EQ(m->GetAllAssetBundles(), (V{"model/characters/hero", "model/characters/hero_anim", "model/fx",
                                          "model/model_shader", "model/monster"}));
    // Dependencies keep the order in which the bundle declared them, so model_shader precedes
    // hero_anim although it sorts after it.
    EXPECT_EQ(m->GetAllDependencies("model/characters/hero"), (V{"model/model_shader", "model/characters/hero_anim"}));
    // The shader is reached only through fx, so it follows fx here and is absent from the direct
    // list below.
    EXPECT_EQ(m->GetAllDependencies("model/monster"), (V{"model/fx", "model/model_shader"}));
    EXPECT_EQ(m->GetDirectDependencies("model/monster"), V{"model/fx"});
}

TEST(XpackManifest, ADependencyOutsideTheRootOrAFileThatIsNoBundleIsAUsageError) {
    testing_support::TempDir dir;
    const auto root = dir / "tree";
    Write(root / "model/hero", "tree/model/hero", {"shader/shaderex"});
    std::string err;
    EXPECT_EQ(RunXpack({"manifest", "--root", root.string(), "--name", "m", "--out", (dir / "m").string()}, &err), 2);
    EXPECT_NE(err.find("shader/shaderex"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "m"));

    // Rewrites hero without its outside dependency, so that the text file is the only thing left
    // to refuse.
    Write(root / "model/hero", "tree/model/hero", {});
    testing_support::WriteFile(root / "model/readme.txt", "not a bundle");
    EXPECT_EQ(RunXpack({"manifest", "--root", root.string(), "--name", "m", "--out", (dir / "m").string()}, &err), 2);
    EXPECT_NE(err.find("model/readme.txt"), std::string::npos);
    EXPECT_EQ(RunXpack({"manifest", "--root", root.string(), "--out", (dir / "m").string()}), 2);
}
