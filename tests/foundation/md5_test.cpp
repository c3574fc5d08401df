/*
 * Checks MD5 digests of texts, streams and files against each other and against known values. A
 * stream fed in pieces must agree with the one-call form, and a file must agree with the same
 * bytes in memory.
 */
#include "foundation/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

TEST(Md5, KnownDigestsOfBuffersStreamsAndFiles) {
    EXPECT_EQ(Md5::OfText(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5::OfText("abc"), "9098b617171e5464c43a69093fed6963");
    Md5::Stream s;
    s.Update(std::string_view("a"));
    s.Update(std::string_view("bc"));
    EXPECT_EQ(s.Finish(), "9098b617171e5464c43a69093fed6963");
    EXPECT_EQ(s.Finish(), "d41d8cd98f00b204e9800998ecf8427e");  // starts over

    testing_support::TempDir dir;
    // Larger than one read piece, with embedded zeros.
    std::string big(200000, '\0');
    // 31 is odd, so i * 31 passes through all 256 byte values before it repeats, and a zero byte
    // turns up every 256 bytes.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    testing_support::WriteFile(dir / "f.bin", big);
    EXPECT_EQ(Md5::OfFile((dir / "f.bin").string()), Md5::OfText(big));
    EXPECT_FALSE(Md5::OfFile((dir / "missing").string()).has_value());
}

TEST(Md5, ComparedWithoutRegardToCase) {
    EXPECT_TRUE(Md5::Same("900150983CD24FB0D6963F7D28E17F72", "9098b617171e5464c43a69093fed6963"));
    // The first text is one digit short, so a matching beginning is not enough.
    EXPECT_FALSE(Md5::Same("900150983cd24fb0d6963f7d28e17f7", "9098b617171e5464c43a69093fed6963"));
    EXPECT_FALSE(Md5::Same("a00150983cd24fb0d6963f7d28e17f72", "9098b617171e5464c43a69093fed6963"));
}

TEST(Md5, ConcurrentDigestsDoNotShareState) {
    std::vector<std::thread> threads;
    // Sized before the threads start: each one writes its own element, and the vector never
    // reallocates under them.
    std::vector<std::string> results(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &results] {
            std::string r;
            // The lengths 100 to 107 give each thread a different digest, so state shared between
            // threads would show up as a wrong result.
            for (int i = 0; i < 200; ++i) r = Md5::OfText(std::string(100 + t, 'x'));
            results[t] = r;
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(results[t], Md5::OfText(std::string(100 + t, 'x')));
}

}  // namespace
