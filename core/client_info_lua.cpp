// The client configuration in Lua: every field readable and writable, the typed readers (a
// script passes its default and gets the value back, as Lua has no by-reference arguments), the
// resource version and levels, the platform words and the download URL builder.
#include <cstdint>
#include <string>

#include "core/client_info.h"
#include "core/core_lua.h"
#include "engine/lua/lua.h"

// Plain settings are bound by the address of the static field, without validation: a script can
// set any value of the right type, and nothing that depends on it is recalculated. Setting
// extAuditDay, for instance, does not update the copy in AuditManager. A new ClientInfo field is
// invisible to scripts until it gets a line here.
void BindClientInfoLua(lua_State* L) {
    using CI = ClientInfo;
    // The resource version and levels take a getter and a setter instead of a field address, so
    // scripts reach the installed store. Binding the private fallback fields would miss it once
    // accessors are in place.
    engine::lua::ClassBuilder<ClientInfo>(L, "ClientInfo")
        // server configuration
        .StaticProperty("resRoot", &CI::resRoot)
        .StaticProperty("resRootBak", &CI::resRootBak)
        .StaticProperty("remoteResVersion", &CI::remoteResVersion)
        .StaticProperty("forceUpdateUrl", &CI::forceUpdateUrl)
        .StaticProperty("error_url", &CI::error_url)
        .StaticProperty("is_open_testin", &CI::is_open_testin)
        .StaticProperty("upLoad_clientLog_url", &CI::upLoad_clientLog_url)
        .StaticProperty("upLoad_last_clientLog_flag", &CI::upLoad_last_clientLog_flag)
        .StaticProperty("bOpenUrlRewrite", &CI::bOpenUrlRewrite)
        .StaticProperty("IsOpenDllUpdate", &CI::IsOpenDllUpdate)
        .StaticProperty("requestExpectedSpeedInKB", &CI::requestExpectedSpeedInKB)
        .StaticProperty("requestTimeOutInSecsMin", &CI::requestTimeOutInSecsMin)
        .StaticProperty("requestTimeOutInSecsMax", &CI::requestTimeOutInSecsMax)
        .StaticProperty("requestRetryTimes", &CI::requestRetryTimes)
        // platform configuration
        .StaticProperty("bSceneResDownload", &CI::bSceneResDownload)
        .StaticProperty("bPlayResDownload", &CI::bPlayResDownload)
        .StaticProperty("bSkipUpdate", &CI::bSkipUpdate)
        .StaticProperty("LoginMode", &CI::LoginMode)
        .StaticProperty("DitchName", &CI::DitchName)
        .StaticProperty("PlatName", &CI::PlatName)
        .StaticProperty("PlatUrl", &CI::PlatUrl)
        .StaticProperty("ConfigUrl", &CI::ConfigUrl)
        .StaticProperty("ConfigUrl2", &CI::ConfigUrl2)
        .StaticProperty("StaticUrl", &CI::StaticUrl)
        .StaticProperty("LocalSDKVersion", &CI::LocalSDKVersion)
        .StaticProperty("extAuditDay", &CI::extAuditDay)
        // engine configuration
        .StaticProperty("threadStackSize", &CI::threadStackSize)
        .StaticProperty("open_debug_module", &CI::open_debug_module)
        .StaticProperty("effectLoadMode", &CI::effectLoadMode)
        .StaticProperty("openCRC", &CI::openCRC)
        .StaticProperty("resourceUpdateNoticeMode", &CI::resourceUpdateNoticeMode)
        .StaticProperty("loadingBackgroundImages", &CI::loadingBackgroundImages)
        .StaticProperty("loadingBackgroundSwitchInterval", &CI::loadingBackgroundSwitchInterval)
        .StaticProperty("BResReadOutSide", &CI::BResReadOutSide)
        // resource version and levels (the resource service's stored values)
        .StaticProperty("localResVersion", &CI::localResVersion, &CI::SetLocalResVersion)
        .StaticProperty("ResLocalLevel", &CI::ResLocalLevel, &CI::SetResLocalLevel)
        .StaticProperty("ResRemoteLevel", &CI::ResRemoteLevel, &CI::SetResRemoteLevel)
        .StaticFunction("SetResLevel", &CI::SetResLevel)
        // typed readers
        .StaticFunction("ReadConfigBool",
                        [](std::string key, bool value) {
                            // The parameter is this lambda's own copy, which the reader changes
                            // through its reference. Being a plain bool, it selects the bool&
                            // overload rather than the atomic one. A script passing true for a key
                            // missing from an existing table gets false back.
                            CI::ReadConfigBool(std::move(key), value);
                            return value;
                        })
        .StaticFunction("ReadConfigNumber",
                        [](std::string key, std::int32_t value) {
                            // Zero and missing entries return the script's default: with 30 passed
                            // in, an entry of 0 gives 30 and an entry of 12.6 gives 13.
                            CI::ReadConfigNumber(std::move(key), value);
                            return value;
                        })
        .StaticFunction("ReadConfigString",
                        [](std::string key, std::string value) {
                            // A missing or unconvertible entry returns the passed text. A numeric
                            // entry comes back as a string.
                            CI::ReadConfigString(std::move(key), value);
                            return value;
                        })
        .StaticFunction("ReadConfigDouble",
                        [](std::string key, double value) {
                            // Here a zero entry is returned as 0 and does not fall back to the
                            // default, and a key missing from an existing table gives 0 as well.
                            // Only a missing table or a failed conversion returns the script's
                            // value.
                            CI::ReadConfigDouble(std::move(key), value);
                            return value;
                        })
        .StaticFunction("ReadLoadingModuleString",
                        [](const std::string& key, std::string text) {
                            // Goes to the installed loadingModuleReader and not through ReadEntry.
                            // Before one is installed, the script gets its own text back.
                            CI::ReadLoadingModuleString(key, text);
                            return text;
                        })
        .StaticFunction("GetOsType", &CI::GetOsType)
        .StaticFunction("GetOsTypeForAssetBundle", &CI::GetOsTypeForAssetBundle)
        .StaticFunction("TestReleaseBuild", &CI::TestReleaseBuild)
        .StaticFunction("GetDownloadUrl", [](const std::string& path, std::uint32_t crc, std::int32_t version,
                                             bool useBakUrl) { return CI::GetDownloadUrl(path, crc, version, useBakUrl); });
}
