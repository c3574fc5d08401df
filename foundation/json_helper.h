#pragma once
#include <istream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Thin wrappers over the JSON reader and writer. Reading bad text throws the reader's
// nlohmann::json::exception to the caller. Records convert through their to_json/from_json
// (for example NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE), which map fields to members of the same names.
class JsonHelper {
public:
    static std::string ToJson(const nlohmann::json& o);

    template <class T>
    static std::string ToJson(const T& o) {
        return ToJson(nlohmann::json(o));
    }

    static nlohmann::json ToObject(std::string_view json);

    template <class T>
    static T ToObject(std::string_view json) {
        return ToObject(json).template get<T>();
    }

    template <class T>
    static T ToObject(std::istream& reader) {
        return nlohmann::json::parse(reader).template get<T>();
    }

    // True only for a JSON object that has the member key.
    static bool JsonDataContainsKey(const nlohmann::json& data, std::string_view key);
};
