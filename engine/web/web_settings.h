#pragma once
// Process-wide settings of the engine's HTTP layer (frame-stepped requests and blocking clients).
//
// TLS certificates and host names are always verified; the only choice is which CA bundle to
// trust. Tests point it at the certificate of their own loopback server.
#include <cstdint>
#include <string>

namespace engine::web {

class Settings {
public:
    // Longest answer body a request takes when its caller gives no size of its own; a longer one
    // (announced or received) ends the request as a failure, so a server cannot fill the memory
    // or the disk. Safe from any thread.
    static constexpr std::uint64_t kDefaultMaxBodyBytes = 256ull << 20;
    static std::uint64_t maxBodyBytes();
    static void SetMaxBodyBytes(std::uint64_t bytes);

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
