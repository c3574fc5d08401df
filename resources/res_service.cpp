/*
 * Decides for each resource file whether the writable copy or the packaged one is read, and keeps
 * the version records behind that choice. The packaged list and the database rows are loaded into
 * two maps, StatusLocked compares their versions, and its answer is cached until a new record or
 * an explicit clear drops it. Reads, paths and update checks follow that answer, while UpdateRes,
 * UpdateResBatch and ForgetRes change map, cache and database together. Methods ending in Locked
 * expect m_version_lock to be held; where the database's mutex is needed too, it is taken second.
 */
#include "resources/res_service.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/util.h"
#include "engine/player_prefs.h"
#include "engine/time.h"
#include "foundation/audit_manager.h"
#include "foundation/md5.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "resources/bundle_cache_manager.h"
#include "resources/file_helper_ex.h"
#include "resources/export_file_rules.h"

namespace {

// The error_code overload makes a failed lookup count as not a file instead of throwing.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

double Now() { return engine::Time::realtimeSinceStartup(); }

// The normalised form of path: the path itself when it already is one (the usual case, and no
// copy), else a normalised copy kept in storage.
std::string_view Normalized(std::string_view path, std::string& storage) {
    // The result points either into path or into storage, so both must outlive it. Callers
    // therefore declare storage next to the view.
    if (PathRoots::IsNormalized(path)) return path;
    storage = Util::NormalizePath(path);
    return storage;
}

}  // namespace

const char* LocalResourceStatusName(LocalResourceStatus s) {
    switch (s) {
        case LocalResourceStatus::READ_STREAMINGASSETS: return "READ_STREAMINGASSETS";
        case LocalResourceStatus::READ_PERSISTENTDATA: return "READ_PERSISTENTDATA";
        case LocalResourceStatus::RESOURCE_NOT_FOUND: return "RESOURCE_NOT_FOUND";
    }
    return "UNKNOWN";
}

// ---- ResLoadInfo ----

const std::optional<std::string>& ResService::ResLoadInfo::GetPathForRead() {
    if (m_status == LocalResourceStatus::RESOURCE_NOT_FOUND) {
        QLog::LogError("ResLoadInfo.GetPathForRead  error  res not exist!\tres[{0}]", m_name);
        m_path_for_read.reset();
        return m_path_for_read;
    }
    // The path is resolved on first use and then kept. A lookup that finds nothing leaves the
    // optional empty and is tried again on the next call.
    if (!m_path_for_read) m_path_for_read = service_->GetFilePathWithVersion(m_name, m_status);
    return m_path_for_read;
}

const std::optional<std::string>& ResService::ResLoadInfo::GetPathForLoadfromfile() {
    // The file read is the file opened: one path, kept once.
    return GetPathForRead();
}

const ResService::Bytes* ResService::ResLoadInfo::GetData() {
    if (m_status == LocalResourceStatus::RESOURCE_NOT_FOUND) {
        QLog::LogError("ResLoadInfo.GetData  error  res not exist!\tres[{0}]", m_name);
        return nullptr;
    }
    if (!m_data) m_data = service_->ReadFileWithVersion(m_name, m_status);
    // The pointer leads into this object's own copy, so it is valid only as long as the object and
    // its data are.
    return m_data ? &*m_data : nullptr;
}

std::string ResService::ResLoadInfo::ToString() const {
    return Format("\nres_name:{0},\nres_status:{1}", m_name, LocalResourceStatusName(m_status));
}

// ---- start-up and shutdown ----

void ResService::ReadConfig() {
    // Every setting gets its default before it is read, so a second call does not start from the
    // values of the first.
    BCheckMd5 = true;
    // Downloaded files include scripts: only an explicit 0 turns their digest check off.
    ClientInfo::ReadConfigBoolKeepMissing("check_md5", BCheckMd5);
    ResDownloadTimeoutSecond = 120;
    ClientInfo::ReadConfigNumber("res_download_timeout_second", ResDownloadTimeoutSecond);
    ListedSizeFactor = 2;
    ClientInfo::ReadConfigNumber("res_download_size_factor", ListedSizeFactor);
    ListedSizeMarginKb = 1024;
    ClientInfo::ReadConfigNumber("res_download_size_margin_kb", ListedSizeMarginKb);
}

