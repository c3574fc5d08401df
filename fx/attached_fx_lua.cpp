// AttachedFX, SceneFx, their request records and pools in Lua, and ModelObject's attach calls
// that hand out an AttachedFX. Both effect kinds reach scripts with their rent serial.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/lua_singleton_ref.h"
#include "engine/engine_lua.h"
#include "engine/lua/exception.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "fx/attached_fx.h"
#include "fx/fx_lua.h"
#include "fx/particle_instance.h"
#include "fx/scene_fx.h"
#include "model/model_object.h"

// The handle traits are specialised ahead of the bindings, because C++ requires a specialisation
// to be declared before the first use that would instantiate the general template.
template <>
struct LuaSingletonHandle<CAttachedFxManager> : std::true_type {};
template <>
struct LuaSingletonHandle<CSceneFxManager> : std::true_type {};

namespace {

namespace lb = engine::lua;
using engine::Color;
using engine::SceneObject;
using engine::Vector3;
using lb::Read;

// Missing trailing numbers read as zero.
float NumberOr0(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 0.0f : Read<float>(L, idx); }
// Only a missing or nil colour gets the default; any other value goes to Read and must be a
// colour.
Color ColorOr0(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? Color{} : Read<Color>(L, idx); }

// One form for the arguments of every overload. The defaults are what a short call passes on for
// the parts it leaves out.
struct Lightning {
    SceneObject* target = nullptr;
    int segmentFactor = 0;
    Vector3 targetPosition{};
    Vector3 offset{};
    Color color{};
    float startWidth = 0;
    float endWidth = 0;
    float noise = 0;
};

// The overloads: (position), (segments, position, colour, width[, endWidth], noise), (transform,
// offset), (transform, segments, offset, colour, width[, endWidth], noise). Split widths only where
// `splitWidths` allows them.
Lightning ReadLightning(lua_State* L, bool splitWidths) {
    Lightning a;
    // Counts the object itself at index 1, so the script's own arguments start at 2. A trailing
    // nil that is passed explicitly counts too.
    const int n = lua_gettop(L);
    // The overloads are told apart by this test, which relies on a vector not reaching Lua as
    // userdata; otherwise a position would be taken for a target.
    const bool onTarget = lua_isuserdata(L, 2);
    int i = 2;
    // Stepping the index only when a target was read lets the rest of the function serve both
    // families, shifted by one.
    if (onTarget) a.target = lb::detail::CheckObject<SceneObject>(L, i++, false);
    // The long forms go on with the segment count, so anything but a number here is the vector of
    // a short form, and the remaining fields keep their zeros.
    if (lua_type(L, i) != LUA_TNUMBER) {
        if (onTarget)
            a.offset = Read<Vector3>(L, i);
        else
            a.targetPosition = Read<Vector3>(L, i);
        return a;
    }
    a.segmentFactor = Read<int>(L, i++);
    if (onTarget)
        a.offset = Read<Vector3>(L, i++);
    else
        a.targetPosition = Read<Vector3>(L, i++);
    // The index moves on even when the colour is nil, so the width and noise after it are still
    // found in their places.
    a.color = ColorOr0(L, i++);
    a.startWidth = NumberOr0(L, i++);
    // Looks for two more arguments after the first width. Without a target that width is at 5 and
    // i is now 6: with 6 values on the stack the last is the noise and both widths are equal; with
    // 7, index 6 is the end width and 7 the noise. A single extra number is therefore always read
    // as noise.
    const bool split = splitWidths && n >= i + 1;
    a.endWidth = split ? NumberOr0(L, i++) : a.startWidth;
    a.noise = NumberOr0(L, i);
    return a;
}

// A raw Lua function, because the overload depends on the types found on the stack, which one
// bound member pointer could not express.
int AttachedLightningThunk(lua_State* L) {
    return lb::detail::Protected(L, [L] {
        AttachedFX* fx = lb::detail::CheckObject<AttachedFX>(L, 1, false);
        // No split widths here: AttachedFX's overloads take a single width, so a number after it
        // is the noise.
        const Lightning a = ReadLightning(L, false);
        // The short forms need no branches of their own. Their zero fields passed to the long
        // overloads give the same call that the short C++ overloads make.
        if (a.target != nullptr)
            fx->SetLightningEffect(a.target, a.segmentFactor, a.offset, a.color, a.startWidth, a.noise);
        else
            fx->SetLightningEffect(a.segmentFactor, a.targetPosition, a.color, a.startWidth, a.noise);
        return 0;
    });
}

// SceneFx takes target, position and both widths in one call, so the fields go straight through
// with no choice between overloads.
int SceneLightningThunk(lua_State* L) {
    return lb::detail::Protected(L, [L] {
        SceneFx* fx = lb::detail::CheckObject<SceneFx>(L, 1, false);
        const Lightning a = ReadLightning(L, true);
        fx->SetLightningEffect(a.target, a.segmentFactor, a.targetPosition, a.offset, a.color, a.startWidth, a.endWidth,
                               a.noise);
        return 0;
    });
}

// SetPosition / SetLocalPosition: (x, y, z) or a vector.
template <void (SceneFx::*Set)(float, float, float)>
int PositionThunk(lua_State* L) {
    // The setter is a template argument, so each instantiation is a plain function that Lua can
    // call, and the two position methods share one reader.
    return lb::detail::Protected(L, [L] {
        SceneFx* fx = lb::detail::CheckObject<SceneFx>(L, 1, false);
        // The type of the first argument decides. In the number form y and z are read without
        // defaults, unlike the lightning numbers.
        if (lua_type(L, 2) == LUA_TNUMBER) {
            (fx->*Set)(Read<float>(L, 2), Read<float>(L, 3), Read<float>(L, 4));
        } else {
            const Vector3 p = Read<Vector3>(L, 2);
            (fx->*Set)(p.x, p.y, p.z);
        }
        return 0;
    });
}

// Scripts pass the space as a plain integer. It is checked before the cast, so no value outside
// the two known ones reaches Rotate.
engine::Space SpaceOf(int v) {
    if (v != static_cast<int>(engine::Space::World) && v != static_cast<int>(engine::Space::Self))
        throw std::invalid_argument("Space.World or Space.Self expected");
    return static_cast<engine::Space>(v);
}

}  // namespace

