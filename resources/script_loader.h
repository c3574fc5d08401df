#pragma once
// The Lua script packs: a handful of bundles, each holding one text asset per script, named after
// the lower-cased script path. LuaLoader names the packs (by processor width and pack scheme),
// loads them through loader batches, keeps them referenced in the bundle cache, maps every script
// to its pack and hands script bytes to the Lua host. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "foundation/singleton.h"

class WWWLoaderBatchHandle;

class LuaLoader : public Singleton<LuaLoader> {
public:
    // The pack scheme this client understands; the update sends it as "lua_pack".
    static inline const std::string LuaPackVersion = "v2";
    // Asset-name prefix of the scripts inside the packs, set by Init.
    static inline std::string LuaPath;

    // Pack path -> loaded pack, each holding one reference in the bundle cache.
    std::map<std::string, std::shared_ptr<engine::AssetBundle>> mLoadedBundles;
    // Script asset name -> its pack; built once every pack is loaded.
    std::unordered_map<std::string, std::shared_ptr<engine::AssetBundle>> mLuaBundleMap;
    std::vector<std::string> luaPakFilesV1 = {"config.pak",           "configcsv.pak", "configcsv1.pak",
                                              "configxml.pak",        "configxml_equips.pak", "game.pak",
                                              "gameplay.pak",         "gameplay1.pak"};
    // The update server's list; none until it sends one.
    std::optional<std::vector<std::string>> luaPakFilesV2;
    // Pack path -> why it cannot be loaded, for the packs of the current load.
    std::map<std::string, std::string> mFailedPacks;
    bool mInit = false;

    const std::vector<std::string>& luaPakFiles() const { return luaPakFilesV2 ? *luaPakFilesV2 : luaPakFilesV1; }

    // Makes sure the Lua host exists and installs the script-name resolver and the byte provider.
    void Init();
    // The server's list. Only plain file names are taken (a name is put into a bundle path);
    // others and repeats are logged and dropped.
    void SetLuaPaks(const std::vector<std::string>& luaPaks);
    // Gives back the references of the loaded packs and loads the current list again. False.
    bool ReloadPak();
    void LoadPak();
    void LoadBundleCallback(const WWWLoaderBatchHandle& loaderBatch);
    // A pack that cannot be loaded (a file that is no bundle, a missing one): logged with its
    // name and reason and kept for the Lua start to end on. Its version record is dropped, as the
    // file it names is not a good copy: the next update fetches the pack again.
    void LoadBundleFailed(const std::string& path, const std::string& reason);
    // "path: reason" of the first pack of the current load that failed; empty while none has.
    std::string FailureText() const;
    void InitLuaBundlesMap();
    bool CheckDependencyLoadComplete() const { return mLoadedBundles.size() == luaPakFiles().size(); }
    // The packs of the current list not loaded yet, comma-separated.
    std::string MissingPacks() const;

    // "64bit" or "32bit", by the device facade's answer (installed from above the resource layer;
    // unset, by this build's pointer width).
    static std::string BitWord();
    static inline std::function<bool()> mIs64BitSystem;
    static bool Is64BitSystem() { return mIs64BitSystem ? mIs64BitSystem() : sizeof(void*) == 8; }
    // "/scriptspak/{os}/bytes/{bits}{v2 or nothing}/{name}".
    std::string GetPakPath(std::string_view name) const;
    // Lower case of LuaPath + the resolved name ("/main.lua").
    static std::string GetLuaAssetName(std::string_view file);
    bool IsFileExist(const std::string& file_path) const;
    // The script's bytes, or none when no pack holds it.
    std::optional<std::string> GetFileBuff(const std::string& file_path);
    // Pack paths this device never loads, so the update never downloads them.
    std::vector<std::string> GetOtherBitPaks() const;

    // The Lua start: starts the host (which binds Bit with the other classes).
    void Start();
    // Lua functions stand in for client callbacks through the binding layer's own conversions;
    // there is no factory to set up.
    void RegisterAll() {}
    static int GetLuaPakCount() { return 0; }
};

// Registry of the destroy operations that Lua may have run on client objects, by type name.
class LuaCollector : public Singleton<LuaCollector> {
public:
    void Init();
    // Adds the type only when it is not registered yet.
    void RegisterCollector(const std::string& t, const std::string& methodName);
    // The destroy operation of a registered type, or "".
    std::string Lookup(const std::string& t) const;

    std::map<std::string, std::string> mType2DestroyFun;
    bool mInit = false;
};
