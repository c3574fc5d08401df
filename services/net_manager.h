#pragma once
// The facade over the network library that Lua drives: create, start, connect, send, the
// per-frame update (inside which every callback of ProtocalAnalyze runs), disconnect, stop.
// Facades answer -1 for "no connection".
//
//   NetManager* net = NetManager::GetInstance();
//   net->OnInit();
//   net->Start();
//   int32_t id = net->ConnectAsyn("game.example", 7000, 5000);  // "OnNetAsyncConnected" follows
//   ... every frame: net->Update();

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/singleton.h"
#include "platform/net/vyr_net.h"
#include "services/protocal_analyze.h"

class NetManager : public Singleton<NetManager> {
public:
    // The library's callbacks, kept for the whole process so the library may call them any time.
    static inline const platform::net::DelegateAccept accept_callback = &ProtocalAnalyze::OnAccept;
    static inline const platform::net::DelegateRecv recv_callback = &ProtocalAnalyze::OnRecv;
    static inline const platform::net::DelegateConnect connect_callback = &ProtocalAnalyze::OnConnect;
    static inline const platform::net::DelegateDisconnect disconnect_callback = &ProtocalAnalyze::OnDisconnect;

    NetManager() = default;
    // Waits for a send of the heartbeat thread that is using this instance.
    ~NetManager();

    // The library's manager handle. The heartbeat thread sends through it too.
    std::atomic<int32_t> m_net_manager{0};
    int32_t login_async_handle = -1;
    uint32_t net_id = 0;  // the connection OnDestroy closes

    void OnInit();
    void Start();
    void Update();
    void Stop();
    void OnDestroy();

    int32_t Listen(uint16_t port, int32_t backlog, std::string_view ip_bind);
    int32_t Connect(uint32_t IP, uint16_t port, uint64_t time_out);
    // Resolves a host name on the calling thread (an address text is used as it is), then starts
    // an asynchronous connect to the first address. -1 when it resolves to nothing or the library
    // refuses; a resolver failure other than "no such name" is thrown.
    int32_t ConnectAsyn(std::string_view IP, uint16_t port, uint64_t time_out);
    int32_t ConnectAsynByDotted(std::string_view IP, uint16_t port, uint64_t time_out);
    int32_t ConnectAsynByWithDns(std::string_view IP, uint16_t port, uint64_t time_out);
    // Not available on this platform: throws.
    [[noreturn]] void ConnectAsync(std::string_view url, int32_t timeOut);

    // Any thread.
    bool Send(uint32_t netid, const uint8_t* data, int32_t len);
    void Disconnect(uint32_t netid);
    std::string GetPeerName(uint32_t netid);
    std::string GetErrorString();
    void SetFrameDealCount(int32_t count);
    void SetPaused(int32_t paused);
    void CleanError();

private:
    // A copy of the handle for the entry points that take a pointer to it.
    int32_t handle() const { return m_net_manager.load(); }
};
