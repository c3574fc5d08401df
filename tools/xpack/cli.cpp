#include <algorithm>
#include <cctype>
#include <ctime>
#include <exception>
#include <optional>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>

#include <nlohmann/json.hpp>

#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/component_registry.h"
#include "engine/safe_path.h"
#include "resources/file_helper_ex.h"
#include "resources/version_list.h"
#include "tools/xpack/xpack.h"

namespace xpack {

const char kHelp[] =
    "usage: xpack package --source DIR --out DIR --id ID [options]\n"
    "       xpack scripts --source DIR --out DIR [--bits 64bit|32bit] [--v2] [--pack NAME]...\n"
    "                     [--version-list FILE]\n"
    "       xpack shaders --list FILE --out DIR [--version-list FILE]\n"
    "       xpack sounds --source DIR --out DIR [--version-list FILE]\n"
    "       xpack bundle --source DIR --description FILE --out FILE [--version-list FILE --root DIR]\n"
    "       xpack manifest --root DIR --name NAME --out FILE [--version-list FILE --package DIR]\n"
    "       xpack list --version-list FILE --root DIR PATH...\n"
    "       xpack versions --out DIR --version N --level N\n"
    "       xpack remote --source DIR --out DIR --version N [--previous DIR] [--include PATTERN]...\n"
    "                    [--zip-package PATH=PATTERN]...\n"
    "                    [--priority N] [--priority PATTERN=N]...\n"
    "       xpack walkmap --grid FILE --out FILE [--areas FILE]\n"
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
    "  --id ID          the package id, the name of the map file (required): the application id\n"
    "                   the client runs under (xclient --id; the demo's is com.xc.demo)\n"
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
    "  xpack package --source demo/src --out build/package --id com.xc.demo --time 1700000000 \\\n"
    "      --text platform/platform.lua --text 'scriptspak/*.lua' --text pack/rawpack/local_res.json \\\n"
    "      --map 'ui/**'\n"
    "\n"
    "xpack scripts writes the Lua script packs: DIR holds one folder per pack, named like the\n"
    "pack (\"game.pak\"), and every .lua file below it becomes a script asset named after the\n"
    "lower-cased \"assets/_resource/scripts/lua_bytes/{bits}/lua_source/\" + its path. The packs go\n"
    "to \"scriptspak/android/bytes/{bits}{v2}/{pack}\" below --out. --pack names the packs to write\n"
    "(empty ones too; default: the eight packs the client loads without a server list).\n"
    "\n"
    "xpack shaders writes shader bundles from a JSON list {\"shader/shaderex\": [{\"name\":\n"
    "\"Z9/Default\", \"supported\": true, \"lod\": 600}, ...], ...} to \"assetbundle/android/{res}\"\n"
    "below --out.\n"
    "\n"
    "xpack sounds writes one sound bundle per \".wav\" file below --source to\n"
    "\"assetbundle/android/sound/{name}\" below --out, {name} being the file's lower-case path\n"
    "without \".wav\" (\"ui/click\"); its clip is the main asset, named after the last part.\n"
    "\n"
    "--version-list FILE adds each written bundle (version 1 and its MD5) to the plain packaged\n"
    "version list FILE, made when missing; pack it with --text.\n"
    "\n"
    "xpack bundle writes one asset bundle from a source folder and its JSON description\n"
    "(templates, materials, images kept encoded, WAV sounds, text files, and the navigation mesh\n"
    "of a scene baked from its colliders; docs/bundle-format.md).\n"
    "With --version-list it is added to that version list too, under its path below --root (the\n"
    "package source it is written into).\n"
    "xpack manifest writes the manifest bundle NAME of the bundles below --root: each bundle by its\n"
    "path below DIR with the bundles its header names (by stored name or path). A dependency\n"
    "outside DIR or a file below it that is no bundle is refused. The manifest itself may lie\n"
    "below DIR. With --version-list it is added to that list under its path below --package.\n"
    "xpack versions writes the packaged version files \"version/version.txt\" and\n"
    "\"version/rtype.txt\" below --out. The client reads them plain: pack them without --text.\n"
    "\n"
    "xpack remote writes the update server's copy of one version: every file below --source\n"
    "(or those the --include patterns match) copied to --out at its path, and beside them the\n"
    "remote list \"version/remote/android_remote_file.json\" (path to md5, version, size, crc,\n"
    "priority) and its zipped form \"android_remote_file.zip\". With --previous, the served folder\n"
    "of the version before, unchanged files keep the version they came with. Each --zip-package\n"
    "packs the listed files its pattern matches into a zip at PATH (entries named by their asset\n"
    "paths), listed in \"version/remote/android_zip_packages.json\"; the update server then sends\n"
    "changed files of a package as that package. --priority N gives every listed file its\n"
    "download priority and resource level (default 0, the base level every update takes);\n"
    "--priority PATTERN=N gives the files the pattern matches another (the first matching\n"
    "pattern wins; one may match no file yet).\n"
    "The update server leaves a file above the client's resource level out of the start-up\n"
    "update: it comes later, with a level download or when a scene asks for it.\n"
    "\n"
    "xpack walkmap writes a scene's walk map (the \"map_data\" text asset of its data bundle)\n"
    "from a text grid: a line per y and, on each line, a character per x: '.' walkable, '#'\n"
    "block, 'S' safe, 'D' shadow, 'J' jump, 'W' swim, 'F' fly. --areas adds the area numbers:\n"
    "a line per y of whitespace-separated numbers 0 to 255, one per x. The map is 32 units a\n"
    "cell and has no scene records.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 bad input (the reason is\n"
    "printed).\n";

namespace {

// As deep as the bundle writer reads its own JSON files.
constexpr int kMaxDescriptionDepth = 256;

bool& ComponentTypeCheck() {
    static bool on = false;
    return on;
}

// What the templates of one bundle may name: the bundle's own sprites, atlases (with their
// sprites) and fonts, the client's built-in assets, and below the package source the UI atlases of
// other bundles packed already.
struct TemplateNames {
    std::set<std::string> sprites, fonts;
    std::map<std::string, std::set<std::string>> atlases;
    // Names may also come from the bundles named as dependencies, which are not read here.
    bool dependencies = false;
    std::optional<std::filesystem::path> root;
    // The sprites of the atlas bundles read from below the root, by atlas (none: not packed yet).
    mutable std::map<std::string, std::optional<std::set<std::string>>> packedAtlases;
    std::string file;  // the template's file, for the messages

