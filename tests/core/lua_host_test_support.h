#pragma once
// A Lua host over scripts held in memory, with its log in a temp folder.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core_lua.h"
#include "core/lua_script_mgr.h"
#include "engine/engine_lua.h"
#include "core/util.h"
#include "foundation/qlog.h"
#include "tests/support/temp_dir.h"

class LuaHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(0);
        LuaScriptMgr::mLuaPath = nullptr;
        LuaScriptMgr::mLuaGetBuf = [this](const std::string& name) -> std::optional<std::string> {
            asked.push_back(name);
            auto it = scripts.find(name);
            if (it == scripts.end()) return std::nullopt;
            return it->second;
        };
        LuaScriptMgr::mBindClasses = Binder();
        mgr = std::make_unique<LuaScriptMgr>();
        mgr->Start();
    }
    void TearDown() override {
        if (mgr && mgr->lua) mgr->Destroy();
        mgr.reset();
        LuaScriptMgr::mLuaGetBuf = nullptr;
        LuaScriptMgr::mLuaPath = nullptr;
        LuaScriptMgr::mBindClasses = nullptr;
        QLog::QuitGame();
    }
    // The classes the host binds at Start: those of the core and below, unless a fixture of a
    // higher layer binds more.
    virtual void (*Binder())(lua_State*) {
        return [](lua_State* L) {
            BindEngineLua(L);
            BindCoreLua(L);
        };
    }
    std::string ClientLog() const { return testing_support::ReadFile(dir / "client.log"); }
    double Global(const char* name) {
        lua_getglobal(mgr->lua->L(), name);
        double d = lua_tonumber(mgr->lua->L(), -1);
        lua_pop(mgr->lua->L(), 1);
        return d;
    }
    std::string GlobalText(const char* name) {
        lua_getglobal(mgr->lua->L(), name);
        std::string s = lua_isstring(mgr->lua->L(), -1) ? lua_tostring(mgr->lua->L(), -1) : "<none>";
        lua_pop(mgr->lua->L(), 1);
        return s;
    }

    testing_support::TempDir dir;
    std::map<std::string, std::string> scripts;
    std::vector<std::string> asked;
    std::unique_ptr<LuaScriptMgr> mgr;
};
