// deps: resources
// Input: the bytes of a downloaded "android_remote_file.zip". The update unpacks it into the one
// file of the remote list and reads that as JSON; a bad archive or list is refused and leaves no
// file beside the target but the target itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/qlog.h"
#include "resources/version_list.h"

namespace fs = std::filesystem;

namespace {
fs::path g_dir;
// The scratch folder goes when the run ends.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        if (!g_dir.empty()) fs::remove_all(g_dir, ec);
    }
} g_cleanup;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLog::m_out_to_file = false;
    char tmpl[] = "/tmp/fuzz_remote_zip_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    g_dir = tmpl;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path zip = g_dir / "android_remote_file.zip";
    const fs::path json = g_dir / "list" / "android_remote_file.json";
    {
        std::ofstream out(zip, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::create_directories(json.parent_path());
    std::string error;
    // A small entry limit keeps a crafted archive from filling the disk while fuzzing.
    const bool ok = VersionList::ExtractZipToFile(zip.string(), json.string(), error, 1u << 20);
    if (!ok && error.empty()) std::abort();
    for (const auto& e : fs::directory_iterator(json.parent_path()))
        if (e.path() != json) std::abort();  // a temporary or a stray file
    if (ok && fs::exists(json)) {
        std::ifstream in(json, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            (void)VersionList::ParseRemoteList(text);
        } catch (const std::exception&) {
        }
    }
    std::error_code ec;
    fs::remove_all(json.parent_path(), ec);
    return 0;
}
