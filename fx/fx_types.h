#pragma once
// The enumerations of effect creation.
#include "engine/effect_package.h"
#include "model/fx_weight.h"

// How an effect is cut down for the quality level. The delayed attachers of effect templates
// carry the same numbers for what they spawn, so this is the engine's type under the effect name.
using FxHideStrategy = engine::EffectHideMode;
