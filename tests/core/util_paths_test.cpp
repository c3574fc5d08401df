#include "core/util.h"

#include <gtest/gtest.h>

namespace {

TEST(UtilPaths, NormalizePath) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "/"},           {"a/b", "/a/b"},   {"/a/b", "/a/b"}, {"/a//b", "/a/b"},
        {"a///b", "/a//b"},  {"//a", "/a"},     {"////", "//"},   {"a/", "/a/"},
        {"a\\b", "/a\\b"},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(Util::NormalizePath(in), out) << in;
        std::string inPlace = in;
        PathRoots::NormalizeInPlace(inPlace);
        EXPECT_EQ(inPlace, out) << in;
        // A path reported as already normal must be one NormalizePath leaves alone.
        EXPECT_EQ(PathRoots::IsNormalized(in), std::string_view(in) == out) << in;
    }
}

TEST(UtilPaths, WritablePathIsTheRootAndTheNormalisedPath) {
    std::string saved = PathRoots::m_persistent_data_path;
    PathRoots::m_persistent_data_path = "/data/app";
    EXPECT_EQ(Util::GetWritablePath(""), "/data/app/");
    EXPECT_EQ(Util::GetWritablePath("pack/x.data"), "/data/app/pack/x.data");
    EXPECT_EQ(Util::GetWritablePath("/pack//x.data"), "/data/app/pack/x.data");
    PathRoots::m_persistent_data_path = saved;
}

}  // namespace
