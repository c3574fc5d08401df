/*
 * Turns the network library's callbacks into Lua calls. An incoming message is checked for size,
 * deciphered if encoding is on and put into Protocal's read buffer before the script receives its
 * type, so the script can read the fields from there. The receiver function is looked up once and
 * kept in onNetRecv, while connect and disconnect events go by name through CallLua each time.
 * Calls into Lua are wrapped in Guarded, so a script error ends here.
 */
#include "services/protocal_analyze.h"

#include <exception>
#include <string>

#include "core/lua_script_mgr.h"
#include "engine/lua/lua.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "platform/net/vyr_net.h"
#include "services/net_manager.h"
#include "services/protocal.h"

namespace {

// The callbacks run inside the library's update: nothing may escape into it. A Lua error has
// already been logged by the Lua host.
template <class F>
void Guarded(const char* what, F&& f) noexcept {
    try {
        f();
    } catch (const engine::lua::LuaException&) {
    } catch (const std::exception& e) {
        QLog::LogError("{0}: {1}", what, e.what());
    } catch (...) {
        // Takes thrown objects that do not derive from std::exception and so carry no text to log.
        QLog::LogError("{0}: unknown error", what);
    }
}

void CallLua(const char* name, std::initializer_list<engine::lua::LuaValue> args) {
    LuaScriptMgr* lua = LuaScriptMgr::Current();
    // Tested left to right: the host must exist before its Lua state can be asked whether it is
    // disposed. In each of these cases the event is lost to the script.
    if (lua == nullptr || !lua->lua || lua->lua->disposed()) {
        QLog::LogWarning("Lua function {0} not exists", name);
        return;
    }
    lua->CallLuaFunction(name, args);
}

}  // namespace

void ProtocalAnalyze::RegisterRecvCallback() {
    // Cleared first, so a failed lookup leaves no receiver and OnRecv drops messages instead of
    // calling a function kept from an earlier registration.
    onNetRecv = {};
    Guarded("ProtocalAnalyze.RegisterRecvCallback", [] {
        LuaScriptMgr* lua = LuaScriptMgr::Current();
        if (lua == nullptr) throw std::runtime_error("no Lua host");
        onNetRecv = lua->GetLuaFunction("OnNetRecv");
    });
    if (!onNetRecv.IsAlive()) QLog::LogWarning("Lua function {0} not exists", "OnNetRecv");
}

void ProtocalAnalyze::OnRecv(uint32_t netid, const uint8_t* msg, int32_t length) {
    // A length of exactly 1048576 passes and 1048577 is dropped. A null pointer passes only with
    // length 0.
    if (length > MAX_MSG_LENGHT || length < 0 || (msg == nullptr && length > 0)) {
        QLog::LogWarning("ProtocalAnalyze OnRecv: message of {0} bytes from {1} dropped", length, netid);
        return;
    }
    if (!onNetRecv.IsAlive()) {
        QLog::LogWarning("ProtocalAnalyze OnRecv: no Lua receiver yet, message of {0} bytes from {1} dropped", length,
                         netid);
        return;
    }
    if (Protocal::IsEncode()) {
        int32_t n = 0;
        uint8_t* plain = platform::net::xxtea_decrypt2(msg, length, &n);
        bool put = false;
        // The deciphered length n is checked anew, since it is n and not the received length that
        // PutReadMessage copes with.
        if (plain != nullptr && n > 0 && n <= MAX_MSG_LENGHT) put = Protocal::PutReadMessage(plain, n);
        // Freed whether or not the message was accepted, and only after PutReadMessage has read
        // it.
        if (plain != nullptr) platform::net::xxtea_free(plain);
        if (!put) {
            QLog::LogWarning("ProtocalAnalyze OnRecv: message of {0} bytes from {1} could not be deciphered to a "
                             "message, dropped",
                             length, netid);
            return;
        }
    } else if (!Protocal::PutReadMessage(msg, length)) {
        QLog::LogWarning("ProtocalAnalyze OnRecv: message of {0} bytes from {1} is shorter than its type, dropped",
                         length, netid);
        return;
    }
    // The handler reads its fields before it returns; the next message overwrites the buffer.
    Guarded("ProtocalAnalyze OnRecv", [netid] { onNetRecv(Protocal::g_read_msg_type, netid); });
}

void ProtocalAnalyze::OnAccept() { QLog::Log("ProtocalAnalyze OnAccept"); }

void ProtocalAnalyze::OnDisconnect(uint32_t netid) {
    Guarded("ProtocalAnalyze OnDisconnect", [netid] {
        QLog::Log("ProtocalAnalyze OnDisconnect");
        NetManager* net = NetManager::GetInstance();
        QLog::Log("ProtocalAnalyze OnDisconnect errorString {0}", net->GetErrorString());
        // The error text is logged before it is cleared, and cleared before the script's handler
        // runs.
        net->CleanError();
        CallLua("OnNetDisconnect", {netid});
    });
}

void ProtocalAnalyze::OnConnect(bool is_suc, int32_t handle, uint32_t net_id, uint32_t ip, uint16_t port) {
    Guarded("ProtocalAnalyze OnConnect", [=] {
        // The highest byte is printed first: 0x01020304 gives the parts 1, 2, 3 and 4. Address and
        // port are only logged; the script does not get them.
        const std::string dotted =
            Format("{0}.{1}.{2}.{3}", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
        QLog::Log("ProtocalAnalyze OnConnect handle:{0} is_suc:{1} net_id:{2} ip:{3} port:{4}", handle, is_suc, net_id,
                  dotted, port);
        CallLua("OnNetAsyncConnected", {is_suc, handle, net_id});
    });
}
