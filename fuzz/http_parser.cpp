// deps: services
// Input: an answer of the platform's HTTP helper, "state&name=value". ParseToJson calls back
// exactly once, with a state that is a prefix of the answer and a value that is its tail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/http_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    int calls = 0;
    HTTPParser::ParseToJson(in, [&](const std::string& state, const std::string& json) {
        ++calls;
        if (in.substr(0, state.size()) != state) std::abort();
        if (json.size() > in.size() || in.substr(in.size() - json.size()) != json) std::abort();
    });
    if (calls != 1) std::abort();
    return 0;
}
