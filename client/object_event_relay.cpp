#include "client/object_event_relay.h"

#include "client/smooth_module.h"
#include "engine/assets/component_registry.h"
#include "engine/lua/lua.h"
#include "engine/physics.h"

// ---- ObjectEventRelay ----

ObjectEventRelay::~ObjectEventRelay() {
    for (LuaFunction& f : registered_)
        if (f.IsAlive()) f.Dispose();
}

void ObjectEventRelay::Add(Handlers& list, const LuaFunction& f) {
    if (!f.IsAlive()) return;
    list.push_back(f);
    registered_.push_back(f);
}

void ObjectEventRelay::Run(const Handlers& list) {
    // By index over the count at the start: a handler may register more, which run next time.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        LuaFunction f = list[i];
        f();
    }
}

void ObjectEventRelay::RunWith(const Handlers& list, engine::Collider& other) {
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        LuaFunction f = list[i];
        f(other.sceneObject());
    }
}

ObjectEventRelay::Hook ObjectEventRelay::HookOf(const LuaFunction& f) {
    if (!f.IsAlive()) return nullptr;
    return [f](engine::SceneObject* o) { f(o); };
}

void ObjectEventRelay::SetVisibleHook(const LuaFunction& f) {
    visibleHookLua_ = f;
    visibleHook = HookOf(f);
}

void ObjectEventRelay::SetInvisibleHook(const LuaFunction& f) {
    invisibleHookLua_ = f;
    invisibleHook = HookOf(f);
}

void ObjectEventRelay::OnDestroy() {
    // The functions are released even when a destroy handler raises an error, which still
    // reaches the engine afterwards.
    struct ReleaseAll {
        ObjectEventRelay& r;
        ~ReleaseAll() {
            for (LuaFunction& f : r.registered_)
                if (f.IsAlive()) f.Dispose();
            r.registered_.clear();
            for (Handlers* h : {&r.startHandlers, &r.updateHandlers, &r.destroyHandlers, &r.triggerEnterHandlers,
                                &r.triggerStayHandlers, &r.triggerExitHandlers, &r.visibleHandlers,
                                &r.invisibleHandlers})
                h->clear();
        }
    } release{*this};
    Run(destroyHandlers);
}

void ObjectEventRelay::OnBecameVisible() {
    if (IsVisible) return;
    Run(visibleHandlers);
    // On a struggling device the invisible hook stands in, so scripts can keep the object cheap.
    bool low = SmoothModule::Instance()->m_client_smooth_level == static_cast<int>(SmoothLevel::SLow);
    Hook hook = low ? invisibleHook : visibleHook;
    if (hook) hook(sceneObject());
    IsVisible = true;
}

void ObjectEventRelay::OnBecameInvisible() {
    if (!IsVisible) return;
    Run(invisibleHandlers);
    if (Hook hook = invisibleHook) hook(sceneObject());
    IsVisible = false;
}

// Scripts add both components by name (SceneObject:AddComponent).
void RegisterObjectEventRelayComponents() {
    engine::ComponentRegistry::Register<ObjectEventRelay>("ObjectEventRelay");
    engine::ComponentRegistry::Register<VisibilityReporter>("VisibilityReporter");
}
