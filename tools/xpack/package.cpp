#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/asset_bundle_config.h"
#include "foundation/data_encrypt.h"
#include "foundation/md5.h"
#include "engine/safe_path.h"
#include "resources/file_helper_ex.h"
#include "tools/xpack/xpack.h"

namespace fs = std::filesystem;

namespace xpack {

namespace {

std::string_view WithoutLeadingSlash(std::string_view s) {
    if (!s.empty() && s.front() == '/') s.remove_prefix(1);
    return s;
}

bool Match(std::string_view p, std::string_view s) {
    while (!p.empty()) {
        if (p.starts_with("**")) {
            std::string_view rest = p.substr(2);
            if (rest.starts_with('/')) {
                // "**/": no level, or any number of whole levels.
                rest.remove_prefix(1);
                if (Match(rest, s)) return true;
                for (std::size_t i = 0; i < s.size(); ++i)
                    if (s[i] == '/' && Match(rest, s.substr(i + 1))) return true;
                return false;
            }
            for (std::size_t i = 0; i <= s.size(); ++i)
                if (Match(rest, s.substr(i))) return true;
            return false;
        }
        if (p.front() == '*') {
            std::string_view rest = p.substr(1);
            for (std::size_t i = 0; i <= s.size(); ++i) {
                if (Match(rest, s.substr(i))) return true;
                if (i < s.size() && s[i] == '/') break;
            }
            return false;
        }
        if (s.empty() || p.front() != s.front()) return false;
        p.remove_prefix(1);
        s.remove_prefix(1);
    }
    return s.empty();
}

bool MatchesAny(const std::vector<std::string>& patterns, std::string_view path) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return MatchPattern(p, path); });
}

// Every pattern must select something: one that selects nothing is almost always a typo.
void CheckPatterns(const char* option, const std::vector<std::string>& patterns,
                   const std::vector<std::string>& paths) {
    for (const std::string& p : patterns) {
        if (WithoutLeadingSlash(p).empty()) throw UsageError(std::string(option) + " needs a non-empty pattern");
        if (std::none_of(paths.begin(), paths.end(), [&](const std::string& s) { return MatchPattern(p, s); }))
            throw UsageError(std::string(option) + " pattern \"" + p + "\" matches no file of the source folder");
    }
}

// Relative paths of the regular files below the source folder, sorted.
std::vector<std::string> SourceFiles(const fs::path& source) {
    std::vector<std::string> paths;
    std::error_code ec;
    fs::recursive_directory_iterator it(source, ec), end;
    if (ec) throw IoError("cannot list " + source.string() + ": " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) throw IoError("cannot list " + source.string() + ": " + ec.message());
        if (!it->is_regular_file(ec)) continue;
        std::string rel = it->path().lexically_relative(source).generic_string();
        engine::SafePath::Problem problem = engine::SafePath::Check(rel);
        if (problem != engine::SafePath::Problem::None)
            throw UsageError("source file \"" + rel + "\" cannot be packaged: " + engine::SafePath::Describe(problem));
        paths.push_back(std::move(rel));
    }
    if (ec) throw IoError("cannot list " + source.string() + ": " + ec.message());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::uint8_t> ReadSource(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IoError("cannot read " + file.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IoError("cannot read " + file.string());
    return bytes;
}

void Write(const fs::path& file, std::span<const std::uint8_t> bytes) {
    if (!FileHelperEx::WriteFile(bytes, file.string())) throw IoError("cannot write " + file.string());
}

fs::path Resolved(const fs::path& p) {
    fs::path r = fs::weakly_canonical(fs::absolute(p));
    if (r.has_parent_path() && r.filename().empty()) r = r.parent_path();
    return r;
}

bool Inside(const fs::path& inner, const fs::path& outer) {
    const fs::path a = Resolved(inner), b = Resolved(outer);
    auto [bi, ai] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return bi == b.end();
}

// Stored names become files and folders of the package: no two may be the same, and none may be
// a folder of another ("ui" beside "ui/main").
void CheckStoredNames(const std::vector<PackedFile>& files, const std::string& mapFile) {
    std::set<std::string> names{mapFile};
    for (const PackedFile& f : files)
        if (!names.insert(f.storedName).second)
            throw UsageError("stored name \"" + f.storedName + "\" of " + f.assetPath + " is taken twice");
    for (const std::string& n : names)
        for (std::size_t slash = n.find('/'); slash != std::string::npos; slash = n.find('/', slash + 1))
            if (names.count(n.substr(0, slash)))
                throw UsageError("stored name \"" + n.substr(0, slash) + "\" is also a folder of \"" + n + "\"");
}

}  // namespace

