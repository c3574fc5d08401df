#include "services/platform_requests.h"

#include <memory>

#include "core/common_proxy.h"
#include "foundation/qlog.h"

namespace platform_requests {

std::string WithQuery(std::string_view url, const Params& params) {
    std::string out(url);
    char sep = out.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : params) {
        out.push_back(sep);
        out += engine::WebRequest::EscapeURL(name);
        out.push_back('=');
        out += engine::WebRequest::EscapeURL(value);
        sep = '&';
    }
    return out;
}

namespace {

engine::Task Run(std::shared_ptr<engine::WebRequest> request) {
    co_await *request->SendWebRequest();
}

}  // namespace

bool SendForEffect(engine::WebRequest request, std::string_view what) {
    auto held = std::make_shared<engine::WebRequest>(std::move(request));
    if (!CommonProxy::StartCoroutineFunc(Run(held))) {
        QLog::LogError("{0}: no main loop to send the request on", std::string(what));
        return false;
    }
    return true;
}

}  // namespace platform_requests
