#pragma once
#include "engine/object.h"

// Entry component of the first scene: puts the main loop on the main camera's object.
class MainStart : public engine::Component {
protected:
    void Start() override;
};
