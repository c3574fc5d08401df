#pragma once
// Process-wide settings of the engine's HTTP layer (frame-stepped requests and blocking clients).
//
// TLS certificates and host names are always verified; the only choice is which CA bundle to
// trust. Tests point it at the certificate of their own loopback server.
#include <string>

namespace engine::web {

class Settings {
public:
    // PEM file of trusted CAs; empty means the system's default bundle. Read when a request
    // starts, so a change applies to requests started afterwards. Safe from any thread.
    static std::string caFile();
    static void SetCaFile(std::string path);
};

// Steps every running frame-stepped request once. It is a BeginFrame system of the player from the
// first request on; it does nothing (and allocates nothing) while no request runs.
void StepAll();

// Frame-stepped requests currently running.
int RunningCount();

}  // namespace engine::web
