#include "foundation/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Sha256, KnownDigestsAndCaseFreeComparison) {
    EXPECT_EQ(Sha256::OfText(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::OfText("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string zeros(3, '\0');
    const std::vector<std::uint8_t> bytes(3, 0);
    EXPECT_EQ(Sha256::OfBuffer(bytes), Sha256::OfText(zeros));

    const std::string abc = Sha256::OfText("abc");
    EXPECT_TRUE(Sha256::Same(abc, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    EXPECT_FALSE(Sha256::Same(abc, Sha256::OfText("abd")));
    // Only whole digests compare: an empty or cut expectation never matches.
    EXPECT_FALSE(Sha256::Same("", ""));
    EXPECT_FALSE(Sha256::Same(abc.substr(0, 63), abc.substr(0, 63)));
    EXPECT_FALSE(Sha256::IsDigest(abc.substr(0, 63) + "g"));
    EXPECT_TRUE(Sha256::IsDigest(abc));
}

}  // namespace
