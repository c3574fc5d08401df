/*
 * Converts single entries of a component's JSON fields into engine values for field functions. The
 * readers share one pattern: a missing key gives the fallback silently, while a present value of
 * the wrong shape logs a warning naming the key and also gives the fallback. The terrain reader
 * differs, reporting presence through its result and filling a struct. Values are checked before
 * conversion, so bad data does not surface as a JSON type exception.
 */
#pragma once
// Readers of template component fields: each answers the field's value, or `fallback` (with a
// warning naming the field) when the field is missing or of the wrong kind.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation_curve.h"
#include "engine/debug.h"
#include "engine/math.h"

namespace engine::TemplateFields {

using nlohmann::json;

inline engine::Color ColorOf(const json& f, const char* key, engine::Color fallback) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    // The size test must come before the indexing, since reading past the end of a const JSON
    // array is undefined. There is no partial result: [1, 0, 0] lacks a fourth number and yields
    // the whole fallback.
    if (!it->is_array() || it->size() != 4 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number() ||
        !(*it)[3].is_number()) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs [r, g, b, a]; ignored");
        return fallback;
    }
    // Components are passed on as written, without clamping to a range.
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

inline engine::Vector3 Vector3Of(const json& f, const char* key, engine::Vector3 fallback) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number()) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs [x, y, z]; ignored");
        return fallback;
    }
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

inline engine::Vector4 Vector4Of(const json& f, const char* key, engine::Vector4 fallback) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    if (!it->is_array() || it->size() != 4 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number() ||
        !(*it)[3].is_number()) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs [x, y, z, w]; ignored");
        return fallback;
    }
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

// A list of keys, each [time, value] or [time, value, inTangent, outTangent].
inline engine::AnimationCurve CurveOf(const json& f, const char* key, const engine::AnimationCurve& fallback) {
    // Lookup on a JSON value that is not an object also ends here, so it behaves like a missing
    // key.
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    engine::AnimationCurve curve;
    bool ok = it->is_array();
    // The first bad key clears ok and ends both loops, and the keys gathered so far are dropped.
    // With [[0, 0], [1, 5, 2]] the second key has three entries, so the fallback is returned. An
    // empty list is valid and gives a curve without keys.
    for (std::size_t i = 0; ok && i < it->size(); ++i) {
        const json& k = (*it)[i];
        ok = k.is_array() && (k.size() == 2 || k.size() == 4);
        for (std::size_t j = 0; ok && j < k.size(); ++j) ok = k[j].is_number();
        // Two-entry keys get zero for both tangents: [1, 5] is added as time 1, value 5, tangents
        // 0 and 0.
        if (ok)
            curve.AddKey({k[0].get<float>(), k[1].get<float>(), k.size() == 4 ? k[2].get<float>() : 0.0f,
                          k.size() == 4 ? k[3].get<float>() : 0.0f});
    }
    if (!ok) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs a list of [time, value(, in, out)] keys; ignored");
        return fallback;
    }
    return curve;
}

inline float FloatOf(const json& f, const char* key, float fallback) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    // Whole numbers pass as well, so 2 reads as 2.0.
    if (!it->is_number()) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs a number; ignored");
        return fallback;
    }
    return it->get<float>();
}

inline bool BoolOf(const json& f, const char* key, bool fallback) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    // Only JSON true and false count; 0 and 1 are refused.
    if (!it->is_boolean()) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs true or false; ignored");
        return fallback;
    }
    return it->get<bool>();
}

inline int IntOf(const json& f, const char* key, int fallback) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    // Tests how the number is stored, not its value: 3 is accepted, 3.0 is a floating-point value
    // and is refused.
    if (!it->is_number_integer()) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs a whole number; ignored");
        return fallback;
    }
    return it->get<int>();
}

// Its value, or its name among `names` (index = value; an empty name marks a value that is none).
template <class E, std::size_t N>
inline E EnumOf(const json& f, const char* key, E fallback, const std::array<std::string_view, N>& names) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    if (it->is_number_integer()) {
        const auto v = it->get<long long>();
        // The sign is tested before the cast to an unsigned index. With names {"A", "", "C"}, 2
        // and "C" both give value 2, while 1, 3 and -1 fall through to the warning.
        if (v >= 0 && static_cast<std::size_t>(v) < N && !names[static_cast<std::size_t>(v)].empty()) return static_cast<E>(v);
    } else if (it->is_string()) {
        const std::string s = it->get<std::string>();
        // The match is exact, including case.
        for (std::size_t i = 0; i < N; ++i)
            if (!names[i].empty() && names[i] == s) return static_cast<E>(i);
    }
    engine::Debug::LogWarning(std::string("Template field \"") + key + "\" has the unknown value " + it->dump() + "; ignored");
    return fallback;
}

// A terrain collider's grid fields: whether they are there at all, and the grid as given (a
// non-number height reads 0; the collider itself refuses a grid that does not add up).
struct TerrainGrid {
    int resolutionX = 0, resolutionZ = 0;
    float cellSize = 1.0f;
    std::vector<float> heights;
};
inline bool TerrainGridOf(const json& f, TerrainGrid& out) {
    // Either of these two keys marks a grid as present; resolutionZ or cellSize alone does not. On
    // false, out is left untouched.
    if (!f.contains("resolutionX") && !f.contains("heights")) return false;
    out.heights.clear();
    if (auto it = f.find("heights"); it != f.end() && it->is_array()) {
        out.heights.reserve(it->size());
        // A bad entry becomes 0 instead of being dropped, so later heights keep their positions:
        // [1, null, 2] reads as 1, 0, 2.
        for (const json& h : *it) out.heights.push_back(h.is_number() ? h.get<float>() : 0.0f);
    }
    out.resolutionX = IntOf(f, "resolutionX", 0);
    out.resolutionZ = IntOf(f, "resolutionZ", 0);
    out.cellSize = FloatOf(f, "cellSize", 1.0f);
    // True means only that grid fields were present: heights may be empty and the resolutions 0.
    return true;
}

}  // namespace engine::TemplateFields
