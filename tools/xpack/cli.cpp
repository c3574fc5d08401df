#include <ctime>
#include <exception>
#include <optional>

#include "tools/xpack/xpack.h"

namespace xpack {

const char kHelp[] =
    "usage: xpack package --source DIR --out DIR [options]\n"
    "       xpack --help\n"
    "\n"
    "xpack package builds the package folder the client reads, from a source folder. Every\n"
    "regular file below DIR is an asset; its asset path is \"/\" followed by its path below DIR.\n"
    "Each asset is written to the package folder under its stored name: the same relative path,\n"
    "or for a mapped asset the MD5 of its asset path in lower-case hex. Beside them goes the\n"
    "bundle-name map, a file named after the package id that records the offset, the pack time,\n"
    "the raw-data seed and every mapped asset path with its stored name.\n"
    "\n"
    "  --source DIR     the source folder (required)\n"
    "  --out DIR        the package folder to write (required); made when missing, and must be\n"
    "                   empty when it exists\n"
    "  --id ID          the package id, the name of the map file (default com.xc.demo)\n"
    "  --time T         the pack time (\"t\"); its low 32 bits are the text seed, 0 leaves texts\n"
    "                   plain (default: now, in seconds since 1970)\n"
    "  --seed S         the raw-data seed (\"seed\", 32 bits; default 0: raw data stays plain)\n"
    "  --offset N       the byte offset of bundle data inside packaged bundle files (\"offset\";\n"
    "                   default 0)\n"
    "  --text PATTERN   assets scrambled under the text seed: configuration scripts, version\n"
    "                   lists (repeatable)\n"
    "  --raw PATTERN    assets scrambled under the raw-data seed; needs a non-zero --seed\n"
    "                   (repeatable)\n"
    "  --map PATTERN    assets stored under mapped names (repeatable)\n"
    "  --map-seed S     the seed of the map file (default: the environment's XC_MAP_FILE_SEED,\n"
    "                   else the client's built-in seed)\n"
    "\n"
    "Numbers are decimal or 0x hexadecimal. A PATTERN is an asset path below the source folder;\n"
    "\"*\" matches within one folder level, \"**\" across levels, and \"**/\" also matches no\n"
    "level: \"platform/platform.lua\", \"scriptspak/*.lua\", \"pack/**\". Every pattern must match\n"
    "at least one file, and no asset may be both --text and --raw.\n"
    "\n"
    "Example:\n"
    "  xpack package --source demo/src --out build/package --time 1700000000 \\\n"
    "      --text platform/platform.lua --text 'scriptspak/*.lua' --text pack/rawpack/local_res.json \\\n"
    "      --map 'ui/**'\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 bad input (the reason is\n"
    "printed).\n";

namespace {

std::uint64_t Number(const std::string& option, const std::string& value, std::uint64_t max) {
    std::optional<std::uint64_t> v = PackageSettings::ParseNumber(value, max);
    if (!v)
        throw UsageError(option + " needs an unsigned number up to " + std::to_string(max) + ", not \"" + value + "\"");
    return *v;
}

PackageOptions ParsePackage(const std::vector<std::string>& args) {
    PackageOptions o;
    bool haveTime = false, haveMapSeed = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option.size() < 3 || !option.starts_with("--")) throw UsageError("unexpected argument \"" + option + "\"");
        if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
        const std::string& value = args[++i];
        if (option == "--source") {
            o.source = value;
        } else if (option == "--out") {
            o.out = value;
        } else if (option == "--id") {
            o.id = value;
        } else if (option == "--time") {
            o.packTime = Number(option, value, UINT64_MAX);
            haveTime = true;
        } else if (option == "--seed") {
            o.rawSeed = static_cast<std::uint32_t>(Number(option, value, UINT32_MAX));
        } else if (option == "--offset") {
            o.offset = Number(option, value, UINT64_MAX);
        } else if (option == "--map-seed") {
            o.mapSeed = static_cast<std::uint32_t>(Number(option, value, UINT32_MAX));
            haveMapSeed = true;
        } else if (option == "--text") {
            o.text.push_back(value);
        } else if (option == "--raw") {
            o.raw.push_back(value);
        } else if (option == "--map") {
            o.mapped.push_back(value);
        } else {
            throw UsageError("unknown option \"" + option + "\"");
        }
    }
    if (o.source.empty()) throw UsageError("--source is required");
    if (o.out.empty()) throw UsageError("--out is required");
    if (!haveTime) o.packTime = static_cast<std::uint64_t>(std::time(nullptr));
    if (!haveMapSeed) {
        bool bad = false;
        std::optional<std::uint32_t> seed = PackageSettings::MapFileSeedOverride(&bad);
        if (bad) throw UsageError(std::string(PackageSettings::kMapFileSeedEnv) + " is not a 32-bit number");
        o.mapSeed = seed.value_or(PackageSettings::kDefaultMapFileSeed);
    }
    return o;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
            out << kHelp;
            return 0;
        }
        if (args.empty()) throw UsageError("no command");
        if (args[0] != "package") throw UsageError("unknown command \"" + args[0] + "\"");
        const PackageOptions options = ParsePackage(args);
        const PackageReport report = BuildPackage(options);
        std::size_t text = 0, raw = 0, mapped = 0;
        for (const PackedFile& f : report.files) {
            text += f.scramble == Scramble::Text;
            raw += f.scramble == Scramble::Raw;
            mapped += f.storedName != f.assetPath.substr(1);
        }
        out << "xpack: " << report.files.size() << " files (" << text << " text, " << raw << " raw, " << mapped
            << " mapped) and the map file " << report.mapFile << " written to " << options.out.string() << "\n";
        return 0;
    } catch (const UsageError& e) {
        err << "xpack: " << e.what() << "\n"
            << "run 'xpack --help' for the options\n";
        return 2;
    } catch (const std::exception& e) {
        err << "xpack: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace xpack
