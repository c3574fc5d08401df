/*
 * Starts an update server in-process just long enough to take its configuration answer, and copies
 * one version's files into a test web server's routes. A test can then script the download side
 * itself.
 */
#include "tests/client/served_versions.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tools/updateserver/update_server.h"

namespace served_versions {

namespace fs = std::filesystem;

std::string ConfigAnswer(const fs::path& folder, const std::string& local, const std::string& root) {
    updateserver::Options o;
    o.versions = folder.string();
    updateserver::UpdateServer server(o);
    std::string error;
    EXPECT_TRUE(server.Start(&error)) << error;
    return server.ConfigAnswer(local, root);
}

void ServeFiles(testing_support::HttpServer& web, const fs::path& folder, int version) {
    const fs::path files = folder / std::to_string(version);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(files)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), files).generic_string();
        // The file is read once for both routes: a/b.lua of version 3 answers alike at
        // /res/3/a/b.lua and /res/3//a/b.lua.
        const auto body = testing_support::HttpRoute::Body(testing_support::ReadFile(e.path()));
        for (const char* sep : {"/", "//"}) web.Route("/res/" + std::to_string(version) + sep + rel, body);
    }
}

}  // namespace served_versions
