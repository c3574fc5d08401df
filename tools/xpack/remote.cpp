// The served form of one package version: its files, its remote list and the zipped list.
#include <zip.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "foundation/md5.h"
#include "resources/version_list.h"
#include "tools/xpack/xpack.h"

namespace fs = std::filesystem;

namespace xpack {

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IoError("cannot read " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An error from making the folders is ignored here because it shows up anyway: the stream then
// fails to open, stays failed through the write, and the check at the end throws.
void WriteText(const fs::path& path, std::string_view text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw IoError("cannot write " + path.string());
}

// Writes a zip with a single entry. Unlike WriteText it does not make the parent folder, so that
// must exist already.
void WriteZip(const fs::path& path, const std::string& entryName, const std::string& data) {
    int code = 0;
    std::error_code ec;
    fs::remove(path, ec);
    zip_t* z = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (z == nullptr) throw IoError("cannot create " + path.string());
    // The last argument, 0, leaves the buffer with the caller. libzip reads it only in zip_close,
    // so data must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    if (src == nullptr || zip_file_add(z, entryName.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // zip_file_add takes ownership of the source only when it succeeds; after a failure it
        // must be freed here. The error text is copied before zip_discard, which destroys the
        // archive that holds it.
        if (src != nullptr) zip_source_free(src);
        const std::string error = zip_strerror(z);
        zip_discard(z);
        throw IoError("cannot add to " + path.string() + ": " + error);
    }
    // The archive is written to disk only here. A failed zip_close leaves the handle open, so it
    // still has to be discarded.
    if (zip_close(z) != 0) {
        const std::string error = zip_strerror(z);
        zip_discard(z);
        throw IoError("cannot write " + path.string() + ": " + error);
    }
}

// A zip of the files at their asset paths below source. Times are fixed, so the same files give
// the same package bytes.
void WritePackage(const fs::path& path, const fs::path& source, const std::vector<std::string>& members) {
    int code = 0;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    fs::remove(path, ec);
    zip_t* z = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (z == nullptr) throw IoError("cannot create " + path.string());
    // Ends every failure after the open: copies libzip's text, drops the archive, then throws. It
    // never returns, so the code after a call to it can rely on a valid source and index.
    auto fail = [&](const std::string& what) {
        const std::string error = zip_strerror(z);
        zip_discard(z);
        throw IoError(what + ": " + error);
    };
    for (const std::string& member : members) {
        // Asset paths start with "/", and joining an absolute path would replace source instead of
        // extending it. "/ui/a.png" therefore becomes "ui/a.png", both for the file read and for
        // the entry name.
        const std::string file = (source / member.substr(1)).string();
        zip_source_t* src = zip_source_file(z, file.c_str(), 0, -1);
        if (src == nullptr) fail("cannot read " + file);
        const zip_int64_t index = zip_file_add(z, member.substr(1).c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            fail("cannot add " + member + " to " + path.string());
        }
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(index), 1700000000, 0);
    }
    if (zip_close(z) != 0) fail("cannot write " + path.string());
}

// The patterns are alternatives, one match is enough, and an empty list lets every file through.
bool Included(const std::vector<std::string>& patterns, std::string_view assetPath) {
    if (patterns.empty()) return true;
    for (const std::string& p : patterns)
        if (MatchPattern(p, assetPath)) return true;
    return false;
}

}  // namespace

std::string ZipPackagesJson(std::string_view os) { return "version/remote/" + std::string(os) + "_zip_packages.json"; }

