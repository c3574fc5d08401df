/*
 * Exposes AnimationCurve to Lua, with curves made through New and held by shared_ptr. Omitted
 * tangents become 0, and every key goes through the C++ AddKey, so its rules on order, duplicates
 * and finite numbers hold for scripts as well.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"

void BindAnimationCurveLua(lua_State* L) {
    using engine::AnimationCurve;
    using engine::Keyframe;
    engine::lua::ClassBuilder<AnimationCurve>(L, "AnimationCurve")
        // AnimationCurve.New([{{time, value [, inTangent, outTangent]}, ...}])
        .StaticFunction("New",
                        [](std::optional<std::vector<std::vector<float>>> keys) {
                            auto curve = std::make_shared<AnimationCurve>();
                            // No argument gives an empty curve. Keys that AddKey refuses are
                            // skipped silently, so length can be smaller than the table passed in.
                            for (const std::vector<float>& k : keys.value_or(std::vector<std::vector<float>>{})) {
                                // Tangents come as a pair or not at all; a list of three numbers
                                // throws, and the half-built curve is dropped with it. This check
                                // also makes the indexing below valid.
                                if (k.size() != 2 && k.size() != 4)
                                    throw std::invalid_argument(
                                        "AnimationCurve.New: a key is {time, value} or {time, value, inTangent, outTangent}");
                                curve->AddKey({k[0], k[1], k.size() == 4 ? k[2] : 0.0f, k.size() == 4 ? k[3] : 0.0f});
                            }
                            return curve;
                        })
        .Method("AddKey",
                [](AnimationCurve& c, float time, float value, std::optional<float> inTangent, std::optional<float> outTangent) {
                    // Unlike in New, one tangent may be given without the other. The returned
                    // index counts from 0, as RemoveKey expects, and not from 1 in the Lua manner;
                    // -1 means that nothing was added.
                    return c.AddKey({time, value, inTangent.value_or(0.0f), outTangent.value_or(0.0f)});
                })
        .Method("RemoveKey", &AnimationCurve::RemoveKey)
        .Method("Evaluate", &AnimationCurve::Evaluate)
        .Property("length", &AnimationCurve::length);
}
