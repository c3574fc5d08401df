#pragma once
// Puts a component's drawing on a named sorting layer and order, for scripts: either every active
// renderer on the object and below it (effects shown in the UI), or the canvas on the object
// (added when missing), which then sorts on its own. The values are applied when SetDepth is
// called; writing the fields alone applies nothing.
#include <cstdint>
#include <string>

#include "engine/object.h"

namespace UI {

class UIDepth : public engine::Component {
public:
    enum class TargetType : std::int32_t { UI = 0, Effect = 1 };

    void SetDepth(TargetType targetType, const std::string& sortingLayerName, int order);

    TargetType type = TargetType::Effect;
    std::string layerName;
    std::int32_t sortingOrder = 0;
};

}  // namespace UI
