#pragma once
// The client's file layer over the two roots: the installed package (read through the host, under
// stored names, possibly scrambled) and the writable folder. A failed read or write does not
// throw: it is logged and answered with false or nothing.
//
// Every write goes to a temporary file beside its target, synced to disk and then renamed over
// it (engine/atomic_file.h), so an interrupted or failed write leaves the previous file whole.
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/singleton.h"

class FileHelperEx : public Singleton<FileHelperEx> {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Fills the front of the buffer: the count read, 0 at the end of the stream. A read error
    // throws std::exception (its text is logged).
    using StreamReader = std::function<std::size_t(std::span<std::uint8_t> buffer)>;

    // Relative paths below are resource paths ("/ui/main" or "ui/main"); those that reach the
    // writable folder are checked and refused (logged, neutral answer) when they could leave it.

    // A packaged file by its asset path (mapped to its stored name); nothing when it is missing.
    std::optional<Bytes> ReadAllBytesInStreamingAsset(std::string_view path);
    std::optional<std::string> ReadAllTextInStreamingAsset(std::string_view path);

    // The writable copy when there is one, else the packaged file.
    std::optional<Bytes> ReadFileByPath(std::string_view path);
    std::optional<Bytes> ReadAllBytes(std::string_view path);
    std::optional<std::string> ReadAllText(std::string_view path);

    // Absolute targets; the parent folder is made when missing. *outOfSpace (when given) tells
    // whether a failure was for want of room on the disk.
    static bool WriteFile(std::span<const std::uint8_t> bytes, const std::string& path, bool* outOfSpace = nullptr);
    // Copies the stream in chunks of the buffer's size (4096 bytes when none is given).
    static bool WriteFile(const StreamReader& stream, const std::string& path, std::span<std::uint8_t> buffer = {});
    static bool CreateParentDirectory(const std::string& path);
    void WriteAllBytes(std::string_view path, std::span<const std::uint8_t> bytes);
    void WriteAllBytesAbs(const std::string& path, std::span<const std::uint8_t> bytes);
    void WriteAllText(std::string_view path, std::string_view text);
    void WriteTmpDownloadJson(const std::string& path, std::string_view text);

    // A packaged file copied to the writable path of the same name.
    bool ExportFile(std::string_view path);
    // The same, descrambled under the raw-data seed, written to the writable path of destination.
    bool ExportDecryptFile(std::string_view source, std::string_view destination, bool* outOfSpace = nullptr);
    // Copies the file of the package folder (under its stored name) to the writable folder when
    // no writable copy exists yet, or always when force is set.
    void exportFileByPath(std::string_view path, bool force);
    static bool CopyFile(const std::string& source, const std::string& destination, bool overwrite);
    // The sources, in queue order, joined into destination. A missing source fails the whole
    // join and leaves destination as it was.
    static bool FileConcat(const std::string& destination, std::queue<std::string> sources, bool overwrite);
    // Extracts every entry below targetPath. Entries whose names could land outside it (absolute,
    // drive letters, "..", backslashes) are skipped and logged, and the call answers false.
    static bool UnzipToDirectory(const std::string& targetPath, const std::string& zipFile);

    // Removes the temporary files that writes cut short by an earlier run (a killed process) left
    // anywhere in the writable folder, and logs them; the start-up does this before anything
    // writes there. Answers the number removed.
    static std::size_t RemoveOrphanTempFiles();
};
