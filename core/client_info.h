#pragma once
#include <functional>
#include <string>

// The client configuration: switches read from the configuration scripts and values the update
// server sends.
class ClientInfo {
public:
    // Reads the configuration scripts and reports whether they were read. Until the scripts are
    // read for real the built-in presets stand and the read succeeds.
    static void ReadAllConfig(const std::function<void(bool)>& callback) {
        if (callback) callback(true);
    }

    static std::string GetOsType() { return "android"; }
    static std::string GetOsTypeForAssetBundle() { return "android"; }

    // Download roots and URL rewriting, from the server's configuration answer.
    static inline std::string resRoot;
    static inline std::string resRootBak;  // empty when the server gives none
    static inline bool bOpenUrlRewrite = false;
};
