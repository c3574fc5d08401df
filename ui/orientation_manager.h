#pragma once
#include "foundation/singleton.h"

// Screen orientation adaptation; created at the end of start-up.
class OrientationManager : public Singleton<OrientationManager> {};