    [[noreturn]] void Fail(const std::string& object, const std::string& why) const {
        throw UsageError("template \"" + file + "\": object \"" + object + "\": " + why);
    }
};

TemplateNames NamesOf(const nlohmann::json& description) {
    TemplateNames names;
    const auto deps = description.find("dependencies");
    names.dependencies = deps != description.end() && deps->is_array() && !deps->empty();
    if (!description.contains("assets") || !description["assets"].is_array()) return names;
    for (const nlohmann::json& entry : description["assets"]) {
        if (!entry.is_object()) continue;
        const std::string file = entry.value("file", std::string());
        std::string type = entry.value("type", std::string());
        std::string ext = std::filesystem::path(file).extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (type.empty() && (ext == ".ttf" || ext == ".otf")) type = "font";
        std::string name = entry.value("name", std::string());
        if (name.empty()) name = std::filesystem::path(file).stem().string();
        if (type == "sprite") {
            names.sprites.insert(name);
        } else if (type == "font") {
            names.fonts.insert(name);
        } else if (type == "atlas") {
            std::set<std::string>& sprites = names.atlases[name];
            if (entry.contains("sprites") && entry["sprites"].is_array())
                for (const nlohmann::json& sprite : entry["sprites"])
                    if (sprite.is_object() && sprite.contains("name") && sprite["name"].is_string())
                        sprites.insert(sprite["name"].get<std::string>());
        }
    }
    return names;
}

// An Image's "sprite": a sprite of the bundle, or {"atlas", "sprite"} of an atlas of the bundle.
void CheckSpriteField(const nlohmann::json& v, const TemplateNames& names, const std::string& object) {
    if (v.is_string()) {
        if (!names.sprites.count(v.get<std::string>()) && !names.dependencies)
            names.Fail(object, "sprite \"" + v.get<std::string>() + "\" is not in the bundle");
        return;
    }
    if (!v.is_object() || !v.contains("atlas") || !v.contains("sprite") || !v["atlas"].is_string() || !v["sprite"].is_string())
        return;  // the client warns about the shape
    const std::string atlas = v["atlas"].get<std::string>(), sprite = v["sprite"].get<std::string>();
    auto it = names.atlases.find(atlas);
    if (it == names.atlases.end()) {
        if (!names.dependencies) names.Fail(object, "atlas \"" + atlas + "\" is not in the bundle");
        return;
    }
    if (!it->second.count(sprite)) names.Fail(object, "sprite \"" + sprite + "\" is not in atlas \"" + atlas + "\"");
}

// A sprite reference names an atlas of its own bundle ("ugui/uiatlas/NAME"): when that bundle is
// already below the package source, the sprite must be in it. One that is not there yet may be
// packed later or come with an update, which cannot be told here.
void CheckSpriteReference(const nlohmann::json& f, const TemplateNames& names, const std::string& object) {
    if (!names.root || !f.contains("atlasName") || !f.contains("spriteName") || !f["atlasName"].is_string() ||
        !f["spriteName"].is_string())
        return;
    const std::string atlas = f["atlasName"].get<std::string>(), sprite = f["spriteName"].get<std::string>();
    const std::optional<std::string> path =
        engine::SafePath::Join((*names.root / "assetbundle/android/ugui/uiatlas").string(), atlas);
    if (!path) return;
    auto [it, fresh] = names.packedAtlases.try_emplace(atlas);
    if (fresh) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*path, ec)) return;
        std::string why;
        std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromFile(*path, 0, 0, &why);
        if (!bundle) names.Fail(object, "atlas bundle " + *path + " cannot be read: " + why);
        std::set<std::string> sprites;
        if (auto holder =
                std::dynamic_pointer_cast<engine::SpriteAtlasHolder>(bundle->LoadAsset(atlas, engine::AssetType::SpriteAtlasHolder)))
            for (const auto& s : holder->sprites())
                if (s) sprites.insert(s->name());
        bundle->Unload(true);
        it->second = std::move(sprites);
    }
    if (it->second && !it->second->count(sprite))
        names.Fail(object, "sprite \"" + sprite + "\" is not in atlas \"" + atlas + "\" (" + *path + ")");
}

