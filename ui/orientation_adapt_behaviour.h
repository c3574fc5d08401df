#pragma once
// Layouts that follow the portrait state. An OrientationAdaptBehaviour registers with the
// orientation manager while it is enabled, is told the current state at once (so it catches up
// with changes it missed while disabled) and applies, on every change, the landscape or portrait
// layout saved for each of its rectangles. Saving, resetting and pruning are authoring aids; the
// running client only applies. Messages go to the engine's log.
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "ui/orientation_manager.h"

// One saved layout of a UI rectangle.
struct OrientationAdapterConfigRectTransform {
    engine::Vector3 localScale = engine::Vector3::one();
    engine::Vector3 anchoredPosition;
    engine::Quaternion localRotation;
    engine::Vector2 pivot{0.5f, 0.5f};
    engine::Vector2 anchorMin{0.5f, 0.5f};
    engine::Vector2 anchorMax{0.5f, 0.5f};
    engine::Vector2 sizeDelta{100.0f, 100.0f};
};

// The thing to adapt and its two layouts.
template <class T, class TConfig>
class OrientationAdapter {
public:
    virtual ~OrientationAdapter() = default;
    virtual void ApplyConfig(bool isPortrait) = 0;
    virtual void SaveConfig(T* component, bool isPortrait) = 0;
    virtual bool IsSameConfig() const = 0;
    virtual void ResetConfig() = 0;

    engine::Ref<T> target;
    TConfig landscapeConfig;
    TConfig portraitConfig;
};

class OrientationRectTransformAdapter : public OrientationAdapter<engine::RectTransform, OrientationAdapterConfigRectTransform> {
public:
    // A missing target is a template error: applying to it raises MissingReferenceError.
    void ApplyConfig(bool isPortrait) override;
    void SaveConfig(engine::RectTransform* component, bool isPortrait) override;
    // Vectors match when their squared distance is below 1e-10, rotations when their dot
    // product exceeds 0.999999.
    bool IsSameConfig() const override;
    // The portrait layout becomes a copy of the landscape one.
    void ResetConfig() override { portraitConfig = landscapeConfig; }
};

class OrientationAdaptBehaviour : public engine::Component, public IOrientationWatchable {
public:
    void OnOrientationChanged(bool isPortrait) override;
    // Drops, last to first, every adapter whose two layouts are the same.
    void RemoveSameConfigAdapters();

    std::vector<OrientationRectTransformAdapter> rectTransformAdapters;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};
