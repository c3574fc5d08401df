#pragma once
// Level packs: zip archives of resource files beyond the installed level, which the Lua side
// downloads and has extracted into the writable folder. This service keeps the two pack
// descriptions Lua hands over, sets the local resource level and runs the extraction of a list
// of pack archives on the zip worker. Main thread only; every operation is bound for Lua.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/singleton.h"

class LevelZipManager : public Singleton<LevelZipManager> {
public:
    static constexpr std::string_view kRemotePackInfo = "pack/remote_pack_info.json";
    static constexpr std::string_view kLocalPackInfo = "pack/local_pack_info.json";

    using AvailableFn = std::function<void(const std::string& json, bool ok)>;
    using ExtractFn = std::function<void(bool success)>;

    // Written only when the value has at least one member.
    void SaveAvailableJson(const nlohmann::json& value);
    // Written only when the text is not empty.
    void SaveAvailableJson(std::string_view text);
    // Written also when empty.
    void SaveLocalPackInfo(std::string_view text);
    // The writable file's text; empty when there is none.
    std::string GetLocalPackInfo();
    // Calls fn(text, true) when the writable file exists; otherwise fn is not called.
    void GetAvailableZip(const AvailableFn& fn);
    void SetLocalLevel(std::int32_t level);

    // Queues the archives (a copy of the list) on the zip worker; fn gets true exactly when the
    // whole list was extracted. The answer is the request id.
    std::int32_t ExtractZip(const std::vector<std::string>& zipPaths, ExtractFn fn);
    // Compressed bytes the zip worker has written for its current request; the id is not used.
    std::int32_t GetUnzipBytes(std::int32_t id);
    // True abandons the running extraction; the next ExtractZip clears it.
    void StopZipFile(bool flag);

    // Not provided by this client: pack downloads are the Lua side's.
    std::int32_t DownloadLevelZip(std::string_view url, std::string_view md5, const ExtractFn& fn);
    std::int64_t GetByteDownloaded(std::int32_t id);

private:
    // The text of a writable-folder file; nothing when it is not there.
    static std::optional<std::string> ReadWritable(std::string_view rel);
};
