#pragma once
// Receiver of the network library's callbacks. They run inside NetManager::Update on the main
// thread: a received message goes into Protocal's read buffer and its type to the Lua function
// "OnNetRecv"; connects and disconnects reach "OnNetAsyncConnected" and "OnNetDisconnect".

#include <cstdint>

#include "engine/lua/reference.h"

class ProtocalAnalyze {
public:
    static constexpr int32_t MAX_MSG_LENGHT = 1048576;

    // The Lua function "OnNetRecv", kept from RegisterRecvCallback on. Messages that arrive while
    // it is not alive are dropped.
    static inline engine::lua::LuaFunction onNetRecv;

    // Looks up "OnNetRecv"; called once the Lua "start" function has run.
    static void RegisterRecvCallback();
    static void Init() {}

    static void OnRecv(uint32_t netid, const uint8_t* msg, int32_t length);
    static void OnAccept();
    static void OnDisconnect(uint32_t netid);
    static void OnConnect(bool is_suc, int32_t handle, uint32_t net_id, uint32_t ip, uint16_t port);
};
