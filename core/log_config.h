#pragma once
// The engine-configuration keys of the log facade, the remote log stream and the performance
// statistics switches. Those live in the foundation library, below the configuration reader, so
// their keys are read here, each group where the configuration order puts it.
class LogConfig {
public:
    static void ReadConsole();        // "PrintModule.out_to_console"
    static void ReadLogServer();      // "out_log_to_server"
    static void ReadWriters();        // "log_by_stream_write", "log_by_agent_write"
    // With the log server switch on: "log_server_host_name", "log_server_port", and the stream
    // started with them.
    static void StartRemoteLog();
    static void ReadPerformance();    // the four keys of "PerformancePrintModule"
    static void ReadFile();           // "PrintModule.out_to_file", then logged
};
