#pragma once
// Load and download priority of bundles; a lower value is more urgent. The download queue orders
// its requests by the same numbers.
#include <cstdint>

enum class AssetPRI : std::int32_t {
    DownloadPRI_Necessary = 0,
    DownloadPRI_Superlative = 1,
    DownloadPRI_Superlative_Sync = 2,  // the loader loads its bundle at once, in the calling frame
    DownloadPRI_UIPrefab = 3,
    DownloadPRI_UIHigh = 4,
    DownloadPRI_High = 5,
    DownloadPRI_UICommonAtlas = 6,
    DownloadPRI_UICommonTexture = 7,
    DownloadPRI_UICommon = 8,
    DownloadPRI_Common = 9,
    DownloadPRI_UILow = 10,
    DownloadPRI_Low = 11,
    DownloadPRI_UIVeryLow = 12,
    DownloadPRI_VeryLow = 13,
    DownloadPRI_Bottom = 14,
    DownloadPRI_Max = 15,  // a waiting loader at this value or above is never started
};

constexpr std::int32_t ToInt(AssetPRI p) { return static_cast<std::int32_t>(p); }
