/*
 * Works out where a part of an effect lies around its anchor, moves it to a height, and ties the
 * small effect components to the template loader. AttachChangeInfo stores the anchor and the
 * part's polar position from it; ChangeHeight then shifts the part and reads none of that stored
 * state. RegisterFxComponents installs the readers that fill fields from template JSON, while the
 * CopyFrom overrides carry the same fields over to clones, so a new field has to be added to the
 * reader, the declared list and the copy.
 */
#include "fx/effect_components.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/assets/template_fields.h"
#include "engine/clone.h"
#include "engine/effect_package.h"
#include "fx/chain_lighting_fx.h"
#include "fx/effect_material_script.h"
#include "fx/particle_instance.h"
#include "fx/particle_system_clipper.h"
#include "fx/plane_reflection.h"

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

}  // namespace

void ParticleTimeout::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    Component::CopyFrom(original, map);
    Timeout = static_cast<const ParticleTimeout&>(original).Timeout;
}

// Takes the part's current world position, so the part must already be in place. With the anchor
// at (10, 2, 10), the part at (13, 5, 14) and parentAngle 30, distance is 5 and angle is about
// 36.9 - 30 = 6.9.
void EffectChangeTrans::AttachChangeInfo(engine::Vector3 position, float parentAngle) {
    parent_position = position;
    parent_angle = parentAngle;
    is_set_parent_pos = true;
    effectchange = EffectChange::Height;
    const engine::Vector3 own = sceneObject()->position();
    const float dx = own.x - parent_position.x;
    const float dz = own.z - parent_position.z;
    // A mixed value: x and z are offsets from the anchor, but y is the anchor's own world height.
    child_pos = engine::Vector3{dx, parent_position.y, dz};
    distance = std::sqrt(dx * dx + dz * dz);
    // With dx as the first argument, 0 degrees points along +z and 90 along +x. The difference is
    // not wrapped: -170 less a parent angle of 90 stays -260.
    angle = static_cast<float>(std::atan2(dx, dz) * kDegrees) - parent_angle;
}

// Clearing the local height first keeps repeated calls from adding up. The world position must be
// read after that, since it is the base that `height` is added to.
void EffectChangeTrans::ChangeHeight(float height) {
    engine::SceneObject* o = sceneObject();
    engine::Vector3 local = o->localPosition();
    local.y = 0.0f;
    o->SetLocalPosition(local);
    engine::Vector3 world = o->position();
    world.y += height;
    o->SetPosition(world);
}

void EffectChangeTrans::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const EffectChangeTrans&>(original);
    is_set_parent_pos = o.is_set_parent_pos;
    parent_position = o.parent_position;
    parent_angle = o.parent_angle;
    child_pos = o.child_pos;
    distance = o.distance;
    angle = o.angle;
    effectchange = o.effectchange;
}

void RegisterFxComponents() {
    RegisterPlaneReflectionComponents();
    RegisterEffectMaterialComponents();
    using namespace engine::TemplateFields;
    using nlohmann::json;
    // Each reader passes the field's present value as the fallback, so a key absent from the
    // template leaves the default standing.
    engine::ComponentRegistry::Register<ParticleTimeout>("ParticleTimeout", [](ParticleTimeout& t, const json& f) {
        t.Timeout = FloatOf(f, "Timeout", t.Timeout);
    });
    engine::ComponentRegistry::DeclareFields("ParticleTimeout", {"Timeout"});
    engine::ComponentRegistry::Register<EffectChangeTrans>("EffectChangeTrans", [](EffectChangeTrans& c, const json& f) {
        c.is_set_parent_pos = BoolOf(f, "is_set_parent_pos", c.is_set_parent_pos);
        c.parent_position = Vector3Of(f, "parent_position", c.parent_position);
        c.parent_angle = FloatOf(f, "parent_angle", c.parent_angle);
        c.child_pos = Vector3Of(f, "child_pos", c.child_pos);
        c.distance = FloatOf(f, "distance", c.distance);
        c.angle = FloatOf(f, "angle", c.angle);
        // The names stand in the order of the enum's values 0 to 3.
        c.effectchange = EnumOf<EffectChange, 4>(f, "effectchange", c.effectchange, {"None", "Height", "Rotate", "Both"});
    });
    engine::ComponentRegistry::DeclareFields(
        "EffectChangeTrans", {"is_set_parent_pos", "parent_position", "parent_angle", "child_pos", "distance", "angle", "effectchange"});
    engine::ComponentRegistry::Register<DisableDelayActiveMarker>("DisableDelayActiveMarker");
    engine::ComponentRegistry::Register<MeleeWeaponTrail>("MeleeWeaponTrail");
    engine::ComponentRegistry::Register<ParticleSystemClipper>("ParticleSystemClipper");
    engine::ComponentRegistry::Register<ChainLightingFx>("ChainLightingFx", [](ChainLightingFx& c, const json& f) {
        c.targetPos = Vector3Of(f, "targetPos", c.targetPos);
        c.offsetPos = Vector3Of(f, "offsetPos", c.offsetPos);
        c.startBoltWidth = FloatOf(f, "startBoltWidth", c.startBoltWidth);
        c.endBoltWidth = FloatOf(f, "endBoltWidth", c.endBoltWidth);
        c.noise = FloatOf(f, "noise", c.noise);
        c.segmentFactor = IntOf(f, "segmentFactor", c.segmentFactor);
        c.color = ColorOf(f, "color", c.color);
    });
    engine::ComponentRegistry::DeclareFields(
        "ChainLightingFx", {"targetPos", "offsetPos", "startBoltWidth", "endBoltWidth", "noise", "segmentFactor", "color"});
    // What a delayed attacher shows is trimmed as its effect was.
    engine::DelayedAttacher::spawnHook = [](engine::DelayedAttacher& attacher, engine::SceneObject& part) {
        // Only attachers set to HideHighLevel trim the spawned part; with any other mode it is
        // left whole.
        if (attacher.hideMode == FxHideStrategy::HideHighLevel) ParticleInstance::HideHighLevelEffect(&part);
    };
}
