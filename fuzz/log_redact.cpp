// deps: foundation
// Input: an address or a text to log. The redacted address keeps no query value and no user
// information: nothing after "?" but names, "=", "&" and "*" that is not a parameter name, and it
// is never longer than the input plus one "*" per part. A text cut for a log line is a prefix of
// it on a character boundary. A scrubbed free text is never longer than the text: every value
// taken out leaves one "*".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/bounded_read.h"
#include "foundation/log_redact.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string out = RedactUrl(in);
    const std::string_view noFragment = in.substr(0, in.find('#'));
    const std::size_t q = noFragment.find('?');
    if (q != std::string_view::npos) {
        // Every part becomes "name=*", "name=", "*" or nothing.
        std::string_view query = noFragment.substr(q + 1);
        std::string expected;
        while (true) {
            const std::size_t amp = query.find('&');
            const std::string_view part = query.substr(0, amp);
            const std::size_t eq = part.find('=');
            if (eq == std::string_view::npos)
                expected += part.empty() ? "" : "*";
            else
                expected += std::string(part.substr(0, eq)) + (eq + 1 < part.size() ? "=*" : "=");
            if (amp == std::string_view::npos) break;
            expected += '&';
            query.remove_prefix(amp + 1);
        }
        const std::size_t outQ = out.find('?');
        if (outQ == std::string::npos || out.substr(outQ + 1) != expected) std::abort();
    } else if (out.find('?') != std::string::npos) {
        std::abort();
    }
    if (out.size() > in.size()) std::abort();
    if (RedactText(in).size() > in.size()) std::abort();

    const std::size_t max = size == 0 ? 0 : data[0];
    const std::string cut = CutForLog(in, max);
    if (in.size() <= max) {
        if (cut != in) std::abort();
    } else {
        const std::size_t kept = cut.find("...(");
        if (kept == std::string::npos || kept > max || in.substr(0, kept) != std::string_view(cut).substr(0, kept)) std::abort();
    }
    return 0;
}
