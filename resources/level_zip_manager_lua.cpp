/*
 * Exposes LevelZipManager to Lua scripts as a class with a static accessor and methods. Small
 * lambdas adapt script strings, path lists and functions to the C++ signatures and wrap a script's
 * function in a std::function where the service calls back.
 */
#include <string>
#include <string_view>
#include <vector>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "resources/level_zip_manager.h"
#include "resources/resources_lua.h"

// Scripts reach the service only while it is still the instance.
template <>
struct LuaSingletonHandle<LevelZipManager> : std::true_type {};

void BindLevelZipManagerLua(lua_State* L) {
    using engine::lua::LuaFunction;
    engine::lua::ClassBuilder<LevelZipManager>(L, "LevelZipManager")
        .StaticFunction("GetInstance", [] { return LevelZipManager::GetInstance(); })
        .Method("SaveAvailableJson", [](LevelZipManager& m, const std::string& text) { m.SaveAvailableJson(std::string_view(text)); })
        .Method("SaveLocalPackInfo", [](LevelZipManager& m, const std::string& text) { m.SaveLocalPackInfo(text); })
        .Method("GetLocalPackInfo", &LevelZipManager::GetLocalPackInfo)
        .Method("GetAvailableZip",
                [](LevelZipManager& m, const LuaFunction& fn) {
                    // The wrapper runs before GetAvailableZip returns, or not at all when there is
                    // no file, so fn is still the argument of this very call.
                    m.GetAvailableZip([fn](const std::string& json, bool ok) { fn(json, ok); });
                })
        .Method("SetLocalLevel", &LevelZipManager::SetLocalLevel)
        .Method("ExtractZip",
                [](LevelZipManager& m, const std::vector<std::string>& paths, const LuaFunction& fn) {
                    // The completion can come long after this call has returned, so fn is copied
                    // into the closure and tested before use.
                    return m.ExtractZip(paths, [fn](bool ok) {
                        if (fn.IsAlive()) fn(ok);
                    });
                })
        .Method("GetUnzipBytes", &LevelZipManager::GetUnzipBytes)
        .Method("StopZipFile", &LevelZipManager::StopZipFile)
        .Method("DownloadLevelZip",
                [](LevelZipManager& m, const std::string& url, const std::string& md5, const LuaFunction&) {
                    // The script's function is dropped and the answer is 0, so a script must not
                    // wait for a callback.
                    return m.DownloadLevelZip(url, md5, nullptr);
                })
        .Method("GetByteDownloaded", &LevelZipManager::GetByteDownloaded);
}
