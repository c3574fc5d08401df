#pragma once
// Finding children and ancestors of scene objects by name, and layers over a hierarchy.
#include <string_view>

#include "engine/object.h"

class ObjectCommon {
public:
    // The object itself, then its descendants depth first in child order (inactive included); the
    // first whose name is exactly `name`. includeSelf is not used.
    static engine::SceneObject* GetChild(engine::SceneObject* obj, std::string_view name, bool includeSelf = true);

    template <class T>
    static T* GetChildComponent(engine::SceneObject* obj, std::string_view name) {
        engine::SceneObject* child = GetChild(obj, name);
        return child ? child->GetComponent<T>() : nullptr;
    }

    // The nearest ancestor (not the object itself) named exactly `name`.
    static engine::SceneObject* GetParent(engine::SceneObject* obj, std::string_view name);

    static void SetActive(engine::SceneObject* obj, bool active) {
        if (obj) obj->SetActive(active);
    }

    // The object and every descendant, except those already on excludeLayer when it is positive.
    static void SetObjectAndChildrenLayer(engine::SceneObject* obj, int layer, int excludeLayer);
};

class StringUtil {
public:
    // Unit-by-unit comparisons without culture or case rules. UTF-8 texts compare the same way as
    // their UTF-16 forms here, since a prefix or suffix of whole characters matches in both.
    static bool CustomStartsWith(std::string_view value, std::string_view start) {
        return value.size() >= start.size() && value.compare(0, start.size(), start) == 0;
    }
    static bool CustomEndsWith(std::string_view value, std::string_view end) {
        return value.size() >= end.size() && value.compare(value.size() - end.size(), end.size(), end) == 0;
    }
};

// A plain pair of screen dimensions.
struct ScreenSize {
    int Height = 0;
    int Width = 0;
};