void BindAttachedFxLua(lua_State* L) {
    using A = AttachedFX;
    // Most methods bind directly. Lambdas stand where the script's arguments differ from the C++
    // ones: the space arrives as an integer, and a missing onlyRoot reads as false.
    engine::lua::ClassBuilder<A>(L, "AttachedFX")
        .Method("TryStartPlay", &A::TryStartPlay)
        .Method("SetRotate", [](A& a, Vector3 axis, float angle, int space) { a.SetRotate(axis, angle, SpaceOf(space)); })
        .Method("SetRotateZ", &A::SetRotateZ)
        .Method("SetAbsoluteZ", &A::SetAbsoluteZ)
        .Method("LookAtTarget", [](A& a, Vector3 p, std::optional<bool> onlyRoot) { a.LookAtTarget(p, onlyRoot.value_or(false)); })
        .Method("SetLightningEffect", &AttachedLightningThunk)
        .Method("SetMaskDistortionEffect", &A::SetMaskDistortionEffect)
        .Method("GetFxObject", &A::GetFxObject)
        .Method("SetLayer", &A::SetLayer)
        .Method("SetScale", &A::SetScale)
        .Method("EnableEmission", &A::EnableEmission)
        .Method("Pause", &A::Pause)
        .Method("Resume", &A::Resume)
        .Method("SetPlaySpeed", &A::SetPlaySpeed)
        .Method("OpenUiSpecialEffect", &A::OpenUiSpecialEffect)
        .Method("SetHideObject", &A::SetHideObject)
        .StaticProperty("mStaticBuildInfo", [] { return A::mStaticBuildInfo(); },
                        [](std::shared_ptr<AttachFxBuildInfo> info) {
                            // The shared record starts out non-null and this check keeps it so; a
                            // script that assigns nil gets an error and the old record stays.
                            if (!info) throw std::invalid_argument("AttachedFX.mStaticBuildInfo: a record expected");
                            // Assigns through the returned reference, so later readers see the new
                            // record. A script still holding the old one keeps it alive through
                            // its shared pointer.
                            A::mStaticBuildInfo() = std::move(info);
                        });
    engine::lua::EnumBuilder<TAttachedFxType>(L, "AttachedFX.TAttachedFxType")
        .Value("AnimFx", TAttachedFxType::AnimFx)
        .Value("StaticFx", TAttachedFxType::StaticFx)
        .Value("DynamicFx", TAttachedFxType::DynamicFx)
        .Value("PlayOnceFx", TAttachedFxType::PlayOnceFx)
        .Value("None", TAttachedFxType::None);

    using M = ModelObject;
    // AttachFx's result is cast down to AttachedFX, the type bound for scripts above. The cast
    // gives null for a null result or for another kind of effect, so scripts have to expect nil.
    engine::lua::ClassBuilder<M>(L, "ModelObject")
        .Method("AttachFx", [](M& m, const AttachFxBuildInfo* info) { return dynamic_cast<A*>(m.AttachFx(info)); })
        .Method("RemovePlayOnceFx", [](M& m, A* fx) { return m.RemovePlayOnceFx(fx); })
        .Method("RemoveStaticFx", [](M& m, A* fx) { return m.RemoveStaticFx(fx); });
}

