#include "core/log_config.h"

#include <cstdint>
#include <string>

#include "core/client_info.h"
#include "foundation/performance_module.h"
#include "foundation/qlog.h"
#include "foundation/remote_log.h"

namespace {

// The bool keys whose switch is stored off just before its reader runs.
void PresetOff(const char* key, std::atomic<bool>& target) {
    target.store(false);
    ClientInfo::ReadConfigBool(key, target);
}

// Told while the file still takes lines: after the switch nothing would say why the log stops.
void TellFileLoggingOff(const char* why) {
    QLog::LogWarning("file logging is off from here on: {0}", why);
}

}  // namespace

void LogConfig::ReadConsole() { PresetOff("PrintModule.out_to_console", QLog::m_out_to_console); }

void LogConfig::ReadLogServer() { PresetOff("out_log_to_server", QLog::m_out_to_log_server); }

void LogConfig::ReadWriters() {
    bool stream = false, agent = false;
    ClientInfo::ReadConfigBool("log_by_stream_write", stream);
    ClientInfo::ReadConfigBool("log_by_agent_write", agent);
    if (!stream && !agent && (QLog::m_log_by_stream_write.load() || QLog::m_log_by_agent.load()))
        TellFileLoggingOff("neither log_by_agent_write nor log_by_stream_write is 1");
    QLog::m_log_by_stream_write.store(stream);
    QLog::m_log_by_agent.store(agent);
}

void LogConfig::StartRemoteLog() {
    if (!QLog::m_out_to_log_server.load()) return;
    std::string host;
    std::int32_t port = 0;
    ClientInfo::ReadConfigString("log_server_host_name", host);
    ClientInfo::ReadConfigNumber("log_server_port", port);
    // Without a usable address there is nothing to connect to.
    if (host.empty() || port <= 0 || port > 65535) {
        QLog::LogWarning("RemoteLog not started: no log server address (host \"{0}\", port {1})", host, port);
        return;
    }
    RemoteLog::Instance()->Start(host, port);
}

void LogConfig::ReadPerformance() {
    using StatManager::PerformanceSwitches;
    ClientInfo::ReadConfigBool("PerformancePrintModule.print_performance_log", PerformanceSwitches::print_performance_log);
    ClientInfo::ReadConfigBool("PerformancePrintModule.print_fps_static", PerformanceSwitches::fame_static_flag);
    ClientInfo::ReadConfigBool("PerformancePrintModule.print_mem_static", PerformanceSwitches::mem_static_flag);
    std::int32_t interval = 0;
    ClientInfo::ReadConfigNumber("PerformancePrintModule.time_interval_print", interval);
    // 0 (or nothing) keeps the interval there is.
    if (interval != 0) PerformanceSwitches::time_interval.store(interval);
    // Logging opened before the configuration could turn the memory statistics on.
    PerformanceSwitches::OpenPerformanceLog();
}

void LogConfig::ReadFile() {
    bool on = false;
    ClientInfo::ReadConfigBool("PrintModule.out_to_file", on);
    if (!on && QLog::m_out_to_file.load()) TellFileLoggingOff("PrintModule.out_to_file is not 1");
    QLog::m_out_to_file.store(on);
    QLog::Log("QLog.m_out_to_file {0}", QLog::m_out_to_file.load());
}
