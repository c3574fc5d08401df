#pragma once
// Versions as the update server serves them, for tests that script their own loopback server:
// the configuration answer and the files of the newest version. Kept apart from the tests'
// own files because the update server's headers clash with the UI's.
#include <filesystem>
#include <string>

#include "tests/support/http_server.h"

namespace served_versions {

// The answer the update server gives a client at `local`, from the versions below `folder`
// (xpack remote, one folder per number); the files are named at root + "/res/<newest>".
std::string ConfigAnswer(const std::filesystem::path& folder, const std::string& local, const std::string& root);

// Routes every file of the served version folder `folder` / `version` at "/res/<version>/<path>",
// also with the doubled "/" the client's download paths carry.
void ServeFiles(testing_support::HttpServer& web, const std::filesystem::path& folder, int version);

}  // namespace served_versions