// The template's objects by path ("main/ui/button"); the build has already bounded its depth.
void CheckObjects(const nlohmann::json& node, const std::string& parent, const TemplateNames& names) {
    const std::string name = node.is_object() && node.contains("name") && node["name"].is_string()
                                 ? node["name"].get<std::string>()
                                 : std::string("New Object");
    const std::string path = parent.empty() ? name : parent + "/" + name;
    if (node.contains("components") && node["components"].is_array())
        for (const nlohmann::json& c : node["components"]) {
            const std::string type = c.is_object() && c.contains("type") && c["type"].is_string() ? c["type"].get<std::string>() : "";
            if (!engine::ComponentRegistry::IsRegistered(type)) names.Fail(path, "unknown component type \"" + type + "\"");
            const auto fields = c.find("fields");
            if (fields == c.end() || !fields->is_object()) continue;
            if (!fields->empty() && !engine::ComponentRegistry::TakesFields(type))
                names.Fail(path, "component \"" + type + "\" takes no fields, not \"" + fields->begin().key() + "\"");
            if (const std::vector<std::string>* known = engine::ComponentRegistry::DeclaredFields(type))
                for (const auto& [key, value] : fields->items())
                    if (std::find(known->begin(), known->end(), key) == known->end())
                        names.Fail(path, "unknown field \"" + key + "\" of component \"" + type + "\"");
            if (auto it = fields->find("sprite"); it != fields->end()) CheckSpriteField(*it, names, path);
            if (auto it = fields->find("font"); it != fields->end() && it->is_string()) {
                const std::string font = it->get<std::string>();
                if (!names.fonts.count(font) && !engine::Resources::Load(font) && !names.dependencies)
                    names.Fail(path, "font \"" + font + "\" is neither in the bundle nor built in");
            }
            if (type == "UILib.SpriteReference") CheckSpriteReference(*fields, names, path);
        }
    if (node.contains("children") && node["children"].is_array())
        for (const nlohmann::json& child : node["children"]) CheckObjects(child, path, names);
}

