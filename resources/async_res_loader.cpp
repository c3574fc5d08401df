/*
 * Hands textures to Lua functions by two routes. Bundle textures go through a loader batch: the
 * starting method stores the function and names in the batch parameters, and the matching
 * completion method reads them back by position, fills the second common table and calls the
 * function. Remote images go through Request, Fetch and OnAnswer, which meet in TextureCallbackMap
 * under the full URL, with a serial telling the newest request from older ones. A table hit calls
 * the function before the starting method returns, so callers must be ready for a call in the same
 * frame as well as a later one.
 */
#include "resources/async_res_loader.h"

#include <any>
#include <filesystem>

#include "engine/image_decode.h"
#include "foundation/log_redact.h"
#include "core/client_info.h"
#include "core/util.h"
#include "engine/lua/bind.h"
#include "engine/lua/lua.h"
#include "engine/web/web_request.h"
#include "foundation/qlog.h"
#include "resources/batch_manager.h"
#include "resources/sync_res_loader.h"

namespace {

using TexturePtr = std::shared_ptr<engine::Texture2D>;

// One name of a multi-bundle request; the cached flag is kept apart from the name so that no
// name can pass for a cached one.
struct CommTexParam {
    // Both the bundle name to load and the key of the texture in the second common table.
    std::string name;
    // Decides at completion whether this name takes a loader entry of the batch or is read from
    // the table again.
    bool cached = false;
};

// Keeps the part after the last separator: "ui/icons/a.png" gives "a.png". A path that ends in a
// separator gives an empty string.
std::string FileName(std::string_view path) { return std::filesystem::path(std::string(path)).filename().string(); }

// The file name of a URL's path: no query, no fragment.
std::string UrlFileName(const std::string& url) {
    // With neither mark present the search gives npos and the whole string is kept. "ui/a.png?v=3"
    // is cut to "ui/a.png" and then gives "a.png".
    std::string path = url.substr(0, url.find_first_of("?#"));
    return FileName(path);
}

// Drops the reference a batch is created with. Each path out of a completion method that got past
// the validity check calls this once; without it the count stays above zero and the manager keeps
// the batch and its loaders.
void TakeOne(const WWWLoaderBatchHandle& batch) { batch.SetBatchRefCount(batch.BatchRefCount() - 1); }

// Any missing link, from the entry to the main asset, gives null. The type is tested first because
// the static cast checks nothing itself.
TexturePtr MainTexture(const std::shared_ptr<DependentWWWAssetLoader>& entry) {
    WWWLoader* loader = entry ? entry->GetMainAssetLoader() : nullptr;
    std::shared_ptr<engine::AssetBundle> bundle = loader ? loader->assetBundle() : nullptr;
    std::shared_ptr<engine::Asset> main = bundle ? bundle->mainAsset() : nullptr;
    if (main && main->type() == engine::AssetType::Texture2D) return std::static_pointer_cast<engine::Texture2D>(main);
    return nullptr;
}

// The pointer form of any_cast yields null on a type mismatch instead of throwing, so a wrong
// index and a wrong type look the same to the caller. The result points into the vector and lives
// only as long as that element.
template <class T>
const T* Param(const std::vector<std::any>& params, std::size_t i) {
    return i < params.size() ? std::any_cast<T>(&params[i]) : nullptr;
}

}  // namespace

// ---- bundles ----

void AsyncResLoader::AsyncLoadCommTexFromLua(const std::vector<std::string>& resList, const LuaFunction& loadCallBack) {
    // Nothing is called back for an empty list or an empty function.
    if (resList.empty() || !loadCallBack) return;
    BatchManager* manager = BatchManager::Instance();
    WWWLoaderBatchHandle batch = manager->CreateBatchLoader(&AssetLoadingCommTexComplete, nullptr, false);
    if (!batch) return;
    batch.SetBatchName("AsyncLoadResFromLua");
    std::vector<std::any>& params = batch.batchParams();
    params.clear();
    // Slot 0 holds the function and the names follow from slot 1 in the order of resList. The
    // completion method relies on this layout.
    params.emplace_back(loadCallBack);
    std::vector<TexturePtr> textures;
    bool anyMissing = false;
    for (const std::string& name : resList) {
        if (TexturePtr cached = CommonAssetTables::GetCommTexture2D2(name)) {
            params.emplace_back(CommTexParam{name, true});
            // This list is used only if every name turns out to be cached. Otherwise it is dropped
            // and the completion method collects the textures anew.
            textures.push_back(std::move(cached));
            continue;
        }
        params.emplace_back(CommTexParam{name, false});
        anyMissing = true;
        manager->AddDependentLoaderToBatch(batch, Util::GetAssetPath(name), nullptr, nullptr,
                                           AssetPRI::DownloadPRI_Common, true);
    }
    if (anyMissing) {
        batch.CmpInsertElementToBatch();
        return;
    }
    // Everything was in the table, so no loader was added whose end could complete the batch. The
    // function is called here and the batch cleared by hand.
    loadCallBack(textures);
    WWWLoaderBatch::ClearBatch(batch);
}

