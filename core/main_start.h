#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/code_update_marker.h"
#include "engine/object.h"
#include "foundation/data_encrypt.h"

// Entry component of the first scene: puts the main loop on the main camera's object.
class MainStart : public engine::Component {
public:
    // ---- code-update marker and staged logic file (code_update_marker.cpp) ----
    using DllStatus = CodeUpdateMarker::DllStatus;

    // The marker, read once and cached.
    const DllStatus& dllStatus();
    void SetDllStatus(bool replace, bool update);

    // The persistent storage folder + "/" + url, and the package's asset folder + "/" + url.
    static std::string GetWritablePath(std::string_view url);
    static std::string GetReadOnlyPath(std::string_view url);
    // The writable file when it exists, else the package path.
    static std::string GetDownStreamPath(std::string_view url);
    // A file inside the package, through the host; none when it is missing.
    static std::optional<std::vector<std::uint8_t>> readBytesFromAssets(std::string_view path);

    // The packaged module as stored (enciphered and compressed); empty when missing.
    std::vector<std::uint8_t> loadOriginBuffer();
    // The staged module when the marker and its digest allow it, else the packaged one,
    // deciphered and inflated into ten times the stored length.
    std::vector<std::uint8_t> loadBuffer();

    // The md5 the remote file list records for a path ("" when it has no entry). Without it no
    // staged file passes the check.
    static inline std::function<std::string(std::string_view path)> remoteMd5Of;

protected:
    void Start() override;

private:
    DataEncrypt m_data_encrypt;
    std::optional<DllStatus> _dllStatus;
};