void CheckTemplates(const std::filesystem::path& folder, const nlohmann::json& description,
                    const std::optional<std::filesystem::path>& root) {
    if (!description.contains("assets") || !description["assets"].is_array()) return;
    TemplateNames names = NamesOf(description);
    names.root = root;
    for (const nlohmann::json& entry : description["assets"]) {
        if (!entry.is_object()) continue;
        if (const std::string type = entry.value("type", std::string()); type != "template" && type != "scene") continue;
        nlohmann::json tree;
        if (entry.contains("data") && entry["data"].is_object()) {
            tree = entry["data"];
            names.file = (folder / ("(" + entry.value("name", std::string("template")) + ")")).string();
        } else {
            const std::string file = entry.value("file", std::string());
            // The build has joined and read it already: the file is below the folder.
            const std::optional<std::string> path = engine::SafePath::Join(folder.string(), file);
            if (!path) continue;
            std::ifstream in(*path);
            tree = nlohmann::json::parse(in, nullptr, false);
            if (tree.is_discarded()) continue;  // the build has read it already
            names.file = (folder / file).string();
        }
        if (!tree.contains("name"))
            tree["name"] = entry.value("name", std::filesystem::path(entry.value("file", std::string())).stem().string());
        CheckObjects(tree, "", names);
    }
}

std::uint64_t Number(const std::string& option, const std::string& value, std::uint64_t max) {
    std::optional<std::uint64_t> v = PackageSettings::ParseNumber(value, max);
    if (!v)
        throw UsageError(option + " needs an unsigned number up to " + std::to_string(max) + ", not \"" + value + "\"");
    return *v;
}

PackageOptions ParsePackage(const std::vector<std::string>& args) {
    PackageOptions o;
    bool haveTime = false, haveMapSeed = false, haveId = false;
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
            haveId = true;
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
    // A game packed under the demo's id by default would be read by a client of another id as
    // if it had no map: every mapped asset missing, without a word.
    if (!haveId)
        throw UsageError("--id is required: the package id the client runs under (xclient --id; the demo's is " +
                         std::string(PackageSettings::kDefaultPackageId) + ")");
    if (!haveTime) o.packTime = static_cast<std::uint64_t>(std::time(nullptr));
    if (!haveMapSeed) {
        bool bad = false;
        std::optional<std::uint32_t> seed = PackageSettings::MapFileSeedOverride(&bad);
        if (bad) throw UsageError(std::string(PackageSettings::kMapFileSeedEnv) + " is not a 32-bit number");
        o.mapSeed = seed.value_or(PackageSettings::kDefaultMapFileSeed);
    }
    return o;
}

ScriptPackOptions ParseScripts(const std::vector<std::string>& args) {
    ScriptPackOptions o;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--v2") {
            o.v2 = true;
            continue;
        }
        if (!option.starts_with("--")) throw UsageError("unexpected argument \"" + option + "\"");
        if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
        const std::string& value = args[++i];
        if (option == "--source")
            o.source = value;
        else if (option == "--out")
            o.out = value;
        else if (option == "--bits")
            o.bits = value;
        else if (option == "--pack")
            o.packs.push_back(value);
        else if (option == "--version-list")
            o.versionList = value;
        else
            throw UsageError("unknown option \"" + option + "\"");
    }
    if (o.source.empty()) throw UsageError("--source is required");
    if (o.out.empty()) throw UsageError("--out is required");
    return o;
}

SoundBundleOptions ParseSounds(const std::vector<std::string>& args) {
    SoundBundleOptions o;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (!option.starts_with("--")) throw UsageError("unexpected argument \"" + option + "\"");
        if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
        const std::string& value = args[++i];
        if (option == "--source")
            o.source = value;
        else if (option == "--out")
            o.out = value;
        else if (option == "--version-list")
            o.versionList = value;
        else
            throw UsageError("unknown option \"" + option + "\"");
    }
    if (o.source.empty()) throw UsageError("--source is required");
    if (o.out.empty()) throw UsageError("--out is required");
    return o;
}

