/*
 * Implements three families of short UI calls over one shared template, so that they check and log
 * missing targets alike. A call enters through a static method generated by the macro, goes to the
 * constant Ops value of its class, and there Need turns the target into a scene object or logs and
 * gives null. The calls that exist only for rectangles are written out by hand and use NeedRect,
 * because they need the rectangle itself and not its object. No state is kept between calls. A
 * missing target ends a call without an exception; only a failed required search throws.
 */
#include "ui/ui_object_utils.h"

#include <stdexcept>
#include <string>

#include "engine/object.h"
#include "engine/rect_transform.h"
#include "foundation/qlog.h"
#include "ui/ui_util.h"

namespace UI {

namespace {

// The two overloads let Need and Ops be written once: the target's type picks the conversion. A
// scene object is passed through as it is, null included.
engine::SceneObject* ObjectOf(engine::SceneObject* o) { return o; }
// The null test must come before sceneObject(), since Need relies on getting null back for a
// missing rectangle.
engine::SceneObject* ObjectOf(engine::RectTransform* r) { return r ? r->sceneObject() : nullptr; }

// The object, or null after logging that the call had none.
template <class T>
engine::SceneObject* Need(T x, const char* cls, const char* call) {
    engine::SceneObject* o = ObjectOf(x);
    if (o == nullptr) QLog::LogError("{0}.{1}: no object; nothing is done", cls, call);
    return o;
}

// Returns its argument, so that callers can test the result and then use their own pointer. The
// class name is fixed in the message because only UIRtfUtil calls it.
engine::RectTransform* NeedRect(engine::RectTransform* r, const char* call) {
    if (r == nullptr) QLog::LogError("UIRtfUtil.{0}: no rectangle; nothing is done", call);
    return r;
}

// The operations shared by the three classes.
template <class T>
struct Ops {
    // Class name as scripts know it, used only in messages. It has to outlive the Ops value, which
    // the string literals below do.
    const char* cls;

