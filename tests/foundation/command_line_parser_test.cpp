/*
 * Checks how "--name=value" options are read from a command line into a map that all parsers
 * share. A table of lines covers the syntax; a second test covers when the map is kept, refilled
 * and emptied.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/command_line_parser.h"

namespace {

struct Case {
    const char* line;
    bool ok;
    std::map<std::string, std::string> expected;  // every name that must be present
    // GetValue gives "" for an unknown name, so this check cannot tell a missing option from one
    // with an empty value.
    std::vector<std::string> absent;
};

// A failed parse keeps what it read before the fault: "--a=1 --flag" still yields a, while "--flag
// --a=1" yields nothing. A repeated name fails too and keeps its first value.
TEST(CommandLineParser, ParsesOptionsAsTheyAreWritten) {
    const Case cases[] = {
        {"--a=1 --b=2", true, {{"a", "1"}, {"b", "2"}}, {"c"}},
        {"xclient.exe -v --a=1 junk words --b=2", true, {{"a", "1"}, {"b", "2"}}, {"-v", "junk"}},
        {"--url=http://h/?x=1&y=2 --empty=", true, {{"url", "http://h/?x=1&y=2"}, {"empty", ""}}, {}},
        {"--name=two words --next=3", true, {{"name", "two"}, {"next", "3"}}, {"words"}},
        {"--last=runs to the end", true, {{"last", "runs"}}, {"to"}},
        {"--tail=x--y", true, {{"tail", "x--y"}}, {"y"}},
        {"--a=1  --b=2", true, {{"a", "1"}, {"b", "2"}}, {}},
        {"--=v", true, {{"", "v"}}, {}},
        {"--a=1 --flag", false, {{"a", "1"}}, {"flag"}},
        {"--flag --a=1", false, {}, {"a", "flag"}},
        {"--a=1 --a=2", false, {{"a", "1"}}, {}},
    };
    // One parser serves all rows; every line holds an option marker, so each parse drops the row
    // before.
    CommandLineParser parser;
    for (const Case& c : cases) {
        EXPECT_EQ(parser.ParseCommandLine(c.line), c.ok) << c.line;
        for (const auto& [name, value] : c.expected) EXPECT_EQ(parser.GetValue(name), value) << c.line << " / " << name;
        for (const std::string& name : c.absent) EXPECT_EQ(parser.GetValue(name), "") << c.line << " / " << name;
    }
}

TEST(CommandLineParser, MapIsSharedRefilledAndEmptiedOnRelease) {
    CommandLineParser parser;
    ASSERT_TRUE(parser.ParseCommandLine("--a=1 --b=2"));

    // A line without any option leaves the map as it was.
    EXPECT_FALSE(parser.ParseCommandLine("no options here - or -here"));
    EXPECT_EQ(parser.GetValue("a"), "1");

    // Any other parse starts from an empty map.
    ASSERT_TRUE(parser.ParseCommandLine("--c=3"));
    EXPECT_EQ(parser.GetValue("a"), "");
    EXPECT_EQ(parser.GetValue("c"), "3");

    {
        // The inner scope is there for its end: destroying this second parser empties the map
        // while the first one is still alive.
        CommandLineParser other;
        EXPECT_EQ(other.GetValue("c"), "3") << "one map for the process";
    }
    EXPECT_EQ(parser.GetValue("c"), "") << "releasing a parser empties the map";
}

}  // namespace
