#pragma once
// xpack: builds the package folder the client reads (its bundle-name map, scrambled texts and
// data, stored names) from a source folder.
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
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

// ---- script packs and shader bundles ----

// The eight packs the client loads when the update server names none.
extern const std::vector<std::string> kDefaultScriptPacks;

struct ScriptPackOptions {
    // One folder per pack, named like the pack ("game.pak"); every ".lua" file below it is a
    // script whose path is its path below that folder.
    std::filesystem::path source;
    // The package source root; packs go to "scriptspak/{os}/bytes/{bits}{v2}/{pack}" below it.
    std::filesystem::path out;
    std::string bits = "64bit";  // "64bit" or "32bit"
    bool v2 = false;             // the folder of a server-sent pack list
    // Packs to write, empty ones included; none given: the eight default packs.
    std::vector<std::string> packs;
    // When set, a plain packaged version list that gets one entry (version 1) per written file.
    std::filesystem::path versionList;
    // Every script must compile (nothing is written otherwise); off only for tests that need a
    // broken script in a package.
    bool compileCheck = true;
};

struct ShaderBundleOptions {
    // JSON: {"resource name": [{"name": "Z9/Default", "supported": true, "lod": 600}, ...], ...}
    std::filesystem::path list;
    std::filesystem::path out;  // the package source root; bundles go to "assetbundle/{os}/{res}"
    std::filesystem::path versionList;
};

struct SoundBundleOptions {
    // Every ".wav" file below it is a sound named by its path without the extension ("ui/click"
    // for "ui/click.wav"); names are lower case, as the client asks for them.
    std::filesystem::path source;
    std::filesystem::path out;  // the package source root; bundles go to "assetbundle/{os}/sound/{name}"
    std::filesystem::path versionList;
};

struct BundleReport {
    std::vector<std::string> assetPaths;  // "/..." of every bundle written, in order
    std::size_t assets = 0;               // scripts or shaders in them
};

// The asset name of a script inside a pack: the lower case of
// "assets/_resource/scripts/lua_bytes/{bits}/lua_source" + "/" + its path.
std::string ScriptAssetName(std::string_view bits, std::string_view scriptPath);
// Throw UsageError or IoError.
BundleReport BuildScriptPacks(const ScriptPackOptions& options);
BundleReport BuildShaderBundles(const ShaderBundleOptions& options);
// One bundle per sound, holding its clip under the last part of its name, as its main asset.
BundleReport BuildSoundBundles(const SoundBundleOptions& options);
// Adds (or replaces) the entries of files below root to the plain packaged list at file.
void AddToVersionList(const std::filesystem::path& file, const std::filesystem::path& root,
                      const std::vector<std::string>& assetPaths);

// ---- the bundle manifest ----

struct ManifestOptions {
    std::filesystem::path root;  // the tree of bundles; manifest names are paths below it
    std::string name;            // the manifest bundle's own name
    std::filesystem::path out;   // may lie below root: it is then left out of the tree
    // Both or neither: the packaged version list gets the manifest under its path below package.
    std::filesystem::path versionList, package;
};

struct ManifestReport {
    std::size_t bundles = 0;
    std::size_t dependencies = 0;  // direct ones, summed
};

// A dependency outside the tree or a file below root that is no bundle is a UsageError.
ManifestReport BuildManifest(const ManifestOptions& options);

// ---- the update server's copy of a version ----

struct RemoteOptions {
    std::filesystem::path source;    // the package source of this version
    std::filesystem::path out;       // the served folder of this version
    std::int32_t version = 0;        // above 0
    // Download priority and resource level of every entry no pattern below names; 0, the base
    // level, is part of every client's start-up update.
    std::int32_t priority = 0;
    // Per-file priorities: the first pattern that matches a listed file's asset path gives its
    // "priority", which is also the resource level the file belongs to (the update server leaves
    // a file above the client's level out of the start-up update). One that matches no file is
    // no mistake: a file may come only with a later version.
    struct FilePriority {
        std::string pattern;  // over asset paths
        std::int32_t priority = 0;
    };
    std::vector<FilePriority> priorities;
    // The served folder of the version before: files unchanged since keep their version.
    std::filesystem::path previous;
    std::vector<std::string> include;  // patterns over asset paths; none: every file
    std::string os = "android";
    // Zip packages: each listed file whose asset path matches a pattern goes into the package at
    // that asset path (the first package that matches), stored under its asset path without the
    // leading "/". The remote list still lists every file; the packages are listed in
    // "version/remote/{os}_zip_packages.json" with their md5, size and members.
    struct ZipPackage {
        std::string path;     // asset path of the package, e.g. "/zip/levels.zip"
        std::string pattern;  // over asset paths
    };
    std::vector<ZipPackage> zipPackages;
};

struct RemoteReport {
    std::size_t files = 0;    // entries of the remote list
    std::size_t changed = 0;  // of them new or changed since the version before
    std::size_t packaged = 0; // of them in a zip package
};

// "version/remote/{os}_zip_packages.json": package path -> {"md5", "size", "files": [paths]}.
std::string ZipPackagesJson(std::string_view os);

// Copies the files to out at their asset paths and writes beside them the remote list
// "version/remote/{os}_remote_file.json" and its zipped form ".zip", and the zip packages with
// their list. Throws UsageError or IoError.
RemoteReport BuildRemoteVersion(const RemoteOptions& options);

// The command line without the program name; what the tool prints and its exit code.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// On: `bundle` refuses a template that names a component type the registry does not know, with
// the template's file and the object's path. The xpack program registers the client's types and
// turns it on; a caller of Run without them leaves it off.
void SetComponentTypeCheck(bool on);
// A command's body under the tool's exit rules: its answer, 2 (told on err) for a UsageError,
// 1 for any other failure.
int RunCommand(std::ostream& err, const std::function<int()>& body);

extern const char kHelp[];

}  // namespace xpack
