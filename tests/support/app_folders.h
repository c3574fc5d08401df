#pragma once
// The engine's four storage folders in one fresh temp folder: "data" (writable), "package"
// (read-only package and data path) and "cache". Set while the object lives, cleared after.
#include <filesystem>

#include "engine/application.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class AppFolders {
public:
    AppFolders() {
        std::filesystem::create_directories(data());
        std::filesystem::create_directories(package());
        engine::Application::SetPersistentDataPath(data().string());
        engine::Application::SetStreamingAssetsPath(package().string());
        engine::Application::SetDataPath(package().string());
        engine::Application::SetTemporaryCachePath(cache().string());
    }
    ~AppFolders() {
        engine::Application::SetPersistentDataPath("");
        engine::Application::SetStreamingAssetsPath("");
        engine::Application::SetDataPath("");
        engine::Application::SetTemporaryCachePath("");
    }
    AppFolders(const AppFolders&) = delete;
    AppFolders& operator=(const AppFolders&) = delete;

    std::filesystem::path data() const { return dir / "data"; }
    std::filesystem::path package() const { return dir / "package"; }
    std::filesystem::path cache() const { return dir / "cache"; }

    TempDir dir;
};

}  // namespace testing_support
