// The character shadows and the UI particle clipper in Lua.
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "engine/rect_transform.h"
#include "fx/character_plane_shadow.h"
#include "fx/character_shadow.h"
#include "fx/fx_lua.h"
#include "fx/particle_system_clipper.h"
#include "model/model_object.h"

// Registers the three component types under the names Lua scripts use, so each string here is part
// of the script interface and has to keep its spelling, "ResetCliperSize" included. Each builder
// names engine::Component as the base.
void BindCharacterShadowLua(lua_State* L) {
    using S = CharacterShadow;
    // ShadowCullingMask and ProjectIgnoreLayer pass through a getter and a setter, so a write from
    // a script runs the setter's code, whereas m_targetForward is bound straight to the field.
    engine::lua::ClassBuilder<S, engine::Component>(L, "CharacterShadow")
        .StaticFunction("CreateProjectShadow", [] { return S::CreateProjectShadow(); })
        .Method("OpenShadow", &S::OpenShadow)
        .Method("SetLightInfo", &S::SetLightInfo)
        .Method("OpenCircleShadow", &S::OpenCircleShadow)
        .Method("CloseShadow", &S::CloseShadow)
        .Property("m_targetForward", &S::m_targetForward)
        .Property("ShadowCullingMask", &S::ShadowCullingMask, &S::SetShadowCullingMask)
        .Property("ProjectIgnoreLayer", &S::ProjectIgnoreLayer, &S::SetProjectIgnoreLayer);

    using P = CharacterPlaneShadow;
    // PlaneShadowCam is a holder, so the lambda hands Lua the result of Get(); it is given no
    // setter, unlike OpenHandlePostEffect, which is bound by its address.
    engine::lua::ClassBuilder<P, engine::Component>(L, "CharacterPlaneShadow")
        .StaticFunction("CreatePlaneShadow", [] { return P::CreatePlaneShadow(); })
        .StaticFunction("GetPlaneShadowCamera", [] { return P::GetPlaneShadowCamera(); })
        .StaticFunction("HandlePlaneShadowCamForPostEffect",
                        [](const std::shared_ptr<engine::RenderTexture>& t) { P::HandlePlaneShadowCamForPostEffect(t); })
        .Method("OpenPlaneShadow", &P::OpenPlaneShadow)
        .Method("ResetLightColor", &P::ResetLightColor)
        .Property("mLightDir", &P::mLightDir)
        .StaticProperty("PlaneShadowCam", [] { return P::PlaneShadowCam.Get(); })
        .StaticProperty("OpenHandlePostEffect", &P::OpenHandlePostEffect);

    using C = ParticleSystemClipper;
    // m_rectTrans needs a pair of lambdas because the field is a holder while scripts deal in
    // plain RectTransform pointers.
    engine::lua::ClassBuilder<C, engine::Component>(L, "ParticleSystemClipper")
        .Method("Begin", &C::Begin)
        .Method("ResetCliperSize", &C::ResetCliperSize)
        .Property("m_rectTrans", [](const C& c) { return c.m_rectTrans.Get(); },
                  [](C& c, engine::RectTransform* r) { c.m_rectTrans = r; });
}
