// `xclient --progress` away from a terminal: the loading panel's percentage and tip as whole
// lines on stderr, one per change; and `--snapshot-ui` given twice, once at a frame and once at
// the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"

namespace {

namespace fs = std::filesystem;

// Packs a tiny set of scripts with xpack, runs the built xclient on it as a child process and
// judges the run by its exit status, its stderr and the pictures it leaves. Client finds the
// program from the test's own location, two folders up and then app/xclient/xclient, so it depends
// on Linux's /proc and on the build tree's layout. If the link cannot be read, the path becomes a
// relative one, and the test's exists check is there to stop on a wrong path.
fs::path Client() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "app" / "xclient" / "xclient";
}

// Returns what follows the prefix on each line that starts with it; rfind with position 0 matches
// only at the start of the line.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

TEST(XclientProgress, ThePanelsPercentageAndTipAreWholeLinesOnePerChange) {
    const fs::path client = Client();
    ASSERT_TRUE(fs::exists(client)) << client;
    testing_support::TempDir dir;
    const fs::path src = dir.path() / "src";
    testing_support::WriteFile(src / "platform/platform.lua",
                               "PlatformTable = { common = { plat_name = \"test\", skip_update = 1 } }\n"
                               "function DeleteTable(name) _G[name] = nil end\n");
    testing_support::WriteFile(src / "scriptspak/engineconfig.lua", "ConfigTable = { log_by_agent_write = 1 }\n");
    // This tip is the text the first progress line must carry.
    testing_support::WriteFile(src / "misc/loading.lua", "LoadingModule = { loading_tips_defalut = 'Warming up' }\n");
    std::ostringstream out, err;
    // Writes into the source folder, so it has to run before the package is made from that folder.
    ASSERT_EQ(xpack::Run({"versions", "--out", src.string(), "--version", "1000", "--level", "1"}, out, err), 0) << err.str();
    ASSERT_EQ(xpack::Run({"package", "--id", "com.xc.demo", "--source", src.string(), "--out", (dir.path() / "package").string(), "--time", "0"},
                         out, err),
              0)
        << err.str();

    const fs::path early = dir.path() / "early.png", last = dir.path() / "last.png";
    // Paths are in single quotes for the shell. Stdout and stderr go to separate files because
    // only stderr is examined.
    const std::string command = "'" + client.string() + "' --package '" + (dir.path() / "package").string() + "' --data '" +
                                (dir.path() / "data").string() + "' --cache '" + (dir.path() / "cache").string() +
                                "' --quiet --frames 90 --progress --snapshot-ui '" + early.string() + "@3' --snapshot-ui '" +
                                last.string() + "' > '" + (dir.path() / "out.txt").string() + "' 2> '" +
                                (dir.path() / "err.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << testing_support::ReadFile(dir.path() / "err.txt");
    EXPECT_TRUE(fs::exists(early));
    EXPECT_TRUE(fs::exists(last));

    const std::string stderrText = testing_support::ReadFile(dir.path() / "err.txt");
    // A carriage return would mean the line was redrawn in place, as on a terminal.
    EXPECT_EQ(stderrText.find('\r'), std::string::npos);
    const std::vector<std::string> lines = Lines(stderrText, "xclient: loading ");
    ASSERT_FALSE(lines.empty()) << stderrText;
    EXPECT_EQ(lines.front(), "Warming up");
    // Compares neighbours only: a text may come back later, but not twice in a row.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i], lines[i - 1]) << i;
    // One line with a percentage is enough, so the test does not depend on which values a run
    // happens to show.
    bool percent = false;
    for (const std::string& l : lines) percent = percent || l.find('%') != std::string::npos;
    EXPECT_TRUE(percent) << stderrText;

    // The two pictures cannot both be taken at the end, nor both at a frame.
    for (const char* twice : {"' --snapshot-ui a.png --snapshot-ui b.png", "' --snapshot-ui a.png@2 --snapshot-ui b.png@3"}) {
        // Each text in the list begins with the quote that closes the --data path.
        const std::string bad = "'" + client.string() + "' --package '" + (dir.path() / "package").string() + "' --data '" +
                                (dir.path() / "data").string() + twice + " > /dev/null 2>&1";
        EXPECT_NE(std::system(bad.c_str()), 0) << twice;
    }
}

}  // namespace
