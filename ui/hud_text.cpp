/*
 * Animates world texts with curves over real time. begin stores the curves, and Begin caches the
 * parent's placement and takes the first step; after that UpdateHudText walks the shared list, and
 * each OnUpdate turns elapsed time into curve values that Apply writes to the parent and the mesh
 * text. Enabling and disabling edit the list, while begin and Restart clear all_stop to wake the
 * pass.
 */
#include "ui/hud_text.h"

#include <algorithm>
#include <utility>

#include "engine/lua/lua.h"
#include "engine/time.h"
#include "foundation/guard.h"
#include "ui/ui_mesh_text.h"

namespace {

double Now() { return engine::Time::realtimeSinceStartup(); }

}  // namespace

HUDText* HUDText::begin(engine::SceneObject* obj, Curve xOffsetCur, Curve yOffsetCur, Curve zOffsetCur, Curve scaleCur,
                        Curve xRotationCur, Curve yRotationCur, Curve zRotationCur, float duration,
                        engine::Vector2 fontOffset, Curve alphaCur, engine::lua::LuaFunction cal) {
    if (obj == nullptr) return nullptr;
    // A text already on the object is reused, so its curves, duration and callback are replaced; a
    // null curve also replaces an old one.
    HUDText* text = obj->GetComponent<HUDText>();
    if (text == nullptr) text = obj->AddComponent<HUDText>();
    text->xoffsetCurveList = std::move(xOffsetCur);
    text->yoffsetCurveList = std::move(yOffsetCur);
    text->zoffsetCurveList = std::move(zOffsetCur);
    text->scaleCurveList = std::move(scaleCur);
    text->xrotCurveList = std::move(xRotationCur);
    text->yrotCurveList = std::move(yRotationCur);
    text->zrotCurveList = std::move(zRotationCur);
    text->alphaCurveList = std::move(alphaCur);
    text->Begin(duration, fontOffset, std::move(cal));
    return text;
}

HUDText* HUDText::begin(engine::SceneObject* obj, float duration, Curve xCur, Curve yCur, Curve scaleCur, Curve alphaCur,
                        engine::Vector2 fontOffset, engine::lua::LuaFunction cal) {
    // With null rotation curves Apply leaves the parent's rotation alone.
    return begin(obj, std::move(xCur), std::move(yCur), nullptr, std::move(scaleCur), nullptr, nullptr, nullptr, duration,
                 fontOffset, std::move(alphaCur), std::move(cal));
}

void HUDText::Begin(float d, engine::Vector2 font, engine::lua::LuaFunction cal) {
    // Has to precede OnUpdate: the first step measures time from startTime and places the parent
    // relative to oriPos and oriRot, which are taken here.
    CacheAttr();
    stoped = false;
    callBack = false;
    duration = d;
    luaCallBack = std::move(cal);
    fontOffset = font;
    OnUpdate();
    all_stop = false;
}

void HUDText::CacheAttr() {
    startTime = Now();
    // The animation moves the parent, not the text's own object. Without a parent these fields
    // keep what they held.
    if (engine::SceneObject* parent = sceneObject()->parent()) {
        cacheTrans = parent;
        oriPos = parent->localPosition();
        oriScale = parent->localScale();
        oriRot = parent->localEulerAngles();
    }
    mesh_text = sceneObject()->GetComponent<UIMeshText>();
    cached = true;
}

void HUDText::Start() {
    // A text set up through begin is cached already; caching again would reset startTime and take
    // the animated position as the origin.
    if (!cached) CacheAttr();
}

void HUDText::OnEnable() {
    // A text listed twice would be stepped twice in a pass.
    if (!sHUDTextList.Contains(this)) sHUDTextList.Add(this);
}

void HUDText::OnDisable() {
    // Tells a running pass that indices have shifted. Raised outside a pass it has no effect, as
    // UpdateHudText clears it first.
    if (sHUDTextList.Remove(this)) hasRemoved = true;
}

void HUDText::Restart() {
    startTime = Now();
    stoped = false;
    callBack = false;
    if (engine::SceneObject* parent = cacheTrans.Get()) {
        parent->SetLocalPosition(oriPos);
        parent->SetLocalScale(oriScale);
    }
    if (UIMeshText* text = mesh_text.Get()) text->ChangeAlpha(oriAlpha);
    OnUpdate();
    all_stop = false;
}

bool HUDText::OnUpdate() {
    if (stoped) return false;
    // With duration 3 and steps at 2.9, 3.1 and 3.2 seconds, the step at 3.1 is drawn because the
    // previous one was at 2.9, and the step at 3.2 ends the text.
    const double now = Now();
    // The first step past the end is still drawn; the one after ends the text.
    if (now - startTime > duration && lastCurveTime - startTime > duration) {
        if (luaCallBack && !callBack) {
            // Marked before the call, so a nested step from inside the callback does not call it
            // again.
            callBack = true;
            GuardCall([&] { luaCallBack(); }, "HUDText {0} callback failed: {1}", sceneObject()->name());
        }
        stoped = true;
        return false;
    }
    lastCurveTime = now;
    Apply(static_cast<float>(now - startTime));
    return true;
}

void HUDText::Apply(float t) {
    tm = t;
    engine::SceneObject* parent = cacheTrans.Get();
    // A channel without a curve keeps its member's value, 0 at first: on a new text with just a y
    // curve at 5, a parent cached at (1, 2, 0) goes to (1, 7, 0).
    if (xoffsetCurveList) xo = xoffsetCurveList->Evaluate(t);
    if (yoffsetCurveList) yo = yoffsetCurveList->Evaluate(t);
    if (zoffsetCurveList) zo = zoffsetCurveList->Evaluate(t);
    if ((xoffsetCurveList || yoffsetCurveList || zoffsetCurveList) && parent != nullptr) {
        offset = {xo, yo, zo};
        parent->SetLocalPosition(oriPos + offset);
    }
    if (xrotCurveList) xr = xrotCurveList->Evaluate(t);
    if (yrotCurveList) yr = yrotCurveList->Evaluate(t);
    if (zrotCurveList) zr = zrotCurveList->Evaluate(t);
    if ((xrotCurveList || yrotCurveList || zrotCurveList) && parent != nullptr) {
        rot = {xr, yr, zr};
        parent->SetLocalEulerAngles(oriRot + rot);
    }
    UIMeshText* text = mesh_text.Get();
    if (text != nullptr) text->ExtraOffset = fontOffset;
    if (alphaCurveList) {
        a = std::max(alphaCurveList->Evaluate(t), 0.0f);
        if (text != nullptr) text->ChangeAlpha(a);
    }
    if (scaleCurveList) {
        s = scaleCurveList->Evaluate(t);
        // Replaces the parent's scale instead of multiplying oriScale: s = 1 on a parent cached at
        // scale 2 gives 1.
        if (parent != nullptr) parent->SetLocalScale({s, s, s});
    }
}

void HUDText::UpdateHudText() {
    if (all_stop) return;
    hasRemoved = false;
    bool running = false;
    for (int32_t i = 0; i < sHUDTextList.size;) {
        if (sHUDTextList[i]->OnUpdate()) running = true;
        if (hasRemoved) {
            // A step took a text off the list: what followed it has moved, so walk again.
            hasRemoved = false;
            // Texts stepped before the removal are stepped again in this pass; those that have
            // ended return false at once through stoped.
            i = 0;
            continue;
        }
        ++i;
    }
    all_stop = !running;
}