std::uint64_t ResService::BodyLimitFor(std::int32_t listed) {
    // A listed size of 0 or less gives no basis for a limit, and the answer is 0.
    if (listed <= 0) return 0;
    // A negative setting would make the limit smaller than the listed file itself.
    const std::uint64_t factor = static_cast<std::uint64_t>(std::max<std::int32_t>(1, ListedSizeFactor));
    // The shift turns kilobytes into bytes after widening to 64 bits. With the defaults 2 and
    // 1024, a listed size of 500000 gives 500000 * 2 + 1048576 = 2048576 bytes. Both factors are
    // below 2^31, so the sum cannot overflow.
    const std::uint64_t margin = static_cast<std::uint64_t>(std::max<std::int32_t>(0, ListedSizeMarginKb)) << 10;
    return static_cast<std::uint64_t>(listed) * factor + margin;
}

void ResService::Reset() {
    // The database has to be open before InitLocalVersionDB reads its rows, or the row map ends up
    // empty. A failed open does not stop the packaged list from loading.
    m_db.Open(LocalVersionDB::kDbFileName);
    InitLocalVersionJson();
    InitLocalVersionDB();
}

void ResService::InitLocalVersionJson() {
    QLog::Log("[KeyPath]ResService InitLocalVersionJson begin");
    VersionList::PackagedMap map;
    std::optional<Bytes> bytes = FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(VersionList::kPackagedList);
    if (!bytes) {
        QLog::LogWarning("[KeyPath]ResService InitLocalVersionJson: the package has no {0}", VersionList::kPackagedList);
    } else {
        // An exception from decrypting or parsing leaves map empty, so every packaged lookup then
        // answers version 0, as it does when the list is missing.
        try {
            map = VersionList::ParsePackagedList(AssetBundleConfig::DecryptData(*bytes));
        } catch (const std::exception& e) {
            QLog::LogError("[KeyPath]ResService InitLocalVersionJson error: {0}", e.what());
        }
    }
    const std::size_t items = map.size();
    // The highest packaged version lets LocalResMd5Locked skip the packaged lookup for a row at
    // least that new. It is stored under the same lock as the map, because a value too low for the
    // map would select the wrong copy.
    std::int32_t top = 0;
    for (const auto& [path, info] : map) top = std::max(top, info.version);
    {
        std::lock_guard<std::mutex> lock(m_version_lock);
        m_packaged = std::move(map);
        m_packaged_top_version = top;
    }
    QLog::Log("[KeyPath]ResService InitLocalVersionJson end, items: {0}", items);
}

void ResService::InitLocalVersionDB() {
    PathMap<PathInfo> map;
    if (std::optional<std::vector<UpdateFileRow>> rows = m_db.InitLocalVersionDB()) {
        map.reserve(rows->size());
        for (UpdateFileRow& row : *rows) map.insert_or_assign(std::move(row.path), PathInfo(row.version, std::move(row.md5)));
    }
    // The map is built before the lock is taken and moved in as a whole, so readers see the old
    // rows or the new ones, not a mixture.
    std::lock_guard<std::mutex> lock(m_version_lock);
    m_db_map = std::move(map);
}

void ResService::Stop() { m_db.Close(); }

// ---- status, paths and reads ----

LocalResourceStatus ResService::StatusLocked(std::string_view normalized) {
    // A hit ends the query without looking at the versions, so whoever changes a record must erase
    // its entry here.
    if (auto it = ResourceStatusCacheDict.find(normalized); it != ResourceStatusCacheDict.end()) return it->second;
    auto d = m_db_map.find(normalized);
    auto p = m_packaged.find(normalized);
    const std::int32_t dv = d != m_db_map.end() ? d->second.version : 0;
    const std::int32_t pv = p != m_packaged.end() ? p->second.version : 0;
    // Version 0 stands for no record. This answer returns before the cache is filled, so a file
    // recorded later is found without clearing anything.
    if (dv == 0 && pv == 0) return LocalResourceStatus::RESOURCE_NOT_FOUND;
    // A tie goes to the writable copy: with dv 7 and pv 7 it is read, with dv 6 and pv 7 the
    // packaged file is.
    const LocalResourceStatus s =
        dv >= pv ? LocalResourceStatus::READ_PERSISTENTDATA : LocalResourceStatus::READ_STREAMINGASSETS;
    ResourceStatusCacheDict.emplace(normalized, s);
    return s;
}

LocalResourceStatus ResService::GetLocalResourceStatus(std::string_view path) {
    std::string storage;
    const std::string_view normalized = Normalized(path, storage);
    std::lock_guard<std::mutex> lock(m_version_lock);
    return StatusLocked(normalized);
}

ResService::ResLoadInfo ResService::GetResLoadInfo(std::string_view path) {
    std::string normalized = PathRoots::IsNormalized(path) ? std::string(path) : Util::NormalizePath(path);
    // The export comes before the status query, since a successful one adds a record that turns
    // the answer into READ_PERSISTENTDATA.
    TryExportPackageResOnDemand(normalized);
    const LocalResourceStatus status = GetLocalResourceStatus(normalized);
    return ResLoadInfo(this, std::move(normalized), status);
}

