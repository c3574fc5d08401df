/*
 * Brings the Lua script packs into memory and serves script bytes from them. Init hooks the Lua
 * host to this loader; LoadPak then queues one batch per pack of the current list, and each batch
 * ends in LoadBundleCallback or LoadBundleFailed. Loaded packs gather in mLoadedBundles, and once
 * their number equals the list's length InitLuaBundlesMap builds the script-to-pack map that
 * IsFileExist and GetFileBuff read. Until then a lookup finds nothing, so scripts can be run only
 * after the last pack has arrived. LuaCollector, at the end, is a separate small table of type
 * names and destroy methods.
 */
#include "resources/script_loader.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <exception>
#include <set>

#include "core/client_info.h"
#include "core/common_const.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "engine/assets/asset_types.h"
#include "engine/safe_path.h"
#include "foundation/qlog.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/res_service.h"
#include "resources/www_loader_batch.h"

namespace {

BundleCacheManager::ABCacheManager* AbCache() { return BundleCacheManager::Instance()->ABCache(); }

// Goes through unsigned char because tolower is undefined for negative char values, which bytes
// above 127 can be.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void LuaLoader::Init() {
    QLog::Log("LuaLoader:Init");
    LuaScriptMgr::GetInstance();
    // The width is part of the asset names as well as of the pack path, but the pack version is
    // not: a v2 pack still holds names under ".../64bit/lua_source".
    LuaPath = "assets/_resource/scripts/lua_bytes/" + BitWord() + "/lua_source";
    // The hooks look the loader up through Instance() on each call instead of capturing this, so
    // they hold no pointer of their own.
    Util::mLuaFileExists = [](const std::string& assetPath) { return LuaLoader::Instance()->IsFileExist(assetPath); };
    LuaScriptMgr::SetLuaPath([](const std::string& name) { return Util::LuaPath(name); });
    LuaScriptMgr::SetLuaGetBuf([](const std::string& resolved) { return LuaLoader::Instance()->GetFileBuff(resolved); });
    mInit = true;
}

void LuaLoader::SetLuaPaks(const std::vector<std::string>& luaPaks) {
    std::vector<std::string> accepted;
    std::set<std::string> seen;
    for (const std::string& name : luaPaks) {
        // The second test is wider than a check for a parent folder: a name such as "a..b.pak" is
        // dropped too.
        if (!engine::SafePath::IsPlainFileName(name) || name.find("..") != std::string::npos) {
            QLog::LogError("LuaLoader:SetLuaPaks drops pack name {0}: not a plain file name", name);
            continue;
        }
        // A repeated name could never be counted twice, and the start would wait for it for good.
        if (!seen.insert(name).second) {
            QLog::LogError("LuaLoader:SetLuaPaks drops repeated pack name {0}", name);
            continue;
        }
        accepted.push_back(name);
    }
    // Once this is set, even to an empty list, luaPakFiles() stops using the V1 names and
    // GetPakPath adds the version to the folder. Paths made before and after this call therefore
    // differ for the same pack name.
    luaPakFilesV2 = std::move(accepted);
}

std::string LuaLoader::BitWord() { return Is64BitSystem() ? "64bit" : "32bit"; }

// On a 64-bit device "game.pak" becomes "/scriptspak/{os}/bytes/64bit/game.pak" under the V1 list
// and "/scriptspak/{os}/bytes/64bitv2/game.pak" once a server list is set. The result is also the
// key of mLoadedBundles and mFailedPacks.
std::string LuaLoader::GetPakPath(std::string_view name) const {
    std::string& buf = CommonConst::StringBuffer;
    buf.clear();
    buf.append("/scriptspak/").append(ClientInfo::GetOsType()).append("/bytes/").append(BitWord());
    if (luaPakFilesV2) buf.append(LuaPackVersion);
    buf.append("/").append(name);
    // Copied out because the buffer is shared by the whole client and is emptied again before the
    // return.
    std::string path = buf;
    buf.clear();
    return path;
}

std::string LuaLoader::MissingPacks() const {
    std::string out;
    for (const std::string& name : luaPakFiles())
        if (mLoadedBundles.count(GetPakPath(name)) == 0) out += (out.empty() ? "" : ", ") + name;
    return out;
}

bool LuaLoader::ReloadPak() {
    QLog::Log("LuaLoader:ReloadPak");
    // The references go back under the keys stored at load time, not under paths made from the
    // current list, so this also works after the list or its scheme has changed. It must come
    // before the clear, which drops those keys.
    if (BundleCacheManager::ABCacheManager* cache = AbCache())
        for (const auto& [key, bundle] : mLoadedBundles) cache->SubCacheRef(key);
    mLoadedBundles.clear();
    mLuaBundleMap.clear();
    // Old failures are forgotten so that FailureText speaks only of the load started below.
    mFailedPacks.clear();
    LoadPak();
    return false;
}

