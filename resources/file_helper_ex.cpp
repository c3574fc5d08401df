#include "resources/file_helper_ex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/asset_bundle_config.h"
#include "core/util.h"
#include "foundation/qlog.h"
#include "engine/safe_path.h"
#include "platform/host/pakx_helper.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 4096;

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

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
    if (::fstat(fd.get(), &st) != 0) {
        error = ErrnoText("stat");
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return std::nullopt;
    }
    FileHelperEx::Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[64 * 1024];
    while (true) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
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
    if (parent.empty()) return {};
    std::error_code ec;
    if (fs::is_directory(parent, ec)) return {};
    fs::create_directories(parent, ec);
    if (ec) return ec.message();
    if (!fs::is_directory(parent, ec)) return "not a folder: " + parent.string();
    return {};
}

// A new file beside its target that replaces the target only once it is complete and on disk.
// Dropped without Commit, it is removed and the target stays as it was.
class TempFile {
public:
    explicit TempFile(const std::string& target) : target_(target) {
        static std::atomic<unsigned> counter{0};
        path_ = target + "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) error_ = ErrnoText("create");
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_ && !path_.empty()) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    bool Write(const std::uint8_t* data, std::size_t size) {
        if (!ok()) return false;
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                error_ = ErrnoText("write");
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // Copies everything of an open file.
    bool Append(int in) {
        std::uint8_t buf[64 * 1024];
        while (ok()) {
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                error_ = ErrnoText("read");
                return false;
            }
            if (n == 0) return true;
            Write(buf, static_cast<std::size_t>(n));
        }
        return false;
    }

    void Fail(std::string error) { error_ = std::move(error); }

    bool Commit() {
        if (!ok()) return false;
        if (::fsync(fd_) != 0) {
            error_ = ErrnoText("fsync");
            return false;
        }
        const int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0) {
            error_ = ErrnoText("close");
            return false;
        }
        if (::rename(path_.c_str(), target_.c_str()) != 0) {
            error_ = ErrnoText("rename");
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    std::string target_;
    std::string path_;
    std::string error_;
    int fd_ = -1;
    bool committed_ = false;
};

// Parent folder, temp file, bytes, rename; the reason when any step failed.
std::string WriteReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (std::string e = MakeParent(path); !e.empty()) return e;
    TempFile tmp(path);
    tmp.Write(bytes.data(), bytes.size());
    tmp.Commit();
    return tmp.error();
}

void LogWriteFileError(const std::string& path, const std::string& error) {
    QLog::LogError("WriteFile error   file[{0}]   error[{1}]", path, error);
}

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

