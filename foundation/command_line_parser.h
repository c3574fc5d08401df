#pragma once
// Options of the form "--name=value", separated by blanks, in one map shared by the process.
//
//   CommandLineParser parser;
//   parser.ParseCommandLine("xclient --server=127.0.0.1 --port=9000");
//   parser.GetValue("port");  // "9000"
//
// A value ends at the first blank; text between options that does not begin with "--" is
// skipped. Releasing a parser empties the shared map. Main thread only.

#include <map>
#include <string>
#include <string_view>

class CommandLineParser {
public:
    CommandLineParser() = default;
    ~CommandLineParser();
    CommandLineParser(const CommandLineParser&) = delete;
    CommandLineParser& operator=(const CommandLineParser&) = delete;

    // Refills the map; true when every option was well formed. Without any "--" the map is left
    // as it was. An option without "=", or a name given a second time, ends the parse with false
    // and a logged error; the pairs before it stay.
    bool ParseCommandLine(std::string_view line);

    // The empty text when the key was not given.
    std::string GetValue(const std::string& key) const;

private:
    static std::map<std::string, std::string>& CommandMap();
};
