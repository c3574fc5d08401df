// deps: core
// Input: the text of "dll_status.txt" as a file in the writable folder may hold it. Anything that
// is not the marker reads as both members false; what reads writes back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/code_update_marker.h"
#include "foundation/qlog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLog::m_out_to_file = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CodeUpdateMarker::DllStatus status = CodeUpdateMarker::Parse(text);
    if (CodeUpdateMarker::Parse(CodeUpdateMarker::ToText(status)) != status) std::abort();
    return 0;
}
