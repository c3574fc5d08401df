// deps: core
// Input: the bytes of a packaged bundle-name map file, scrambled under the built-in seed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "core/asset_bundle_config.h"
#include "core/package_settings.h"
#include "foundation/qlog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLog::m_out_to_file = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t seed = PackageSettings::kDefaultMapFileSeed;
    std::vector<std::uint8_t> bytes(data, data + size);
    AssetBundleConfig::NameMap map;
    try {
        map = AssetBundleConfig::ReadMapFile(bytes, seed);
    } catch (const std::exception&) {
        return 0;  // refused with an error the caller logs: fine
    }
    for (const char* key : {"offset", "t", "seed"}) {
        try {
            (void)AssetBundleConfig::MapNumber(map, key);
        } catch (const std::exception&) {
        }
    }
    // Whatever the reader accepts, the writer must give back unchanged.
    std::vector<std::uint8_t> again = AssetBundleConfig::WriteMapFile(map, seed);
    if (AssetBundleConfig::ReadMapFile(again, seed) != map) std::abort();
    return 0;
}