// Rebuilds the result list from the batch parameters, one element per requested name. Names that
// were not cached take the batch's loader entries in queue order.
void AsyncResLoader::AssetLoadingCommTexComplete(const WWWLoaderBatchHandle& batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    const std::vector<std::any>& params = batch.batchParams();
    const LuaFunction* fn = Param<LuaFunction>(params, 0);
    if (params.size() < 2) {
        TakeOne(batch);
        QLog::LogWarning("AssetLoadingCommTexComplete: Invalid param count !!!");
        return;
    }
    if (!fn || !*fn) {
        TakeOne(batch);
        QLog::LogWarning("AssetLoadingCommTexComplete: luaCallBack is Null !!!");
        return;
    }
    const auto& entries = batch.dependentLoaderQueue();
    // Counts only the names that needed a loader. For A cached, B and C not, the parameters are 1,
    // 2 and 3, but B reads entry 0 and C reads entry 1.
    std::size_t next = 0;
    std::vector<TexturePtr> textures;
    for (std::size_t i = 1; i < params.size(); ++i) {
        const CommTexParam* p = Param<CommTexParam>(params, i);
        TexturePtr texture;
        if (p && p->cached) {
            // Read again instead of being carried over from the start, so a texture that has left
            // the table meanwhile arrives as null.
            texture = CommonAssetTables::GetCommTexture2D2(p->name);
        } else if (p) {
            texture = next < entries.size() ? MainTexture(entries[next]) : nullptr;
            ++next;
            CommonAssetTables::AddCommTexture2D2(p->name, texture);
        }
        // A null is added too, since Lua matches textures to names by position.
        textures.push_back(std::move(texture));
    }
    // fn points into the batch's own parameter list. The copy keeps the function usable whatever
    // becomes of the batch once its reference is dropped.
    LuaFunction callback = *fn;
    TakeOne(batch);
    callback(textures);
}

void AsyncResLoader::AsyncLoadTexture(const std::string& abName, const std::string& texName,
                                      const LuaFunction& callback) {
    if (abName.empty() || texName.empty() || !callback) return;
    // Bundle "ui" with texture "btn" gives the key "ui_btn". The completion method builds the key
    // the same way, and both must change together.
    const std::string key = abName + "_" + texName;
    if (TexturePtr cached = CommonAssetTables::GetCommTexture2D2(key)) {
        callback(cached);
        return;
    }
    BatchManager* manager = BatchManager::Instance();
    WWWLoaderBatchHandle batch = manager->CreateBatchLoader(&AssetLoadingTextureComplete, nullptr, false);
    if (!batch) return;
    batch.SetBatchName("AsyncLoadTexture");
    std::vector<std::any>& params = batch.batchParams();
    params.clear();
    // Positions matter: 0 is the bundle, 1 the texture, 2 the function, as the completion method
    // reads them.
    params.emplace_back(abName);
    params.emplace_back(texName);
    params.emplace_back(callback);
    manager->AddDependentLoaderToBatch(batch, Util::GetAssetPath(abName), nullptr, nullptr,
                                       AssetPRI::DownloadPRI_Common, false);
    batch.CmpInsertElementToBatch();
}

// Finishes the load of one named texture out of a bundle. A missing loader or asset still leads to
// a call, with a null texture, so the Lua side is not left waiting.
void AsyncResLoader::AssetLoadingTextureComplete(const WWWLoaderBatchHandle& batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    const std::vector<std::any>& params = batch.batchParams();
    if (params.size() < 3) {
        TakeOne(batch);
        QLog::LogWarning("AssetLoadingCommTexComplete: Invalid param count !!!");
        return;
    }
    const LuaFunction* fn = Param<LuaFunction>(params, 2);
    const std::string* abName = Param<std::string>(params, 0);
    const std::string* texName = Param<std::string>(params, 1);
    if (!fn || !*fn || !abName || !texName) {
        TakeOne(batch);
        QLog::LogWarning("AssetLoadingCommTexComplete: luaCallBack is Null !!!");
        return;
    }
    const std::string key = *abName + "_" + *texName;
    // Another request for the same texture may have ended first. Its table entry is then used and
    // the bundle is not asked again.
    TexturePtr texture = CommonAssetTables::GetCommTexture2D2(key);
    if (!texture) {
        const auto& entries = batch.dependentLoaderQueue();
        // Only one bundle was added to this batch, so the front entry is the one to read.
        WWWLoader* loader = entries.empty() || !entries.front() ? nullptr : entries.front()->GetMainAssetLoader();
        if (loader) {
            std::shared_ptr<engine::Asset> asset = loader->Load(*texName, engine::AssetType::Texture2D);
            texture = asset ? std::static_pointer_cast<engine::Texture2D>(asset) : nullptr;
        }
        CommonAssetTables::AddCommTexture2D2(key, texture);
    }
    LuaFunction callback = *fn;
    TakeOne(batch);
    callback(texture);
}

