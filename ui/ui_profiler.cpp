/*
 * Records which asset bundles, sprites and textures the UI views use and how long views take to
 * load, and writes it all as JSON on request. EnableProfile hooks the recorder into the resource
 * manager's callbacks; from then on each reported sprite or texture is filed twice, once over all
 * views and once under its view. The first use of a bundle by a view also triggers a check that
 * can warn a script about too many uncommon bundles. Everything is kept in static members, which
 * Reset clears.
 */
#include "ui/ui_profiler.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/atomic_file.h"
#include "engine/lua/exception.h"
#include "engine/lua/stack.h"
#include "engine/safe_path.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "resources/bundle_cache_manager.h"
#include "ui/ui_res_manager.h"

namespace UI {

namespace {

bool Missing(const std::string& s) { return s.empty(); }

// Keeps the names unique and in order of first use. The search is linear over the list.
void AddOnce(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// Starting from object() makes an empty map come out as {} and not as null; the ordered type keeps
// the keys in the order they are added.
nlohmann::ordered_json NamesJson(const OrderedMap<std::vector<std::string>>& m) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, names] : m) out[key] = names;
    return out;
}

// Gives each bundle path an object with both maps, even when one is empty. A bundle used only for
// sprite "a" of atlas "hud" has {"atlasUsedInfo":{"hud":["a"]},"textureUsedInfo":{}}.
nlohmann::ordered_json BundlesJson(const ABUsedInfoMap& bundles) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [path, info] : bundles) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["atlasUsedInfo"] = NamesJson(info.atlasUsedInfo);
        entry["textureUsedInfo"] = NamesJson(info.textureUsedInfo);
        out[path] = std::move(entry);
    }
    return out;
}

// Local time as year, month, day, hour, minute and second without separators, so names sort by
// time. A four-digit year gives 14 characters, well within the buffer.
std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

}  // namespace

void UIProfiler::EnableProfile() {
    // The setters hold one receiver each: chaining keeps any receiver already there, as another
    // subscription would.
    SingletonRegistry::Add(&UIProfiler::Reset);
    // The capture copies the old receiver before the assignment replaces it. That receiver runs
    // first, with the same arguments.
    UIResManager::OnSetSprite = [previous = UIResManager::OnSetSprite](const std::string& view, const std::string& atlas,
                                                                        const std::string& sprite) {
        if (previous) previous(view, atlas, sprite);
        OnSetSprite(view, atlas, sprite);
    };
    UIResManager::OnSetTexture = [previous = UIResManager::OnSetTexture](const std::string& view, const std::string& dir,
                                                                          const std::string& texture) {
        if (previous) previous(view, dir, texture);
        OnSetTexture(view, dir, texture);
    };
    // Sprites and textures go through AddOnce, so a repeated report changes nothing, but load
    // times are appended. The flag keeps a second EnableProfile from recording every load twice.
    if (!loadTimeRecorderSubscribed_) {
        loadTimeRecorderSubscribed_ = true;
        UIResManager::OnLoadedUIUseTime = [previous = UIResManager::OnLoadedUIUseTime](const std::string& view, float useTime) {
            if (previous) previous(view, useTime);
            OnLoadedUIUseTime(view, useTime);
        };
    }
}

void UIProfiler::RegisterCommonAssetBundles(std::vector<std::string> bundleNames, engine::lua::LuaFunction callback) {
    SingletonRegistry::Add(&UIProfiler::Reset);
    // Replaces the earlier list and callback, it does not add to them. Bundles already recorded
    // are not checked again until a view uses a new one.
    CommonAssetBundles = std::move(bundleNames);
    UncommonAssetBundleUsedCallback = std::move(callback);
}

// An empty name is logged and dropped before it can create an entry, since the map lookups below
// insert missing keys.
void UIProfiler::OnSetSprite(const std::string& viewName, const std::string& atlasName, const std::string& spriteName) {
    if (Missing(viewName) || Missing(atlasName) || Missing(spriteName)) {
        QLog::LogWarning("UIProfiler OnSetSprite invalid parameters");
        return;
    }
    const std::string bundle = UIResManager::GetUIAtlasABPath(atlasName);
    AddOnce(allABUsedInfoMap[bundle].atlasUsedInfo[atlasName], spriteName);
    ABUsedInfoMap& view = viewABUsedInfo[viewName];
    // The entry is made before the check, so that the new bundle is counted. Later sprites from
    // the same bundle skip the check, which limits warnings to one per new bundle of a view.
    if (!view.contains(bundle)) {
        view[bundle];
        CheckUncommonABNumber(viewName, view);
    }
    AddOnce(view[bundle].atlasUsedInfo[atlasName], spriteName);
}

// Works as OnSetSprite does, but the names are grouped by directory, and the bundle path depends
// on the directory and the texture together.
void UIProfiler::OnSetTexture(const std::string& viewName, const std::string& directoryName,
                              const std::string& textureName) {
    if (Missing(viewName) || Missing(directoryName) || Missing(textureName)) {
        QLog::LogWarning("UIProfiler OnSetTexture invalid parameters");
        return;
    }
    const std::string bundle = UIResManager::GetUITextureABPath(directoryName, textureName);
    AddOnce(allABUsedInfoMap[bundle].textureUsedInfo[directoryName], textureName);
    ABUsedInfoMap& view = viewABUsedInfo[viewName];
    if (!view.contains(bundle)) {
        view[bundle];
        CheckUncommonABNumber(viewName, view);
    }
    AddOnce(view[bundle].textureUsedInfo[directoryName], textureName);
}

