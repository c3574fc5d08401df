// updateserver: the demo's update server on 127.0.0.1. See Usage() for its options.
#include <csignal>
#include <iostream>
#include <mutex>

#include "tools/updateserver/update_server.h"

int main(int argc, char** argv) {
    const updateserver::CommandLine cl = updateserver::ParseCommandLine(argc, argv);
    if (!cl.error.empty()) {
        std::cerr << "updateserver: " << cl.error << "\n" << updateserver::Usage();
        return 2;
    }
    if (cl.help) {
        std::cout << updateserver::Usage();
        return 0;
    }
    // Blocked before the server thread exists, so only sigwait below sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    updateserver::Options options = cl.options;
    // One lock for both kinds of line, so none is cut by another.
    static std::mutex out;
    if (cl.logRequests) {
        options.log = [](const std::string& line) {
            std::lock_guard<std::mutex> lock(out);
            std::cout << line << std::endl;
        };
    }
    options.notice = [](const std::string& line) {
        std::lock_guard<std::mutex> lock(out);
        std::cout << "updateserver: " << line << std::endl;
    };
    updateserver::UpdateServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        std::cerr << "updateserver: " << error << "\n";
        return 1;
    }
    std::cout << "listening 127.0.0.1:" << server.port() << std::endl;
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.Stop();
    return 0;
}
