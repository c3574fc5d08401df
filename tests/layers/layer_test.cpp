/*
 * Runs the layer check on the project's own tree and on small trees written to a temporary
 * directory. The fixture writes a tree that keeps the rules; each test then adds files to it and
 * compares the violations that come back. The project's tree is found through an environment
 * variable, or else is the current directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/layers/layer_check.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

fs::path SourceRoot() {
    const char* dir = std::getenv("XC_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

std::string Describe(const std::vector<layers::Violation>& found) {
    std::string text;
    for (const auto& v : found) text += v.file + ":" + std::to_string(v.line) + ": " + v.what + "\n";
    return text;
}

TEST(Layers, TheTreeKeepsItsLayers) {
    const fs::path root = SourceRoot();
    // This must stop the test: without the list, Check would find nothing and the test would pass.
    ASSERT_TRUE(fs::exists(root / "cmake" / "layers.txt")) << root;
    EXPECT_EQ(layers::ReadLayers(root).front(), "engine");
    const auto found = layers::Check(root);
    EXPECT_TRUE(found.empty()) << Describe(found);
}

// A small tree of three layers in which each kind of breach is made on purpose.
class LayerBreaches : public ::testing::Test {
protected:
    void SetUp() override {
        Write("cmake/layers.txt", "# bottom up\nlow\nmid\nhigh\n");
        Write("low/a.h", "#pragma once\n#include \"low/b.h\"\n");
        Write("mid/m.cpp", "#include \"low/a.h\"\n#include \"mid/m.h\"\n");
        // engine_lib is no layer of this small tree, and neither is the platform layer that
        // gameserver_lib stands on below, so both pass.
        Write("mid/CMakeLists.txt", "xc_library(mid DEPS low engine_lib)\n");
        Write("tests/mid/m_test.cpp", "#include \"mid/m.h\"\n#include \"tests/low/helper.h\"\n#include \"tests/support/temp_dir.h\"\n");
        Write("tests/mid/deps.cmake", "set(XC_TEST_DEPS gameserver_lib)\n");
    }
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir.path() / rel).parent_path());
        testing_support::WriteFile(dir.path() / rel, text);
    }
    std::vector<layers::Violation> Check() const { return layers::Check(dir.path()); }

    testing_support::TempDir dir;
};

TEST_F(LayerBreaches, ACleanTreePasses) { EXPECT_TRUE(Check().empty()) << Describe(Check()); }

TEST_F(LayerBreaches, EachUpwardReachIsFound) {
    struct Case {
        const char* file;
        const char* text;
        const char* what;
    };
    // Ranks here are low 0, mid 1, high 2. The fourth case has mid linking itself, which counts as
    // a breach for a library.
    const Case cases[] = {
        {"low/up.cpp", "#include \"low/a.h\"\n#include \"mid/m.h\"\n", "includes mid/m.h from a layer above"},
        {"mid/up.h", "#pragma once\n  #  include \"high/h.h\"\n", "includes high/h.h from a layer above"},
        {"low/CMakeLists.txt", "xc_library(low DEPS mid)\n", "links mid from a layer above"},
        {"mid/CMakeLists.txt", "xc_library(mid DEPS mid)\n", "links mid from a layer above"},
        {"tests/low/up_test.cpp", "#include \"mid/m.h\"\n", "includes mid/m.h from a layer above"},
        {"tests/low/helper_test.cpp", "#include \"tests/high/fixture.h\"\n", "includes tests/high/fixture.h from a layer above"},
        {"tests/low/deps.cmake", "set(XC_TEST_DEPS high)\n", "links high from a layer above"},
        {"low/b.cpp", "#include \"tests/support/temp_dir.h\"\n", "code outside tests/ includes tests/support/temp_dir.h"},
    };
    for (const Case& c : cases) {
        // Writes the base files again, since the mid/CMakeLists.txt case overwrites one of them
        // and then removes it.
        SetUp();
        Write(c.file, c.text);
        const auto found = Check();
        // Exactly one: the permitted includes in the same file must not be reported.
        ASSERT_EQ(found.size(), 1u) << c.file << "\n" << Describe(found);
        EXPECT_EQ(found[0].file, c.file);
        EXPECT_EQ(found[0].what, c.what);
        // SetUp does not delete added files, so a leftover would show up as a second violation in
        // the next case.
        fs::remove(dir.path() / c.file);
    }
}

TEST_F(LayerBreaches, ToolFixturesCountAtTheLayerTheyStandOn) {
    // Ranks are now platform 0, low 1, resources 2, high 3. xpack stands on resources, so low may
    // not use it (2 > 1) and high may; gameserver at 0 suits platform's own tests. The mid folders
    // are no longer listed and are not scanned.
    Write("cmake/layers.txt", "platform\nlow\nresources\nhigh\n");
    Write("tests/low/pack_test.cpp", "#include \"tools/xpack/xpack.h\"\n");
    Write("tests/platform/net_test.cpp", "#include \"tools/gameserver/server.h\"\n");
    Write("tests/high/pack_test.cpp", "#include \"tools/xpack/xpack.h\"\n");
    const auto found = Check();
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_EQ(found[0].file, "tests/low/pack_test.cpp");
}

}  // namespace
