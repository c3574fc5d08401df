/*
 * Registers the effect manager and its enums with Lua, then calls the other effect binders so that
 * one call sets up the whole layer. Most entries go straight to a manager method or a small lambda
 * around one. PreInstanceMainRoleFx has two argument forms in Lua, so its helper takes the last
 * arguments as raw Lua values, picks the form and checks their types before calling the manager.
 */
#include "fx/fx_lua.h"

#include <optional>
#include <string>

#include "core/lua_singleton_ref.h"
#include "engine/lua/exception.h"
#include "engine/lua/lua.h"
#include "fx/fx_manager.h"

template <>
struct LuaSingletonHandle<FxManager> : std::true_type {};

namespace {

using engine::lua::LuaArgError;
using engine::lua::LuaFunction;
using engine::lua::LuaValue;

// Argument positions as Lua counts them, the manager first.
constexpr int kFourth = 5;
constexpr int kFifth = 6;

// Reads a whole number. A value that is not a Lua number, or one AsInt64 gives no integer for,
// raises an argument error naming position `arg`.
int IntegerAt(const LuaValue& v, int arg) {
    std::optional<std::int64_t> i = v.type() == LuaValue::Type::Number ? v.AsInt64() : std::nullopt;
    if (!i) throw LuaArgError(arg, "integer expected");
    return static_cast<int>(*i);
}

// Strict on type: 0, 1 or nil raise the error too and are not turned into a flag.
bool BoolAt(const LuaValue& v, int arg) {
    if (v.type() != LuaValue::Type::Boolean) throw LuaArgError(arg, "boolean expected");
    return v.AsBool();
}

// The two forms: (name, callback, weight, strategy, priority) and (name, callback, weight, flag,
// flag, priority).
bool PreInstanceMainRoleFx(FxManager& m, const std::string& name, LuaFunction callback, FxWeight weight,
                           const LuaValue& fourth, const LuaValue& fifth, std::optional<AssetPRI> sixth) {
    // The presence of a sixth value alone chooses the form. With it, positions 5 and 6 must be
    // booleans; without it, they are read as strategy and priority numbers, so passing true there
    // raises "integer expected" for argument 5.
    if (sixth)
        return m.PreInstanceMainRoleFx(name, std::move(callback), weight, BoolAt(fourth, kFourth), BoolAt(fifth, kFifth),
                                       *sixth);
    return m.PreInstanceMainRoleFx(name, std::move(callback), weight,
                                   static_cast<FxHideStrategy>(IntegerAt(fourth, kFourth)),
                                   static_cast<AssetPRI>(IntegerAt(fifth, kFifth)));
}

}  // namespace

void BindFxManagerLua(lua_State* L) {
    using M = FxManager;
    // The names are handed out as std::string copies made at each read. The Lua name
    // MidLevelEffectPostFixName reads the C++ constant MiddleLevelEffectPostFixName, so the two
    // spellings must be kept apart when either is renamed.
    engine::lua::ClassBuilder<M>(L, "FxManager")
        .StaticFunction("GetInstance", [] { return M::GetInstance(); })
        .Method("PreInstanceMainRoleFx", &PreInstanceMainRoleFx)
        .Method("PreLoadFxTemplate", [](M& m, const std::string& name, LuaFunction callback, FxWeight weight, bool flag,
                                       AssetPRI priority) {
            return m.PreLoadFxTemplate(name, std::move(callback), weight, flag, priority);
        })
        .Method("ClearMainRoleObjectsPool", &M::ClearMainRoleObjectsPool)
        .Method("SendEffectInitMessage", &M::SendEffectInitMessage)
        .Property("FakeObjectName", [](const M&) { return std::string(M::FakeObjectName); })
        .Property("HighLevelEffectPostFixName", [](const M&) { return std::string(M::HighLevelEffectPostFixName); })
        .Property("MidLevelEffectPostFixName", [](const M&) { return std::string(M::MiddleLevelEffectPostFixName); })
        .Property("UISpecialEffectPostFixName", [](const M&) { return std::string(M::UISpecialEffectPostFixName); })
        .Property("HighLevelEffectPoolName", [](const M&) { return std::string(M::HighLevelEffectPoolName); })
        .Property("MidLevelEffectPoolName", [](const M&) { return std::string(M::MidLevelEffectPoolName); })
        .StaticProperty("mIsOnlyChangeSceneRelease", &M::mIsOnlyChangeSceneRelease);
    engine::lua::EnumBuilder<FxWeight>(L, "FxWeight")
        .Value("DontDestroyOnLoad", FxWeight::DontDestroyOnLoad)
        .Value("DestroyOnLoad", FxWeight::DestroyOnLoad)
        .Value("UI", FxWeight::UI);
    engine::lua::EnumBuilder<FxHideStrategy>(L, "FxHideStrategy")
        .Value("HideHighLevel", FxHideStrategy::HideHighLevel)
        .Value("HideMiddleLevel", FxHideStrategy::HideMiddleLevel)
        .Value("NotHide", FxHideStrategy::NotHide)
        .Value("NotPlay", FxHideStrategy::NotPlay);
}

void BindFxLua(lua_State* L) {
    BindFxManagerLua(L);
    BindAttachedFxLua(L);
    BindSceneFxLua(L);
    BindCharacterShadowLua(L);
}
