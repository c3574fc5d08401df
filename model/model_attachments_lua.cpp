// The attachments of ModelObject in Lua, and the attach request record scripts fill.
#include <memory>
#include <optional>
#include <stdexcept>

#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "model/model_lua.h"
#include "model/model_object.h"

// Adds two things to the Lua state: the AttachFxBuildInfo record, which scripts create and fill,
// and the attachment members of ModelObject. ModelObject's other members come from the sibling
// binders, each of which adds to the same Lua class name.
void BindModelAttachmentsLua(lua_State* L) {
    using B = AttachFxBuildInfo;
    using M = ModelObject;
    // New returns a shared_ptr, so the record stays alive as long as either the script or C++
    // holds it. Apart from StickMode, the properties bind straight to the fields.
    engine::lua::ClassBuilder<B>(L, "AttachFxBuildInfo")
        .StaticFunction("New", [] { return std::make_shared<B>(); })
        .Method("Reset", &B::Reset)
        .Property("PSName", &B::PSName)
        .Property("StickMode", [](B& b) { return b.StickMode; },
                  [](B& b, const FxStickMode* mode) {
                      // The check has to come before the copy, which dereferences mode. Throwing
                      // here leaves the record as it was.
                      if (mode == nullptr) throw std::invalid_argument("AttachFxBuildInfo.StickMode: a FxStickMode expected");
                      // Assignment copies into the FxStickMode the record already has instead of
                      // taking over the script's object, so the two stay separate objects. Reading
                      // the property, by contrast, hands out the record's own one.
                      b.StickMode->Clone(*mode);
                  })
        .Property("FxType", &B::FxType)
        .Property("PlayDelay", &B::PlayDelay)
        .Property("PlayForwardTime", &B::PlayForwardTime)
        .Property("BreakTime", &B::BreakTime)
        .Property("FxWeight", &B::FxWeight)
        .Property("SucCallBack", &B::SucCallBack)
        .Property("ForceCreate", &B::ForceCreate)
        .Property("IgnoreCount", &B::IgnoreCount)
        .Property("HideFxStrategy", &B::HideFxStrategy)
        .Property("RepeatTimes", &B::RepeatTimes)
        .Property("IsMainRole", &B::IsMainRole)
        .Property("LayerType", &B::LayerType)
        .Property("pri", &B::pri);

    // Script names mostly match the C++ ones; GetCircleShadow is the exception and calls
    // GetCircleShadowObject. A renamed C++ method must keep its string here, or scripts that call
    // it break.
    engine::lua::ClassBuilder<M>(L, "ModelObject")
        .Method("RemoveAnimFx", &M::RemoveAnimFx)
        .Method("RemoveAllAttachedFX", &M::RemoveAllAttachedFX)
        .Method("HideAllAttachedFx", &M::HideAllAttachedFx)
        .Method("OpenCircleShadow", &M::OpenCircleShadow)
        .Method("GetCircleShadow", &M::GetCircleShadowObject)
        .Method("SetCircleShadowScale", &M::SetCircleShadowScale)
        .Method("HideCircleShadowByScale", [](M& m, bool hide) { m.HideCircleShadowByScale(hide); })
        .Method("OpenWeaponTrail", &M::OpenWeaponTrail)
        .Method("CloseWeaponTrail", &M::CloseWeaponTrail)
        .Method("OpenHeadLight", &M::OpenHeadLight)
        .Method("CloseHeadLight", &M::CloseHeadLight)
        .Method("ConstantHighLightOn", &M::ConstantHighLightOn)
        .Method("ConstantHighLightOff", &M::ConstantHighLightOff)
        .Method("FlashHighLightOn", &M::FlashHighLightOn)
        .Method("FlashHighLightOff", &M::FlashHighLightOff)
        .Method("OpenMotionGhost", &M::OpenMotionGhost)
        .Method("CloseMotionGhost", &M::CloseMotionGhost)
        .Method("OpenSkillGhost", &M::OpenSkillGhost)
        .Method("OpenGenGuSystem", &M::OpenGenGuSystem)
        .Method("LightenByLevel", &M::LightenByLevel)
        .Method("CloseGenGuSystem", &M::CloseGenGuSystem)
        .Method("AddBloom", &M::AddBloom)
        .Method("AddComponent", [](M& m, const std::string& name, std::optional<bool> removeOld) {
            // A script may leave out removeOld or pass nil; both count as false.
            return m.AddComponent(name, removeOld.value_or(false));
        });
}
