/*
 * Tests the rules that keep a file path inside a root folder. The first group works on the text
 * alone: a relative path is either classed by its first problem or accepted, and joining refuses
 * whatever the check refuses. The last test uses real folders and a symbolic link, since spelling
 * alone cannot show where a link leads.
 */
#include "engine/safe_path.h"

#include <gtest/gtest.h>

namespace {

// The path is a std::string so that a case can carry a zero byte.
struct Case {
    std::string rel;
    engine::SafePath::Problem expected;
};

TEST(SafePath, ChecksEveryFormThatCouldLeaveTheRoot) {
    using P = engine::SafePath::Problem;
    // One leading slash is allowed and a second makes an empty segment. Dots count only as a whole
    // segment, so "a..b" passes while "a/.." does not, and a drive letter is refused in later
    // segments too.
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
    // The result has exactly one slash between root and path, whether both sides bring one, as
    // here, or only one does.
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
    // Kept out of the loop because its plain C strings would end at the zero byte and test just
    // "a".
    EXPECT_FALSE(engine::SafePath::IsPlainFileName(std::string("a\0", 2)));
}

}  // namespace

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

TEST(SafePath, IsWithinResolvesDotDotAndLinksBeforeComparingWholeSegments) {
    testing_support::TempDir dir;
    const std::filesystem::path root = dir / "data";
    std::filesystem::create_directories(root / "sub");
    std::filesystem::create_directories(dir / "dataset");
    // The link lies inside the root by its spelling but leads to a folder beside it, so only
    // resolving it reveals the way out.
    std::filesystem::create_directory_symlink(dir / "dataset", root / "escape");
    struct Case {
        std::filesystem::path path;
        bool within;
    };
    // Paths that do not exist yet can still be inside. "sub/../.." climbs from sub to the root and
    // then to its parent, so it is outside.
    const Case cases[] = {
        {root, true},
        {root / "sub", true},
        {root / "sub/", true},
        {root / "not/yet/made", true},
        {root / "sub/../..", false},
        {dir / "dataset", false},      // shares the root's spelling, not its folder
        {root / "escape", false},      // a link that leads out
        {root / "escape/x", false},
        {std::filesystem::path("data/sub"), false},  // relative: not an absolute folder of ours
    };
    for (const Case& c : cases) EXPECT_EQ(engine::SafePath::IsWithin(c.path.string(), root.string()), c.within) << c.path;
    // A trailing slash on the root makes no difference, while an empty root contains nothing.
    EXPECT_TRUE(engine::SafePath::IsWithin((root / "sub").string(), root.string() + "/"));
    EXPECT_FALSE(engine::SafePath::IsWithin(root.string(), ""));
}

}  // namespace
