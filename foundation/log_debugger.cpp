#include "foundation/log_debugger.h"

#include "foundation/audit_manager.h"

namespace {

bool ReviewPreCheck() { return AuditManager::Instance()->PreCheckAppleAuduit(); }

std::string LuaTrace() {
    try {
        return Debugger::traceback_provider ? Debugger::traceback_provider() : std::string();
    } catch (...) {
        return std::string();
    }
}

}  // namespace

void Debugger::Log(std::string_view content, const std::vector<std::string>& args) {
    try {
        if (ReviewPreCheck() || !log) return;
        log(content, args);
    } catch (...) {
    }
}

void Debugger::LogWarning(std::string_view content, const std::vector<std::string>& args) {
    try {
        if (ReviewPreCheck() || !logWarning) return;
        logWarning(content, args);
    } catch (...) {
    }
}

void Debugger::LogError(std::string_view content, const std::vector<std::string>& args) {
    try {
        if (ReviewPreCheck() || !logError) return;
        std::string text(content);
        text += " \n Lua statck trace:  ";
        text += LuaTrace();
        logError(text, args);
    } catch (...) {
    }
}

void Debugger::LuaLog(int level, std::string_view content) {
    try {
        if (ReviewPreCheck() || !luaLog) return;
        if (level == 1) {
            std::string text(content);
            text += " \nstatck trace:  ";
            text += LuaTrace();
            luaLog(level, text);
        } else {
            luaLog(level, content);
        }
    } catch (...) {
    }
}
