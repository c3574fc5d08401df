/*
 * Binds RectTransform to Lua, passing script writes through the C++ setters so that they mark the
 * layout dirty just as engine code does. Corner arrays are copied into vectors for the script, and
 * edge and axis numbers are checked before they become enum values.
 */
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/rect_transform.h"

// Rectangles of UI objects; scripts read them and set them through the UI utilities too.
void BindRectTransformLua(lua_State* L) {
    using engine::RectTransform;
    using engine::Vector2;
    using engine::Vector3;
    // The rect property has no setter because it is derived from the anchors, sizeDelta and pivot;
    // scripts change it through those, the offsets or the two sizing methods.
    engine::lua::ClassBuilder<RectTransform, engine::Component>(L, "RectTransform")
        .Property("anchorMin", &RectTransform::anchorMin, [](RectTransform& r, Vector2 v) { r.SetAnchorMin(v); })
        .Property("anchorMax", &RectTransform::anchorMax, [](RectTransform& r, Vector2 v) { r.SetAnchorMax(v); })
        .Property("anchoredPosition", &RectTransform::anchoredPosition,
                  [](RectTransform& r, Vector2 v) { r.SetAnchoredPosition(v); })
        .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D,
                  [](RectTransform& r, Vector3 v) { r.SetAnchoredPosition3D(v); })
        .Property("sizeDelta", &RectTransform::sizeDelta, [](RectTransform& r, Vector2 v) { r.SetSizeDelta(v); })
        .Property("pivot", &RectTransform::pivot, [](RectTransform& r, Vector2 v) { r.SetPivot(v); })
        .Property("offsetMin", &RectTransform::offsetMin, [](RectTransform& r, Vector2 v) { r.SetOffsetMin(v); })
        .Property("offsetMax", &RectTransform::offsetMax, [](RectTransform& r, Vector2 v) { r.SetOffsetMax(v); })
        .Property("rect", &RectTransform::rect)
        .Method("GetWorldCorners",
                [](RectTransform& r) {
                    // Reading the corners resolves any pending layout, so a script sees the effect
                    // of properties it has just set.
                    auto c = r.GetWorldCorners();
                    return std::vector<Vector3>(c.begin(), c.end());
                })
        .Method("GetLocalCorners",
                [](RectTransform& r) {
                    // These are relative to the pivot: a 100 by 50 rectangle with a centred pivot
                    // starts at (-50, -25, 0).
                    auto c = r.GetLocalCorners();
                    return std::vector<Vector3>(c.begin(), c.end());
                })
        .Method("SetInsetAndSizeFromParentEdge",
                [](RectTransform& r, int edge, float inset, float size) {
                    // Without this check, 4 would match no named edge and be laid out as if it
                    // were Left.
                    if (edge < 0 || edge > 3) throw std::invalid_argument("edge must be 0 (left), 1 (right), 2 (top) or 3 (bottom)");
                    r.SetInsetAndSizeFromParentEdge(static_cast<RectTransform::Edge>(edge), inset, size);
                })
        .Method("SetSizeWithCurrentAnchors", [](RectTransform& r, int axis, float size) {
            // The axis is used directly as a component index into Vector2, so a value other than 0
            // or 1 would index outside it.
            if (axis < 0 || axis > 1) throw std::invalid_argument("axis must be 0 (horizontal) or 1 (vertical)");
            r.SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
        });
}
