#pragma once
// Whether an effect outlives a scene change, or belongs to the UI. The models' attach requests
// carry it, so it lives below the effects.
enum class FxWeight : int { DontDestroyOnLoad = 0, DestroyOnLoad = 1, UI = 2 };
