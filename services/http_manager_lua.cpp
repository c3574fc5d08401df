#include <memory>
#include <optional>
#include <string>

#include "engine/lua/lua.h"
#include "services/http_manager.h"
#include "services/services_lua.h"

// Scripts make their own request objects; Lua owns each one (a shared handle), and a request in
// flight needs nothing of it.
void BindHttpManagerLua(lua_State* L) {
    using engine::lua::LuaFunction;
    engine::lua::ClassBuilder<HttpManager>(L, "HttpManager")
        .StaticFunction("New",
                        [](std::optional<bool> isAddSdkVersionParam) {
                            return std::make_shared<HttpManager>(isAddSdkVersionParam.value_or(true));
                        })
        .Method("SetUrl", [](HttpManager& m, std::string url) { m.SetUrl(std::move(url)); })
        .Method("GetUrl", [](HttpManager& m) { return m.GetUrl(); })
        .Method("SetIsPost", &HttpManager::SetIsPost)
        .Method("GetIsPost", &HttpManager::GetIsPost)
        .Method("SetConnectTimeOut", &HttpManager::SetConnectTimeOut)
        .Method("SetRetryCount", &HttpManager::SetRetryCount)
        .Method("SetCallBackFunc", [](HttpManager& m, LuaFunction f) { m.SetCallBackFunc(std::move(f)); })
        .Method("SetWriteFileMode", &HttpManager::SetWriteFileMode)
        .Method("SetDownloadPath", [](HttpManager& m, std::string path) { m.SetDownloadPath(std::move(path)); })
        .Method("SetLoadPriority", &HttpManager::SetLoadPriority)
        .Method("SetContentType", [](HttpManager& m, std::string type) { m.SetContentType(std::move(type)); })
        .Method("SetParams", [](HttpManager& m, std::string k, std::string v) { m.SetParams(std::move(k), std::move(v)); })
        .Method("SetUploadFilePath",
                [](HttpManager& m, std::string k, std::string v) { m.SetUploadFilePath(std::move(k), std::move(v)); })
        .Method("GetUploadFilePathByKey", [](HttpManager& m, std::string_view k) { return m.GetUploadFilePathByKey(k); })
        .Method("SetUpLoadPath",
                [](HttpManager& m, std::string name, const std::string& path) { m.SetUpLoadPath(std::move(name), path); })
        .Method("AsyncHttpRequest", &HttpManager::AsyncHttpRequest)
        .Method("AsyncHttpGetRequest", &HttpManager::AsyncHttpGetRequest)
        .Method("StartToUploadFile", &HttpManager::StartToUploadFile);
}
