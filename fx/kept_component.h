#pragma once
// The one component of a scene object of its own that lives across scene changes, made with
// its object on first use and remembered in `holder`.
#include "engine/object.h"

template <class T>
T* KeptComponent(engine::Ref<engine::SceneObject>& holder, const char* name) {
    engine::SceneObject* o = holder.Get();
    if (o == nullptr) {
        o = engine::SceneObject::Create(name);
        engine::DontDestroyOnLoad(o);
        holder = o;
        o->AddComponent<T>();
    }
    return o->GetComponent<T>();
}