// ---- remote images ----

void AsyncResLoader::AsyncLoadTexture(const std::string& texPath, const LuaFunction& callback) {
    // Goes to the network without looking in a table, and the result is not stored in one either.
    if (texPath.empty() || !callback) return;
    Request(texPath, callback, false);
}

void AsyncResLoader::AsyncLoadCommTexture2D(const std::string& texPath, const LuaFunction& callback) {
    if (texPath.empty() || !callback) return;
    // The file name alone is the key, so "a/x.png" and "b/x.png" share one texture.
    if (TexturePtr shared = CommonAssetTables::GetCommTexture2D(FileName(texPath))) {
        callback(shared);
        return;
    }
    Request(texPath, callback, true);
}

void AsyncResLoader::DestroyCommTexture2D(const std::string& texPath) {
    if (texPath.empty()) return;
    CommonAssetTables::DestroyCommTexture2D(texPath);
}

void AsyncResLoader::Request(const std::string& texPath, const LuaFunction& callback, bool shared) {
    const std::string url = ClientInfo::GetDownloadUrl(texPath, 0, 0, false);
    if (url.empty()) return;
    // Each request gets its own number, by which a late failure can tell whether the waiting entry
    // is still its own.
    const std::uint64_t serial = ++nextSerial_;
    Waiting& waiting = TextureCallbackMap[url];
    // The function being replaced is released without a call. An equal one is left alone, because
    // it is the very function stored again on the next line.
    if (waiting.callback && !(waiting.callback == callback)) waiting.callback.Dispose();
    waiting.callback = callback;
    waiting.serial = serial;
    if (!Util::StartCoroutine(Fetch(url, serial, shared))) {
        QLog::LogWarning("AsyncResLoader: no task host for {0}", RedactUrl(url));
        // Looked up afresh, and removed only if this request still owns the entry.
        auto it = TextureCallbackMap.find(url);
        if (it != TextureCallbackMap.end() && it->second.serial == serial) {
            it->second.callback.Dispose();
            TextureCallbackMap.erase(it);
        }
    }
}

// The URL is taken by value because the task outlives the call that started it; a reference would
// dangle after the first co_await.
engine::Task AsyncResLoader::Fetch(std::string url, std::uint64_t serial, bool shared) {
    long status = 0;
    std::string body;
    // One try plus kRequestRetries more, so four with the value 3, each with a new request object
    // and no pause between them.
    for (int attempt = 0; attempt <= kRequestRetries; ++attempt) {
        engine::WebRequest request = engine::WebRequest::Get(url);
        request.SetTimeout(kRequestTimeout);
        request.SetMaxBodyBytes(engine::ImageDecoder::kMaxServedBytes);
        co_await request.SendWebRequest();
        status = request.responseCode();
        if (request.result() == engine::WebResult::Success && status == 200) {
            body = request.TakeData();
            break;
        }
    }
    // The span only views body, which lives in the task's frame, so OnAnswer must finish with the
    // bytes before it returns.
    OnAnswer(url, serial, status,
             std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()), shared);
}

void AsyncResLoader::OnAnswer(const std::string& url, std::uint64_t serial, long status,
                              std::span<const std::uint8_t> data, bool shared) {
    auto it = TextureCallbackMap.find(url);
    // An earlier answer for the same URL has already served the entry, or Clear has emptied the
    // map. Take requests 1 and 2 for one URL: if 1 succeeds, the function of 2 gets that texture
    // and the answer to 2 ends here.
    if (it == TextureCallbackMap.end()) return;
    if (status != 200) {
        // A newer request for the URL still waits for its own answer.
        if (it->second.serial == serial) {
            it->second.callback.Dispose();
            TextureCallbackMap.erase(it);
        }
        return;
    }
    // Taken out of the map before the call, so that the function may ask for the same URL again
    // and get a fresh entry.
    LuaFunction callback = std::move(it->second.callback);
    TextureCallbackMap.erase(it);
    const std::string name = UrlFileName(url);
    TexturePtr texture;
    if (shared) {
        // A different URL with the same file name may have filled the table since the request was
        // made, so it is checked again before decoding.
        texture = CommonAssetTables::GetCommTexture2D(name);
        if (!texture) {
            texture = SyncResLoader::LoadTexture2D(name, data, false);
            CommonAssetTables::AddCommTexture2D(name, texture);
        }
    } else {
        texture = SyncResLoader::LoadTexture2D(name, data, false);
    }
    if (callback) callback(texture);
    // The function serves one answer and is released after the call, not before it.
    callback.Dispose();
}

void AsyncResLoader::Clear() {
    // Fetches still running are not stopped. Their answers find no entry and do nothing, unless
    // the URL has been requested again.
    for (auto& [url, waiting] : TextureCallbackMap) waiting.callback.Dispose();
    TextureCallbackMap.clear();
}
