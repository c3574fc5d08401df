#pragma once
// Parts of a package built by xpack for the tests that run the client: the loading panel's view
// and the shader and model bundles the Lua start waits for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

#include "engine/assets/bundle_writer.h"
#include "resources/version_list.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"

namespace package_parts {

// The demo's loading-panel template and pictures (the demo's Latin font stands in for the
// Chinese one the demo copies from the system). The template bundle goes to `out`, its title
// texture beside the package's other UI textures; both are named in the package's version list.
inline void BuildPanelBundle(const std::filesystem::path& package, const std::filesystem::path& out) {
    namespace fs = std::filesystem;
    const char* root = std::getenv("XC_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    testing_support::TempDir src;
    fs::copy(fs::path(root) / "examples/demo/ui/first_loading_view", src.path(), fs::copy_options::recursive);
    fs::copy_file(fs::path(root) / "examples/demo/ui/fonts/DejaVuSans.ttf", src.path() / "wqy-microhei.ttc");
    const std::pair<const char*, fs::path> bundles[] = {
        {"first_loading_view_bundle.json", out},
        {"first_loading_tex_title.json", package / "assetbundle/android/ugui/uitexture/first_loading_tex____title"},
    };
    for (const auto& [description, target] : bundles) {
        fs::create_directories(target.parent_path());
        std::ostringstream o, e;
        ASSERT_EQ(xpack::Run({"bundle", "--source", src.str(), "--description", (src.path() / description).string(), "--out",
                              target.string(), "--version-list", (package / std::string(VersionList::kPackagedList)).string(),
                              "--root", package.string()},
                             o, e),
                  0)
            << e.str();
    }
}

// The model registry's start-up bundles: auxiliary textures, the circle shadow's template and the
// manifest of the model tree, named in `versionList`.
inline void BuildModelStartBundles(const std::filesystem::path& package, const std::filesystem::path& versionList) {
    const std::filesystem::path models = package / "assetbundle/android/model_and_effect";
    std::filesystem::create_directories(models / "model/other");
    engine::BundleWriter aux("model_and_effect/model/model_auxtex");
    aux.AddText("aux", {});
    ASSERT_TRUE(aux.WriteToFile(models / "model/model_auxtex"));
    engine::BundleWriter shadow("model_and_effect/model/other/circleshadow");
    engine::TemplateNode root;
    root.name = "circleshadow";
    shadow.AddTemplate("circleshadow", {root});
    ASSERT_TRUE(shadow.WriteToFile(models / "model/other/circleshadow"));
    xpack::ManifestOptions m;
    m.root = models;
    m.name = "model_and_effect/model_and_effect";
    m.out = models / "model_and_effect";
    xpack::BuildManifest(m);
    xpack::AddToVersionList(versionList, package,
                            {"/assetbundle/android/model_and_effect/model/model_auxtex",
                             "/assetbundle/android/model_and_effect/model/other/circleshadow",
                             "/assetbundle/android/model_and_effect/model_and_effect"});
    // The scene manifest, which the Lua start waits for as well: one scene without components.
    const std::filesystem::path maps = package / "assetbundle/android/map";
    std::filesystem::create_directories(maps);
    engine::BundleWriter sceneManifest("map/map");
    sceneManifest.AddManifest("AssetBundleManifest", {{{"scene/empty", {}}}});
    ASSERT_TRUE(sceneManifest.WriteToFile(maps / "map"));
    xpack::AddToVersionList(versionList, package, {"/assetbundle/android/map/map"});
}

// The four shader bundles of the registry, one shader each, named in `versionList`; `scratch` is
// a folder for the list.
inline void BuildShaderBundles(const std::filesystem::path& package, const std::filesystem::path& versionList,
                               const std::filesystem::path& scratch) {
    testing_support::WriteFile(scratch / "shaders.json", R"({"shader/shaderex": [{"name": "Z9/Default"}],
        "model_and_effect/model/model_shader": [{"name": "Z9/Model"}],
        "model_and_effect/effect/effect_shader": [{"name": "Z9/Effect"}], "map/sceneshader": [{"name": "Z9/Scene"}]})");
    xpack::ShaderBundleOptions b;
    b.list = scratch / "shaders.json";
    b.out = package;
    b.versionList = versionList;
    xpack::BuildShaderBundles(b);
    BuildModelStartBundles(package, versionList);
}

}  // namespace package_parts
