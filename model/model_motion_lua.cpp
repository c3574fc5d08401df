// ModelObject in Lua, continued: placement and motion, parts and mounts, animation, and the
// records and enums they take (FxStickMode, AnimCBMode, AnimCBTime, EAnimCrossFadeType).
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "engine/engine_lua.h"
#include "model/model_lua.h"
#include "model/model_object.h"

namespace {

using engine::Vector3;
using engine::lua::LuaFunction;
using engine::lua::LuaTable;
using engine::lua::LuaValue;
using M = ModelObject;

// SmoothDir takes a yaw in degrees or a direction.
void SmoothDirOf(M& m, const LuaValue& target) {
    // One Lua name covers two C++ overloads, and the argument's type at run time picks between
    // them. The number is narrowed from Lua's double to the float the method takes.
    if (target.type() == LuaValue::Type::Number) return m.SmoothDir(static_cast<float>(target.AsNumber()));
    const LuaTable* t = target.AsTable();
    // Anything that is neither a number nor a table is refused here, before the pointer is used.
    if (t == nullptr) throw std::invalid_argument("ModelObject.SmoothDir: a number or a Vector3 expected");
    // The components are read by field name, so the table needs numeric x, y and z; values stored
    // by position are not looked at.
    m.SmoothDir(Vector3{static_cast<float>(t->Get("x").AsNumber()), static_cast<float>(t->Get("y").AsNumber()),
                        static_cast<float>(t->Get("z").AsNumber())});
}

// The animation members pass the crossfade kind as the enum's number.
EAnimCrossFadeType FadeOf(int type) { return static_cast<EAnimCrossFadeType>(type); }

}  // namespace