// Only queues the loads; results come through the two callbacks. It clears nothing, so a fresh
// start goes through ReloadPak.
void LuaLoader::LoadPak() {
    QLog::Log("LuaLoader:LoadPak begin");
    BatchManager* manager = BatchManager::Instance();
    for (const std::string& name : luaPakFiles()) {
        const std::string path = GetPakPath(name);
        manager->AddWWWLoaderQueueToBatch(
            path, [](WWWLoaderBatchHandle b) { LuaLoader::Instance()->LoadBundleCallback(b); },
            AssetPRI::DownloadPRI_Necessary,
            [path](WWWLoaderBatchHandle, const std::string&, const std::string& reason) {
                LuaLoader::Instance()->LoadBundleFailed(path, reason);
            });
    }
    QLog::Log("LuaLoader:LoadPak end");
}

void LuaLoader::LoadBundleCallback(const WWWLoaderBatchHandle& loaderBatch) {
    try {
        // An invalid handle is left alone here, its count included; the next check gives the count
        // back because there the batch itself is valid.
        if (!WWWLoaderBatch::CheckBatchValid(loaderBatch)) {
            QLog::LogError("LuaLoader LoadBundleDelegate invalid batch1:{0}", loaderBatch.GetBatchName());
            return;
        }
        const auto& entries = loaderBatch.dependentLoaderQueue();
        if (entries.empty() || !entries.front() || entries.front()->GetMainAssetLoader() == nullptr) {
            loaderBatch.SetBatchRefCount(loaderBatch.BatchRefCount() - 1);
            QLog::LogError("LuaLoader LoadBundleDelegate invalid batch2:{0}", loaderBatch.GetBatchName());
            return;
        }
        const auto& params = loaderBatch.batchParams();
        // The pointer form of any_cast gives null for another type instead of throwing. The key is
        // then empty, equals no pack path and is ignored below as not current.
        const std::string* keyPtr = params.empty() ? nullptr : std::any_cast<std::string>(&params.front());
        const std::string key = keyPtr ? *keyPtr : std::string();
        QLog::Log("LuaLoader:LoadBundleCallback start, path:{0}", key);

        // The pack is held by our own cache reference from here on; the batch can go.
        loaderBatch.SetBatchRefCount(loaderBatch.BatchRefCount() - 1);

        const auto& names = luaPakFiles();
        const bool current = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return GetPakPath(n) == key; });
        if (!current) {
            // A load of an earlier list, finished after the list changed: it counts for nothing.
            QLog::LogWarning("LuaLoader:LoadBundleCallback ignores {0}: not in the current pack list", key);
            return;
        }
        std::shared_ptr<engine::AssetBundle> bundle;
        BundleCacheManager::ABCacheManager* cache = AbCache();
        if (cache && cache->GetCache(key, bundle) && bundle) {
            // A second load of the same pack (a reload still finishing) must not take a second hold.
            if (mLoadedBundles.emplace(key, bundle).second) cache->AddCacheRef(key);
            QLog::Log("LuaLoader:LoadBundleCallback success, path:{0}", key);
            InitLuaBundlesMap();
        } else {
            QLog::LogError("LuaLoader:LoadBundleCallback failed, path:{0}", key);
        }
    } catch (const std::exception& e) {
        // A duplicate script name thrown by InitLuaBundlesMap ends here as a log line and does not
        // reach the batch code.
        QLog::LogError("LuaLoader:LoadBundleCallback catch {0} {1}", e.what(), "");
    }
}

void LuaLoader::LoadBundleFailed(const std::string& path, const std::string& reason) {
    const auto& names = luaPakFiles();
    // Same rule as in LoadBundleCallback: the failure of a pack that is no longer listed must not
    // be reported for the current load.
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return GetPakPath(n) == path; })) {
        QLog::LogWarning("LuaLoader:LoadBundleFailed ignores {0}: not in the current pack list", path);
        return;
    }
    QLog::LogError("LuaLoader:LoadBundleFailed the script pack {0} cannot be loaded: {1}", path, reason);
    // emplace keeps the first reason if the same path fails again before a reload.
    mFailedPacks.emplace(path, reason);
    if (ResService* service = ResService::GetInstance(0); service && service->ForgetRes(path))
        QLog::Log("LuaLoader:LoadBundleFailed the record of {0} is dropped; the next update fetches it again", path);
}

