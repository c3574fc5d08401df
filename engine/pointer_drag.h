#pragma once
// Dragging on scene objects with colliders. When a finger goes down, the ray from the pointer
// through the cameras (front-most first) picks the nearest collider on a layer the camera draws;
// every frame while that finger stays down, the enabled components of the collider's object that
// derive from PointerDragHandler are told, before any Update of the frame.
#include "engine/object.h"

namespace engine {

class PointerDragHandler {
public:
    virtual ~PointerDragHandler() = default;
    virtual void OnPointerDrag() = 0;
};

namespace pointer_drag {
// Starts the frame step; components that handle drags call it when they wake.
void Install();
// The object picked by the current press; null when none.
SceneObject* Pressed();
}  // namespace pointer_drag

}  // namespace engine
