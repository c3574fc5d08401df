#pragma once
// The checked join lives in the engine, below every layer that takes paths from outside.
#include "engine/safe_path.h"
