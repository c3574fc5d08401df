#pragma once
// Small components of effect templates: the fixed life time of an effect, the parts that follow
// the terrain height around the effect's anchor, a marker, and the melee weapon trail, which
// templates carry and nothing reads. RegisterFxComponents registers them and the chain lightning
// by name for templates, and lets the delayed attachers of effects trim what they spawn; called
// once by the composition root.
#include "engine/math.h"
#include "engine/object.h"

// On an effect's root: its life time in seconds, taken instead of the one its parts give; a
// negative value is none.
class ParticleTimeout : public engine::Component {
public:
    float Timeout = -1.0f;

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

enum class EffectChange : int { None = 0, Height = 1, Rotate = 2, Both = 3 };

// A part of an effect placed around the effect's anchor, lifted to the terrain under it.
class EffectChangeTrans : public engine::Component {
public:
    bool is_set_parent_pos = false;
    engine::Vector3 parent_position;
    float parent_angle = 0.0f;  // degrees
    engine::Vector3 child_pos;
    float distance = 0.0f;  // horizontal, from the anchor
    float angle = 0.0f;     // degrees around the anchor, from parent_angle
    EffectChange effectchange = EffectChange::None;

    // Takes the anchor's world position and heading and works out where this part lies from it.
    void AttachChangeInfo(engine::Vector3 position, float parentAngle);
    // Puts the part at local height 0, then raises it by `height` in the world.
    void ChangeHeight(float height);

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

class DisableDelayActiveMarker : public engine::Component {};

class MeleeWeaponTrail : public engine::Component {};

void RegisterFxComponents();