void ResService::ClearResourceStatusCache() {
    QLog::Log("ClearResourceStatusCache");
    std::lock_guard<std::mutex> lock(m_version_lock);
    ResourceStatusCacheDict.clear();
}

std::optional<ResService::Bytes> ResService::ReadFileWithVersion(std::string_view path) {
    // In this mode the version records are not consulted and nothing is exported; the file helper
    // finds the file by its path alone.
    if (ClientInfo::BResReadOutSide) return FileHelperEx::Instance()->ReadFileByPath(Util::NormalizePath(path));
    TryExportPackageResOnDemand(path);
    return ReadFileWithVersion(path, GetLocalResourceStatus(path));
}

std::optional<ResService::Bytes> ResService::ReadFileWithVersion(std::string_view rawPath, LocalResourceStatus status) {
    // Every spelling of a path reads the same file.
    std::string storage;
    const std::string_view path = Normalized(rawPath, storage);
    FileHelperEx* files = FileHelperEx::Instance();
    // Tested again because this overload can be called directly with a status, as
    // ResLoadInfo::GetData does.
    if (ClientInfo::BResReadOutSide) return files->ReadFileByPath(path);
    switch (status) {
        case LocalResourceStatus::RESOURCE_NOT_FOUND:
            QLog::Log("[KeyPath]ResService->ReadFileWithVersion: Local resource {0} not found", path);
            return std::nullopt;
        case LocalResourceStatus::READ_PERSISTENTDATA: return files->ReadFileByPath(path);
        case LocalResourceStatus::READ_STREAMINGASSETS:
            // An export that succeeds at this moment makes the writable copy the source, although
            // status still names the package.
            if (TryExportPackageResOnDemand(path)) return files->ReadFileByPath(path);
            return files->ReadAllBytesInStreamingAsset(path);
    }
    // Reached only for a status value outside the three enumerators.
    return std::nullopt;
}

std::optional<std::string> ResService::GetFilePathWithVersion(std::string_view path) {
    if (ClientInfo::BResReadOutSide) return Util::GetReadablePath(Util::NormalizePath(path), true);
    TryExportPackageResOnDemand(path);
    return GetFilePathWithVersion(path, GetLocalResourceStatus(path));
}

std::optional<std::string> ResService::GetFilePathWithVersion(std::string_view rawPath, LocalResourceStatus status) {
    std::string storage;
    const std::string_view path = Normalized(rawPath, storage);
    if (ClientInfo::BResReadOutSide) return Util::GetReadablePath(path, true);
    if (status == LocalResourceStatus::RESOURCE_NOT_FOUND) {
        QLog::Log("[KeyPath]ResService->GetFilePathWithVersion: Local resource {0} not found", path);
        return std::nullopt;
    }
    // The export is attempted only when the status does not already name the writable copy. If it
    // succeeds, the path moves to the writable folder as well, so path and contents come from the
    // same file.
    if (status == LocalResourceStatus::READ_PERSISTENTDATA || TryExportPackageResOnDemand(path))
        return Util::CheckedWritablePath(path);
    return Util::GetReadOnlyPath(path, true);
}

// ---- version knowledge per file ----

std::int32_t ResService::GetLocalDBResVersion(std::string_view path) {
    std::string storage;
    const std::string_view n = Normalized(path, storage);
    std::lock_guard<std::mutex> lock(m_version_lock);
    auto it = m_db_map.find(n);
    return it != m_db_map.end() ? it->second.version : 0;
}

std::string ResService::GetLocalDBResMd5(std::string_view path) {
    std::string storage;
    const std::string_view n = Normalized(path, storage);
    std::lock_guard<std::mutex> lock(m_version_lock);
    auto it = m_db_map.find(n);
    return it != m_db_map.end() ? it->second.md5 : std::string();
}

std::optional<PathInfo> ResService::GetLocalDbInfo(std::string_view path) {
    std::string storage;
    const std::string_view n = Normalized(path, storage);
    std::lock_guard<std::mutex> lock(m_version_lock);
    auto it = m_db_map.find(n);
    // An absent row gives nullopt here, whereas GetLocalDBResVersion answers 0 and
    // GetLocalDBResMd5 an empty text.
    if (it == m_db_map.end()) return std::nullopt;
    return it->second;
}

std::int32_t ResService::GetLocalJsonResVersion(std::string_view path) {
    std::string storage;
    const std::string_view n = Normalized(path, storage);
    std::lock_guard<std::mutex> lock(m_version_lock);
    auto it = m_packaged.find(n);
    return it != m_packaged.end() ? it->second.version : 0;
}