    void SetName(T x, std::string_view name) const {
        // The std::string is built only when the names differ, so setting the same name again
        // costs one comparison.
        if (engine::SceneObject* o = Need(x, cls, "SetName"); o && o->name() != name) o->SetName(std::string(name));
    }
    void SetActive(T x, bool flag) const {
        // Compares the object's own flag, not whether it is active in the scene. With an inactive
        // parent and an own flag of true, SetActive(true) writes nothing.
        if (engine::SceneObject* o = Need(x, cls, "SetActive"); o && o->activeSelf() != flag) o->SetActive(flag);
    }
    // Two failures end differently: a missing start object is logged and gives null even when
    // `required` is set, while a path that leads nowhere gives null or throws depending on
    // `required`.
    engine::SceneObject* FindObject(T x, std::string_view path, bool required) const {
        engine::SceneObject* o = Need(x, cls, "FindObject");
        if (o == nullptr) return nullptr;
        engine::SceneObject* found = o->FindByPath(path);
        if (found == nullptr && required)
            throw std::runtime_error(std::string(cls) + ".FindObject: nothing at '" + std::string(path) + "' below '" +
                                     o->name() + "'");
        return found;
    }
    void SetParent(T x, engine::SceneObject* parent) const {
        engine::SceneObject* o = Need(x, cls, "SetParent");
        if (o == nullptr) return;
        // A null parent is refused here and never reaches the engine, so this call cannot be used
        // to detach an object to the scene root.
        if (parent == nullptr) {
            QLog::LogError("{0}.SetParent: no parent for '{1}'; nothing is done", cls, o->name());
            return;
        }
        // The false asks the engine not to preserve the world placement; the local values stay and
        // the object moves along with its new parent.
        o->SetParent(parent, false);
    }
    // World position, unlike SetLocalPos. The two-number forms in the macro pass 0 for z, so they
    // overwrite an existing depth: SetPos(x, 3, 4) on an object at z 7 writes (3, 4, 0).
    void SetPos(T x, engine::Vector3 p) const {
        if (engine::SceneObject* o = Need(x, cls, "SetPos")) o->SetPosition(p);
    }
    void SetLocalPos(T x, engine::Vector3 p) const {
        if (engine::SceneObject* o = Need(x, cls, "SetLocalPos")) o->SetLocalPosition(p);
    }
    void SetRotation(T x, engine::Vector3 euler) const {
        if (engine::SceneObject* o = Need(x, cls, "SetRotation")) o->SetLocalEulerAngles(euler);
    }
    void SetScale(T x, engine::Vector3 s) const {
        if (engine::SceneObject* o = Need(x, cls, "SetScale")) o->SetLocalScale(s);
    }
};

// One stateless table per class. kObj and kTf have the same type and differ only in the name they
// log; whether FindObject must succeed is decided by the macro's last argument, not here.
constexpr Ops<engine::SceneObject*> kObj{"UIObjUtil"};
constexpr Ops<engine::SceneObject*> kTf{"UITfUtil"};
constexpr Ops<engine::RectTransform*> kRtf{"UIRtfUtil"};

}  // namespace

// Writes the ten shared methods of one class as forwards to its Ops value. It has to match the
// declaring macro in the header: a method added there needs a line here as well, or calls to it
// fail to link.
#define XC_UI_OBJECT_OPS_IMPL(Class, Target, ops, required)                                                        \
    void Class::SetName(Target x, std::string_view name) { ops.SetName(x, name); }                                 \
    void Class::SetActive(Target x, bool flag) { ops.SetActive(x, flag); }                                         \
    engine::SceneObject* Class::FindObject(Target x, std::string_view path) { return ops.FindObject(x, path, required); } \
    void Class::SetParent(Target x, engine::SceneObject* parent) { ops.SetParent(x, parent); }                     \
    void Class::SetPos(Target x, float px, float py) { ops.SetPos(x, {px, py, 0}); }                               \
    void Class::SetPosV3(Target x, float px, float py, float pz) { ops.SetPos(x, {px, py, pz}); }                  \
    void Class::SetLocalPos(Target x, float px, float py) { ops.SetLocalPos(x, {px, py, 0}); }                     \
    void Class::SetLocalPosV3(Target x, float px, float py, float pz) { ops.SetLocalPos(x, {px, py, pz}); }        \
    void Class::SetRotation(Target x, float ex, float ey, float ez) { ops.SetRotation(x, {ex, ey, ez}); }          \
    void Class::SetScale(Target x, float sx, float sy, float sz) { ops.SetScale(x, {sx, sy, sz}); }

// Only UIObjUtil passes false, so its FindObject answers null for an empty path result; the other
// two throw.
XC_UI_OBJECT_OPS_IMPL(UIObjUtil, engine::SceneObject*, kObj, false)
XC_UI_OBJECT_OPS_IMPL(UITfUtil, engine::SceneObject*, kTf, true)
XC_UI_OBJECT_OPS_IMPL(UIRtfUtil, engine::RectTransform*, kRtf, true)
#undef XC_UI_OBJECT_OPS_IMPL

// ---- UIObjUtil ----

void UIObjUtil::Destroy(engine::SceneObject* object) {
    // Need is used for its check and its log line alone; the returned object is the argument
    // itself.
    if (Need(object, "UIObjUtil", "Destroy")) engine::Destroy(object);
}

void UIObjUtil::DestroyComponent(engine::Component* component) {
    if (component == nullptr) {
        QLog::LogError("UIObjUtil.DestroyComponent: no component; nothing is done");
        return;
    }
    // Deferred by the engine, so the component can still be reached for the rest of the frame, in
    // contrast to the immediate form below.
    engine::Destroy(component);
}

void UIObjUtil::DestroyComponentImmediate(engine::Component* component) {
    if (component == nullptr) {
        QLog::LogError("UIObjUtil.DestroyComponentImmediate: no component; nothing is done");
        return;
    }
    // The component is gone when this returns, so the caller must not touch its pointer
    // afterwards.
    engine::DestroyImmediate(component);
}

// ---- UIRtfUtil ----

void UIRtfUtil::SetOffsetMax(engine::RectTransform* rect, float x, float y) {
    if (NeedRect(rect, "SetOffsetMax")) rect->SetOffsetMax({x, y});
}

void UIRtfUtil::SetOffsetMin(engine::RectTransform* rect, float x, float y) {
    if (NeedRect(rect, "SetOffsetMin")) rect->SetOffsetMin({x, y});
}

void UIRtfUtil::SetSizeDelta(engine::RectTransform* rect, float x, float y) {
    if (NeedRect(rect, "SetSizeDelta")) rect->SetSizeDelta({x, y});
}

void UIRtfUtil::SetAnchoredPosition(engine::RectTransform* rect, float x, float y) {
    if (NeedRect(rect, "SetAnchoredPosition")) rect->SetAnchoredPosition({x, y});
}

void UIRtfUtil::SetAnchoredPosition3D(engine::RectTransform* rect, float x, float y, float z) {
    if (NeedRect(rect, "SetAnchoredPosition3D")) rect->SetAnchoredPosition3D({x, y, z});
}

void UIRtfUtil::SetAnchorMax(engine::RectTransform* rect, float x, float y) {
    if (NeedRect(rect, "SetAnchorMax")) rect->SetAnchorMax({x, y});
}

void UIRtfUtil::SetAnchorMin(engine::RectTransform* rect, float x, float y) {
    if (NeedRect(rect, "SetAnchorMin")) rect->SetAnchorMin({x, y});
}

namespace {

// Shared body of the two edge calls. `axis` picks the size delta component to keep, 0 for x and 1
// for y, and `call` names the public method in messages.
void InsetFromEdge(engine::RectTransform* rect, int edge, float inset, int axis, const char* call) {
    if (!NeedRect(rect, call)) return;
    // The edge comes in as a plain number and is cast to an enum below, so values outside 0 to 3
    // have to be stopped first.
    if (edge < 0 || edge > 3) {
        QLog::LogError("UIRtfUtil.{0}: edge {1} is not 0 (left), 1 (right), 2 (top) or 3 (bottom); nothing is done", call,
                       edge);
        return;
    }
    // The engine call sets inset and size together, so the present size is read and handed back.
    // With a size delta of (200, 50), edge 0, inset 10 and axis 0, the rectangle sits 10 from the
    // left edge with width 200.
    rect->SetInsetAndSizeFromParentEdge(static_cast<engine::RectTransform::Edge>(edge), inset, rect->sizeDelta()[axis]);
}

}  // namespace

void UIRtfUtil::SetHorizontalAnchors(engine::RectTransform* rect, int edge, float inset) {
    InsetFromEdge(rect, edge, inset, 0, "SetHorizontalAnchors");
}

void UIRtfUtil::SetVerticalAnchors(engine::RectTransform* rect, int edge, float inset) {
    InsetFromEdge(rect, edge, inset, 1, "SetVerticalAnchors");
}

void UIRtfUtil::SetHorizontalPivot(engine::RectTransform* rect, float size) {
    // Despite the method's name the pivot is not written; the engine changes the width around it
    // and leaves the anchors alone.
    if (NeedRect(rect, "SetHorizontalPivot"))
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, size);
}

void UIRtfUtil::SetVerticalPivot(engine::RectTransform* rect, float size) {
    if (NeedRect(rect, "SetVerticalPivot")) rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, size);
}

// Zero offsets put both corners on their anchors, and equal anchors at one half bring those
// together in the parent's middle, which leaves no width or height.
void UIRtfUtil::SetCenterAnchors(engine::RectTransform* rect) {
    if (!NeedRect(rect, "SetCenterAnchors")) return;
    // The offset calls take x and y only, so this is the step that clears the depth.
    rect->SetAnchoredPosition3D({0, 0, 0});
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
    rect->SetAnchorMin(UIUtil::HalfV2);
    rect->SetAnchorMax(UIUtil::HalfV2);
}

// With offsets of zero the corners lie exactly on the anchors; anchors at (0, 0) and (1, 1) are
// the parent's own corners, so the rectangle follows later changes of the parent's size.
void UIRtfUtil::SetFullScreenAnchors(engine::RectTransform* rect) {
    if (!NeedRect(rect, "SetFullScreenAnchors")) return;
    rect->SetAnchoredPosition3D({0, 0, 0});
    rect->SetSizeDelta({0, 0});
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
}

}  // namespace UI
