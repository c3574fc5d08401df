#pragma once
// The enumerations of effect creation.
#include "engine/effect_package.h"

// Whether an effect outlives a scene change, or belongs to the UI.
enum class FxWeight : int { DontDestroyOnLoad = 0, DestroyOnLoad = 1, UI = 2 };

// How an effect is cut down for the quality level. The delayed attachers of effect templates
// carry the same numbers for what they spawn, so this is the engine's type under the effect name.
using FxHideStrategy = engine::EffectHideMode;
