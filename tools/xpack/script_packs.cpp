// Script packs, shader bundles and sound bundles, written with the engine's bundle writer in the layout and with
// the asset names the client looks for.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/client_info.h"
#include "core/util.h"
#include "engine/assets/bundle_writer.h"
#include "engine/audio/wav_codec.h"
#include "engine/lua/lua_api.h"
#include "engine/safe_path.h"
#include "foundation/md5.h"
#include "resources/file_helper_ex.h"
#include "tools/xpack/xpack.h"

namespace fs = std::filesystem;

namespace xpack {

// The order matters beyond the names: packs are written, and reported in assetPaths, in the order
// of this list when the options name none.
const std::vector<std::string> kDefaultScriptPacks = {"config.pak",           "configcsv.pak", "configcsv1.pak",
                                                      "configxml.pak",        "configxml_equips.pak", "game.pak",
                                                      "gameplay.pak",         "gameplay1.pak"};

namespace {

// The compiler's message ("game.pak/main.lua:3: ')' expected near 'end'") when the script does not
// compile; empty when it does. Compiled only, never run.
std::string CompileError(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    // Lua owns the message text, so it is copied into the returned string before the state closes
    // at the end of the function.
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), &lua_close);
    if (!L) throw IoError("cannot make a Lua state to compile " + name);
    // The leading "@" tells Lua that the chunk name is a file name, so messages begin with
    // "game.pak/main.lua:3:" instead of quoting the source as a string.
    const std::string chunk = "@" + name;
    if (luaL_loadbuffer(L.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size(), chunk.c_str()) == 0) return {};
    // On failure Lua leaves the message on top of the stack; lua_tostring gives null if that value
    // is not text.
    const char* message = lua_tostring(L.get(), -1);
    return message != nullptr ? message : "does not compile";
}

std::vector<std::uint8_t> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IoError("cannot read " + file.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IoError("cannot read " + file.string());
    return bytes;
}

void WriteBundle(engine::BundleWriter& writer, const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) throw IoError("cannot make " + file.parent_path().string() + ": " + ec.message());
    if (!writer.WriteToFile(file)) throw IoError("cannot write " + file.string() + ": " + writer.error());
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 have where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// "/UI/Main.lua" and "UI/Main.lua" with "64bit" both give
// "assets/_resource/scripts/lua_bytes/64bit/lua_source/ui/main.lua": a missing slash is added,
// then the whole name is lowered.
std::string ScriptAssetName(std::string_view bits, std::string_view scriptPath) {
    std::string name = "assets/_resource/scripts/lua_bytes/" + std::string(bits) + "/lua_source";
    if (scriptPath.empty() || scriptPath.front() != '/') name += "/";
    name += scriptPath;
    return Lower(std::move(name));
}