void UIProfiler::OnLoadedUIUseTime(const std::string& viewName, float useTime) {
    if (Missing(viewName)) {
        QLog::LogWarning("UIProfiler OnLoadedUIUseTime invalid parameters");
        return;
    }
    // Every load adds a value, equal ones included, so the list shows the view's loads in order.
    OnLoadUIUsedTime[viewName].push_back(useTime);
}

// Counts the view's bundles that are neither textures nor on the common list, and calls the script
// when there are more than the threshold. At a threshold of 3, bundles a, b and c stay silent; d
// leads to a call with 4 and "a,b,c,d", and a fifth to another call.
void UIProfiler::CheckUncommonABNumber(const std::string& viewName, const ABUsedInfoMap& abUsedInfoMap) {
    std::vector<std::string> uncommon;
    for (const auto& [path, info] : abUsedInfoMap) {
        // True only when the path begins with "uitexture"; the same word further along does not
        // count.
        if (path.rfind("uitexture", 0) == 0) continue;
        if (std::find(CommonAssetBundles.begin(), CommonAssetBundles.end(), path) != CommonAssetBundles.end()) continue;
        uncommon.push_back(path);
    }
    const int number = static_cast<int>(uncommon.size());
    if (number <= ABWarningThreadHold || !UncommonAssetBundleUsedCallback.IsAlive()) return;
    std::string joined;
    for (std::size_t i = 0; i < uncommon.size(); ++i) joined += (i ? "," : "") + uncommon[i];
    try {
        UncommonAssetBundleUsedCallback(viewName, number, joined);
    } catch (const engine::lua::LuaException&) {
        // The Lua state has logged the script's error; the setter that reported the use goes on.
    }
}

std::string UIProfiler::GenerateSnapJsonString() {
    ProfileSnap snap;
    // The snapshot points at the live maps and copies only the cache keys. It is turned to text
    // before this method returns, so the pointers stay valid.
    snap.AllABUsedInfo = &allABUsedInfoMap;
    snap.ViewABUsedInfo = &viewABUsedInfo;
    // Without a UI cache the key list stays empty.
    if (const auto* cache = BundleCacheManager::Instance()->UICache()) snap.CacheInfo = cache->GetAllCacheKeys();
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["AllABUsedInfo"] = BundlesJson(*snap.AllABUsedInfo);
    nlohmann::ordered_json views = nlohmann::ordered_json::object();
    for (const auto& [view, bundles] : *snap.ViewABUsedInfo) views[view] = BundlesJson(bundles);
    out["ViewABUsedInfo"] = std::move(views);
    out["CacheInfo"] = snap.CacheInfo;
    snap.ViewOnLoadedUseTime = &OnLoadUIUsedTime;
    // No recorded load is written as null, not as an empty object, so readers of the file must
    // accept both kinds.
    if (snap.ViewOnLoadedUseTime->empty())
        out["ViewOnLoadedUseTime"] = nullptr;
    else
        out["ViewOnLoadedUseTime"] = *snap.ViewOnLoadedUseTime;
    return out.dump();
}

// Checks the name, prepares the folder, writes the file and only then calls back, so the script
// hears of a snapshot only once it is written. Each failure before that throws.
void UIProfiler::Snap(const std::string& fileName, bool appendTimeString, engine::lua::LuaFunction callback) {
    const std::string name = appendTimeString ? fileName + "_" + LocalTimeText() : fileName;
    // The name comes from a script: it may only name a file in the snapshot folder.
    if (!engine::SafePath::IsPlainFileName(name))
        throw std::runtime_error("UIProfiler.Snap: '" + name + "' is not a plain file name");
    const std::string& root = engine::Application::persistentDataPath();
    if (root.empty()) throw std::runtime_error("UIProfiler.Snap: there is no writable data folder");
    const std::filesystem::path folder = std::filesystem::path(root) / "ui_snaps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories also returns false for a folder that already exists, so its result is not
    // used; the error code and a look at the path decide.
    if (ec || !std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("UIProfiler.Snap: cannot create the folder " + folder.string() +
                                 (ec ? ": " + ec.message() : std::string()));
    const std::string path = (folder / name).string();
    const engine::AtomicWriteResult r =
        engine::WriteFileAtomic(path, GenerateSnapJsonString(), {engine::Durability::kRename});
    if (!r.ok()) throw std::runtime_error("UIProfiler.Snap: cannot write " + path + ": " + r.Describe());
    if (callback.IsAlive()) {
        // Taken into a local so that the function can be released right after its single call.
        engine::lua::LuaFunction fn = std::move(callback);
        fn(name, path);
        fn.Dispose();
    }
}

// Clears the records, the common list and the callback, and puts the threshold back to 3.
void UIProfiler::Reset() {
    allABUsedInfoMap.clear();
    viewABUsedInfo.clear();
    CommonAssetBundles.clear();
    UncommonAssetBundleUsedCallback = {};
    ABWarningThreadHold = 3;
    OnLoadUIUsedTime.clear();
    // Lets the next EnableProfile hook up the load time recorder again.
    loadTimeRecorderSubscribed_ = false;
}

}  // namespace UI
