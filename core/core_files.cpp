/*
 * Forwards each read to a std::function installed from outside, turning one that was never
 * installed into a logged error and nullopt rather than the std::bad_function_call an empty one
 * throws.
 */
#include "core/core_files.h"

#include "foundation/qlog.h"

namespace {

std::optional<CoreFiles::Bytes> ReadWith(const CoreFiles::Read& read, std::string_view path) {
    if (!read) {
        QLog::LogError("No file service to read {0}", path);
        return std::nullopt;
    }
    return read(path);
}

}  // namespace

std::optional<CoreFiles::Bytes> CoreFiles::ReadAllBytes(std::string_view path) { return ReadWith(readAllBytes, path); }

std::optional<CoreFiles::Bytes> CoreFiles::ReadAllBytesInStreamingAsset(std::string_view path) {
    return ReadWith(readAllBytesInStreamingAsset, path);
}

std::optional<std::string> CoreFiles::ReadAllText(std::string_view path) {
    std::optional<Bytes> bytes = ReadAllBytes(path);
    if (!bytes) return std::nullopt;
    // Copies byte for byte: embedded zeros stay, and zero bytes give an empty string, not nullopt.
    return std::string(bytes->begin(), bytes->end());
}
