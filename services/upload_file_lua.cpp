#include <memory>
#include <string>

#include "engine/lua/lua.h"
#include "services/services_lua.h"
#include "services/upload_file.h"

// Lua owns each helper (a shared handle); a transfer under way keeps it alive until it ends.
void BindUploadFileLua(lua_State* L) {
    using engine::lua::LuaFunction;
    engine::lua::ClassBuilder<UploadFile>(L, "UploadFile")
        .StaticFunction("New", [] { return std::make_shared<UploadFile>(); })
        .Method("SetParams", [](UploadFile& u, std::string k, std::string v) { u.SetParams(std::move(k), std::move(v)); })
        .Method("SetUploadFileParam",
                [](UploadFile& u, std::string field, std::string target, std::string mime) {
                    u.SetUploadFileParam(std::move(field), std::move(target), std::move(mime));
                })
        .Method("StartUploadFile",
                [](UploadFile& u, const std::string& url, const std::string& fileName, LuaFunction callBack) {
                    u.StartUploadFile(url, fileName, std::move(callBack));
                })
        .Method("StartDownLoadFile",
                [](UploadFile& u, const std::string& url, LuaFunction callback, const std::string& downLoadPath) {
                    u.StartDownLoadFile(url, std::move(callback), downLoadPath);
                });
}
