#include "foundation/json_helper.h"

std::string JsonHelper::ToJson(const nlohmann::json& o) { return o.dump(4); }

nlohmann::json JsonHelper::ToObject(std::string_view json) { return nlohmann::json::parse(json); }

bool JsonHelper::JsonDataContainsKey(const nlohmann::json& data, std::string_view key) {
    return data.is_object() && data.contains(key);
}
