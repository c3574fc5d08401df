#pragma once
// Short calls on scene objects (UIObjUtil), their transforms (UITfUtil; a scene object is its
// own transform here) and rectangle transforms (UIRtfUtil), for Lua and framework code. The
// calls of the same name do the same to the object. Names and active flags are only written when
// they differ. Main thread only.
//
// A null object, rectangle or component changes nothing and is logged. FindObject of UIObjUtil
// answers null when nothing lies at the path; those of UITfUtil and UIRtfUtil require an object
// there and throw std::runtime_error otherwise (an error of the calling script).
#include <string_view>

#include "engine/math.h"

namespace engine {
class Component;
class RectTransform;
class SceneObject;
}  // namespace engine

namespace UI {

// The operations of all three, on the object (or the object of a transform).
#define XC_UI_OBJECT_OPS(Target)                                                   \
    static void SetName(Target x, std::string_view name);                          \
    static void SetActive(Target x, bool flag);                                    \
    static engine::SceneObject* FindObject(Target x, std::string_view path);       \
    /* Keeps the local position, rotation and scale, not the world ones. */        \
    static void SetParent(Target x, engine::SceneObject* parent);                  \
    static void SetPos(Target x, float px, float py);                              \
    static void SetPosV3(Target x, float px, float py, float pz);                  \
    static void SetLocalPos(Target x, float px, float py);                         \
    static void SetLocalPosV3(Target x, float px, float py, float pz);             \
    /* Local Euler angles in degrees. */                                           \
    static void SetRotation(Target x, float ex, float ey, float ez);               \
    static void SetScale(Target x, float sx, float sy, float sz);

class UIObjUtil {
public:
    XC_UI_OBJECT_OPS(engine::SceneObject*)
    // After the current frame's update.
    static void Destroy(engine::SceneObject* object);
    static void DestroyComponent(engine::Component* component);
    // At once.
    static void DestroyComponentImmediate(engine::Component* component);
};

class UITfUtil {
public:
    XC_UI_OBJECT_OPS(engine::SceneObject*)
};

class UIRtfUtil {
public:
    XC_UI_OBJECT_OPS(engine::RectTransform*)

    // Upper-right / lower-left corner relative to the anchors.
    static void SetOffsetMax(engine::RectTransform* rect, float x, float y);
    static void SetOffsetMin(engine::RectTransform* rect, float x, float y);
    static void SetSizeDelta(engine::RectTransform* rect, float x, float y);
    static void SetAnchoredPosition(engine::RectTransform* rect, float x, float y);
    static void SetAnchoredPosition3D(engine::RectTransform* rect, float x, float y, float z);
    static void SetAnchorMax(engine::RectTransform* rect, float x, float y);
    static void SetAnchorMin(engine::RectTransform* rect, float x, float y);
    // At `inset` from the parent's edge (left 0, right 1, top 2, bottom 3), keeping the current
    // width (horizontal) or height (vertical) of the size delta. Other edges change nothing.
    static void SetHorizontalAnchors(engine::RectTransform* rect, int edge, float inset);
    static void SetVerticalAnchors(engine::RectTransform* rect, int edge, float inset);
    // The width / height with the current anchors.
    static void SetHorizontalPivot(engine::RectTransform* rect, float size);
    static void SetVerticalPivot(engine::RectTransform* rect, float size);
    // A zero-size rectangle at the parent's centre.
    static void SetCenterAnchors(engine::RectTransform* rect);
    // Covers the parent.
    static void SetFullScreenAnchors(engine::RectTransform* rect);
};

#undef XC_UI_OBJECT_OPS

}  // namespace UI
