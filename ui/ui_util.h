#pragma once
// Helpers for UI objects.
namespace engine {
class SceneObject;
}

class UIUtil {
public:
    // Sets the layer of the object and of every descendant, depth first. A null object or a layer
    // outside 0..31 changes nothing (logged).
    static void SetUILayer(engine::SceneObject* object, int layer);
};
