#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/safe_path.h"
#include "foundation/qlog.h"
#include "engine/safe_path.h"

namespace {

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Resolved engine-loader URLs by the relative path as the caller passed it. Filled from the main
// thread and from workers, so it has a lock of its own.
struct UrlCache {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> urls;
};

UrlCache& urlCache() {
    static UrlCache c;
    return c;
}

template <class Build>
std::string CachedUrl(std::string_view url, Build build) {
    UrlCache& c = urlCache();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.urls.find(url);
        if (it != c.urls.end()) return it->second;
    }
    std::string built = build();
    std::lock_guard<std::mutex> lock(c.mutex);
    // The first answer for a path stays in force, whichever builder made it.
    return c.urls.emplace(std::string(url), std::move(built)).first->second;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

void Util::Initpath() {
    PathRoots::m_data_path = engine::Application::dataPath();
    PathRoots::m_persistent_data_path = engine::Application::persistentDataPath();
    PathRoots::m_streaming_assets_path = engine::Application::streamingAssetsPath();
    PathRoots::m_temporary_cache_path = engine::Application::temporaryCachePath();
    LuaScriptMgr::m_data_path = PathRoots::m_data_path;
    LuaScriptMgr::m_persistent_data_path = PathRoots::m_persistent_data_path;
    LuaScriptMgr::m_streaming_assets_path = PathRoots::m_streaming_assets_path;
    LuaScriptMgr::m_temporary_cache_path = PathRoots::m_temporary_cache_path;
}

std::optional<std::string> Util::CheckedWritablePath(std::string_view rel) {
    engine::SafePath::Problem p = engine::SafePath::Check(rel);
    if (p != engine::SafePath::Problem::None) {
        QLog::LogError("refused path {0}: {1}", std::string(rel), engine::SafePath::Describe(p));
        return std::nullopt;
    }
    // Before the roots are read (or on a host that gave none) the join would land at the
    // filesystem root.
    if (PathRoots::m_persistent_data_path.empty()) {
        QLog::LogError("refused path {0}: no writable folder yet", std::string(rel));
        return std::nullopt;
    }
    return GetWritablePath(rel);
}

std::string Util::GetReadOnlyPath(std::string_view url, bool encrypt) {
    // Without a name map the packaged name is the path itself: no copy of it on every load.
    if (encrypt && !AssetBundleConfig::nameMap.empty())
        return PathRoots::JoinNormalized(PathRoots::m_streaming_assets_path, AssetBundleConfig::EncryptFunc(url));
    return PathRoots::JoinNormalized(PathRoots::m_streaming_assets_path, url);
}

std::string Util::GetReadablePath(std::string_view url, bool encrypt) {
    std::string writable = GetWritablePath(url);
    if (FileExists(writable)) return writable;
    return GetReadOnlyPath(url, encrypt);
}

std::string Util::GetDownStreamPath(std::string_view url) {
    std::string writable = GetWritablePath(url);
    if (FileExists(writable)) return "file:///" + writable;
    return PathRoots::JoinNormalized(PathRoots::m_streaming_assets_path, url);
}

std::string Util::GetDownWritablePath(std::string_view url) {
    return CachedUrl(url, [&] { return "file:///" + PathRoots::m_persistent_data_path + NormalizePath(url); });
}

std::string Util::GetDownReadOnlyPath(std::string_view url) {
    return CachedUrl(url, [&] { return PathRoots::m_streaming_assets_path + NormalizePath(url); });
}

void Util::ClearUrlCache() {
    UrlCache& c = urlCache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.urls.clear();
}

std::string Util::GetCachePath(std::string_view url) {
    return engine::Application::temporaryCachePath() + NormalizePath(url);
}

std::string Util::GetPersistentDataPath() { return engine::Application::persistentDataPath(); }

std::string Util::GetStreamAssetPath() { return PathRoots::m_streaming_assets_path; }

std::string Util::GetAssetPath(std::string_view resName) {
    const std::string os = ClientInfo::GetOsTypeForAssetBundle();
    std::string key;
    key.reserve(14 + os.size() + resName.size());
    key += "/assetbundle/";
    key += os;
    key += '/';
    key.append(resName);
    PathRoots::NormalizeInPlace(key);
    return key;
}

bool Util::CheckAssetName(std::string_view name, std::string* why) {
    const char* problem = nullptr;
    if (name.empty()) problem = "empty";
    else if (name.front() == '/') problem = "a leading \"/\"";
    else if (name.find(':') != std::string_view::npos) problem = "a \":\"";
    else if (const engine::SafePath::Problem p = engine::SafePath::Check(name); p != engine::SafePath::Problem::None)
        problem = engine::SafePath::Describe(p);
    if (problem != nullptr && why != nullptr) *why = problem;
    return problem == nullptr;
}

std::string Util::GetHTTPDownloadPath(std::string_view url, int version, bool useBakUrl) {
    const std::string& root =
        useBakUrl && !ClientInfo::resRootBak.empty() ? ClientInfo::resRootBak : ClientInfo::resRoot;
    const std::string path = NormalizePath(url);
    const std::string v = std::to_string(version);
    std::string out;
    out.reserve(root.size() + path.size() + 48);
    if (ClientInfo::bOpenUrlRewrite) {
        out.append(root).append("/mobileclient_version_").append(v).append("/").append(path).append("?v=").append(v);
    } else if (!root.empty() && root.front() == '/') {
        out.append(root).append(path).append("?v=").append(v);
    } else {
        out.append(root).append("/").append(path).append("?v=").append(v);
    }
    return out;
}

std::string Util::LuaPath(std::string_view name) {
    LuaScriptMgr* host = LuaScriptMgr::Current();
    const int loginMode = host ? host->mLoginMode : 0;
    const bool asIs = EndsWith(name, ".lua") || (loginMode == 3 && EndsWith(name, ".dll"));
    std::string candidate = "/";
    candidate.append(name);
    if (!asIs) candidate += ".lua";
    return mLuaFileExists && mLuaFileExists(candidate) ? candidate : std::string();
}

void Util::AddSearchPath() {
    const std::string folder = GetWritablePath("");
    QLog::Log("AddSearchPath : {0}", folder);
    if (LuaScriptMgr* host = LuaScriptMgr::Current()) host->AddSearchPath(folder);
}

std::string Util::GetLuaScriptPath() {
    if (PathRoots::m_lua_script_path.empty())
        throw std::runtime_error("load lua script failed, pls check your lua script path in platform.lua");
    return PathRoots::m_lua_script_path;
}
