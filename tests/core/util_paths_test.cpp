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
    // A doubled separator at every place of paths long enough to be read eight bytes at a time,
    // and the same paths with a single one there.
    for (std::size_t length : {9u, 16u, 17u, 25u, 40u}) {
        for (std::size_t at = 2; at + 1 < length; ++at) {
            std::string path = "/" + std::string(length - 1, 'a');
            path[at] = '/';
            EXPECT_TRUE(PathRoots::IsNormalized(path)) << path;
            path[at + 1] = '/';
            EXPECT_FALSE(PathRoots::IsNormalized(path)) << path;
            EXPECT_NE(Util::NormalizePath(path), path);
        }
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