// Works in two passes over the packs. The first writes nothing and looks for name clashes across
// packs and for scripts that do not compile; the second collects, sorts and writes one bundle per
// pack. The version list comes last, since it hashes the written files.
BundleReport BuildScriptPacks(const ScriptPackOptions& o) {
    std::error_code ec;
    if (o.bits != "64bit" && o.bits != "32bit") throw UsageError("--bits must be 64bit or 32bit, not \"" + o.bits + "\"");
    if (o.source.empty() || !fs::is_directory(o.source, ec))
        throw UsageError("script folder \"" + o.source.string() + "\" is not a folder");
    if (o.out.empty()) throw UsageError("no output folder");
    const std::vector<std::string>& packs = o.packs.empty() ? kDefaultScriptPacks : o.packs;
    std::set<std::string> wanted;
    for (const std::string& p : packs) {
        // The name is joined to both the source and the output folder, so it has to be a single
        // path part.
        if (!engine::SafePath::IsPlainFileName(p)) throw UsageError("pack name \"" + p + "\" is not a plain file name");
        if (!wanted.insert(p).second) throw UsageError("pack \"" + p + "\" is named twice");
    }
    for (const auto& entry : fs::directory_iterator(o.source, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory()) throw UsageError("\"" + name + "\" of the script folder is not a pack folder");
        // Catches a misspelt folder: "gmae.pak" would otherwise be ignored, and game.pak would be
        // written with no scripts in it.
        if (!wanted.count(name)) throw UsageError("pack folder \"" + name + "\" is not one of the packs written");
    }
    // If the folder cannot be opened, the iterator starts at its end and the loop is skipped; ec
    // is what tells this from an empty folder.
    if (ec) throw IoError("cannot list " + o.source.string() + ": " + ec.message());

    // Two packs with one script would leave the client's script map incomplete.
    std::set<std::string> seen;
    for (const std::string& pack : packs) {
        const fs::path dir = o.source / pack;
        // A pack without a folder is allowed; the second pass writes it as an empty bundle.
        if (!fs::is_directory(dir, ec)) continue;
        for (fs::recursive_directory_iterator it(dir, ec), end; it != end; it.increment(ec)) {
            if (ec || !it->is_regular_file()) continue;
            const std::string rel = it->path().lexically_relative(dir).generic_string();
            const std::string asset = ScriptAssetName(o.bits, "/" + rel);
            // The comparison uses the lowered asset name, so "UI/Main.lua" in game.pak clashes
            // with "ui/main.lua" in gameplay.pak.
            if (!seen.insert(asset).second) throw UsageError("script " + asset + " is in two packs");
            // Before any pack is written: a script that does not compile would fail only on the phone.
            if (o.compileCheck && it->path().extension() == ".lua")
                if (const std::string why = CompileError(ReadAll(it->path()), pack + "/" + rel); !why.empty())
                    throw UsageError("script does not compile: " + why);
        }
    }
    BundleReport report;
    const std::string folder =
        "scriptspak/" + ClientInfo::GetOsType() + "/bytes/" + o.bits + (o.v2 ? "v2" : "");
    for (const std::string& pack : packs) {
        // The asset path is the file's place below out with a "/" in front. AddToVersionList
        // depends on this to find the file again from its asset path.
        const std::string assetPath = "/" + folder + "/" + pack;
        engine::BundleWriter writer(assetPath);
        const fs::path dir = o.source / pack;
        std::vector<std::string> scripts;
        if (fs::is_directory(dir, ec)) {
            for (fs::recursive_directory_iterator it(dir, ec), end; it != end; it.increment(ec)) {
                if (ec) break;
                if (!it->is_regular_file()) continue;
                const std::string rel = it->path().lexically_relative(dir).generic_string();
                if (engine::SafePath::Check(rel) != engine::SafePath::Problem::None)
                    throw UsageError("script \"" + rel + "\" of " + pack + " has a path the client cannot name");
                // The match is exact, so "main.LUA" is refused as well. The first pass only skips
                // such files when compiling; the refusal happens here, before this pack's bundle
                // is written.
                if (it->path().extension() != ".lua") throw UsageError("\"" + rel + "\" of " + pack + " is not a .lua file");
                scripts.push_back(rel);
            }
            // A failed increment turns the iterator into the end iterator, so the error is seen
            // after the loop. Without this check a partly listed pack would be written as if
            // complete.
            if (ec) throw IoError("cannot list " + dir.string() + ": " + ec.message());
        }
        // Directory iteration has no fixed order; sorting makes the order of scripts in the bundle
        // independent of the file system.
        std::sort(scripts.begin(), scripts.end());
        for (const std::string& rel : scripts) {
            const std::string asset = ScriptAssetName(o.bits, "/" + rel);
            if (!writer.AddText(asset, ReadAll(dir / rel)))
                throw UsageError("script \"" + rel + "\" of " + pack + ": " + writer.error());
            ++report.assets;
        }
        WriteBundle(writer, o.out / folder / pack);
        report.assetPaths.push_back(assetPath);
    }
    if (!o.versionList.empty()) AddToVersionList(o.versionList, o.out, report.assetPaths);
    return report;
}

// Writes one bundle per resource name. Bundles follow the sorted order of the names, not their
// order in the file, because nlohmann::json keeps object keys sorted. Each is written once its own
// shaders are accepted, before the next name is looked at.
BundleReport BuildShaderBundles(const ShaderBundleOptions& o) {
    if (o.out.empty()) throw UsageError("no output folder");
    nlohmann::json list;
    try {
        // An unreadable list throws IoError, which the handler below does not catch, so it stays
        // distinct from a list that is not valid JSON.
        const std::vector<std::uint8_t> bytes = ReadAll(o.list);
        list = nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception& e) {
        throw UsageError("shader list " + o.list.string() + " is not JSON: " + e.what());
    }
    if (!list.is_object() || list.empty()) throw UsageError("the shader list must be an object of resource names");
    BundleReport report;
    for (const auto& [res, shaders] : list.items()) {
        if (engine::SafePath::Check(res) != engine::SafePath::Problem::None || res.starts_with("/"))
            throw UsageError("resource name \"" + res + "\" is not a plain relative path");
        if (!shaders.is_array()) throw UsageError("shaders of " + res + " must be an array");
        const std::string assetPath = Util::GetAssetPath(res);
        engine::BundleWriter writer(assetPath);
        for (const auto& s : shaders) {
            // Null when the element is not an object or has no "name", so a missing name and one
            // of the wrong type end in the same message.
            const nlohmann::json* name = s.is_object() && s.contains("name") ? &s["name"] : nullptr;
            if (!name || !name->is_string()) throw UsageError("every shader of " + res + " needs a \"name\" text");
            // The defaults apply when a key is absent: {"name": "Z9/Default"} alone gives a
            // supported shader with lod 600.
            const bool supported = s.value("supported", true);
            const int lod = s.value("lod", 600);
            if (!writer.AddShader(name->get<std::string>(), supported, lod))
                throw UsageError("shader of " + res + ": " + writer.error());
            ++report.assets;
        }
        // Without the leading "/" dropped, the join would discard out and point at the root of the
        // file system.
        WriteBundle(writer, o.out / assetPath.substr(1));
        report.assetPaths.push_back(assetPath);
    }
    if (!o.versionList.empty()) AddToVersionList(o.versionList, o.out, report.assetPaths);
    return report;
}

