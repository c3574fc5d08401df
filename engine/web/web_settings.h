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

    // The whole-transfer limit of a frame-stepped request whose caller gives none (a time-out of
    // 0 or below): no request holds its resources for ever. Read when a request starts.
    static constexpr int kDefaultTimeoutSeconds = 60;
    static int defaultTimeoutSeconds();
    static void SetDefaultTimeoutSeconds(int seconds);

    // Every transfer (frame-stepped or blocking) that moves fewer than lowSpeedBytes() bytes a
    // second for lowSpeedSeconds() seconds in a row ends as a failure: a peer that trickles its
    // answer cannot keep a transfer alive. Read when a transfer starts; safe from any thread.
    static constexpr long kDefaultLowSpeedBytes = 64;
    static constexpr long kDefaultLowSpeedSeconds = 30;
    static long lowSpeedBytes();
    static long lowSpeedSeconds();
    static void SetLowSpeedLimit(long bytesPerSecond, long seconds);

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
