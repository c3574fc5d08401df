#pragma once
// The component types of effects by name, for templates and scripts: "ParticleSystem",
// "ParticleSystemRenderer", "LineRenderer", "TrailRenderer", "CurveAnimator" and
// "DelayedAttacher", with the template fields docs/bundle-format.md lists. Called once by the
// composition root.
namespace engine {

void RegisterEffectComponents();

}  // namespace engine
