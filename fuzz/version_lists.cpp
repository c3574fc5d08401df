// deps: resources
// Input: one mode byte, then a text as the server or the package gives it: a packaged version
// list, a remote file list, a version file, or a configuration answer with "diff_file_list".
// Readers refuse bad text with their documented exceptions; whatever they accept, the writers
// write back and the readers read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/qlog.h"
#include "resources/version_list.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLog::m_out_to_file = false;
    return 0;
}

namespace {

void PackagedList(std::string_view text) {
    VersionList::PackagedMap map;
    try {
        map = VersionList::ParsePackagedList(text);
    } catch (const std::exception&) {
        return;
    }
    std::map<std::string, PathInfo> sorted(map.begin(), map.end());
    const VersionList::PackagedMap again = VersionList::ParsePackagedList(VersionList::WritePackagedList(sorted));
    if (again != map) std::abort();
}

void RemoteList(std::string_view text) {
    nlohmann::json list;
    try {
        list = VersionList::ParseRemoteList(text);
    } catch (const std::exception&) {
        return;
    }
    if (!list.is_object()) std::abort();
    for (const auto& [path, entry] : list.items()) {
        (void)VersionList::FieldText(entry, "md5");
        (void)VersionList::FieldInt32(entry, "version");
        (void)VersionList::FieldInt32(entry, "size");
        (void)VersionList::FieldInt32(entry, "priority");
        if (const auto crc = VersionList::FieldText(entry, "crc")) (void)VersionList::ParseUInt32(*crc);
    }
}

void VersionText(std::string_view text) {
    const auto n = VersionList::ParseVersionText(text);
    if (!n) return;
    if (VersionList::ParseVersionText(VersionList::WriteVersionText(*n)) != n) std::abort();
}

void ConfigAnswer(std::string_view text) {
    const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
    if (answer.is_discarded()) return;
    std::optional<DiffFileList> diff;
    try {
        diff = VersionList::ReadDiffFileList(answer);
    } catch (const std::runtime_error&) {
        return;
    }
    if (!diff) return;
    nlohmann::json wrapped = nlohmann::json::object();
    wrapped["diff_file_list"] = VersionList::WriteDiffFileList(*diff);
    const auto again = VersionList::ReadDiffFileList(wrapped);
    if (!again || again->list.size() != diff->list.size() || again->size != diff->size ||
        again->file_type != diff->file_type)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
        case 0: PackagedList(text); break;
        case 1: RemoteList(text); break;
        case 2: VersionText(text); break;
        default: ConfigAnswer(text); break;
    }
    return 0;
}
