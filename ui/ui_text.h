#pragma once
// The widget library's text and its shadow effect: the engine's, under the names templates and
// scripts use.
#include "engine/mesh_effects.h"
#include "engine/text.h"

namespace UILib {

class Text : public engine::Text {};

class Shadow : public engine::Shadow {};

}  // namespace UILib
