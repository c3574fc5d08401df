// Aoi and AoiType in Lua. Kinds cross as their integers; ids as numbers (exact up to 2^53, far
// above the largest id a 32-bit kind and game id make).
#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "world/aoi.h"
#include "world/world_lua.h"

// This specialization has to be seen before anything instantiates the trait for Aoi, so it stands
// above the binding that uses the class.
template <>
struct LuaSingletonHandle<Aoi> : std::true_type {};

namespace {

namespace lb = engine::lua;

// A Lua function as a framework delegate; a released reference is skipped.
Aoi::aoiDelegate AsDelegate(lb::LuaFunction fn) {
    // A function already released gives an empty delegate, which the two callers below still hand
    // to Aoi's registration.
    if (!fn.IsAlive()) return {};
    // The lambda keeps its own copy of fn and tests it again at each event, because the function
    // can be released between registration and the call.
    return [fn](AoiType type, int typeId) {
        if (fn.IsAlive()) fn(static_cast<int>(type), typeId);
    };
}

}  // namespace

void BindAoiLua(lua_State* L) {
    // The strings are what scripts see, while the numbers follow the C++ enumerators. A kind added
    // to AoiType stays unknown to scripts until it gets a line here.
    lb::EnumBuilder<AoiType>(L, "AoiType")
        .Value("MainRole", AoiType::MainRole)
        .Value("NPC", AoiType::NPC)
        .Value("Door", AoiType::Door)
        .Value("SceneEffect", AoiType::SceneEffect)
        .Value("SceneTemplate", AoiType::SceneTemplate)
        .Value("JumpPointEffect", AoiType::JumpPointEffect)
        .Value("JiGuanMen", AoiType::JiGuanMen)
        .Value("UVScrollGrass", AoiType::UVScrollGrass)
        .Value("MarriageDrop", AoiType::MarriageDrop)
        .Value("MarriageDropZone", AoiType::MarriageDropZone)
        .Value("SceneJiGuanEffect", AoiType::SceneJiGuanEffect)
        .Value("SupermanStatus", AoiType::SupermanStatus)
        .Value("HugeSceneEffect", AoiType::HugeSceneEffect)
        .Value("EffectAI", AoiType::EffectAI)
        .Value("ArmyWarZoneMonster", AoiType::ArmyWarZoneMonster)
        .Value("Reserve3", AoiType::Reserve3)
        .Value("Reserve4", AoiType::Reserve4)
        .Value("Reserve5", AoiType::Reserve5)
        .Value("Reserve6", AoiType::Reserve6)
        .Value("Reserve7", AoiType::Reserve7)
        .Value("Reserve8", AoiType::Reserve8)
        .Value("Reserve9", AoiType::Reserve9)
        .Value("AoiCount", AoiType::AoiCount);

    // Methods bound by member pointer take their script arguments from Aoi's own signatures, so
    // changing one there changes what scripts must pass. The two delegate registrations go through
    // lambdas, since a Lua function must first be wrapped by AsDelegate.
    lb::ClassBuilder<Aoi>(L, "Aoi")
        .StaticFunction("GetInstance", [] { return Aoi::GetInstance(); })
        .Method("SetEnable", &Aoi::SetEnable)
        .Method("SetRadis", &Aoi::SetRadis)
        .Method("AddEntity", &Aoi::AddEntity)
        .Method("DelEntity", &Aoi::DelEntity)
        .Method("EntityUpdate", &Aoi::EntityUpdate)
        .Method("ChangeType", &Aoi::ChangeType)
        .Method("ClearAll", &Aoi::ClearAll)
        .Method("RegisterEnterCallBack", &Aoi::RegisterEnterCallBack)
        .Method("RegisterLeaveCallBack", &Aoi::RegisterLeaveCallBack)
        .Method("RegisterEnterCallBackDelegate",
                [](Aoi& a, AoiType type, lb::LuaFunction fn) { a.RegisterEnterCallBackDelegate(type, AsDelegate(std::move(fn))); })
        .Method("RegisterLeaveCallBackDelegate",
                [](Aoi& a, AoiType type, lb::LuaFunction fn) { a.RegisterLeaveCallBackDelegate(type, AsDelegate(std::move(fn))); })
        .Method("OnUpdate", &Aoi::OnUpdate);
}
