// deps: engine
// Input: one byte giving the length of a prefix, then the bytes of a bundle. The bundle is read
// from a file at that offset behind the prefix, as packages store them, and every asset it
// lists is loaded. The reader takes bytes from the file as it goes, so lengths and offsets that
// lie are met on the file, not on a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/debug.h"

namespace fs = std::filesystem;

namespace {
fs::path g_file;
// The scratch folder goes when the run ends.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        if (!g_file.empty()) fs::remove_all(g_file.parent_path(), ec);
    }
} g_cleanup;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetLogEnabled(false);
    char tmpl[] = "/tmp/fuzz_bundle_file_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    g_file = fs::path(tmpl) / "package.bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t prefix = data[0];
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        const std::string pad(prefix, 'P');
        out.write(pad.data(), static_cast<std::streamsize>(pad.size()));
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    // Past the end of the file, and at the bundle's own offset.
    if (engine::AssetBundle::LoadFromFile(g_file.string(), 0, prefix + size)) std::abort();
    auto bundle = engine::AssetBundle::LoadFromFile(g_file.string(), 0, prefix);
    if (!bundle) return 0;
    for (const auto& name : bundle->GetAllAssetNames()) {
        auto asset = bundle->LoadAsset(name);
        if (asset && asset->name() != name) std::abort();
    }
    const auto all = bundle->LoadAllAssets();
    if (all.size() > size) std::abort();
    bundle->mainAsset();
    bundle->Unload(true);
    for (const auto& a : all)
        if (!a->destroyed()) std::abort();
    return 0;
}