// Extends the same "ModelObject" class name that BindModelMaterialsLua builds on, so the two lists
// of methods together form what a script sees on a model.
void BindModelMotionLua(lua_State* L) {
    // The animation methods take this kind as a plain int and FadeOf casts it without a range
    // check, so scripts should pass one of these values.
    engine::lua::EnumBuilder<EAnimCrossFadeType>(L, "EAnimCrossFadeType")
        .Value("False", EAnimCrossFadeType::False)
        .Value("True", EAnimCrossFadeType::True)
        .Value("Default", EAnimCrossFadeType::Default);
    // RegisterAnimCallback takes this enum by its own type, unlike the crossfade kind, which
    // travels as an int.
    engine::lua::EnumBuilder<AnimCBMode>(L, "ModelObject.AnimCBMode")
        .Value("AnimCBNone", AnimCBMode::AnimCBNone)
        .Value("AnimCBOnce", AnimCBMode::AnimCBOnce)
        .Value("AnimCBLoop", AnimCBMode::AnimCBLoop);
    engine::lua::EnumBuilder<AnimCBTime>(L, "ModelObject.AnimCBTime")
        .Value("AnimStart", AnimCBTime::AnimStart)
        .Value("AnimEnd", AnimCBTime::AnimEnd);

    using S = FxStickMode;
    using T = FxStickMode::TStickMode;
    // The names are paired with the enumerators by hand. A mode added to the C++ enum stays
    // unknown to scripts under its name until it gets a line here.
    engine::lua::EnumBuilder<T>(L, "FxStickMode.TStickMode")
        .Value("Spawn", T::Spawn)
        .Value("UserBone", T::UserBone)
        .Value("UserBoneNoRotation", T::UserBoneNoRotation)
        .Value("UserBoneFixedZeroRotation", T::UserBoneFixedZeroRotation)
        .Value("Follow", T::Follow)
        .Value("FollowNoRotation", T::FollowNoRotation)
        .Value("PartFollow", T::PartFollow)
        .Value("BoxColiderTop", T::BoxColiderTop)
        .Value("SpawnNoPerspective", T::SpawnNoPerspective)
        .Value("FollowNoRotationNoPerspective", T::FollowNoRotationNoPerspective)
        .Value("UserBoneNoFixedLocalScale", T::UserBoneNoFixedLocalScale)
        .Value("FollowFixedLocalScale", T::FollowFixedLocalScale)
        .Value("SpawnNoRotation", T::SpawnNoRotation)
        .Value("Unknown", T::Unknown);
    // New hands out a shared pointer, so the record lives as long as its last holder, be that Lua
    // or C++.
    engine::lua::ClassBuilder<S>(L, "FxStickMode")
        .StaticFunction("New", [] { return std::make_shared<S>(); })
        .Method("Set", &S::Set)
        .Method("Clone", [](S& s, const S* source) {
            // Copies the source into the object the method is called on and returns nothing; it
            // does not make a new record. The pointer is checked because the call below
            // dereferences it.
            if (source == nullptr) throw std::invalid_argument("FxStickMode.Clone: no source");
            s.Clone(*source);
        })
        .Method("Reset", &S::Reset)
        .Property("Mode", &S::Mode)
        .Property("BoneName", &S::BoneName)
        .Property("Offset", &S::Offset);

    engine::lua::ClassBuilder<M>(L, "ModelObject")
        // ---- placement and motion ----
        .Method("SetPosition", [](M& m, float x, float y, float z) { m.SetPosition(x, y, z); })
        .Method("SetPositionByDistance", &M::SetPositionByDistance)
        .Method("GetPosition", &M::GetPosition)
        .Method("GetPositionXYZ", [](M& m) {
            // The position is read once, so the three numbers belong to the same moment, and the
            // script receives them without a Vector3 in between.
            const Vector3 p = m.GetPosition();
            return std::make_tuple(p.x, p.y, p.z);
        })
        .Method("SetLocalPosition", &M::SetLocalPosition)
        .Method("SmoothDir", &SmoothDirOf)
        .Method("ImmediateDir", &M::ImmediateDir)
        .Method("RefreshDir", &M::RefreshDir)
        .Method("SetSmoothRotateSpeed", &M::SetSmoothRotateSpeed)
        .Method("GetRotateAngle", &M::GetRotateAngle)
        .Method("GetWantOrg", &M::GetWantOrg)
        .Method("SetRotateZ", &M::SetRotateZ)
        .Method("SetRotate", [](M& m, float x, float y, float z, float angle, int relativeTo) {
            // The first three numbers are packed into one value for the method's first parameter;
            // the angle and relativeTo pass through unchanged.
            m.SetRotate({x, y, z}, angle, relativeTo);
        })
        .Method("SetRotateByEuler", &M::SetRotateByEuler)
        .Method("SetLocalRotate", &M::SetLocalRotate)
        .Method("GetForwardDir", &M::GetForwardDir)
        .Method("GetWantedEulerAngle", &M::GetWantedEulerAngle)
        .Method("GetWantedEulerAngleWithoutAdjustAngle", &M::GetWantedEulerAngleWithoutAdjustAngle)
        .Method("OpenMoveChangeAngle", &M::OpenMoveChangeAngle)
        .Method("SetScale", &M::SetScale)
        .Method("SetOriginalScale", &M::SetOriginalScale)
        .Method("SetBoundsCenter", &M::SetBoundsCenter)
        .Method("SetBoundsSize", &M::SetBoundsSize)
        .Method("SetSkinMeshRenderBounds", &M::SetSkinMeshRenderBounds)
        .Method("SetSkinMeshRenderAlwaysUpdate", &M::SetSkinMeshRenderAlwaysUpdate)
        .Method("SetSkinMeshRenderQuality", &M::SetSkinMeshRenderQuality)
        .Method("GetModelHeight", &M::GetModelHeight)
        .Method("GetModelHeight2", &M::GetModelHeight2)
        .Method("GetBoneHeight", &M::GetBoneHeight)
        .Method("GetModelMaxBoundsSize", &M::GetModelMaxBoundsSize)
        .Method("GetModelAspect", &M::GetModelAspect)
        .Method("SetHideObject", &M::SetHideObject)
        .Method("SetOnlyShowNodeByName", &M::SetOnlyShowNodeByName)
        .Method("HideModelUV", &M::HideModelUV)
        .Method("GetBoneByName", [](M& m, const std::string& name, std::optional<bool> inactive) {
            // Leaving the flag out means false.
            return m.GetBoneByName(name, inactive.value_or(false));
        })
        // ---- parts and mounts ----
        .Method("ChangePartModel", &M::ChangePartModel)
        .Method("BindMount", [](M& m, M* mount, Vector3 offset, std::optional<std::string> bone) {
            // Only a missing bone name falls back to "ride"; an empty string given by the script
            // is passed on as it is. The offset has no default and must be given.
            return m.BindMount(mount, offset, bone.value_or("ride"));
        })
        .Method("UnBindMount", &M::UnBindMount)
        .Method("SetFlyMountModel", &M::SetFlyMountModel)
        .Method("BindModel", &M::BindModel)
        .Method("UnBindModel", &M::UnBindModel)
        .Method("AttachObject", &M::AttachObject)
        // ---- animation ----
        .Method("SetAnimation", [](M& m, const std::string& name, int wrap, int type, float start, std::optional<int> layer) {
            // Layer 0 is used when the script names none.
            return m.SetAnimation(name, wrap, FadeOf(type), start, layer.value_or(0));
        })
        .Method("SetAnimation2", [](M& m, const std::string& name, int wrap, int type, float start, float fade,
                                    std::optional<int> layer) {
            // The fade value sits before the optional layer, so the fifth argument means something
            // different in the two methods: a layer in SetAnimation, a fade in SetAnimation2.
            // Script calls cannot be switched from one to the other by name alone.
            return m.SetAnimation2(name, wrap, FadeOf(type), start, fade, layer.value_or(0));
        })
        .Method("SetAnimationSpeed", [](M& m, const LuaValue& first, std::optional<int> wrap, std::optional<int> type,
                                        std::optional<float> start, std::optional<float> speed) -> LuaValue {
            // A number in first place selects the short form, which sets the speed alone and
            // ignores the arguments after it.
            if (first.type() == LuaValue::Type::Number) {
                m.SetAnimationSpeed(static_cast<float>(first.AsNumber()));
                // The short form has nothing to report, so it returns an empty value. The declared
                // LuaValue return type is what lets both forms share one lambda.
                return {};
            }
            const std::string* name = first.AsStringPtr();
            // The four later arguments are optional in the signature only so that the short form
            // can bind. The long form needs all of them, and this test must come before the
            // dereferences below; a call with a name but no speed ends here.
            if (name == nullptr || !wrap || !type || !start || !speed)
                throw std::invalid_argument("ModelObject.SetAnimationSpeed: (speed) or (name, wrapMode, type, startTime, speed)");
            return m.SetAnimationSpeed(*name, *wrap, FadeOf(*type), *start, *speed);
        })
        .Method("SetAnimationActive", &M::SetAnimationActive)
        .Method("PlayAnimation", &M::PlayAnimation)
        .Method("PauseAnimation", &M::PauseAnimation)
        .Method("ResumeAnimation", &M::ResumeAnimation)
        .Method("GetAnimateLength", &M::GetAnimateLength)
        .Method("SetAnimateCrossFade", &M::SetAnimateCrossFade)
        .Method("GetCurrentAnimationName", &M::GetCurrentAnimationName)
        .Method("GetCurrentAnimationNormalizedTime", &M::GetCurrentAnimationNormalizedTime)
        .Method("IsInAnimationPlayingState", &M::IsInAnimationPlayingState)
        .Method("SetBornAnimName", &M::SetBornAnimName)
        // The time is AnimStart (0), AnimEnd (1) or a normalized time: the same numbers either way.
        .Method("RegisterAnimCallback", [](M& m, const std::string& name, const LuaFunction& f, AnimCBMode mode, float time,
                                           std::optional<bool> removeOld) {
            // Without the last argument removeOld is false. The name, function, mode and time are
            // all required.
            return m.RegisterAnimCallback(name, f, mode, time, removeOld.value_or(false));
        })
        .Method("UnRegisterAnimCallback", &M::UnRegisterAnimCallback);
}
