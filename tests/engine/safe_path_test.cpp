#include "engine/safe_path.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string rel;
    engine::SafePath::Problem expected;
};

TEST(SafePath, ChecksEveryFormThatCouldLeaveTheRoot) {
    using P = engine::SafePath::Problem;
    const Case cases[] = {
        {"a/b.txt", P::None},
        {"/assetbundle/android/ui/main", P::None},
        {"dir/.hidden", P::None},
        {"a..b/c", P::None},
        {"", P::Empty},
        {"/", P::Empty},
        {"../etc/passwd", P::DotDotSegment},
        {"a/../../b", P::DotDotSegment},
        {"a/..", P::DotDotSegment},
        {"./a", P::DotSegment},
        {"a/./b", P::DotSegment},
        {"a//b", P::EmptySegment},
        {"//etc/passwd", P::EmptySegment},
        {"a/", P::EmptySegment},
        {"..\\x", P::Backslash},
        {"a\\b", P::Backslash},
        {"C:/Windows", P::DriveLetter},
        {"a/c:evil", P::DriveLetter},
        {std::string("a\0b", 3), P::Nul},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::SafePath::Check(c.rel), c.expected) << "path: " << c.rel;
    }
}

TEST(SafePath, JoinsUnderRootOrRefuses) {
    EXPECT_EQ(engine::SafePath::Join("/data", "/a/b"), "/data/a/b");
    EXPECT_EQ(engine::SafePath::Join("/data/", "a/b"), "/data/a/b");
    EXPECT_FALSE(engine::SafePath::Join("/data", "../x").has_value());
    EXPECT_FALSE(engine::SafePath::Join("/data", "").has_value());
}

TEST(SafePath, PlainFileNames) {
    EXPECT_TRUE(engine::SafePath::IsPlainFileName("config.pak"));
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x", "../x"}) {
        EXPECT_FALSE(engine::SafePath::IsPlainFileName(bad)) << bad;
    }
    EXPECT_FALSE(engine::SafePath::IsPlainFileName(std::string("a\0", 2)));
}

}  // namespace
