// docs/lua-api.md is what tools/luaapi writes from the client's own registrations, and it names
// every class member the demo's scripts reach by a class or table name.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Without XC_SOURCE_DIR the test must run from the top of the source tree.
fs::path Source() {
    const char* root = std::getenv("XC_SOURCE_DIR");
    return fs::path(root != nullptr ? root : ".");
}

// Runs the documentation tool with its output in `dir` and returns the text written. A failed run
// marks the test as failed, with the tool's log as message, but still returns whatever can be
// read.
std::string Generated(const fs::path& dir) {
    std::error_code ec;
    // The tool is found relative to the test program itself: from <build>/tests/some_test, two
    // steps up give <build>, so the working directory does not matter.
    const fs::path tool = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "tools/luaapi/luaapi";
    const fs::path out = dir / "lua-api.md";
    const std::string command = "'" + tool.string() + "' --out '" + out.string() + "' > '" + (dir / "log.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_support::ReadFile(dir / "log.txt");
    return testing_support::ReadFile(out);
}

// The members each section ("## Name") lists, by section.
std::map<std::string, std::set<std::string>> Sections(const std::string& doc) {
    std::map<std::string, std::set<std::string>> sections;
    std::istringstream in(doc);
    std::string current;
    // Captures the leading identifier of a code span and skips the rest up to the closing
    // backtick: `Open(name, id)` gives Open.
    static const std::regex member("`([A-Za-z_][A-Za-z0-9_]*)[^`]*`");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            current = line.substr(3);
            // Indexing alone creates the entry, so a class without listed members still counts as
            // documented.
            sections[current];
            continue;
        }
        // Only list items below a heading count; text before the first section is passed over.
        if (current.empty() || line.rfind("- ", 0) != 0) continue;
        for (std::sregex_iterator it(line.begin(), line.end(), member), end; it != end; ++it)
            sections[current].insert((*it)[1]);
    }
    return sections;
}

TEST(LuaApiDoc, TheCommittedReferenceIsWhatTheToolWritesNow) {
    testing_support::TempDir dir;
    const std::string now = Generated(dir.path());
    // Two unreadable files would both be empty and compare equal, so the generated text must not
    // be empty.
    ASSERT_FALSE(now.empty());
    EXPECT_TRUE(now == testing_support::ReadFile(Source() / "docs/lua-api.md"))
        << "docs/lua-api.md is stale: run build/tools/luaapi/luaapi --out docs/lua-api.md";
}

TEST(LuaApiDoc, EveryNameTheDemoCallsThroughAClassIsListed) {
    testing_support::TempDir dir;
    const auto sections = Sections(Generated(dir.path()));
    // Guards against a parse that finds no sections, where the loop below would skip every name.
    ASSERT_TRUE(sections.count("UI.ClickLuaListener"));
    // "Name.member" and "Name:member" where Name (dotted, capitalised) is a documented class or table.
    static const std::regex call(R"(\b([A-Z][A-Za-z0-9_]*(?:\.[A-Z][A-Za-z0-9_]*)*)[.:]([A-Za-z_][A-Za-z0-9_]*))");
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Source() / "examples/demo/scripts")) {
        if (entry.path().extension() != ".lua") continue;
        const std::string text = testing_support::ReadFile(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            std::string owner = (*it)[1];
            const std::string name = (*it)[2];
            // The longest documented prefix owns the name: "UI.UIManager.Instance" is UI.UIManager's.
            std::string full = owner + "." + name;
            // The whole match is itself a section, as when "UI.ClickLuaListener" stands alone and
            // is split into "UI" and "ClickLuaListener"; it names a class, not a member.
            if (sections.count(full)) continue;
            while (!sections.count(owner) && owner.find('.') != std::string::npos) owner.erase(owner.rfind('.'));
            if (!sections.count(owner)) continue;  // a table of the scripts' own
            ++checked;
            EXPECT_TRUE(sections.at(owner).count(name)) << owner << "." << name << " in " << entry.path().filename();
        }
    }
    // Keeps the test from passing when the pattern or the folder yields hardly any names to check.
    EXPECT_GT(checked, 50);
}

}  // namespace
