#include "ui/event_listener.h"

namespace UI {

EventListener* EventListener::Get(engine::SceneObject* object) {
    if (object == nullptr) return nullptr;
    if (auto* l = object->GetComponent<EventListener>()) return l;
    return object->AddComponent<EventListener>();
}

}  // namespace UI
