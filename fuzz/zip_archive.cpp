// deps: resources
// Input: the bytes of a zip archive from outside (a level pack, a downloaded update). Both ways
// the client unpacks one, the extraction worker's synchronous form and the file service's, must
// write nothing outside the writable folder, leave no temporary file, and refuse a bad archive
// without crashing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/util.h"
#include "engine/atomic_file.h"
#include "foundation/qlog.h"
#include "resources/file_helper_ex.h"
#include "resources/zip_loader.h"

namespace fs = std::filesystem;

namespace {
fs::path g_sandbox;
fs::path g_writable;

void CheckedAndCleared() {
    for (const auto& e : fs::directory_iterator(g_sandbox))
        if (e.path() != g_writable && e.path().filename() != "in.zip") std::abort();  // written outside
    for (const auto& e : fs::recursive_directory_iterator(g_writable))
        if (engine::IsAtomicTempName(e.path().filename().string())) std::abort();
    std::error_code ec;
    fs::remove_all(g_writable, ec);
    fs::create_directories(g_writable);
}

// The scratch folder goes when the run ends.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        if (!g_sandbox.empty()) fs::remove_all(g_sandbox, ec);
    }
} g_cleanup;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLog::m_out_to_file = false;
    char tmpl[] = "/tmp/fuzz_zip_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    g_sandbox = tmpl;
    g_writable = g_sandbox / "w";
    fs::create_directories(g_writable);
    PathRoots::m_persistent_data_path = g_writable.string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path zip = g_sandbox / "in.zip";
    {
        std::ofstream out(zip, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    (void)ZipLoader::Instance()->Unzip(zip.string(), "");
    CheckedAndCleared();
    (void)ZipLoader::Instance()->Unzip(zip.string(), "/one/key.json");
    CheckedAndCleared();
    (void)FileHelperEx::UnzipToDirectory((g_writable / "unpacked").string(), zip.string());
    CheckedAndCleared();
    return 0;
}
