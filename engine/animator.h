#pragma once
// An animator on a scene object. Animation playback is not simulated here: the component only
// holds the controller that loading code sets on it, which is what callers read back.
#include <memory>

#include "engine/assets/asset_types.h"
#include "engine/object.h"

namespace engine {

class Animator : public Component {
public:
    const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
    void SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
        controller_ = std::move(controller);
    }

private:
    std::shared_ptr<AnimatorController> controller_;
};

}  // namespace engine