std::string ResService::GetLocalJsonResMd5(std::string_view path) {
    std::string storage;
    const std::string_view n = Normalized(path, storage);
    std::lock_guard<std::mutex> lock(m_version_lock);
    auto it = m_packaged.find(n);
    return it != m_packaged.end() ? it->second.md5 : std::string();
}

// The view returned points into a map entry and is valid only while m_version_lock stays held:
// GetLocalResMd5 copies it before unlocking, and CheckIsNeedUpdate compares it under the lock. The
// copy is chosen by the rule of StatusLocked, but the result is not put into the status cache.
std::string_view ResService::LocalResMd5Locked(std::string_view normalized) {
    const HashedPath key(normalized);
    auto d = m_db_map.find(key);
    const std::int32_t dv = d != m_db_map.end() ? d->second.version : 0;
    // The first check after start meets an empty cache: nothing to hash a third time for.
    auto it = ResourceStatusCacheDict.empty() ? ResourceStatusCacheDict.end() : ResourceStatusCacheDict.find(key);
    std::optional<VersionList::PackagedMap::const_iterator> p;
    bool persistent;
    // With a top version of 12, a row of version 12 is settled without asking the package. A row
    // of version 11 needs the packaged one: if that is 9 the writable copy counts, if it is 12 the
    // packaged copy does.
    if (it != ResourceStatusCacheDict.end()) {
        persistent = it->second == LocalResourceStatus::READ_PERSISTENTDATA;
    } else if (dv != 0 && dv >= m_packaged_top_version) {
        persistent = true;  // no packaged row is newer: the package need not be asked
    } else {
        // As StatusLocked decides it.
        p = m_packaged.find(key);
        const std::int32_t pv = *p != m_packaged.end() ? (*p)->second.version : 0;
        // When neither side has a version, persistent is false and the packaged row's digest is
        // the answer, if there is such a row.
        persistent = (dv != 0 || pv != 0) && dv >= pv;
    }
    if (persistent) return d != m_db_map.end() ? std::string_view(d->second.md5) : std::string_view();
    // p is still empty here only when the cached status chose the package, because that branch
    // never looked the row up.
    if (!p) p = m_packaged.find(key);
    return *p != m_packaged.end() ? std::string_view((*p)->second.md5) : std::string_view();
}

std::string ResService::GetLocalResMd5(std::string_view path) {
    std::string storage;
    const std::string_view n = Normalized(path, storage);
    std::lock_guard<std::mutex> lock(m_version_lock);
    return std::string(LocalResMd5Locked(n));
}

std::vector<std::string> ResService::GetLocalFileList() {
    std::vector<std::string> out;
    {
        std::lock_guard<std::mutex> lock(m_version_lock);
        out.reserve(m_packaged.size());
        for (const auto& [path, info] : m_packaged) out.push_back(path);
    }
    // The copies are sorted after the lock is released, so callers get a fixed order without
    // holding up other threads.
    std::sort(out.begin(), out.end());
    return out;
}

// The path is looked up as given. Unlike the local queries, the remote ones do not normalise it,
// so the caller must pass the list's spelling; the one-argument CheckIsNeedUpdate normalises
// first.
std::string ResService::GetRemoteResMd5(std::string_view path) {
    std::lock_guard<std::mutex> lock(m_version_lock);
    if (!remote_res_list) return {};
    auto it = remote_res_list->find(path);
    if (it == remote_res_list->end()) return {};
    return VersionList::FieldText(*it, "md5").value_or("");
}

std::int32_t ResService::GetRemoteResVersion(std::string_view path) {
    std::lock_guard<std::mutex> lock(m_version_lock);
    // -1 says that no list has been loaded; 0 says that the loaded list lacks the file or a usable
    // version for it.
    if (!remote_res_list) return -1;
    auto it = remote_res_list->find(path);
    if (it == remote_res_list->end()) return 0;
    return VersionList::FieldInt32(*it, "version").value_or(0);
}

std::string ResService::GetRemoteResCRC(std::string_view path) {
    std::lock_guard<std::mutex> lock(m_version_lock);
    if (!remote_res_list) return {};
    auto it = remote_res_list->find(path);
    if (it == remote_res_list->end()) return {};
    return VersionList::FieldText(*it, "crc").value_or("");
}

std::int32_t ResService::GetRemoteResSize(std::string_view path) {
    std::lock_guard<std::mutex> lock(m_version_lock);
    if (!remote_res_list) return 0;
    auto it = remote_res_list->find(path);
    if (it == remote_res_list->end()) return 0;
    return VersionList::FieldInt32(*it, "size").value_or(0);
}

