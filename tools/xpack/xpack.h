#pragma once
// xpack: builds the package folder the client reads (its bundle-name map, scrambled texts and
// data, stored names) from a source folder.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/package_settings.h"

namespace xpack {

// Bad input (options, source names, patterns): the tool reports it and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be read or written: exit 1.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PackageOptions {
    std::filesystem::path source;
    std::filesystem::path out;  // missing or empty
    std::string id = PackageSettings::kDefaultPackageId;
    std::uint64_t packTime = 0;  // "t"; its low 32 bits are the text seed
    std::uint32_t rawSeed = 0;   // "seed"
    std::uint64_t offset = 0;    // "offset"
    std::uint32_t mapSeed = PackageSettings::kDefaultMapFileSeed;
    // Patterns over asset paths relative to the source folder.
    std::vector<std::string> text, raw, mapped;
};

enum class Scramble { None, Text, Raw };

struct PackedFile {
    std::string assetPath;   // "/" + path below the source folder
    std::string storedName;  // path below the package folder
    Scramble scramble = Scramble::None;
};

struct PackageReport {
    std::vector<PackedFile> files;  // by asset path
    std::string mapFile;            // the map file's name (the package id)
};

// Throws UsageError or IoError; on success every file and the map file are in place.
PackageReport BuildPackage(const PackageOptions& options);

// "*" matches within one folder level, "**" across levels ("**/" also matches no level); a
// leading "/" is ignored on both sides.
bool MatchPattern(std::string_view pattern, std::string_view path);

// The stored name of a mapped asset: the MD5 of its asset path in lower-case hex.
std::string StoredName(std::string_view assetPath);

// The command line without the program name; what the tool prints and its exit code.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char kHelp[];

}  // namespace xpack
