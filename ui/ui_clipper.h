#pragma once
// Clips every UI renderer below its object to the screen area of a rectangle, for content that
// must not show outside a frame where a mask is not wanted. Begin works the clip out for each
// renderer in the space of its root canvas, where renderers keep their clips; a later Begin
// works every renderer out again, renderers added since included. Clipping stays on until
// something else turns it off.
#include <array>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/rect_transform.h"

namespace UI {

class UIClipper : public engine::Component {
public:
    // Null stops after remembering it. A rectangle with no area leaves every renderer as it is;
    // one beside a renderer still clips it (to nothing of it).
    void Begin(engine::RectTransform* rect);

    // The rectangle of the last Begin.
    engine::Ref<engine::RectTransform> m_rectTrans;
    std::array<engine::Vector3, 4> m_WorldCorners{};
    std::array<engine::Vector3, 4> m_LocalCorners{};
};

}  // namespace UI
