/*
 * Reads resource files from the writable folder or the package, and writes, exports, joins and
 * unzips files into place. Relative paths pass through Util::CheckedWritablePath before the
 * writable folder is touched, while functions taking absolute paths use them as given. An export
 * reads the packaged bytes, descrambles them if asked, and hands them to WriteFile. Streamed
 * writes and joins fill an AtomicFile and commit it last, so each early return before the commit
 * leaves the target alone. Unzipping feeds each file entry through the streamed WriteFile.
 */
#include "resources/file_helper_ex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/asset_bundle_config.h"
#include "core/util.h"
#include "engine/atomic_file.h"
#include "engine/safe_path.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "platform/host/pakx_helper.h"

namespace fs = std::filesystem;

namespace {

// Buffer size of a streamed write whose caller gives none, and of the buffer that unzipping shares
// between entries.
constexpr std::size_t kChunk = 4096;

// Reads errno, so it has to be called straight after the failed system call, before another call
// can change it.
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The error_code overload does not throw for a path that cannot be examined; the answer is then
// false. Links are followed, so a link to a regular file counts.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Looks at the entry itself without following a link, so a dangling link also counts as existing
// and holds back a write that must not overwrite.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Sole owner of a descriptor, with -1 for none. Copying is disabled because two owners would close
// the same number twice, and the second close could hit a file opened since.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int Close() {
        int rc = 0;
        if (fd_ >= 0) rc = ::close(fd_);
        // Cleared whatever close answered, so the destructor does not close again after an
        // explicit Close.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Whole file by absolute path; nothing (and the reason) when it cannot be read.
std::optional<FileHelperEx::Bytes> ReadWholeFile(const std::string& path, std::string& error) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = ErrnoText("open");
        return std::nullopt;
    }
    struct stat st {};
    // Asks the open descriptor rather than the path, so type and size belong to the file being
    // read even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) {
        error = ErrnoText("stat");
        return std::nullopt;
    }
    // Opening a folder for reading succeeds on POSIX systems, so it has to be turned away here.
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return std::nullopt;
    }
    FileHelperEx::Bytes bytes;
    // The size is only a hint for the allocation. The loop reads until the end of the file, so a
    // file that grows or shrinks in between still gives the bytes actually read.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[64 * 1024];
    while (true) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before it delivered anything; trying again loses no
            // data.
            if (errno == EINTR) continue;
            error = ErrnoText("read");
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

// Made missing folders of a file's parent; the reason when that failed.
std::string MakeParent(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare name such as "a.txt" has no parent part, so there is nothing to make.
    if (parent.empty()) return {};
    std::error_code ec;
    if (fs::is_directory(parent, ec)) return {};
    fs::create_directories(parent, ec);
    if (ec) return ec.message();
    if (!fs::is_directory(parent, ec)) return "not a folder: " + parent.string();
    return {};
}

// Synced before the rename: what this layer writes (downloads, unpacked resources, exports) is
// recorded as present afterwards, so it has to be whole after a power cut too.
constexpr engine::AtomicWriteOptions kDurable{engine::Durability::kSyncFile, 0666};

constexpr const char* kWriteFileError = "WriteFile error   file[{0}]   error[{1}]";

void LogUnzipError(const std::string& zipFile, const std::string& target, const std::string& error) {
    QLog::LogError("UnzipToDirectory  zipfile[{0}]    targetpath[{1}]   error[{2}]", zipFile, target, error);
}

// Why a zip entry name may not be extracted; nullptr when it may. Directory entries end in "/".
const char* RefuseEntryName(std::string_view name) {
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);
    if (!name.empty() && name.front() == '/') return "absolute entry name";
    engine::SafePath::Problem p = engine::SafePath::Check(name);
    return p == engine::SafePath::Problem::None ? nullptr : engine::SafePath::Describe(p);
}

