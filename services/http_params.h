#pragma once
// Name/value parameters of the HTTP helpers (query parameters of a GET, text fields of a form),
// kept in the order they were first set.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using HttpParams = std::vector<std::pair<std::string, std::string>>;

// Adds the parameter, or replaces the value of the one of that name in its place.
void PutHttpParam(HttpParams& params, std::string key, std::string value);

// The address followed by the parameters as "name=value" pairs, both percent-encoded; the first
// after "?" (after "&" when the address already holds a query), the others after "&".
std::string AppendQuery(std::string url, const HttpParams& params);