// Registers the enum, the request record, the effect and its pool. As for AttachedFX, the
// overloaded calls go through the thunks above.
void BindSceneFxLua(lua_State* L) {
    using S = SceneFx;
    using B = SceneFxBuildInfo;
    using T = S::SceneFxType;
    engine::lua::EnumBuilder<T>(L, "SceneFx.SceneFxType")
        .Value("PlayOnceDestroy", T::PlayOnceDestroy)
        .Value("PlayOnceHide", T::PlayOnceHide)
        .Value("PlayLoop", T::PlayLoop)
        .Value("None", T::None);
    // New hands out a shared pointer, so a record made by a script can also be assigned to
    // SceneFx.mSceneBuildInfo and outlive the script's own reference.
    engine::lua::ClassBuilder<B>(L, "SceneFxBuildInfo")
        .StaticFunction("New", [] { return std::make_shared<B>(); })
        .Method("Reset", &B::Reset)
        .Property("fxName", &B::fxName)
        .Property("spawnPos", &B::spawnPos)
        .Property("fxType", &B::fxType)
        .Property("fxWeight", &B::fxWeight)
        .Property("sucCallBack", &B::sucCallBack)
        .Property("destroyCallBack", &B::destroyCallBack)
        .Property("forceCreate", &B::forceCreate)
        .Property("repeatTimes", &B::repeatTimes)
        .Property("hideFxStrategy", &B::hideFxStrategy)
        .Property("isFitScale", &B::isFitScale)
        .Property("pri", &B::pri);
    engine::lua::ClassBuilder<S>(L, "SceneFx")
        .Method("Create", [](S& s, const B* info) {
            // Create takes a reference, so a nil record must be stopped before it is dereferenced.
            if (info == nullptr) throw std::invalid_argument("SceneFx.Create: a SceneFxBuildInfo expected");
            s.Create(*info);
        })
        .Method("Play", &S::Play)
        .Method("CalcTimeOut", &S::CalcTimeOut)
        .Method("IsTimeOut", &S::IsTimeOut)
        .Method("IsOnceTimeOut", &S::IsOnceTimeOut)
        .Method("Clear", &S::Clear)
        .Method("Destroy", &S::Destroy)
        .Method("SetPosition", &PositionThunk<&S::SetPosition>)
        .Method("SetLocalPosition", &PositionThunk<&S::SetLocalPosition>)
        .Method("GetPosition", &S::GetPosition)
        .Method("SetRotate", [](S& s, Vector3 axis, float angle, int space) { s.SetRotate(axis, angle, SpaceOf(space)); })
        .Method("SetRotateZ", &S::SetRotateZ)
        .Method("SetAbsoluteZ", &S::SetAbsoluteZ)
        .Method("LookAtTarget", [](S& s, Vector3 p, std::optional<bool> onlyRoot) { s.LookAtTarget(p, onlyRoot.value_or(false)); })
        .Method("SetHideObject", &S::SetHideObject)
        .Method("GetFxObject", &S::GetFxObject)
        .Method("GetEffectObject", &S::GetEffectObject)
        .Method("SetScale", &S::SetScale)
        .Method("SetLightningEffect", &SceneLightningThunk)
        .Method("SetMaskDistortionEffect", &S::SetMaskDistortionEffect)
        .Method("SetLayer", &S::SetLayer)
        .Method("EnableEmission", &S::EnableEmission)
        .Method("Pause", &S::Pause)
        .Method("Resume", &S::Resume)
        .Method("IsFxHideByPerformance", &S::IsFxHideByPerformance)
        .Method("GetHideAdvanceEffect", &S::GetHideAdvanceEffect)
        .Method("SetPlaySpeed", &S::SetPlaySpeed)
        .Method("OpenUiSpecialEffect", &S::OpenUiSpecialEffect)
        .StaticProperty("mSceneBuildInfo", [] { return S::mSceneBuildInfo(); },
                        [](std::shared_ptr<B> info) {
                            // Same rule as for AttachedFX.mStaticBuildInfo: the shared request
                            // record may be replaced but never emptied.
                            if (!info) throw std::invalid_argument("SceneFx.mSceneBuildInfo: a record expected");
                            S::mSceneBuildInfo() = std::move(info);
                        });
    // Scripts reach the pool through GetInstance, take an effect with CreateSceneFx and return it
    // with DestroySceneFx. The lambda around the latter returns nothing to Lua.
    engine::lua::ClassBuilder<CSceneFxManager>(L, "CSceneFxManager")
        .StaticFunction("GetInstance", [] { return CSceneFxManager::GetInstance(); })
        .Method("CreateSceneFx", &CSceneFxManager::CreateSceneFx)
        .Method("DestroySceneFx", [](CSceneFxManager& m, S* fx) { m.DestroySceneFx(fx); });
}
