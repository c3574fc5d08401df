#pragma once
// Engine events of a scene object carried over to Lua.
//
// ObjectEventRelay: scripts register Lua functions per event (start, every frame, destruction,
// trigger contacts, becoming visible or invisible). Handlers of an event run in registration
// order, once per registration. The relay owns every function registered through it and
// releases them all when it is destroyed, also those that never ran. The two hooks are set by
// scripts as properties and are not owned by the relay.
//
// VisibilityReporter (core/visibility_reporter.h) is the lean variant for many objects.
#include <functional>
#include <vector>

#include "core/visibility_reporter.h"
#include "engine/lua/reference.h"
#include "engine/object.h"

class ObjectEventRelay : public engine::Component {
public:
    using LuaFunction = engine::lua::LuaFunction;
    // A hook on the relay's scene object.
    using Hook = std::function<void(engine::SceneObject*)>;

    // A relay that never woke (its object was never active) gets no OnDestroy; its functions go
    // here.
    ~ObjectEventRelay() override;

    void RigisterStartCall(const LuaFunction& f) { Add(startHandlers, f); }
    void RigisterUpdateCall(const LuaFunction& f) { Add(updateHandlers, f); }
    void RigisterOnDestroy(const LuaFunction& f) { Add(destroyHandlers, f); }
    void RigisterTriggerEnter(const LuaFunction& f) { Add(triggerEnterHandlers, f); }
    void RigisterTriggerStay(const LuaFunction& f) { Add(triggerStayHandlers, f); }
    void RigisterTriggerExit(const LuaFunction& f) { Add(triggerExitHandlers, f); }
    void RigisterBecameVisibleCall(const LuaFunction& f) { Add(visibleHandlers, f); }
    void RigisterBecameInVisibleCall(const LuaFunction& f) { Add(invisibleHandlers, f); }

    Hook visibleHook;
    Hook invisibleHook;
    // Lua sets the hooks as functions; the hook then calls it with the scene object.
    void SetVisibleHook(const LuaFunction& f);
    void SetInvisibleHook(const LuaFunction& f);
    const LuaFunction& visibleHookFunction() const { return visibleHookLua_; }
    const LuaFunction& invisibleHookFunction() const { return invisibleHookLua_; }

    bool IsVisible = false;
    // Every function registered through this relay, in registration order.
    const std::vector<LuaFunction>& registeredFunctions() const { return registered_; }

protected:
    void Start() override { Run(startHandlers); }
    void Update() override { Run(updateHandlers); }
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override { RunWith(triggerEnterHandlers, other); }
    void OnTriggerStay(engine::Collider& other) override { RunWith(triggerStayHandlers, other); }
    void OnTriggerExit(engine::Collider& other) override { RunWith(triggerExitHandlers, other); }
    void OnBecameVisible() override;
    void OnBecameInvisible() override;

private:
    using Handlers = std::vector<LuaFunction>;
    void Add(Handlers& list, const LuaFunction& f);
    // An error raised by a handler ends the event there: later handlers do not run for it.
    static void Run(const Handlers& list);
    static void RunWith(const Handlers& list, engine::Collider& other);
    static Hook HookOf(const LuaFunction& f);

    Handlers startHandlers, updateHandlers, destroyHandlers;
    Handlers triggerEnterHandlers, triggerStayHandlers, triggerExitHandlers;
    Handlers visibleHandlers, invisibleHandlers;
    std::vector<LuaFunction> registered_;
    LuaFunction visibleHookLua_, invisibleHookLua_;
};

// Lets templates and scripts name both components; the composition root calls it at start-up.
void RegisterObjectEventRelayComponents();