std::string AsText(const FileHelperEx::Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

std::optional<FileHelperEx::Bytes> FileHelperEx::ReadAllBytesInStreamingAsset(std::string_view path) {
    try {
        return PakxHelper::readBytesFromAssets(Util::StripFirstSplash(AssetBundleConfig::EncryptFunc(path)));
    } catch (const std::exception& e) {
        QLog::LogError("Read package file {0} error: {1}", path, e.what());
        return std::nullopt;
    }
}

std::optional<std::string> FileHelperEx::ReadAllTextInStreamingAsset(std::string_view path) {
    std::optional<Bytes> bytes = ReadAllBytesInStreamingAsset(path);
    if (!bytes) return std::nullopt;
    return AsText(*bytes);
}

std::optional<FileHelperEx::Bytes> FileHelperEx::ReadFileByPath(std::string_view path) {
    try {
        std::optional<std::string> writable = Util::CheckedWritablePath(path);
        if (!writable) return std::nullopt;
        if (IsFile(*writable)) {
            std::string error;
            if (std::optional<Bytes> bytes = ReadWholeFile(*writable, error)) return bytes;
            QLog::LogError("Read File {0} error, trying to read origin file: {1}", path, error);
        }
    } catch (const std::exception& e) {
        QLog::LogError("Read File {0} error, trying to read origin file: {1}", path, e.what());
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
    try {
        std::string error = MakeParent(path);
        if (error.empty()) return true;
        QLog::LogError("CreateParentDirectory error   file[{0}]    error[{1}]", path, error);
    } catch (const std::exception& e) {
        QLog::LogError("CreateParentDirectory error   file[{0}]    error[{1}]", path, e.what());
    }
    return false;
}

bool FileHelperEx::WriteFile(std::span<const std::uint8_t> bytes, const std::string& path) {
    try {
        if (!CreateParentDirectory(path)) return false;
        TempFile tmp(path);
        tmp.Write(bytes.data(), bytes.size());
        if (tmp.Commit()) return true;
        LogWriteFileError(path, tmp.error());
    } catch (const std::exception& e) {
        LogWriteFileError(path, e.what());
    }
    return false;
}

bool FileHelperEx::WriteFile(const StreamReader& stream, const std::string& path, std::span<std::uint8_t> buffer) {
    try {
        if (!CreateParentDirectory(path)) return false;
        std::vector<std::uint8_t> own;
        if (buffer.empty()) {
            own.resize(kChunk);
            buffer = own;
        }
        TempFile tmp(path);
        while (tmp.ok()) {
            const std::size_t n = stream(buffer);
            if (n == 0) break;
            // A reader that claims more than the buffer holds is broken; never write past it.
            if (n > buffer.size()) {
                tmp.Fail("stream read past its buffer");
                break;
            }
            tmp.Write(buffer.data(), n);
        }
        if (tmp.Commit()) return true;
        LogWriteFileError(path, tmp.error());
    } catch (const std::exception& e) {
        LogWriteFileError(path, e.what());
    }
    return false;
}

void FileHelperEx::WriteAllBytes(std::string_view path, std::span<const std::uint8_t> bytes) {
    try {
        std::optional<std::string> target = Util::CheckedWritablePath(path);
        if (!target) return;
        WriteAllBytesAbs(*target, bytes);
    } catch (const std::exception& e) {
        QLog::LogError("Write file {0} error: {1}", path, e.what());
    }
}

void FileHelperEx::WriteAllBytesAbs(const std::string& path, std::span<const std::uint8_t> bytes) {
    try {
        std::string error = WriteReplacing(path, bytes);
        if (!error.empty()) QLog::LogError("Write file {0} error: {1}", path, error);
    } catch (const std::exception& e) {
        QLog::LogError("Write file {0} error: {1}", path, e.what());
    }
}

void FileHelperEx::WriteAllText(std::string_view path, std::string_view text) {
    WriteAllBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void FileHelperEx::WriteTmpDownloadJson(const std::string& path, std::string_view text) {
    WriteAllBytesAbs(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool FileHelperEx::ExportFile(std::string_view path) {
    try {
        std::optional<std::string> target = Util::CheckedWritablePath(path);
        if (!target) return false;
        std::optional<Bytes> bytes = ReadAllBytesInStreamingAsset(path);
        if (!bytes) {
            LogWriteFileError(*target, "no packaged file " + std::string(path));
            return false;
        }
        return WriteFile(*bytes, *target);
    } catch (const std::exception& e) {
        LogWriteFileError(std::string(path), e.what());
        return false;
    }
}

bool FileHelperEx::ExportDecryptFile(std::string_view source, std::string_view destination) {
    try {
        std::optional<std::string> target = Util::CheckedWritablePath(destination);
        if (!target) return false;
        std::optional<Bytes> bytes = ReadAllBytesInStreamingAsset(source);
        if (!bytes) {
            LogWriteFileError(*target, "no packaged file " + std::string(source));
            return false;
        }
        AssetBundleConfig::DecryptDataRaw(*bytes);
        return WriteFile(*bytes, *target);
    } catch (const std::exception& e) {
        LogWriteFileError(std::string(destination), e.what());
        return false;
    }
}

void FileHelperEx::exportFileByPath(std::string_view path, bool force) {
    try {
        std::optional<std::string> target = Util::CheckedWritablePath(path);
        if (!target) return;
        if (!force && Exists(*target)) return;
        const std::string source = Util::GetReadOnlyPath(path, true);
        std::string error;
        std::optional<Bytes> bytes = ReadWholeFile(source, error);
        if (!bytes) {
            QLog::LogError("exportFileByPath {0} error: {1}", source, error);
            return;
        }
        WriteFile(*bytes, *target);
    } catch (const std::exception& e) {
        QLog::LogError("exportFileByPath {0} error: {1}", path, e.what());
    }
}

bool FileHelperEx::CopyFile(const std::string& source, const std::string& destination, bool overwrite) {
    auto fail = [&](const std::string& error) {
        QLog::LogError("CopyFile error    from[{0}]   to[{1}] error[{2}]", source, destination, error);
        return false;
    };
    try {
        if (!IsFile(source)) return fail("no such file");
        if (!CreateParentDirectory(destination)) return false;
        if (!overwrite && Exists(destination)) return fail("destination exists");
        Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0) return fail(ErrnoText("open"));
        TempFile tmp(destination);
        tmp.Append(in.get());
        if (!tmp.Commit()) return fail(tmp.error());
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

bool FileHelperEx::FileConcat(const std::string& destination, std::queue<std::string> sources, bool overwrite) {
    auto fail = [&](const std::string& error) {
        QLog::LogError("FileConcat error  to file[{0}]    error[{1}]", destination, error);
        return false;
    };
    try {
        if (!overwrite && Exists(destination)) return false;
        if (!CreateParentDirectory(destination)) return false;
        // Built beside the destination: a missing source or a failed write leaves no half file.
        TempFile tmp(destination);
        if (!tmp.ok()) return fail(tmp.error());
        while (!sources.empty()) {
            const std::string source = std::move(sources.front());
            sources.pop();
            if (!IsFile(source)) return fail("missing source " + source);
            Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
            if (in.get() < 0) return fail(ErrnoText("open") + " " + source);
            if (!tmp.Append(in.get())) return fail(tmp.error());
        }
        if (!tmp.Commit()) return fail(tmp.error());
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

bool FileHelperEx::UnzipToDirectory(const std::string& targetPath, const std::string& zipFile) {
    try {
        int code = 0;
        zip_t* raw = zip_open(zipFile.c_str(), ZIP_RDONLY, &code);
        if (raw == nullptr) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, code);
            const std::string error = zip_error_strerror(&ze);
            zip_error_fini(&ze);
            LogUnzipError(zipFile, targetPath, error);
            return false;
        }
        std::unique_ptr<zip_t, void (*)(zip_t*)> archive(raw, [](zip_t* z) { zip_discard(z); });

        std::error_code ec;
        fs::create_directories(targetPath, ec);
        if (ec || !fs::is_directory(targetPath, ec)) {
            LogUnzipError(zipFile, targetPath, ec ? ec.message() : "not a folder");
            return false;
        }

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
            if (const char* why = RefuseEntryName(name)) {
                LogUnzipError(zipFile, targetPath, "refused entry \"" + name + "\": " + why);
                ok = false;
                continue;
            }
            const bool isFolder = name.back() == '/';
            const std::string out = *engine::SafePath::Join(targetPath, isFolder ? name.substr(0, name.size() - 1) : name);
            if (isFolder) {
                fs::create_directories(out, ec);
                if (ec) {
                    LogUnzipError(zipFile, targetPath, ec.message() + " " + out);
                    ok = false;
                }
                continue;
            }
            std::unique_ptr<zip_file_t, void (*)(zip_file_t*)> file(zip_fopen_index(archive.get(), index, 0),
                                                                    [](zip_file_t* f) {
                                                                        if (f) zip_fclose(f);
                                                                    });
            if (!file) {
                LogUnzipError(zipFile, targetPath, std::string(zip_strerror(archive.get())) + " " + name);
                ok = false;
                continue;
            }
            StreamReader read = [&](std::span<std::uint8_t> b) -> std::size_t {
                const zip_int64_t n = zip_fread(file.get(), b.data(), b.size());
                if (n < 0) throw std::runtime_error(std::string(zip_file_strerror(file.get())) + " in entry " + name);
                return static_cast<std::size_t>(n);
            };
            if (!WriteFile(read, out, buffer)) {
                LogUnzipError(zipFile, targetPath, "cannot extract entry \"" + name + "\"");
                ok = false;
            }
        }
        return ok;
    } catch (const std::exception& e) {
        LogUnzipError(zipFile, targetPath, e.what());
        return false;
    }
}