bool MatchPattern(std::string_view pattern, std::string_view path) {
    return Match(WithoutLeadingSlash(pattern), WithoutLeadingSlash(path));
}

std::string StoredName(std::string_view assetPath) { return Md5::OfText(assetPath); }

PackageReport BuildPackage(const PackageOptions& o) {
    std::error_code ec;
    if (o.source.empty() || !fs::is_directory(o.source, ec))
        throw UsageError("source folder \"" + o.source.string() + "\" is not a folder");
    if (o.out.empty()) throw UsageError("no output folder");
    if (!engine::SafePath::IsPlainFileName(o.id)) throw UsageError("package id \"" + o.id + "\" is not a plain file name");
    if (!o.raw.empty() && o.rawSeed == 0) throw UsageError("--raw needs a non-zero --seed");
    if (Inside(o.out, o.source)) throw UsageError("output folder lies inside the source folder");
    if (fs::exists(o.out, ec) && (!fs::is_directory(o.out, ec) || !fs::is_empty(o.out, ec)))
        throw UsageError("output folder \"" + o.out.string() + "\" exists and is not an empty folder");

    const std::vector<std::string> paths = SourceFiles(o.source);
    CheckPatterns("--text", o.text, paths);
    CheckPatterns("--raw", o.raw, paths);
    CheckPatterns("--map", o.mapped, paths);

    PackageReport report;
    report.mapFile = o.id;
    AssetBundleConfig::NameMap map{
        {"offset", std::to_string(o.offset)}, {"t", std::to_string(o.packTime)}, {"seed", std::to_string(o.rawSeed)}};
    for (const std::string& rel : paths) {
        PackedFile f;
        f.assetPath = "/" + rel;
        const bool text = MatchesAny(o.text, rel), raw = MatchesAny(o.raw, rel);
        if (text && raw) throw UsageError(f.assetPath + " is selected by both --text and --raw");
        f.scramble = text ? Scramble::Text : raw ? Scramble::Raw : Scramble::None;
        if (MatchesAny(o.mapped, rel)) {
            f.storedName = StoredName(f.assetPath);
            map[f.assetPath] = f.storedName;
        } else {
            f.storedName = rel;
        }
        report.files.push_back(std::move(f));
    }
    CheckStoredNames(report.files, report.mapFile);

    std::vector<std::uint8_t> mapBytes;
    try {
        mapBytes = AssetBundleConfig::WriteMapFile(map, o.mapSeed);
    } catch (const nlohmann::json::exception& e) {
        throw UsageError(std::string("an asset path is not UTF-8: ") + e.what());
    }

    fs::create_directories(o.out, ec);
    if (ec) throw IoError("cannot make " + o.out.string() + ": " + ec.message());
    for (const PackedFile& f : report.files) {
        std::vector<std::uint8_t> bytes = ReadSource(o.source / WithoutLeadingSlash(f.assetPath));
        const auto len = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
        if (f.scramble == Scramble::Text)
            DataEncrypt::EncryptDataSimplified(bytes, len, static_cast<std::uint32_t>(o.packTime));
        else if (f.scramble == Scramble::Raw)
            DataEncrypt::EncryptDataSimplified(bytes, len, o.rawSeed);
        Write(o.out / f.storedName, bytes);
    }
    Write(o.out / report.mapFile, mapBytes);
    return report;
}

}  // namespace xpack