ShaderBundleOptions ParseShaders(const std::vector<std::string>& args) {
    ShaderBundleOptions o;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (!option.starts_with("--")) throw UsageError("unexpected argument \"" + option + "\"");
        if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
        const std::string& value = args[++i];
        if (option == "--list")
            o.list = value;
        else if (option == "--out")
            o.out = value;
        else if (option == "--version-list")
            o.versionList = value;
        else
            throw UsageError("unknown option \"" + option + "\"");
    }
    if (o.list.empty()) throw UsageError("--list is required");
    if (o.out.empty()) throw UsageError("--out is required");
    return o;
}

// "bundle" and "versions": option pairs only.
RemoteOptions ParseRemote(const std::vector<std::string>& args) {
    RemoteOptions o;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const std::string& key = args[i];
        if (i + 1 >= args.size()) throw UsageError(key + " needs a value");
        const std::string& value = args[i + 1];
        auto number = [&] {
            std::int32_t n = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size() || n < 0) throw UsageError(key + " needs a whole number");
            return n;
        };
        if (key == "--source") o.source = value;
        else if (key == "--out") o.out = value;
        else if (key == "--version") o.version = number();
        else if (key == "--priority" && value.find('=') != std::string::npos) {
            const std::size_t eq = value.rfind('=');
            std::int32_t n = 0;
            auto [end, ec] = std::from_chars(value.data() + eq + 1, value.data() + value.size(), n);
            if (eq == 0 || eq + 1 == value.size() || ec != std::errc() || end != value.data() + value.size() || n < 0)
                throw UsageError("--priority needs N or PATTERN=N");
            o.priorities.push_back({value.substr(0, eq), n});
        }
        else if (key == "--priority") o.priority = number();
        else if (key == "--previous") o.previous = value;
        else if (key == "--include") o.include.push_back(value);
        else if (key == "--zip-package") {
            const std::size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == value.size())
                throw UsageError("--zip-package needs PATH=PATTERN");
            std::string path = value.substr(0, eq);
            if (path.front() != '/') path.insert(path.begin(), '/');
            o.zipPackages.push_back({path, value.substr(eq + 1)});
        }
        else throw UsageError("unknown option \"" + key + "\"");
    }
    return o;
}

int RunSmall(const std::vector<std::string>& args, std::ostream& out) {
    std::map<std::string, std::string> o;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
        o[args[i]] = args[i + 1];
    }
    auto need = [&](const char* key) -> const std::string& {
        auto it = o.find(key);
        if (it == o.end() || it->second.empty()) throw UsageError(std::string(key) + " is required");
        return it->second;
    };
    if (args[0] == "bundle") {
        for (const auto& [k, v] : o)
            if (k != "--source" && k != "--description" && k != "--out" && k != "--version-list" && k != "--root")
                throw UsageError("unknown option \"" + k + "\"");
        // The bundle's asset path in the version list: where it lies below the package source.
        std::string assetPath;
        if (o.count("--version-list") || o.count("--root")) {
            const std::filesystem::path rel =
                std::filesystem::absolute(need("--out")).lexically_normal().lexically_relative(
                    std::filesystem::absolute(need("--root")).lexically_normal());
            if (rel.empty() || rel.is_absolute() || *rel.begin() == "..")
                throw UsageError("--out must lie below --root");
            assetPath = "/" + rel.generic_string();
            need("--version-list");
        }
        std::ifstream in(need("--description"), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + need("--description"));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        nlohmann::json description;
        if (std::string why; !engine::bundle_format::ParseJson(text, kMaxDescriptionDepth, description, why))
            throw UsageError("the description " + need("--description") + " is " + why);
        std::string error;
        std::optional<engine::BundleWriter> writer = engine::BuildBundleFromFolder(need("--source"), description, &error);
        if (!writer) throw UsageError(error);
        if (ComponentTypeCheck())
            CheckTemplates(need("--source"), description,
                           o.count("--root") ? std::optional<std::filesystem::path>(need("--root")) : std::nullopt);
        if (!writer->WriteToFile(need("--out"))) throw std::runtime_error(writer->error());
        if (!assetPath.empty()) AddToVersionList(need("--version-list"), need("--root"), {assetPath});
        out << "xpack: bundle written to " << need("--out") << "\n";
        return 0;
    }
    for (const auto& [k, v] : o)
        if (k != "--out" && k != "--version" && k != "--level") throw UsageError("unknown option \"" + k + "\"");
    auto number = [&](const char* key) {
        const std::string& text = need(key);
        std::int32_t n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || end != text.data() + text.size() || n < 0) throw UsageError(std::string(key) + " needs a whole number");
        return n;
    };
    const std::filesystem::path root = need("--out");
    const std::pair<std::string_view, std::int32_t> files[] = {{VersionList::kVersionFile, number("--version")},
                                                               {VersionList::kLevelFile, number("--level")}};
    for (const auto& [rel, value] : files) {
        const std::filesystem::path path = root / std::string(rel);
        std::filesystem::create_directories(path.parent_path());
        const std::string text = VersionList::WriteVersionText(value);
        if (!FileHelperEx::WriteFile(
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                path.string()))
            throw std::runtime_error("cannot write " + path.string());
    }
    out << "xpack: version files written below " << root.string() << "\n";
    return 0;
}

}  // namespace