// Takes the list from a downloaded zip if there is one, else from the json file in the writable
// folder, else from the package. remote_res_list is replaced only after the new list has been
// parsed, so a failure returns false and leaves the earlier list in use.
bool ResService::ReloadRemoteVersionJson() {
    const std::string os = ClientInfo::GetOsType();
    const std::string json = VersionList::RemoteListJson(os);
    const std::string zip = VersionList::RemoteListZip(os);
    const std::string jsonPath = Util::GetWritablePath(json);
    const std::string zipPath = Util::GetWritablePath(zip);

    if (IsFile(zipPath)) {
        std::string error;
        if (!VersionList::ExtractZipToFile(zipPath, jsonPath, error)) {
            QLog::LogError("{0} UnCompress Failed !!\n", zip);
            QLog::LogWarning("{0}: {1}", zip, error);
            return false;
        }
        QLog::Log("{0} UnCompress Success !!\n", zip);
        // The record of the zipped list goes with it: no row may name a file that is gone.
        ForgetRes(zip);
        // A removal that fails does not throw; the zip is then unpacked again on the next reload.
        std::error_code ec;
        std::filesystem::remove(zipPath, ec);
    }

    auto list = std::make_shared<nlohmann::json>();
    try {
        // The two sources differ in form: the writable file is parsed as it is, while the packaged
        // one goes through DecryptData first. Either failure is thrown as an exception, so that
        // one handler logs it and ends the reload.
        if (IsFile(jsonPath)) {
            std::optional<std::string> text = ReadTextFile(Util::GetReadablePath(json, true));
            if (!text) throw std::runtime_error("cannot read " + jsonPath);
            *list = VersionList::ParseRemoteList(*text);
        } else {
            std::optional<Bytes> bytes = FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(json);
            if (!bytes) throw std::runtime_error("the package has no " + json);
            *list = VersionList::ParseRemoteList(AssetBundleConfig::DecryptData(*bytes));
        }
    } catch (const std::exception& e) {
        QLog::LogError("ReloadRemoteVersionJson {0} error: {1}", json, e.what());
        return false;
    }

    // Packs this device can never load are neither downloaded nor reported as outdated.
    try {
        // The callback may be unset. If it throws, the removal stops where it is, but the reload
        // goes on with the list as it then stands.
        if (OtherBitPaks) {
            for (const std::string& pak : OtherBitPaks()) {
                if (list->erase(pak) > 0) QLog::Log("[KeyPath]ResService RemoveLuaOtherPaks {0}", pak);
            }
        }
    } catch (const std::exception& e) {
        QLog::LogError("LuaLoader:LoadBundleCallback catch {0} {1}", e.what(), "");
    }
    QLog::Log("RemoveLuaOtherPaks End {0}", Now());

    // Counted before the move below, after which list is null.
    const std::size_t count = list->size();
    {
        std::lock_guard<std::mutex> lock(m_version_lock);
        remote_res_list = std::move(list);
    }
    // Set after the list is in place, so a thread that sees the flag also finds a list.
    remoteJsonLoaded_.store(true);
    QLog::Log("ReloadRemoteVersionJson finish: {0}, time:{1}", count, Now());
    return true;
}

bool ResService::CheckIsNeedUpdate(std::string_view path, std::string_view md5) {
    // Without a digest there is nothing to compare, so the file is reported as needing no update.
    if (md5.empty()) {
        QLog::Log("[KeyPath]CheckIsNeedUpdate md5 not exist   {0} ", path);
        return false;
    }
    // Called for every entry of an update list: compared in place, nothing copied.
    // Twice, as NormalizePath followed by GetLocalResMd5 would (a third slash of a run survives
    // one pass); a path in normal form costs two scans and no allocation.
    std::string once, twice;
    const std::string_view n = PathRoots::IsNormalized(path) ? path : Normalized(Normalized(path, once), twice);
    std::lock_guard<std::mutex> lock(m_version_lock);
    // The local digest is a view into the maps, so the comparison has to finish before the lock is
    // released. A file without any local record is compared as an empty digest.
    return !Md5::Same(md5, LocalResMd5Locked(n));
}

bool ResService::CheckIsNeedUpdate(std::string_view path) {
    const std::string n = Util::NormalizePath(path);
    const std::string md5 = GetRemoteResMd5(n);
    // Covers both a list that is not loaded and a file the list does not name: neither is reported
    // as outdated.
    if (md5.empty()) return false;
    return CheckIsNeedUpdate(n, md5);
}

