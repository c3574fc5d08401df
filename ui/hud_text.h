#pragma once
// Floating texts over the world, animated over a fixed time by keyframed curves: offsets,
// rotations and a uniform scale of the text object's parent, and the alpha and spacing of the
// mesh text on the same object. All running texts advance in one pass a frame, driven by the
// one HUDTextControl on the UI root after every other late step, on real time (seconds since
// start-up), so a paused game time does not freeze them. The pass is skipped while no text runs.
// When a text's time is up its Lua callback is called once.
//
// Main thread only; every text on the list is enabled (disabling takes it off the list,
// enabling puts it back).
#include <memory>
#include <string>

#include "engine/animation_curve.h"
#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/object.h"
#include "foundation/better_list.h"

class UIMeshText;

class HUDText : public engine::Component {
public:
    using Curve = std::shared_ptr<engine::AnimationCurve>;

    // Takes or adds the text on obj, caches its start values again, stores the animation and
    // runs its first step at once.
    static HUDText* begin(engine::SceneObject* obj, Curve xOffsetCur, Curve yOffsetCur, Curve zOffsetCur, Curve scaleCur,
                          Curve xRotationCur, Curve yRotationCur, Curve zRotationCur, float duration,
                          engine::Vector2 fontOffset, Curve alphaCur, engine::lua::LuaFunction cal);
    // The same without a z offset and rotations.
    static HUDText* begin(engine::SceneObject* obj, float duration, Curve xCur, Curve yCur, Curve scaleCur, Curve alphaCur,
                          engine::Vector2 fontOffset, engine::lua::LuaFunction cal);

    // Back to the start: position, scale and alpha as cached (the rotation stays), one step.
    void Restart();
    // Ends the text without its callback.
    void stop() { stoped = true; }
    // One step: false once the text has ended.
    bool OnUpdate();
    // Caches the start time, the parent's placement and the mesh text.
    void CacheAttr();

    // One pass over every enabled text; restarts from the first when a step took a text off
    // the list (a callback that disables one).
    static void UpdateHudText();

    Curve xoffsetCurveList, yoffsetCurveList, zoffsetCurveList;
    Curve xrotCurveList, yrotCurveList, zrotCurveList;
    Curve scaleCurveList;
    Curve alphaCurveList;
    engine::Vector2 fontOffset;
    float duration = 3.0f;
    engine::lua::LuaFunction luaCallBack;
    double startTime = 0;
    double lastCurveTime = 0;
    engine::Vector3 oriPos, oriScale, oriRot;
    float oriAlpha = 1.0f;
    engine::Ref<engine::SceneObject> cacheTrans;
    engine::Ref<UIMeshText> mesh_text;
    bool stoped = false;
    bool callBack = false;
    bool cached = false;
    float tm = 0, xo = 0, yo = 0, zo = 0, xr = 0, yr = 0, zr = 0, a = 1, s = 1;
    engine::Vector3 offset, rot;
    std::string animationName;
    float animationStartTime = 0;

    static inline BetterList<HUDText*> sHUDTextList;
    static inline bool all_stop = true;
    static inline bool hasRemoved = false;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Begin(float duration, engine::Vector2 fontOffset, engine::lua::LuaFunction cal);
    void Apply(float t);
};

// Advances every HUD text once a frame, after all other late steps.
class HUDTextControl : public engine::Component {
protected:
    void LastLateUpdate() override { HUDText::UpdateHudText(); }
};
