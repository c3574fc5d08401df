#pragma once
// A development aid switched on from Lua: records which atlas sprites and textures each view
// sets through the asset setters, by the bundle they come from; tells a Lua function when a view
// draws on more uncommon atlas bundles than the threshold allows; and writes everything recorded,
// with the keys the UI asset cache holds, to a JSON snapshot. It changes nothing in the UI.
// Recording starts with the first EnableProfile and the tables only grow. Main thread only.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/lua/reference.h"

namespace UI {

// Names in first-use order, each once; lookups by name. Kept in insertion order because the
// snapshot lists them so.
template <class V>
class OrderedMap {
public:
    V& operator[](const std::string& key) {
        for (auto& [k, v] : entries_)
            if (k == key) return v;
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }
    bool contains(const std::string& key) const {
        for (const auto& [k, v] : entries_)
            if (k == key) return true;
        return false;
    }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    void clear() { entries_.clear(); }

private:
    std::vector<std::pair<std::string, V>> entries_;
};

// The use of one bundle.
struct ABUsedInfo {
    // Atlas name -> sprite names set from it.
    OrderedMap<std::vector<std::string>> atlasUsedInfo;
    // Directory name -> texture names set from it.
    OrderedMap<std::vector<std::string>> textureUsedInfo;
};

using ABUsedInfoMap = OrderedMap<ABUsedInfo>;

// What a snapshot holds.
struct ProfileSnap {
    const ABUsedInfoMap* AllABUsedInfo = nullptr;
    const OrderedMap<ABUsedInfoMap>* ViewABUsedInfo = nullptr;
    std::vector<std::string> CacheInfo;
    // View name -> the seconds each of its openings took; written as null while empty.
    const std::map<std::string, std::vector<float>>* ViewOnLoadedUseTime = nullptr;
};

class UIProfiler {
public:
    static inline ABUsedInfoMap allABUsedInfoMap;
    // View name ("UIView_" + name for views) -> its bundles.
    static inline OrderedMap<ABUsedInfoMap> viewABUsedInfo;
    static inline std::vector<std::string> CommonAssetBundles;
    static inline engine::lua::LuaFunction UncommonAssetBundleUsedCallback;
    // The most uncommon atlas bundles a view may use without a warning.
    static inline int ABWarningThreadHold = 3;
    // View name -> the seconds each of its openings took, in order.
    static inline std::map<std::string, std::vector<float>> OnLoadUIUsedTime;

    // Subscribes the recorders to the asset setters' events; each call subscribes once more
    // (the names they record are kept once each). The load-time recorder is subscribed once: a
    // second subscription would record every opening twice.
    static void EnableProfile();
    // The bundles exempt from the warning, and the function that receives it.
    static void RegisterCommonAssetBundles(std::vector<std::string> bundleNames, engine::lua::LuaFunction callback);
    // Writes the snapshot to "ui_snaps/<name>" under the writable data folder (the name with
    // "_yyyyMMddHHmmss" local time when appendTimeString), then calls the function with (name,
    // full path) and releases it. A name that is not a plain file name, or a folder or file that
    // cannot be made, throws std::runtime_error (a Lua error for the calling script).
    static void Snap(const std::string& fileName, bool appendTimeString, engine::lua::LuaFunction callback);
    static std::string GenerateSnapJsonString();

    // The recorders.
    static void OnSetSprite(const std::string& viewName, const std::string& atlasName, const std::string& spriteName);
    static void OnSetTexture(const std::string& viewName, const std::string& directoryName,
                             const std::string& textureName);
    static void CheckUncommonABNumber(const std::string& viewName, const ABUsedInfoMap& abUsedInfoMap);
    static void OnLoadedUIUseTime(const std::string& viewName, float useTime);

    // Forgets everything, for a fresh run of a test process.
    static void Reset();

private:
    static inline bool loadTimeRecorderSubscribed_ = false;
};

}  // namespace UI