bool ResService::UpdateRes(std::string_view path, std::int32_t version, std::string_view md5) {
    // A closed database refuses the record before anything changes, so map and database do not
    // drift apart.
    if (!m_db.IsOpen()) return false;
    const std::string n = Util::NormalizePath(path);
    // A row must never point at a file that is not whole yet.
    std::optional<std::string> file = Util::CheckedWritablePath(n);
    if (!file) return false;
    if (!IsFile(*file)) {
        QLog::LogWarning("UpdateRes {0} refused: the file is not in the writable folder", n);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_version_lock);
    // The file is in place either way: this run reads it, a later one only once it is recorded.
    m_db_map.insert_or_assign(n, PathInfo(version, std::string(md5)));
    // The cached status may still name the package; without the erase the new version would not be
    // compared until the cache is cleared.
    ResourceStatusCacheDict.erase(n);
    return WriteOrRebuildLocked([&] { return m_db.UpdateResDB(n, version, md5); }).ok();
}

// Runs write once, and a second time only if the first failure lies in the database file itself.
// In that case a fresh file is made, the resource rows are written back from m_db_map and the
// write is repeated. Other failures, such as a full disk, return at once, since a new file would
// not cure them. The caller holds m_version_lock, which keeps the map still during the copy.
DbWrite ResService::WriteOrRebuildLocked(const std::function<DbWrite()>& write) {
    const DbWrite first = write();
    if (first || !first.FileFault()) return first;
    QLog::LogError("[KeyPath] the version database refuses writes of its own making, it is rebuilt");
    if (!m_db.Rebuild()) return first;
    m_db.BeginBatch();
    // Callers that change resource rows update m_db_map first, so the fresh file already includes
    // their change. Repeating an upsert or a delete afterwards does no harm.
    for (const auto& [path, info] : m_db_map) m_db.UpdateResDB(path, info.version, info.md5);
    // The single results above are not looked at, because the batch remembers the first failed
    // write and CommitBatch answers it.
    if (const DbWrite rows = m_db.CommitBatch(); !rows) return rows;
    return write();
}

// Returns the record that was removed, or nothing when there was none. The outcome of the delete
// is not part of the answer: the record in memory is gone in either case.
std::optional<PathInfo> ResService::ForgetRes(std::string_view path) {
    if (!m_db.IsOpen()) return std::nullopt;
    const std::string n = Util::NormalizePath(path);
    std::lock_guard<std::mutex> lock(m_version_lock);
    auto it = m_db_map.find(n);
    // A new file has no record: nothing to write.
    if (it == m_db_map.end()) return std::nullopt;
    // Moved out before the erase, which destroys the entry.
    PathInfo forgotten = std::move(it->second);
    m_db_map.erase(it);
    WriteOrRebuildLocked([&] { return m_db.DeleteResDB(n); });
    ResourceStatusCacheDict.erase(n);
    return forgotten;
}

// Returns how many rows were recorded: all that passed the checks, or 0. Rows refused by a check
// are skipped and do not set failure, so five rows of which one has no file give 4 and an ok
// failure.
std::size_t ResService::UpdateResBatch(std::span<const ResRow> rows, DbWrite* failure) {
    if (failure != nullptr) *failure = {};
    if (rows.empty()) return 0;
    if (!m_db.IsOpen()) {
        if (failure != nullptr) *failure = {SQLITE_MISUSE};
        return 0;
    }
    // The file checks touch the disk and are done before the lock is taken. The pointers lead into
    // the caller's rows, which must stay unchanged during the call.
    std::vector<std::pair<std::string, const ResRow*>> checked;
    checked.reserve(rows.size());
    for (const ResRow& row : rows) {
        std::string n = Util::NormalizePath(row.path);
        std::optional<std::string> file = Util::CheckedWritablePath(n);
        if (!file) continue;
        if (!IsFile(*file)) {
            QLog::LogWarning("UpdateRes {0} refused: the file is not in the writable folder", n);
            continue;
        }
        checked.emplace_back(std::move(n), &row);
    }
    if (checked.empty()) return 0;
    std::lock_guard<std::mutex> lock(m_version_lock);
    // Map and cache change before the database is written, because a rebuild inside
    // WriteOrRebuildLocked takes its rows from the map.
    for (const auto& [n, row] : checked) {
        m_db_map.insert_or_assign(n, PathInfo(row->version, row->md5));
        ResourceStatusCacheDict.erase(n);
    }
    const DbWrite done = WriteOrRebuildLocked([&] {
        // One transaction: the rows land together or not at all.
        if (const DbWrite begun = m_db.BeginBatch(); !begun) return begun;
        for (const auto& [n, row] : checked)
            if (!m_db.UpdateResDB(n, row->version, row->md5)) break;
        // When Step has noted a failed write, this rolls back and answers that failure, so the
        // loop above can simply break off.
        return m_db.CommitBatch();
    });
    if (failure != nullptr && !done) *failure = done;
    return done ? checked.size() : 0;
}

