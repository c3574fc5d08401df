#pragma once
// Input modules: what turns the frame's input into the events of engine/event_system.h. They
// sit beside the event system on its object; the system runs the first enabled one.
#include <memory>
#include <vector>

#include "engine/event_system.h"

namespace engine {

class BaseInputModule : public Component {
public:
    EventSystem* eventSystem() const;

    virtual void Process() = 0;
    virtual void UpdateModule() {}
    virtual bool ShouldActivateModule() const { return isActiveAndEnabled(); }
    virtual void ActivateModule() {}
    virtual void DeactivateModule() {}
    virtual bool IsPointerOverGameObject(int /*pointerId*/) const { return false; }

    // The first valid hit, or an empty one.
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& candidates);
    // Exit to the entered objects the pointer has left, enter to the ones it newly covers, each
    // up to (not including) the common ancestor of the old and new objects.
    static void HandlePointerExitAndEnter(PointerEventData& data, SceneObject* newEnterTarget);

protected:
    BaseEventData& GetBaseEventData();
    // Tell the event system beside it, which keeps its list of modules.
    void OnEnable() override;
    void OnDisable() override;

    std::vector<RaycastResult> raycastResultCache_;

private:
    std::unique_ptr<BaseEventData> baseEventData_;
};

// Touches (and the scroll wheel) as pointers, per finger. A finger's record stays after it lifts
// so that a quick second tap counts as a double click.
class PointerInputModule : public BaseInputModule {
public:
    static constexpr int kMouseLeftId = -1;

    bool IsPointerOverGameObject(int pointerId) const override;
    // The record of a pointer, or null.
    PointerEventData* GetLastPointerEventData(int pointerId) const;

protected:
    PointerEventData& GetPointerData(int id, bool& created);
    void ProcessMove(PointerEventData& pointerEvent);
    void ProcessDrag(PointerEventData& pointerEvent);
    void DeselectIfSelectionChanged(SceneObject* currentOverGo, BaseEventData& pointerEvent);

    std::vector<std::unique_ptr<PointerEventData>> pointerData_;
};

class StandaloneInputModule : public PointerInputModule {
public:
    // Seconds of unscaled time within which a second press of the same object counts on.
    static constexpr float kDoubleClickTime = 0.3f;

    void Process() override;
    void DeactivateModule() override;

private:
    bool SendUpdateEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    void ProcessTouchEvents();
    void ProcessScroll();
    PointerEventData& GetTouchPointerEventData(int fingerId, Vector2 position, bool began, bool ended, bool canceled,
                                               bool& pressed, bool& released);
    void ProcessTouchPress(PointerEventData& pointerEvent, bool pressed, bool released);
};

}  // namespace engine