// Lists and sorts the whole folder first, so a stray file stops the run before any bundle is
// written. Then each sound is checked and written in turn.
BundleReport BuildSoundBundles(const SoundBundleOptions& o) {
    std::error_code ec;
    if (o.source.empty() || !fs::is_directory(o.source, ec))
        throw UsageError("sound folder \"" + o.source.string() + "\" is not a folder");
    if (o.out.empty()) throw UsageError("no output folder");
    std::vector<std::string> files;
    for (fs::recursive_directory_iterator it(o.source, ec), end; it != end; it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file()) continue;
        const std::string rel = it->path().lexically_relative(o.source).generic_string();
        if (it->path().extension() != ".wav") throw UsageError("\"" + rel + "\" of the sound folder is not a .wav file");
        files.push_back(rel);
    }
    if (ec) throw IoError("cannot list " + o.source.string() + ": " + ec.message());
    std::sort(files.begin(), files.end());
    BundleReport report;
    for (const std::string& rel : files) {
        // The extension check above guarantees that the last four characters are ".wav":
        // "ui/click.wav" has 12, and the first 8 give "ui/click".
        const std::string name = rel.substr(0, rel.size() - 4);
        // A name with capitals is refused rather than lowered, so the source file and the name the
        // client asks for always agree.
        if (engine::SafePath::Check(name) != engine::SafePath::Problem::None || name != Lower(name))
            throw UsageError("sound \"" + rel + "\" needs a lower-case relative name the client can ask for");
        const std::vector<std::uint8_t> bytes = ReadAll(o.source / rel);
        std::string why;
        std::optional<engine::wav::Info> info = engine::wav::ReadInfo(bytes, &why);
        if (!info) throw UsageError("sound \"" + rel + "\" is not a usable WAV file: " + why);
        const std::string assetPath = Util::GetAssetPath("sound/" + name);
        // "ui/click" is stored as "click". "fx/click" may use the same short name, because every
        // sound has a bundle of its own.
        const std::string asset = fs::path(name).filename().string();
        engine::BundleWriter writer(assetPath);
        // The clip gets the complete WAV file, header included; the values read from that header
        // are passed beside it.
        if (!writer.AddAudioClip(asset, static_cast<int>(info->frames), info->channels, info->frequency, bytes))
            throw UsageError("sound \"" + rel + "\": " + writer.error());
        writer.SetMainAsset(asset);
        WriteBundle(writer, o.out / assetPath.substr(1));
        report.assetPaths.push_back(assetPath);
        ++report.assets;
    }
    if (!o.versionList.empty()) AddToVersionList(o.versionList, o.out, report.assetPaths);
    return report;
}

// Merges into the list: entries for other paths stay, and a missing file starts as an empty
// object. The files named must already be written below root, because their MD5 is taken from
// disk.
void AddToVersionList(const fs::path& file, const fs::path& root, const std::vector<std::string>& assetPaths) {
    nlohmann::json doc = nlohmann::json::object();
    std::error_code ec;
    if (fs::exists(file, ec)) {
        try {
            const std::vector<std::uint8_t> bytes = ReadAll(file);
            doc = nlohmann::json::parse(bytes.begin(), bytes.end());
        } catch (const nlohmann::json::exception& e) {
            throw UsageError("version list " + file.string() + " is not JSON: " + e.what());
        }
        if (!doc.is_object()) throw UsageError("version list " + file.string() + " is not a JSON object");
    }
    for (const std::string& path : assetPaths) {
        std::optional<std::string> md5 = Md5::OfFile((root / path.substr(1)).string());
        if (!md5) throw IoError("cannot read " + (root / path.substr(1)).string());
        // Replaces the whole entry, so other fields of an earlier one are gone. The nested braces
        // become an object because each inner pair starts with a string.
        doc[path] = {{"version", 1}, {"md5", *md5}};
    }
    // The list is written once, after every file is hashed, so an unreadable file throws while the
    // old list is still untouched.
    const std::string text = doc.dump();
    // The result is not checked: a bare file name has an empty parent, and a folder that is really
    // missing makes the write below fail.
    fs::create_directories(file.parent_path(), ec);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (!FileHelperEx::WriteFile(bytes, file.string())) throw IoError("cannot write " + file.string());
}

}  // namespace xpack
