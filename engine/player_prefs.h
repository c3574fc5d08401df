#pragma once
// Stored settings: integers and strings by key, kept in the writable folder
// ("player_prefs.dat" under Application::persistentDataPath()).
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    // A key holding the other type reads as the default.
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static void SetInt(std::string_view key, std::int32_t value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Writes the file (temporary file, then rename). False, logged, when it cannot.
    static bool Save();
    // Drops what is held and reads the file of the current writable folder. A missing file gives
    // empty settings; a damaged one is logged and also gives empty settings.
    static void Load();
    // Forgets what is held without saving; the next access loads again.
    static void Unload();

    static const char* kFileName;
};

}  // namespace engine