int RunCommand(std::ostream& err, const std::function<int()>& body) {
    try {
        return body();
    } catch (const UsageError& e) {
        err << "xpack: " << e.what() << "\n"
            << "run 'xpack --help' for the options\n";
        return 2;
    } catch (const std::exception& e) {
        err << "xpack: " << e.what() << "\n";
        return 1;
    }
}

void SetComponentTypeCheck(bool on) { ComponentTypeCheck() = on; }

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return RunCommand(err, [&] {
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
            out << kHelp;
            return 0;
        }
        if (args.empty()) throw UsageError("no command");
        if (args[0] == "scripts" || args[0] == "shaders") {
            const bool scripts = args[0] == "scripts";
            const BundleReport report = scripts ? BuildScriptPacks(ParseScripts(args)) : BuildShaderBundles(ParseShaders(args));
            out << "xpack: " << report.assetPaths.size() << (scripts ? " script packs (" : " shader bundles (")
                << report.assets << (scripts ? " scripts)" : " shaders)") << " written\n";
            return 0;
        }
        if (args[0] == "sounds") {
            const BundleReport report = BuildSoundBundles(ParseSounds(args));
            out << "xpack: " << report.assetPaths.size() << " sound bundles written\n";
            return 0;
        }
        if (args[0] == "bundle" || args[0] == "versions") return RunSmall(args, out);
        if (args[0] == "list") {
            // Plain files of the package (paths below --root) that the client reads by version.
            std::filesystem::path list, root;
            std::vector<std::string> paths;
            for (std::size_t i = 1; i < args.size(); ++i) {
                if (args[i] == "--version-list" || args[i] == "--root") {
                    if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
                    (args[i] == "--root" ? root : list) = args[i + 1];
                    ++i;
                } else if (args[i].starts_with("--")) {
                    throw UsageError("unknown option \"" + args[i] + "\"");
                } else if (!args[i].starts_with("/")) {
                    throw UsageError("a listed path starts with \"/\": " + args[i]);
                } else {
                    paths.push_back(args[i]);
                }
            }
            if (list.empty() || root.empty() || paths.empty())
                throw UsageError("list needs --version-list, --root and at least one path");
            AddToVersionList(list, root, paths);
            out << "xpack: " << paths.size() << " files listed\n";
            return 0;
        }
        if (args[0] == "manifest") {
            ManifestOptions o;
            for (std::size_t i = 1; i < args.size(); i += 2) {
                if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
                if (args[i] == "--root") o.root = args[i + 1];
                else if (args[i] == "--name") o.name = args[i + 1];
                else if (args[i] == "--out") o.out = args[i + 1];
                else if (args[i] == "--version-list") o.versionList = args[i + 1];
                else if (args[i] == "--package") o.package = args[i + 1];
                else throw UsageError("unknown option \"" + args[i] + "\"");
            }
            const ManifestReport report = BuildManifest(o);
            out << "xpack: manifest of " << report.bundles << " bundles (" << report.dependencies
                << " dependencies) written to " << o.out.string() << "\n";
            return 0;
        }
        if (args[0] == "remote") {
            const RemoteOptions options = ParseRemote(args);
            const RemoteReport report = BuildRemoteVersion(options);
            out << "xpack: version " << options.version << " with " << report.files << " files (" << report.changed
                << " new or changed) written to " << options.out.string() << "\n";
            return 0;
        }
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
    });
}

}  // namespace xpack
