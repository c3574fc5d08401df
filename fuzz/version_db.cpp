// deps: resources
// Input: the bytes of the local version database file, as a crash, an older client or a crafted
// file leaves it. Opening must recover (set the file aside and start empty) or read it, and every
// statement of the resource service must then run on the connection it got.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/util.h"
#include "foundation/qlog.h"
#include "resources/local_version_db.h"
#include "resources/sql_tools.h"

namespace fs = std::filesystem;

namespace {
fs::path g_root;
// The scratch folder goes when the run ends.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        if (!g_root.empty()) fs::remove_all(g_root, ec);
    }
} g_cleanup;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLog::m_out_to_file = false;
    char tmpl[] = "/tmp/fuzz_version_db_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    g_root = tmpl;
    PathRoots::m_persistent_data_path = g_root.string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const fs::path file = g_root / LocalVersionDB::kDbFileName;
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        LocalVersionDB db;
        // A writable folder that works always gives a connection: the file's own or a fresh one.
        if (!db.Open()) std::abort();
        if (!SQLTools::DBSchemaCheck(db.Handle())) std::abort();
        const auto rows = db.InitLocalVersionDB();
        if (!rows) std::abort();
        (void)db.GetClientInfo(ClientInfoKey::local_version);
        if (!db.UpdateResDB("/fuzz/row", 3, "0123456789abcdef0123456789abcdef")) std::abort();
        db.SetClientInfo(ClientInfoKey::tmp_version, 9);
        if (db.GetClientInfo(ClientInfoKey::tmp_version) != 9) std::abort();
    }
    std::error_code ec;
    fs::remove_all(g_root / "pack", ec);
    return 0;
}
