#pragma once
// A graphic that draws nothing and still catches pointer input over its rectangle.
#include "engine/canvas.h"

namespace UILib {

class EmptyGraphic : public engine::Graphic {};

}  // namespace UILib