// Copies the bytes unchanged: no encoding is converted, and zero bytes stay in the text.
std::string AsText(const FileHelperEx::Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

std::optional<FileHelperEx::Bytes> FileHelperEx::ReadAllBytesInStreamingAsset(std::string_view path) {
    // The package is read by the host, which is not ours to trust with exceptions.
    return Guard(
        std::optional<Bytes>(),
        [&] { return PakxHelper::readBytesFromAssets(Util::StripFirstSplash(AssetBundleConfig::EncryptFunc(path))); },
        "Read package file {0} error: {1}", path);
}

std::optional<std::string> FileHelperEx::ReadAllTextInStreamingAsset(std::string_view path) {
    std::optional<Bytes> bytes = ReadAllBytesInStreamingAsset(path);
    if (!bytes) return std::nullopt;
    return AsText(*bytes);
}

std::optional<FileHelperEx::Bytes> FileHelperEx::ReadFileByPath(std::string_view path) {
    // Checked before either root is tried, so a refused path does not reach the package either.
    std::optional<std::string> writable = Util::CheckedWritablePath(path);
    if (!writable) return std::nullopt;
    // A missing writable copy leads quietly to the package. One that exists but cannot be read is
    // logged first, and the packaged file then answers in its place.
    if (IsFile(*writable)) {
        std::string error;
        if (std::optional<Bytes> bytes = ReadWholeFile(*writable, error)) return bytes;
        QLog::LogError("Read File {0} error, trying to read origin file: {1}", path, error);
    }
    return ReadAllBytesInStreamingAsset(path);
}

std::optional<FileHelperEx::Bytes> FileHelperEx::ReadAllBytes(std::string_view path) { return ReadFileByPath(path); }

std::optional<std::string> FileHelperEx::ReadAllText(std::string_view path) {
    std::optional<Bytes> bytes = ReadFileByPath(path);
    if (!bytes) return std::nullopt;
    return AsText(*bytes);
}

bool FileHelperEx::CreateParentDirectory(const std::string& path) {
    const std::string error = MakeParent(path);
    if (!error.empty()) return Fail(false, "CreateParentDirectory error   file[{0}]    error[{1}]", path, error);
    return true;
}

bool FileHelperEx::WriteFile(std::span<const std::uint8_t> bytes, const std::string& path, bool* outOfSpace) {
    // Cleared first, so the early return below also leaves the caller a defined value.
    if (outOfSpace != nullptr) *outOfSpace = false;
    if (!CreateParentDirectory(path)) return false;
    const engine::AtomicWriteResult r = engine::WriteFileAtomic(path, bytes, kDurable);
    if (outOfSpace != nullptr) *outOfSpace = r.OutOfSpace();
    if (!r) return Fail(false, kWriteFileError, path, r.Describe());
    return true;
}

bool FileHelperEx::WriteFile(const StreamReader& stream, const std::string& path, std::span<std::uint8_t> buffer) {
    if (!CreateParentDirectory(path)) return false;
    // Declared outside the if because buffer is only a view: the storage must live until the last
    // read.
    std::vector<std::uint8_t> own;
    if (buffer.empty()) {
        own.resize(kChunk);
        buffer = own;
    }
    // The result of Write is not looked at in the loop. A failed write makes ok() false, which
    // ends the loop, and Commit then reports the failure.
    engine::AtomicFile file(path, kDurable);
    while (file.ok()) {
        // The reader is the caller's code, and a failed read is its exception (see the header).
        const std::optional<std::size_t> n =
            Guard(std::optional<std::size_t>(), [&] { return stream(buffer); }, kWriteFileError, path);
        // The file is not committed, so a stream that breaks halfway does not replace the target
        // with a shortened one.
        if (!n) return false;
        if (*n == 0) break;
        // A reader that claims more than the buffer holds is broken; never write past it.
        if (*n > buffer.size()) return Fail(false, kWriteFileError, path, "stream read past its buffer");
        file.Write(buffer.first(*n));
    }
    const engine::AtomicWriteResult r = file.Commit();
    if (!r) return Fail(false, kWriteFileError, path, r.Describe());
    return true;
}

void FileHelperEx::WriteAllBytes(std::string_view path, std::span<const std::uint8_t> bytes) {
    std::optional<std::string> target = Util::CheckedWritablePath(path);
    if (target) WriteAllBytesAbs(*target, bytes);
}

// Gives the caller no result, so a failure shows only in the log; use WriteFile where the outcome
// matters.
void FileHelperEx::WriteAllBytesAbs(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (std::string e = MakeParent(path); !e.empty()) return QLog::LogError("Write file {0} error: {1}", path, e);
    const engine::AtomicWriteResult r = engine::WriteFileAtomic(path, bytes, kDurable);
    if (!r) QLog::LogError("Write file {0} error: {1}", path, r.Describe());
}

void FileHelperEx::WriteAllText(std::string_view path, std::string_view text) {
    // Views the text's own memory without a copy. The length comes from size(), so zero bytes
    // inside the text are written too.
    WriteAllBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Unlike WriteAllText, takes an absolute path and does not check it against the writable folder.
void FileHelperEx::WriteTmpDownloadJson(const std::string& path, std::string_view text) {
    WriteAllBytesAbs(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool FileHelperEx::ExportFile(std::string_view path) {
    // The target is settled before the package is read, so a refused path costs no read.
    std::optional<std::string> target = Util::CheckedWritablePath(path);
    if (!target) return false;
    std::optional<Bytes> bytes = ReadAllBytesInStreamingAsset(path);
    if (!bytes) return Fail(false, kWriteFileError, *target, "no packaged file " + std::string(path));
    return WriteFile(*bytes, *target);
}

bool FileHelperEx::ExportDecryptFile(std::string_view source, std::string_view destination, bool* outOfSpace) {
    if (outOfSpace != nullptr) *outOfSpace = false;
    std::optional<std::string> target = Util::CheckedWritablePath(destination);
    if (!target) return false;
    std::optional<Bytes> bytes = ReadAllBytesInStreamingAsset(source);
    if (!bytes) return Fail(false, kWriteFileError, *target, "no packaged file " + std::string(source));
    // Works in place on the bytes just read, so it must run exactly once, between the read and the
    // write.
    AssetBundleConfig::DecryptDataRaw(*bytes);
    return WriteFile(*bytes, *target, outOfSpace);
}

void FileHelperEx::exportFileByPath(std::string_view path, bool force) {
    std::optional<std::string> target = Util::CheckedWritablePath(path);
    if (!target) return;
    // Exists rather than IsFile: a folder or a dangling link at the target also stops the copy
    // unless force is set.
    if (!force && Exists(*target)) return;
    const std::string source = Util::GetReadOnlyPath(path, true);
    std::string error;
    // Reads the package folder directly from the file system, not through the host as
    // ReadAllBytesInStreamingAsset does.
    std::optional<Bytes> bytes = ReadWholeFile(source, error);
    if (!bytes) return QLog::LogError("exportFileByPath {0} error: {1}", source, error);
    WriteFile(*bytes, *target);
}

bool FileHelperEx::CopyFile(const std::string& source, const std::string& destination, bool overwrite) {
    constexpr const char* kError = "CopyFile error    from[{0}]   to[{1}] error[{2}]";
    if (!IsFile(source)) return Fail(false, kError, source, destination, "no such file");
    if (!CreateParentDirectory(destination)) return false;
    if (!overwrite && Exists(destination)) return Fail(false, kError, source, destination, "destination exists");
    const engine::AtomicWriteResult r = engine::CopyFileAtomic(source, destination, kDurable);
    if (!r) return Fail(false, kError, source, destination, r.Describe());
    return true;
}

// The queue is taken by value, so the pops below leave the caller's own queue untouched. With an
// empty queue the file is committed with nothing copied into it.
bool FileHelperEx::FileConcat(const std::string& destination, std::queue<std::string> sources, bool overwrite) {
    constexpr const char* kError = "FileConcat error  to file[{0}]    error[{1}]";
    // Answers false without a log line, unlike CopyFile in the same case.
    if (!overwrite && Exists(destination)) return false;
    if (!CreateParentDirectory(destination)) return false;
    // Built beside the destination: a missing source or a failed write leaves no half file.
    engine::AtomicFile file(destination, kDurable);
    if (!file.ok()) return Fail(false, kError, destination, file.result().Describe());
    while (!sources.empty()) {
        const std::string source = std::move(sources.front());
        sources.pop();
        if (!IsFile(source)) return Fail(false, kError, destination, "missing source " + source);
        if (!file.CopyFrom(source)) {
            const engine::AtomicWriteResult& r = file.result();
            // Opening the destination was already checked above, so an open failure here concerns
            // the source, and its name is added to the message.
            const bool opening = r.step == engine::AtomicWriteResult::Step::kOpen;
            return Fail(false, kError, destination, opening ? r.Describe() + " " + source : r.Describe());
        }
    }
    const engine::AtomicWriteResult r = file.Commit();
    if (!r) return Fail(false, kError, destination, r.Describe());
    return true;
}

bool FileHelperEx::UnzipToDirectory(const std::string& targetPath, const std::string& zipFile) {
    int code = 0;
    zip_t* raw = zip_open(zipFile.c_str(), ZIP_RDONLY, &code);
    if (raw == nullptr) {
        // No archive exists to ask for the reason, so the text is built from the code alone. It is
        // copied into a string before zip_error_fini releases what the error holds.
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        const std::string error = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        LogUnzipError(zipFile, targetPath, error);
        return false;
    }
    // Discarding closes the archive without writing anything back, which suits one opened only for
    // reading, and the pointer does it on each return below.
    std::unique_ptr<zip_t, void (*)(zip_t*)> archive(raw, [](zip_t* z) { zip_discard(z); });

    std::error_code ec;
    fs::create_directories(targetPath, ec);
    if (ec || !fs::is_directory(targetPath, ec)) {
        LogUnzipError(zipFile, targetPath, ec ? ec.message() : "not a folder");
        return false;
    }

    // A bad entry clears this and the loop goes on, so false can still mean that the other entries
    // were extracted.
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<std::uint8_t> buffer(kChunk);
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        const char* entry = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        if (entry == nullptr) {
            LogUnzipError(zipFile, targetPath, zip_strerror(archive.get()));
            ok = false;
            continue;
        }
        const std::string name = entry;
        // Tested before a path is built from the name, so a refused entry creates neither a file
        // nor a folder.
        if (const char* why = RefuseEntryName(name)) {
            LogUnzipError(zipFile, targetPath, "refused entry \"" + name + "\": " + why);
            ok = false;
            continue;
        }
        const bool isFolder = name.back() == '/';
        // The dereference relies on RefuseEntryName having accepted the name in this same form,
        // without its trailing "/". For example, "ui/" is checked and joined as "ui". Keep the two
        // in step.
        const std::string out = *engine::SafePath::Join(targetPath, isFolder ? name.substr(0, name.size() - 1) : name);
        // Only entries ending in "/" are made here. WriteFile makes the parents of the others, so
        // an archive need not list its folders, or list them first.
        if (isFolder) {
            fs::create_directories(out, ec);
            if (ec) {
                LogUnzipError(zipFile, targetPath, ec.message() + " " + out);
                ok = false;
            }
            continue;
        }
        // Declared after the archive and inside the loop, so each entry is closed before the next
        // one opens and before the archive is discarded.
        std::unique_ptr<zip_file_t, void (*)(zip_file_t*)> file(zip_fopen_index(archive.get(), index, 0),
                                                                [](zip_file_t* f) {
                                                                    if (f) zip_fclose(f);
                                                                });
        if (!file) {
            LogUnzipError(zipFile, targetPath, std::string(zip_strerror(archive.get())) + " " + name);
            ok = false;
            continue;
        }
        // A read error ends the entry the way a stream reader reports one (see WriteFile).
        StreamReader read = [&](std::span<std::uint8_t> b) -> std::size_t {
            const zip_int64_t n = zip_fread(file.get(), b.data(), b.size());
            // Must throw rather than return: a negative count turned into size_t would be a huge
            // one, and 0 would pass for the end and commit a truncated file. The guard in
            // WriteFile turns the exception into false.
            if (n < 0) throw std::runtime_error(std::string(zip_file_strerror(file.get())) + " in entry " + name);
            return static_cast<std::size_t>(n);
        };
        if (!WriteFile(read, out, buffer)) {
            LogUnzipError(zipFile, targetPath, "cannot extract entry \"" + name + "\"");
            ok = false;
        }
    }
    return ok;
}

std::size_t FileHelperEx::RemoveOrphanTempFiles() {
    const std::string& root = PathRoots::m_persistent_data_path;
    // Without a root there is no folder to search, so the sweep is not started on an empty path.
    if (root.empty()) return 0;
    const std::vector<std::string> removed = engine::RemoveOrphanAtomicTemps(root);
    for (const std::string& path : removed) QLog::Log("Removed the unfinished write {0}", path);
    if (!removed.empty()) QLog::Log("Removed {0} unfinished writes left by an earlier run", removed.size());
    return removed.size();
}
