/*
 * Exposes the network facade to Lua. A script fetches the instance through the static GetInstance
 * and then calls the bound methods on it, most of which go straight to the C++ member. Send alone
 * passes through a wrapper, because a script hands over a string and a separate length.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "foundation/qlog.h"
#include "services/net_manager.h"
#include "services/services_lua.h"

// Stands ahead of BindNetManagerLua because a template specialization must be declared before the
// first use that would instantiate the primary template.
template <>
struct LuaSingletonHandle<NetManager> : std::true_type {};

void BindNetManagerLua(lua_State* L) {
    engine::lua::ClassBuilder<NetManager>(L, "NetManager")
        .StaticFunction("GetInstance", [] { return NetManager::GetInstance(); })
        .StaticFunction("DestroyInstance", [] { NetManager::DestroyInstance(); })
        .Method("OnInit", &NetManager::OnInit)
        .Method("Start", &NetManager::Start)
        .Method("Update", &NetManager::Update)
        .Method("Stop", &NetManager::Stop)
        .Method("OnDestroy", &NetManager::OnDestroy)
        .Method("Listen", &NetManager::Listen)
        .Method("Connect", &NetManager::Connect)
        .Method("ConnectAsyn", &NetManager::ConnectAsyn)
        .Method("ConnectAsynByDotted", &NetManager::ConnectAsynByDotted)
        .Method("ConnectAsynByWithDns", &NetManager::ConnectAsynByWithDns)
        .Method("ConnectAsync", &NetManager::ConnectAsync)
        .Method("Send",
                [](NetManager& m, uint32_t netid, std::string_view data, int32_t len) {
                    // The length comes from the script, so it is checked before a pointer is
                    // formed: 5 for a 3-byte string is logged and answers false.
                    if (len < 0 || static_cast<size_t>(len) > data.size()) {
                        QLog::LogError("NetManager.Send: length {0} for {1} bytes", len, data.size());
                        return false;
                    }
                    // A length below the string's size sends a prefix: 4 with 10 bytes sends the
                    // first four.
                    return m.Send(netid, reinterpret_cast<const uint8_t*>(data.data()), len);
                })
        .Method("Disconnect", &NetManager::Disconnect)
        .Method("GetPeerName", &NetManager::GetPeerName)
        .Method("GetErrorString", &NetManager::GetErrorString)
        .Method("SetFrameDealCount", &NetManager::SetFrameDealCount)
        .Method("SetPaused", &NetManager::SetPaused)
        .Method("CleanError", &NetManager::CleanError)
        .Property("login_async_handle", &NetManager::login_async_handle)
        .Property("net_id", &NetManager::net_id);
}