std::string ResService::GetRealPath(std::string_view path, std::string_view crc) {
    // For example, path "a/b" with crc "123" gives "a/b_123".
    return Format("{0}_{1}", path, crc);
}

// ---- packaged-file export ----

bool ResService::NeedPackageExport() {
    if (AuditManager::Instance()->PreCheckAppleAuduit()) return false;
    // Both a non-zero seed and a filled name map are required; if either is missing, no file is
    // exported on demand.
    return AssetBundleConfig::EncryptSeed != 0 && !AssetBundleConfig::nameMap.empty();
}

// Answers true only when this very call exported and recorded the file. A file with a database
// version above 0 gives false, and callers then go by the status they have.
bool ResService::TryExportPackageResOnDemand(std::string_view path) {
    // Asked on every bundle load: the common answer (no export needed) costs no path copy.
    if (!NeedPackageExport()) return false;
    const std::string n = Util::NormalizePath(path);
    if (!ExportFileRules::CanExportOnDemand(n)) return false;
    std::int32_t version = 0;
    std::string md5;
    // Exporting a file the packaged list does not know would leave it on disk unrecorded.
    if (GetLocalDBResVersion(n) > 0 || !TryGetPackagedResInfo(n, version, md5)) return false;
    if (!FileHelperEx::Instance()->ExportDecryptFile(n, n)) {
        QLog::LogWarning("TryExportPackageResOnDemand export failed: {0}", n);
        return false;
    }
    // Marking comes after the export, because UpdateRes refuses a path that has no file in the
    // writable folder.
    if (!MarkResExportedFromPackage(n)) return false;
    QLog::Log("TryExportPackageResOnDemand success: {0}", n);
    return true;
}

bool ResService::TryGetPackagedResInfo(std::string_view path, std::int32_t& version, std::string& md5) {
    std::string storage;
    const std::string_view n = Normalized(path, storage);
    std::lock_guard<std::mutex> lock(m_version_lock);
    auto it = m_packaged.find(n);
    // An entry with version 0 and no digest counts as unknown. The outputs are then set to 0 and
    // empty, so a caller never keeps old values.
    if (it != m_packaged.end() && (it->second.version != 0 || !it->second.md5.empty())) {
        version = it->second.version;
        md5 = it->second.md5;
        return true;
    }
    version = 0;
    md5.clear();
    return false;
}

bool ResService::MarkResExportedFromPackage(std::string_view path) {
    const std::string n = Util::NormalizePath(path);
    std::int32_t version = 0;
    std::string md5;
    if (!TryGetPackagedResInfo(n, version, md5)) {
        QLog::LogWarning("MarkResExportedFromPackage failed, package res info not found: {0}", n);
        return false;
    }
    // The packaged version is recorded unchanged. It ties with the packaged list, and StatusLocked
    // gives a tie to the writable copy, so the exported file is the one read from now on.
    return UpdateRes(n, version, md5);
}

// A closed database answers -1, which is not 1 and so counts as not marked.
bool ResService::CheckExportFlag() { return GetClientInfo(ClientInfoKey::export_file) == 1; }
void ResService::MarkExportFlag() { SetClientInfo(ClientInfoKey::export_file, 1); }

// ---- resource versions and levels ----

bool ResService::EnsureDatabase() {
    if (m_db.IsOpen()) return true;
    if (PathRoots::m_persistent_data_path.empty()) return false;  // never a database at the file system's root
    // Only the connection is opened here; the maps keep their content until Reset or
    // InitLocalVersionDB loads them.
    return m_db.Open(LocalVersionDB::kDbFileName);
}

std::int32_t ResService::GetClientInfo(std::string_view key) { return m_db.GetClientInfo(key); }
void ResService::SetClientInfo(std::string_view key, std::int32_t value) {
    // No map changes here, yet the lock is needed: a rebuild during the write copies the resource
    // rows out of m_db_map.
    std::lock_guard<std::mutex> lock(m_version_lock);
    WriteOrRebuildLocked([&] { return m_db.SetClientInfo(key, value); });
}

std::int32_t ResService::GetLocalVersion() {
    const std::int32_t v = GetClientInfo(ClientInfoKey::local_version);
    // 0 means that no version was stored, and the version text in the package is used instead. Any
    // other value, including -1 for a closed database, is returned as it stands.
    if (v != 0) return v;
    std::optional<std::string> text = FileHelperEx::Instance()->ReadAllTextInStreamingAsset(VersionList::kVersionFile);
    if (!text) return 0;
    return VersionList::ParseVersionText(*text).value_or(0);
}

