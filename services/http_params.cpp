#include "services/http_params.h"

#include "engine/web/url.h"

void PutHttpParam(HttpParams& params, std::string key, std::string value) {
    for (auto& [k, v] : params)
        if (k == key) {
            v = std::move(value);
            return;
        }
    params.emplace_back(std::move(key), std::move(value));
}

std::string AppendQuery(std::string url, const HttpParams& params) {
    bool query = url.find('?') != std::string::npos;
    for (const auto& [k, v] : params) {
        url.push_back(query ? '&' : '?');
        query = true;
        url += engine::web::EscapeUrlComponent(k);
        url.push_back('=');
        url += engine::web::EscapeUrlComponent(v);
    }
    return url;
}
