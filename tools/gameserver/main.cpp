// gameserver: the demo's game server on 127.0.0.1. See Usage() for its options.

#include <csignal>
#include <cstdio>
#include <iostream>

#include "tools/gameserver/server.h"

int main(int argc, char** argv) {
    const gameserver::CommandLine cl = gameserver::ParseCommandLine(argc, argv);
    if (!cl.error.empty()) {
        std::cerr << "gameserver: " << cl.error << "\n" << gameserver::Usage();
        return 2;
    }
    if (cl.help) {
        std::cout << gameserver::Usage();
        return 0;
    }
    // Blocked before the server thread exists, so only sigwait below sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    gameserver::GameServer server(cl.options);
    std::string error;
    if (!server.Start(&error)) {
        std::cerr << "gameserver: " << error << "\n";
        return 1;
    }
    std::cout << "listening 127.0.0.1:" << server.port() << std::endl;
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.Stop();
    return 0;
}