RemoteReport BuildRemoteVersion(const RemoteOptions& o) {
    if (o.source.empty() || o.out.empty()) throw UsageError("--source and --out are required");
    if (o.version <= 0) throw UsageError("--version needs a number above 0");
    std::error_code ec;
    if (!fs::is_directory(o.source, ec)) throw UsageError("no source folder " + o.source.string());

    // Sorted by asset path, so the copies, the package members and the lists all follow one order,
    // whatever order the folder scan gives.
    std::map<std::string, VersionList::RemoteEntry> entries;
    try {
        // Each entry starts with this version and the base priority; the steps below then override
        // them file by file.
        for (auto& [path, entry] : VersionList::ScanFolder(o.source, o.version, o.priority))
            if (Included(o.include, path)) entries.emplace(path, entry);
    } catch (const std::runtime_error& e) {
        throw IoError(e.what());
    }
    // A pattern may match nothing here: one table of levels serves every version, and a file may
    // come only with a later one.
    for (auto& [path, entry] : entries) {
        for (const RemoteOptions::FilePriority& p : o.priorities) {
            if (!MatchPattern(p.pattern, path)) continue;
            entry.priority = p.priority;
            break;
        }
    }
    // A file the version before already had, unchanged, keeps the version it came with.
    std::map<std::string, VersionList::RemoteEntry> before;
    if (!o.previous.empty()) {
        const nlohmann::json list =
            VersionList::ParseRemoteList(ReadText(o.previous / VersionList::RemoteListJson(o.os)));
        for (const auto& [path, e] : list.items()) {
            VersionList::RemoteEntry r;
            r.md5 = VersionList::FieldText(e, "md5").value_or("");
            r.version = VersionList::FieldInt32(e, "version").value_or(0);
            before.emplace(path, std::move(r));
        }
    }
    RemoteReport report;
    for (auto& [path, entry] : entries) {
        auto it = before.find(path);
        // Building version 7, a file listed before at version 3 with the same MD5 stays at 3 and
        // is not counted; with another MD5 it keeps 7 and counts as changed. A new priority alone
        // is no change. Files only in the earlier list are dropped, because the loop runs over the
        // current entries.
        if (it != before.end() && it->second.md5 == entry.md5)
            entry.version = it->second.version;
        else
            ++report.changed;
        const fs::path target = o.out / path.substr(1);
        fs::create_directories(target.parent_path(), ec);
        // Unchanged files are copied too, so out holds the full set. A folder that could not be
        // made shows up here as a failed copy, which sets ec again.
        fs::copy_file(o.source / path.substr(1), target, fs::copy_options::overwrite_existing, ec);
        if (ec) throw IoError("cannot copy " + path + ": " + ec.message());
    }
    report.files = entries.size();
    nlohmann::ordered_json packages = nlohmann::ordered_json::object();
    std::map<std::string, std::vector<std::string>> members;
    for (const auto& [path, entry] : entries) {
        // A file joins the first package that matches and no other, so packaged counts files, not
        // matches.
        for (const RemoteOptions::ZipPackage& p : o.zipPackages) {
            if (!MatchPattern(p.pattern, path)) continue;
            members[p.path].push_back(path);
            ++report.packaged;
            break;
        }
    }
    for (const RemoteOptions::ZipPackage& p : o.zipPackages) {
        // The package would overwrite the file copied to the same place, and the remote list would
        // then carry an MD5 that no longer fits.
        if (entries.contains(p.path)) throw UsageError("the zip package " + p.path + " is also a file of the version");
        const std::vector<std::string>& files = members[p.path];
        // A package without members is neither written nor listed.
        if (files.empty()) continue;
        const fs::path target = o.out / p.path.substr(1);
        WritePackage(target, o.source, files);
        // MD5 and size describe the finished zip on disk, so they can be taken only after
        // WritePackage has closed it.
        nlohmann::ordered_json package = nlohmann::ordered_json::object();
        package["md5"] = Md5::OfFile(target.string()).value_or("");
        package["size"] = static_cast<std::int64_t>(fs::file_size(target, ec));
        package["files"] = files;
        packages[p.path] = std::move(package);
    }
    if (!packages.empty()) WriteText(o.out / ZipPackagesJson(o.os), packages.dump(1));
    const std::string json = VersionList::WriteRemoteList(entries);
    // The plain list goes first: WriteText makes the folder that WriteZip needs, and both carry
    // the same text.
    WriteText(o.out / VersionList::RemoteListJson(o.os), json);
    WriteZip(o.out / VersionList::RemoteListZip(o.os), fs::path(VersionList::RemoteListJson(o.os)).filename().string(), json);
    return report;
}

}  // namespace xpack
