#include "update/update_space.h"

#include "foundation/qlog.h"
#include "platform/host/pakx_helper.h"

namespace UpdateSpace {

std::int64_t PeakBytes(std::int64_t bytes, std::size_t files) {
    return bytes + static_cast<std::int64_t>(files) * kBlockBytes + kMarginBytes;
}

bool Fits(std::int64_t needed, const char* what) {
    const std::int64_t freeBytes = PakxHelper::getSDCardAvailaleSize();
    QLog::Log("[KeyPath] Available system space: {0}", freeBytes);
    if (freeBytes >= needed) return true;
    QLog::LogError("[KeyPath] {0} needs {1} bytes of storage, {2} are free", what, needed, freeBytes);
    return false;
}

}  // namespace UpdateSpace
