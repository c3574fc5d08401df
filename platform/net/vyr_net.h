#pragma once
// Our own network library under the game-server connections: managers of TCP connections run by
// one I/O thread each, whose events are handed to the caller only inside NetworkManager_Update,
// and a whole-buffer cipher. Framing, threads, time-outs and the cipher: FRAMING.md beside this file.

#include <cstdint>
#include <string>

namespace platform::net {

using DelegateAccept = void (*)();
using DelegateRecv = void (*)(uint32_t netid, const uint8_t* msg, int32_t len);
using DelegateDisconnect = void (*)(uint32_t netid);
using DelegateConnect = void (*)(bool is_suc, int32_t handle, uint32_t net_id, uint32_t ip, uint16_t port);

// --- network manager ------------------------------------------------------------------------
// A handle of 0 names no manager. Addresses in ip arguments are IPv4 in host order, the first
// octet in the most significant byte. Time-outs are in milliseconds; 0 means no limit of our own.

// Makes a new manager; answers its handle and also writes it through handle when given.
int32_t NetworkManager_Init(int32_t* handle);
void NetworkManager_RegisterCallback(int32_t* handle, DelegateAccept accept, DelegateRecv recv,
                                     DelegateDisconnect disconnect, DelegateConnect connect);
// Starts the manager's I/O thread; connects and listens need a started manager.
void NetworkManager_Start(int32_t* handle);
// Delivers queued events through the callbacks on the calling thread, in arrival order, at most
// the frame budget of received messages; nothing while paused. A nested call returns at once.
void NetworkManager_Update(int32_t* handle);
// Blocks until there is something for NetworkManager_Update or timeout_ms pass; true when there
// is. For a caller that has nothing else to do until the network answers. The caller reads the
// connected sockets itself while it waits; the I/O thread takes them back 10 ms after the last
// wait.
bool NetworkManager_WaitForEvents(int32_t* handle, int32_t timeout_ms);
// Closes every connection (pending output gets one last try), joins the I/O thread and drops
// undelivered events. The manager can be started again.
void NetworkManager_Stop(int32_t* handle);
// Listens on bind address:port (port 0 picks a free one; NetworkManager_GetPeerName on the id
// gives the bound address). Each accepted connection gets an id of its own and an accept call.
bool NetworkManager_Listen(int32_t handle, uint16_t port, int32_t backlog, int32_t* id, const char16_t* ip_bind);
// Connects on the calling thread, waiting at most time_out; no connect callback follows.
bool NetworkManager_Connect(int32_t* handle, uint32_t ip, uint16_t port, int32_t* id, uint64_t time_out);
// Starts a connect to a dotted IPv4 address; the outcome arrives through the connect callback.
bool NetworkManager_ConnectAsynByDotted(int32_t* handle, const char* ip, uint16_t port, int32_t* id, uint64_t time_out);
// Resolves host (a name or an IPv4/IPv6 literal) off the calling thread, then connects as above,
// trying each address in turn. The time-out covers resolution and connect together.
bool NetworkManager_ConnectAsynByWithDns(int32_t* handle, const char* host, uint16_t port, int32_t* id, uint64_t time_out);
// Name lookups of all managers share at most kMaxResolverThreads threads; further lookups wait
// in arrival order (the first wait of a storm is logged once). Their time-out still counts from
// the connect call.
inline constexpr int kMaxResolverThreads = 4;
struct ResolverStats {
    int running = 0;  // lookup threads now
    int peak = 0;     // the most that ran at once in this process
    int waiting = 0;  // lookups not started yet
};
ResolverStats GetResolverStats();
// The zero-terminated address text, handled as NetworkManager_ConnectAsynByWithDns.
bool NetworkManager_ConnectAsyn(int32_t* handle, const uint8_t* address, uint16_t port, int32_t* id, uint64_t time_out);
// Queues one whole message; the bytes are copied before it returns. Safe from any thread.
bool NetworkManager_Send(int32_t* handle, uint32_t netid, const uint8_t* bytes, int32_t len);
// Closes a connection from our side: output already sent gets flushed, events not yet delivered
// for it are dropped and no disconnect callback follows.
void NetworkManager_Disconnect(int32_t* handle, uint32_t netid);
// "address:port" of the peer (of the bound address for a listening id), "" when unknown. The text
// stays valid on the calling thread until its next call of this function.
const char* NetworkManager_GetPeerName(int32_t handle, uint32_t netid);
// Received messages delivered per update by every manager; 0 or less delivers all.
void NetworkManager_SetFrameDealCount(int32_t count);
// Non-zero holds back delivery in every manager; the sockets keep being read.
void NetworkManager_SetPaused(int32_t paused);
// The manager's last error ("" when none). While a disconnect or failed-connect callback runs it is
// that event's cause. Valid on the calling thread until its next call of this function.
const char* NetworkManager_GetErrorString(int32_t* handle);
void NetworkManager_CleanError(int32_t* handle);
// Stops the manager and forgets its handle (sets *handle to 0). Ours; callers that live for the
// whole process never need it.
void NetworkManager_Destroy(int32_t* handle);

// --- cipher ---------------------------------------------------------------------------------
// Whole-buffer encipher and decipher. The result is a new buffer of *out_len bytes to be given
// back with xxtea_free; null (and *out_len 0) on failure: an empty input, a wrong key or a
// damaged buffer. Enciphered buffers are 4 bytes longer than their plain form.

struct CipherSettings {
    // The built-in key; the peers use the same setting.
    static constexpr const char* kDefaultKey = "xc-net-2f7d9a41";
    // Overrides the key of FromEnvironment when set.
    static constexpr const char* kKeyVariable = "XC_NET_CIPHER_KEY";

    std::string key = kDefaultKey;

    static CipherSettings FromEnvironment();
};

// The key of the keyless entry points; loaded FromEnvironment on first use.
CipherSettings GetCipherSettings();
void SetCipherSettings(const CipherSettings& settings);

uint8_t* xxtea_encrypt2(const uint8_t* data, int32_t len, int32_t* out_len);
uint8_t* xxtea_decrypt2(const uint8_t* data, int32_t len, int32_t* out_len);
uint8_t* xxtea_encrypt(const uint8_t* data, int32_t len, const char* key, int32_t* out_len);
uint8_t* xxtea_decrypt(const uint8_t* data, int32_t len, const char* key, int32_t* out_len);
void xxtea_free(uint8_t* result);

}  // namespace platform::net
