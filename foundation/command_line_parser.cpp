/*
 * Cuts a command line into views of its option tokens first, then splits each at "=" and stores
 * the pairs in one function-local static map. All parser objects share that map, so GetValue on
 * one sees what another parsed, until any of them is destroyed.
 */
#include "foundation/command_line_parser.h"

#include <vector>

#include "foundation/qlog.h"

std::map<std::string, std::string>& CommandLineParser::CommandMap() {
    static std::map<std::string, std::string> m_command_map;
    return m_command_map;
}

CommandLineParser::~CommandLineParser() { CommandMap().clear(); }

bool CommandLineParser::ParseCommandLine(std::string_view line) {
    const size_t first = line.find("--");
    if (first == std::string_view::npos) return false;

    std::vector<std::string_view> tokens;
    std::string_view rest = line.substr(first);
    while (true) {
        const size_t start = rest.find("--");
        if (start == std::string_view::npos) break;
        const size_t blank = rest.find(' ', start);
        if (blank == std::string_view::npos) {
            // The last option has no blank behind it and runs to the end of the line.
            tokens.push_back(rest.substr(start));
            break;
        }
        tokens.push_back(rest.substr(start, blank - start));
        rest = rest.substr(blank + 1);
    }

    std::map<std::string, std::string>& map = CommandMap();
    map.clear();
    for (std::string_view token : tokens) {
        token.remove_prefix(2);
        // Only the first "=" splits, so "--a=b=c" stores "b=c" under "a", and "--a=" stores an
        // empty value.
        const size_t eq = token.find('=');
        if (eq == std::string_view::npos) {
            QLog::LogError("CommandLineParser: option --{0} has no value", token);
            return false;
        }
        std::string name(token.substr(0, eq));
        // emplace never overwrites, so on a repeated name the first value stays in the map.
        if (!map.emplace(name, std::string(token.substr(eq + 1))).second) {
            QLog::LogError("CommandLineParser: option --{0} is given twice", name);
            return false;
        }
    }
    return true;
}

std::string CommandLineParser::GetValue(const std::string& key) const {
    const auto& map = CommandMap();
    auto it = map.find(key);
    return it != map.end() ? it->second : std::string();
}
