/*
 * Turns touches into a drag call per frame on the object under the finger. Step runs at the
 * beginning of a frame and works in a fixed order: let go of a finished press, start a new one,
 * then call the handlers. One finger is followed at a time, and its object is picked once, when it
 * goes down.
 */
#include "engine/pointer_drag.h"

#include <algorithm>
#include <vector>

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/player.h"

namespace engine {

namespace {

// A fingerId of -1 means no press. A finger that hit nothing is still held with an empty pressed,
// so other fingers are ignored until it lifts.
struct DragState {
    Ref<SceneObject> pressed;
    int fingerId = -1;
};

DragState& State() {
    // Allocated and never freed, so no destructor runs at process exit while other code might
    // still use it.
    static auto* s = new DragState;
    return *s;
}

SceneObject* Pick(Vector2 pointer) {
    std::vector<Camera*> cameras = Camera::allCameras();
    // Higher depth comes first, and the stable sort keeps cameras of equal depth in their listed
    // order.
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth() > b->depth(); });
    for (Camera* c : cameras) {
        const Rect r = c->rect();
        const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
        // The camera rect is in fractions of the screen: on a 1000 x 500 screen, x 0.5 with width
        // 0.5 covers pixels from 500 to 1000.
        if (!Rect{r.x * w, r.y * h, r.width * w, r.height * h}.Contains(pointer)) continue;
        RaycastHit hit;
        if (Physics::Raycast(c->ScreenPointToRay({pointer.x, pointer.y, 0.0f}), hit, c->farClipPlane(),
                             static_cast<int>(c->cullingMask())) &&
            hit.collider != nullptr)
            return hit.collider->sceneObject();
    }
    return nullptr;
}

void Step() {
    DragState& s = State();
    const std::vector<Touch>& touches = Input::touches();
    // Releasing comes before picking, so another finger that begins in the same frame can take
    // over at once.
    if (s.fingerId >= 0) {
        auto it = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == s.fingerId; });
        if (it == touches.end() || it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) {
            s = {};
        }
    }
    if (s.fingerId < 0) {
        for (const Touch& t : touches) {
            if (t.phase != TouchPhase::Began) continue;
            s.fingerId = t.fingerId;
            s.pressed = Ref<SceneObject>(Pick(t.position));
            break;
        }
    }
    SceneObject* o = s.pressed.Get();
    // An inactive object gets no calls but stays pressed, so dragging resumes if it is activated
    // while the finger is down.
    if (o == nullptr || !o->activeInHierarchy()) return;
    // Handlers may add or remove components: collected first, each checked alive before its call.
    std::vector<Ref<Component>> handlers;
    for (int i = 0; i < o->componentCount(); ++i) {
        Component* c = o->GetComponentAt(i);
        if (dynamic_cast<PointerDragHandler*>(c) != nullptr) handlers.emplace_back(c);
    }
    for (const Ref<Component>& h : handlers) {
        Component* c = h.Get();
        if (c != nullptr && c->isActiveAndEnabled()) dynamic_cast<PointerDragHandler*>(c)->OnPointerDrag();
    }
}

void Reset() { State() = {}; }

}  // namespace

namespace pointer_drag {

void Install() {
    detail::RegisterSystemStep(FramePhase::BeginFrame, system_order::kPointerDrag, &Step);
    detail::RegisterSystemReset(&Reset);
}

SceneObject* Pressed() { return State().pressed.Get(); }

}  // namespace pointer_drag

}  // namespace engine