std::int32_t ResService::GetLocalLevel() { return GetClientInfo(ClientInfoKey::local_level); }
std::int32_t ResService::GetRemoteLevel() { return GetClientInfo(ClientInfoKey::remote_level); }
std::int32_t ResService::GetOriginVersion() { return GetClientInfo(ClientInfoKey::origin_version); }
std::int32_t ResService::GetOriginLevel() { return GetClientInfo(ClientInfoKey::origin_level); }
std::int32_t ResService::GetTempVersion() { return GetClientInfo(ClientInfoKey::tmp_version); }
void ResService::SetLocalVersion(std::int32_t v) { SetClientInfo(ClientInfoKey::local_version, v); }
void ResService::SetLocalLevel(std::int32_t v) { SetClientInfo(ClientInfoKey::local_level, v); }
void ResService::SetRemoteVersion(std::int32_t v) { SetClientInfo(ClientInfoKey::remote_version, v); }
void ResService::SetRemoteLevel(std::int32_t v) { SetClientInfo(ClientInfoKey::remote_level, v); }
void ResService::SetOriginVersion(std::int32_t v) { SetClientInfo(ClientInfoKey::origin_version, v); }
void ResService::SetOriginLevel(std::int32_t v) { SetClientInfo(ClientInfoKey::origin_level, v); }
void ResService::SetTempVersion(std::int32_t v) { SetClientInfo(ClientInfoKey::tmp_version, v); }
// The flag is stored inverted: 0 or an absent key means first entry, so a fresh database answers
// true without a write. SetFirstEnterGameFlag(true) stores 0 and false stores 1.
bool ResService::CheckFirstEnterGame() { return GetClientInfo(ClientInfoKey::first_game) == 0; }
void ResService::SetFirstEnterGameFlag(bool isFirst) { SetClientInfo(ClientInfoKey::first_game, isFirst ? 0 : 1); }
bool ResService::HasWebLogInitLoading() { return GetClientInfo(ClientInfoKey::weblog_init_loading) == 1; }
void ResService::SetHasWebLogInitLoading(bool flag) { SetClientInfo(ClientInfoKey::weblog_init_loading, flag ? 1 : 0); }

// ---- web provider cache ----

void ResService::OnAssetBundleLoaded(std::string_view loaderName, const DownResInfo& info) {
    if (loaderName != "remote_loader") return;
    const std::string n = Util::NormalizePath(info.Path);
    // The settings hold signed 32-bit values, so a crc of 3000000000 is stored as -1294967296.
    // CheckWebIsNeedUpdate casts it back before comparing.
    engine::PlayerPrefs::SetInt(Format("crc_{0}", n), static_cast<std::int32_t>(info.crc));
    std::lock_guard<std::mutex> lock(m_version_lock);
    // The bundle has just been loaded, so later checks in this run answer false at once.
    webglResNeedUpdate.insert_or_assign(n, false);
}

bool ResService::CheckWebIsNeedUpdate(std::string_view path, std::string_view crc) {
    const std::string n = Util::NormalizePath(path);
    {
        std::lock_guard<std::mutex> lock(m_version_lock);
        // The first answer for a path is remembered and returned whatever crc a later call passes,
        // until OnAssetBundleLoaded sets it to false.
        if (auto it = webglResNeedUpdate.find(n); it != webglResNeedUpdate.end()) return it->second;
    }
    // Stays true when the bundle is not loaded and no crc is stored, since there is then nothing
    // to show that a stored copy is current.
    bool need = true;
    const std::int32_t stored = engine::PlayerPrefs::GetInt(Format("crc_{0}", n), 0);
    // The lock is not held from here to the final insert: GetRemoteResCRC takes m_version_lock
    // itself and would block on it.
    BundleCacheManager* caches = BundleCacheManager::GetInstance(0);
    if (caches != nullptr && caches->ABCache() != nullptr &&
        (caches->ABCache()->IsCached(n) || caches->ABCache()->IsCached(std::string(path)))) {
        need = false;  // the bundle is loaded: nothing to fetch whatever the settings say
    } else if (stored != 0) {
        // An empty crc is replaced by the one in the remote list. If the text does not parse as a
        // number, remote stays empty and the file counts as needing an update.
        const std::string crcText = crc.empty() ? GetRemoteResCRC(n) : std::string(crc);
        const std::optional<std::uint32_t> remote = VersionList::ParseUInt32(crcText);
        // The setting is a signed 32-bit value: compare the bit patterns.
        need = !remote || *remote != static_cast<std::uint32_t>(stored);
    }
    std::lock_guard<std::mutex> lock(m_version_lock);
    webglResNeedUpdate.insert_or_assign(n, need);
    return need;
}
