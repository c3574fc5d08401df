/*
 * Walks a source tree and reports each quoted include or library link that reaches into a layer
 * ranked above the folder's own. Check reads the layer names, turns their order into ranks, and
 * scans each layer's folder and then its folder under tests/. CheckFolder passes source files to
 * CheckIncludes and build files to CheckLinks, and both append to one shared list of violations. A
 * name that is no layer has rank -1 and therefore passes, which lets outside libraries through.
 */
#include "tests/layers/layer_check.h"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace layers {

namespace {

// Headers of tools that tests may use as fixtures, with the layer each stands on.
const std::map<std::string, std::string> kFixtureHeaders = {
    {"tools/xpack/xpack.h", "resources"},
    {"tools/gameserver/server.h", "platform"},
    {"tools/httpserve/loopback_server.h", "engine"},
    {"tools/updateserver/update_server.h", "resources"},
};
// The same tools under their link names. CheckLinks looks here, CheckIncludes in the header map,
// so a new fixture needs an entry in both; without one it counts as no layer and is not reported.
const std::map<std::string, std::string> kFixtureLibraries = {
    {"xpack_lib", "resources"},
    {"gameserver_lib", "platform"},
    {"httpserve_lib", "engine"},
    {"updateserver_lib", "resources"},
};

class Ranks {
public:
    explicit Ranks(const std::vector<std::string>& names) {
        // The position in the list is the rank, so 0 is the bottom layer.
        for (std::size_t i = 0; i < names.size(); ++i) rank_[names[i]] = static_cast<int>(i);
    }
    // -1 for a name that is no layer.
    int Of(const std::string& name) const {
        auto it = rank_.find(name);
        return it == rank_.end() ? -1 : it->second;
    }

private:
    std::map<std::string, int> rank_;
};

bool IsSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".c";
}

// Without a slash, find gives npos and the whole string comes back: "low/a.h" gives "low", "a.h"
// gives "a.h".
std::string FirstSegment(const std::string& path) { return path.substr(0, path.find('/')); }

// Checks every quoted include of one file against what its folder may use.
void CheckIncludes(const fs::path& root, const fs::path& file, const Ranks& ranks, int own, bool isTest,
                   std::vector<Violation>& out) {
    // Blanks are allowed around the '#', but the match is tied to the line's start, so an include
    // behind "//" is not counted. Angle-bracket includes do not match either.
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::ifstream in(file);
    std::string line;
    int number = 0;
    const std::string rel = fs::relative(file, root).generic_string();
    while (std::getline(in, line)) {
        ++number;
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = m[1];
        const std::string top = FirstSegment(target);
        int rank = ranks.Of(top);
        if (top == "tests") {
            // Drops the six characters of "tests/", so "tests/low/helper.h" is ranked by "low".
            const std::string rest = target.substr(6);
            const std::string folder = FirstSegment(rest);
            if (!isTest) {
                // Reported whatever the rank; the continue keeps the same include from being
                // reported a second time below.
                out.push_back({rel, number, "code outside tests/ includes " + target});
                continue;
            }
            if (folder == "support") continue;
            rank = ranks.Of(folder);
            if (rank < 0) continue;
        } else if (auto f = kFixtureHeaders.find(target); isTest && f != kFixtureHeaders.end()) {
            // The path begins with "tools", so the rank comes from the layer the fixture stands
            // on. This holds for tests only.
            rank = ranks.Of(f->second);
        }
        // Equal ranks pass, and so does -1, because own is the rank of a listed layer and thus at
        // least 0.
        if (rank > own) out.push_back({rel, number, "includes " + target + " from a layer above"});
    }
}

// xc_library(<name> DEPS ...) of a folder's CMakeLists.txt, and the XC_TEST_DEPS of a test folder:
// every layer they name must be below (a library) or at or below (tests) the folder's own.
void CheckLinks(const fs::path& root, const fs::path& file, const Ranks& ranks, int own, bool isTest,
                std::vector<Violation>& out) {
    std::ifstream in(file);
    std::stringstream ss;
    // The file is read whole because a call may run over several lines.
    ss << in.rdbuf();
    const std::string text = ss.str();
    // The capture ends at the first closing parenthesis: "xc_library(mid DEPS low engine_lib)"
    // yields " low engine_lib".
    static const std::regex library(R"(xc_library\(\s*[a-z_]+\s+DEPS([^)]*)\))");
    static const std::regex testDeps(R"(set\(\s*XC_TEST_DEPS([^)]*)\))");
    static const std::regex word(R"([A-Za-z0-9_:]+)");
    std::smatch m;
    if (!std::regex_search(text, m, isTest ? testDeps : library)) return;
    const std::string deps = m[1];
    const std::string rel = fs::relative(file, root).generic_string();
    // The iterator points into deps, so that string has to outlive the loop.
    for (std::sregex_iterator it(deps.begin(), deps.end(), word), end; it != end; ++it) {
        const std::string dep = it->str();
        int rank = ranks.Of(dep);
        if (auto f = kFixtureLibraries.find(dep); f != kFixtureLibraries.end()) rank = ranks.Of(f->second);
        if (rank < 0) continue;
        // A library may not name its own layer, but the tests of a layer may link it. The line is
        // 0 because the match is made on the whole text.
        if (rank > own || (rank == own && !isTest)) out.push_back({rel, 0, "links " + dep + " from a layer above"});
    }
}

void CheckFolder(const fs::path& root, const fs::path& folder, const Ranks& ranks, int own, bool isTest,
                 std::vector<Violation>& out) {
    // A listed layer need not have a folder or tests; the directory iterator would throw on a
    // missing path.
    if (!fs::is_directory(folder)) return;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const fs::path& p = entry.path();
        if (IsSource(p)) CheckIncludes(root, p, ranks, own, isTest, out);
        const std::string name = p.filename().string();
        if (name == "CMakeLists.txt" || name == "deps.cmake") CheckLinks(root, p, ranks, own, isTest, out);
    }
}

}  // namespace

std::vector<std::string> ReadLayers(const fs::path& root) {
    std::vector<std::string> names;
    std::ifstream in(root / "cmake" / "layers.txt");
    std::string line;
    static const std::regex name(R"(^[a-z_]+$)");
    // The whole line must be lowercase letters and underscores, so blank lines and "# bottom up"
    // are dropped. A file that cannot be opened gives an empty list.
    while (std::getline(in, line))
        if (std::regex_match(line, name)) names.push_back(line);
    return names;
}

// With no layer names nothing is scanned and the result is empty, so a caller should make sure the
// list exists first.
std::vector<Violation> Check(const fs::path& root) {
    const std::vector<std::string> names = ReadLayers(root);
    const Ranks ranks(names);
    std::vector<Violation> out;
    for (const std::string& layer : names) {
        const int own = ranks.Of(layer);
        CheckFolder(root, root / layer, ranks, own, false, out);
        CheckFolder(root, root / "tests" / layer, ranks, own, true, out);
    }
    return out;
}

}  // namespace layers
