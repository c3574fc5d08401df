#pragma once
// Scene input for the Lua logic: touches on the parts of the screen no UI element catches, the
// terrain under a screen point, the device acceleration, and the back key as the host's exit
// dialog. Main thread only.
//
// The catcher is one invisible full-screen graphic, "SceneEventDispatcher", under the lowest UI
// layer, so every view above it takes the touches it covers. Each Lua handler is optional; an
// absent one ignores its event.
#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/object.h"
#include "foundation/singleton.h"

namespace engine {
class PointerEventData;
}

class InputEventManager : public Singleton<InputEventManager> {
public:
    static constexpr float kCatcherWidth = 1440.0f;
    static constexpr float kCatcherHeight = 720.0f;
    static constexpr float kRayLength = 3000.0f;
    static constexpr int kNearestSteps = 201;

    // The catcher object; empty until built, and again once destroyed.
    static inline engine::Ref<engine::SceneObject> SceneEventDispatcher;

    // Builds the catcher first when it does not exist (or was destroyed). Instance() does not.
    using Singleton<InputEventManager>::GetInstance;
    static InputEventManager* GetInstance();

    // The back key released in this frame asks the host for its exit dialog.
    void OnUpdate(float deltaTime);

    // The terrain point under a screen point; zero without a main camera or without a hit.
    engine::Vector3 GetHitTerrianPos(float x, float y, float z);
    // From the screen point `target` back towards the screen position of `src` (and beyond it)
    // in 5 % steps, the first terrain point whose walk cell is free; zero when there is none.
    engine::Vector3 GetNearnestAvailablePos(engine::Vector3 src, engine::Vector3 target);
    bool IsCanReach() const { return m_isCanReach; }
    engine::Vector3 GetAcceleration() const;

    // Binds the catcher's pointer events to the Lua handlers.
    void Init();

    // Logs what Lua holds: the scripts' own global-table dump ("PrintLuaGloabTable", when they
    // define one), then the binding layer's objects counted by class. Needs no instance, so the
    // performance log can run it as a plain function.
    static void PrintObjectLog();

    engine::lua::LuaFunction onClick;
    engine::lua::LuaFunction onPress;
    engine::lua::LuaFunction onRelease;
    engine::lua::LuaFunction onDrag;
    engine::lua::LuaFunction onDragStart;
    engine::lua::LuaFunction onDragEnd;
    engine::lua::LuaFunction onSlide;  // kept for Lua; no event calls it

    bool m_isCanReach = false;

private:
    static void BuildCatcher();
    bool RaycastTerrain(engine::Vector3 screenPoint, engine::Vector3& hit) const;
};
