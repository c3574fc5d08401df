#pragma once
// The UI root: one root object kept across scene changes, the screen canvas that scales the
// design area (UIDefine::StandardResolution) to the screen, the pointer event system, and the
// ten layer nodes, stretched over the canvas, that views are placed under (0 the lowest, 9 the
// highest). Main thread only.
#include <array>

#include "engine/object.h"
#include "foundation/singleton.h"

namespace engine {
class Canvas;
class EventSystem;
}  // namespace engine

namespace UI {

class UIManager : public Singleton<UIManager> {
public:
    static constexpr int kLayerCount = 10;

    // Builds the root in the current scene; does nothing while the root from an earlier call is
    // still there. Needs a running player (logged error otherwise).
    void Init();
    bool mInit = false;

    // The layer node for 0..9; null for other indices or before Init.
    engine::SceneObject* GetUILayerParentNode(int index) const;
    engine::Canvas* GetUILayerParentNodeCanvas(int index) const;
    engine::SceneObject* GetUIRoot() const { return uiRootGo.Get(); }
    engine::Canvas* GetUICanvas() const;
    engine::EventSystem* GetEventSystem() const;

private:
    engine::Ref<engine::SceneObject> uiRootGo;
    engine::Ref<engine::SceneObject> uiCanvasGo;
    engine::Ref<engine::SceneObject> eventSystemGo;
    std::array<engine::Ref<engine::SceneObject>, kLayerCount> layerGos;
};

}  // namespace UI
