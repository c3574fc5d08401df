#pragma once
// Web requests the platform bridge sends for their effect alone (the device beacon, the two
// generic requests): started on the main loop and kept until they end; nobody reads the answer.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/web/web_request.h"

namespace platform_requests {

using Params = std::vector<std::pair<std::string, std::string>>;

// `url` with the parameters appended in order ("?" or "&" first), names and values
// percent-encoded.
std::string WithQuery(std::string_view url, const Params& params);

// Starts the request as a task on the main loop. False (logged with `what`) when there is no
// main loop to run it on.
bool SendForEffect(engine::WebRequest request, std::string_view what);

}  // namespace platform_requests
