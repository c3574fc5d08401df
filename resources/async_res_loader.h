#pragma once
// Textures for Lua over frames: from bundles through loader batches, and remote images over HTTP
// from the resource root, handed to Lua functions. Bundle textures are shared in the second
// common texture table, shared remote images in the first (CommonAssetTables), so a texture
// asked for again is handed over at once. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/task.h"
#include "resources/www_loader_batch.h"

class AsyncResLoader {
public:
    using LuaFunction = engine::lua::LuaFunction;
    // An HTTP answer: the URL asked for, the status (0 when no answer arrived), the body.
    using HttpCallback = std::function<void(const std::string& url, long status, const std::string& content,
                                            std::span<const std::uint8_t> data)>;

    static constexpr int kRequestTimeout = 15;
    static constexpr int kRequestRetries = 3;

    // Calls loadCallBack with one texture (or nil) per name, in order.
    static void AsyncLoadCommTexFromLua(const std::vector<std::string>& resList, const LuaFunction& loadCallBack);
    // Calls callback with the texture texName of bundle abName.
    static void AsyncLoadTexture(const std::string& abName, const std::string& texName, const LuaFunction& callback);
    // Downloads the image at texPath (under the resource root) and calls callback with it.
    static void AsyncLoadTexture(const std::string& texPath, const LuaFunction& callback);
    // The same, shared by file name.
    static void AsyncLoadCommTexture2D(const std::string& texPath, const LuaFunction& callback);
    static void DestroyCommTexture2D(const std::string& texPath);

    // Batch completions.
    static void AssetLoadingCommTexComplete(const WWWLoaderBatchHandle& batch);
    static void AssetLoadingTextureComplete(const WWWLoaderBatchHandle& batch);

    // URL -> the function waiting for it. A second request for a URL replaces (and releases)
    // the waiting function; the entry goes once its latest request has ended.
    struct Waiting {
        LuaFunction callback;
        std::uint64_t serial = 0;  // of the request that set it
    };
    static inline std::map<std::string, Waiting> TextureCallbackMap;

    // Releases every waiting function (tests, shutdown).
    static void Clear();

private:
    static void Request(const std::string& texPath, const LuaFunction& callback, bool shared);
    static engine::Task Fetch(std::string url, std::uint64_t serial, bool shared);
    static void OnAnswer(const std::string& url, std::uint64_t serial, long status, std::span<const std::uint8_t> data,
                         bool shared);
    static inline std::uint64_t nextSerial_ = 0;
};