std::string LuaLoader::FailureText() const {
    if (mFailedPacks.empty()) return {};
    // The map is ordered by path, so this is the alphabetically first failed pack, not the one
    // that failed earliest.
    const auto& [path, reason] = *mFailedPacks.begin();
    return path + ": " + reason;
}

void LuaLoader::InitLuaBundlesMap() {
    // Each arriving pack calls this. With the eight V1 names, seven loaded packs return here and
    // the eighth lets the map be built.
    if (!CheckDependencyLoadComplete()) return;
    QLog::Log("LuaLoader:InitLuaBundlesMap begin");
    for (const auto& [key, bundle] : mLoadedBundles) {
        for (const std::string& name : bundle->GetAllAssetNames()) {
            // A script name may occur in one pack only; a second one would make it depend on pack
            // order which script runs, so it is an error.
            if (!mLuaBundleMap.emplace(name, bundle).second)
                throw std::runtime_error("An item with the same key has already been added. Key: " + name);
        }
    }
    QLog::Log("LuaLoader:InitLuaBundlesMap end");
}

// No separator is added, so the name must begin with a slash: "/Main.lua" on a 64-bit device gives
// "assets/_resource/scripts/lua_bytes/64bit/lua_source/main.lua". Init must have set LuaPath
// first.
std::string LuaLoader::GetLuaAssetName(std::string_view file) { return Lower(LuaPath + std::string(file)); }

bool LuaLoader::IsFileExist(const std::string& file_path) const {
    const std::string name = GetLuaAssetName(file_path);
    if (mLuaBundleMap.count(name) != 0) return true;
    QLog::LogError("LuaLoader file not exist:{0} {1}", file_path, name);
    return false;
}

// An existing but empty script gives an empty string, which differs from nullopt for a script that
// is not mapped or not loadable.
std::optional<std::string> LuaLoader::GetFileBuff(const std::string& file_path) {
    auto it = mLuaBundleMap.find(GetLuaAssetName(file_path));
    if (it == mLuaBundleMap.end() || !it->second) return std::nullopt;
    std::shared_ptr<engine::TextAsset> holder = it->second->LoadAsset<engine::TextAsset>(it->first);
    if (!holder) return std::nullopt;
    // The bytes are copied before the asset is unloaded, so the result does not depend on the
    // asset's memory.
    std::string bytes(holder->bytes().begin(), holder->bytes().end());
    engine::Resources::UnloadAsset(holder);
    return bytes;
}

std::vector<std::string> LuaLoader::GetOtherBitPaks() const {
    std::vector<std::string> out;
    // With no server list the V1 packs are the ones in use, so nothing is excluded.
    if (!luaPakFilesV2) {
        QLog::Log("LuaLoader:GetOtherBitPaks end0");
        return out;
    }
    const std::string os = ClientInfo::GetOsType();
    const std::string prefix = "/scriptspak/" + os + "/bytes/";
    QLog::Log("LuaLoader:GetOtherBitPaks v1");
    // Under a server list both widths of V1 are unused: two folders with nine paths each, 18 in
    // all with the default names.
    for (const char* bits : {"32bit", "64bit"}) {
        out.push_back(prefix + bits + "/" + bits);
        for (const std::string& name : luaPakFilesV1) out.push_back(prefix + bits + "/" + name);
    }
    QLog::Log("LuaLoader:GetOtherBitPaks v2");
    // Of the v2 packs only the other width is listed. A 64-bit device excludes "32bitv2" and must
    // keep its own "64bitv2", which LoadPak reads.
    const std::string other = (BitWord() == "64bit" ? "32bit" : "64bit") + LuaPackVersion;
    out.push_back(prefix + other + "/" + other);
    for (const std::string& name : luaPakFiles()) out.push_back(prefix + other + "/" + name);
    QLog::Log("LuaLoader:GetOtherBitPaks end1");
    return out;
}

void LuaLoader::Start() { LuaScriptMgr::GetInstance()->Start(); }

// ---- LuaCollector ----

void LuaCollector::Init() {
    // Later calls return at once, so types registered after the first call are not cleared away.
    if (mInit) return;
    mInit = true;
    mType2DestroyFun.clear();
    RegisterCollector("ModelObject", "Destroy");
    RegisterCollector("SceneFx", "Destroy");
    RegisterCollector("MyAvatar", "DestroyFromMgr");
}

void LuaCollector::RegisterCollector(const std::string& t, const std::string& methodName) {
    mType2DestroyFun.emplace(t, methodName);
}

std::string LuaCollector::Lookup(const std::string& t) const {
    // Uses find, so asking for an unknown type does not add an entry.
    auto it = mType2DestroyFun.find(t);
    return it == mType2DestroyFun.end() ? std::string() : it->second;
}
