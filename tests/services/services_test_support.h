/*
 * Builds expected wire bytes, resets shared state and runs script expressions for the message
 * tests. B, Cat, LE32 and Text put together the bytes a message should have, and Written() gives
 * the bytes it does have. ServicesTest prepares folder, log and Protocal state; LuaServicesTest
 * adds the Lua host on top and takes it down first, so scripts run entirely within the prepared
 * state.
 */
#pragma once
// Fixtures of the game-server connection tests: a writable folder with its client.log, Protocal's
// process-wide state reset around each test, and a real Lua host for the script-level tests.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/core_lua.h"
#include "engine/engine_lua.h"
#include "services/services_lua.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "foundation/qlog.h"
#include "services/protocal.h"
#include "services/protocal_analyze.h"
#include "tests/foundation/alert_recorder.h"
#include "tests/support/temp_dir.h"

namespace servicestest {

using Bytes = std::vector<uint8_t>;

// Takes ints so that character literals and values such as 0xFF can be mixed without narrowing
// errors; each keeps its low eight bits.
inline Bytes B(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v) out.push_back(static_cast<uint8_t>(x));
    return out;
}

// The first operand is taken by value and extended, so calls can be nested freely.
inline Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Low byte first: 1001 becomes E9 03 00 00.
inline Bytes LE32(uint32_t v) { return B({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); }

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The message composed so far.
inline Bytes Written() {
    // The write position marks the end, so it must not be negative here, and a test that moves it
    // changes what is returned.
    return Bytes(Protocal::g_write_msg, Protocal::g_write_msg + Protocal::g_cur_write_length);
}

inline void ResetProtocal() {
    Protocal::StopEncode();
    Protocal::g_cur_savefile_path.clear();
    Protocal::g_cur_savefile_format = "tmp";
    Protocal::WriteBegin(0);
    // Has to follow WriteBegin, which clears the buffer but leaves the four bytes of the type
    // counted as written.
    Protocal::g_cur_write_length = 0;
    Protocal::g_write_msg_type = 0;
    std::memset(Protocal::g_read_msg, 0, sizeof Protocal::g_read_msg);
    Protocal::g_read_msg_size = 0;
    Protocal::g_read_msg_length = 0;
    Protocal::g_read_msg_type = 0;
}

// Polls until done holds; the limit only keeps a broken build from hanging.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // Checked only after done() has failed, so a condition that already holds succeeds
        // whatever the limit.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the log is opened, because Log() expects client.log inside this folder.
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(0);
        ResetProtocal();
        AlertRecorder::Install();
    }
    void TearDown() override {
        ResetProtocal();
        AlertRecorder::Uninstall();
        QLog::QuitGame();
        PathRoots::m_persistent_data_path.clear();
    }

    // Read afresh on each call, so a check sees what has been logged up to that moment.
    std::string Log() const { return testing_support::ReadFile(dir / "client.log"); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    size_t LogCount(const std::string& text) const {
        const std::string log = Log();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    testing_support::TempDir dir;
};

// A started Lua host with every bound class of the client.
class LuaServicesTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        LuaScriptMgr::mLuaPath = nullptr;
        LuaScriptMgr::mLuaGetBuf = nullptr;
        mgr = std::make_unique<LuaScriptMgr>();
        // Installed before Start, so that the new Lua state has the classes when the first chunk
        // runs.
        LuaScriptMgr::mBindClasses = [](lua_State* L) {
            BindEngineLua(L);
            BindCoreLua(L);
            BindServicesLua(L);
        };
        mgr->Start();
    }
    void TearDown() override {
        ProtocalAnalyze::onNetRecv = {};
        // A test may already have shut the host down itself, hence the check for a live state.
        if (mgr && mgr->lua) mgr->Destroy();
        mgr.reset();
        ServicesTest::TearDown();
    }

    void Run(const std::string& chunk) { mgr->DoString(chunk); }
    std::vector<engine::lua::LuaValue> Call(const std::string& name,
                                            std::initializer_list<engine::lua::LuaValue> args = {}) {
        auto r = mgr->CallLuaFunction(name, args);
        return r ? *r : std::vector<engine::lua::LuaValue>{};
    }
    double Number(const std::string& expr) {
        auto r = Eval(expr);
        // -12345 marks an expression that returned nothing.
        return r.empty() ? -12345 : r[0].AsNumber();
    }
    std::string String(const std::string& expr) {
        auto r = Eval(expr);
        return r.empty() || r[0].AsStringPtr() == nullptr ? "<none>" : *r[0].AsStringPtr();
    }
    std::vector<engine::lua::LuaValue> Eval(const std::string& expr) {
        // The expression runs once, inside a global function, so it sees globals but no locals of
        // earlier chunks. Its side effects last: a read in it moves the read position.
        Run("function __eval() return " + expr + " end");
        return Call("__eval");
    }

    std::unique_ptr<LuaScriptMgr> mgr;
};

}  // namespace servicestest
