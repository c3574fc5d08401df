#pragma once
// Package facts and package files, as the host activity answers them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PakxHelper {
public:
    // The bytes of a packaged file by its stored name (no leading "/"); nothing when the package
    // lacks it.
    static std::optional<std::vector<std::uint8_t>> readBytesFromAssets(std::string_view path);
    // The application's package id.
    static std::string GetBundleID();
    // The device's processor cores and highest processor frequency in kHz, as the host reports them.
    static std::int32_t getNumberOfCPUCores();
    static std::int32_t getCPUMaxFreqKHz();
};
