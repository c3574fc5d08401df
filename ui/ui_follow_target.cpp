/*
 * Projects a target's world position through the game camera and moves the component's own object
 * to the matching screen spot. FrameStep drives it all: it deals with a lost target, refreshes the
 * static matrices once a frame, then takes one of two paths. The older path writes a world
 * position from mx. The newer one consults DistanceRule when controlShow is set, then
 * PlaceByDesignUnits turns the simple_mx result into canvas units.
 */
#include "ui/ui_follow_target.h"

#include <cmath>

#include "engine/application.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "ui/ui_define.h"
#include "ui/ui_manager.h"

namespace {

// Hiding moves the child to z = kHiddenZ (-2001), just past this limit, and does not deactivate
// it.
bool Shown(const engine::SceneObject* o) { return o->localPosition().z > -2000.0f; }
bool Outside(float v, float limit) { return v < -limit || v > limit; }

engine::Camera* UICameraOfRoot() { return UI::UIManager::Instance()->GetUICamera(); }

}  // namespace

void UIFollowTarget::Create(engine::SceneObject* src, engine::SceneObject* tar, bool is_next, std::optional<int> show_height) {
    if (src == nullptr || tar == nullptr) return;
    // A second call on the same src retargets the existing component; without show_height its
    // showHeight stays as it was.
    UIFollowTarget* f = src->GetComponent<UIFollowTarget>();
    if (f == nullptr) f = src->AddComponent<UIFollowTarget>();
    f->target = tar;
    f->nextEdition = is_next;
    if (show_height) f->showHeight = *show_height;
}

void UIFollowTarget::ChangeShowScaleSpeed(float show_scale_speed, float out_size) {
    // Both values are static, so a change reaches every follower, including those already growing.
    if (show_scale_speed > 0) mShowScaleSpeed = show_scale_speed;
    if (out_size > 0) mOutSize = out_size;
}

void UIFollowTarget::Start() {
    if (target) {
        // Cameras set before Start are kept; only unset ones are looked up.
        if (!gameCamera) gameCamera = engine::Camera::main();
        if (!uiCamera) uiCamera = UICameraOfRoot();
    } else {
        QLog::LogError("Expected to have 'target' set to a valid transform");
        SetEnabled(false);
    }
    FrameStep();
}

void UIFollowTarget::FrameStep() {
    // Tested first, so a frozen object does not advance its removal delay either.
    if (mIsVisible) return;
    engine::SceneObject* tar = target.Get();
    if (tar == nullptr) {
        const double now = engine::Time::realtimeSinceStartup();
        // The first step without a target only notes the time. With delayTime 2 and the loss
        // noticed at 10.0, the object goes on the first step after 12.0.
        if (deleteTime <= 0) {
            deleteTime = now;
            return;
        }
        if (now - deleteTime > delayTime) engine::Destroy(sceneObject());
        return;
    }
    engine::Camera* game = gameCamera.Get();
    if (game == nullptr) {
        gameCamera = engine::Camera::main();
        return;
    }
    if (frame != engine::Time::frameCount()) {
        frame = engine::Time::frameCount();
        simple_mx = game->projectionMatrix() * game->worldToCameraMatrix();
        if (!uiCamera) uiCamera = UICameraOfRoot();
        // Into the game camera's clip space, then back out through the UI camera, which gives the
        // point of the UI camera's world at the same screen spot.
        if (engine::Camera* ui = uiCamera.Get())
            mx = (ui->projectionMatrix() * ui->worldToCameraMatrix()).inverse() * simple_mx;
        else
            mx = simple_mx;
    }
    const engine::Vector3 world = tar->position();
    if (nextEdition) {
        // A follower with a showHeight publishes its target's position and that radius for all
        // followers' DistanceRule.
        if (showHeight > 0) main_role_pos_info = {world.x, world.y, world.z, static_cast<float>(showHeight)};
        if (controlShow && !DistanceRule(world)) return;
        PlaceByDesignUnits(world);
        return;
    }
    pos = mx.MultiplyPoint(world);
    // The length is squared, so moves of 0.001 units or less are skipped. lastPos changes only on
    // a write, so slow drift still adds up and gets applied.
    if ((pos - lastPos).sqrMagnitude() > 0.000001f) {
        if (engine::SceneObject* own = mTrans.Get()) own->SetPosition(pos);
        lastPos = pos;
    }
}

bool UIFollowTarget::DistanceRule(engine::Vector3 world) {
    engine::SceneObject* child = controlShow.Get();
    if (mShowScale < 1 && Shown(child)) {
        mShowScale += mShowScaleSpeed;
        // Squaring makes the growth start slowly: mShowScale 0.2, 0.3, 0.4 gives scales 0.04,
        // 0.09, 0.16.
        scale = {mShowScale * mShowScale, mShowScale * mShowScale, 1};
        child->SetLocalScale(scale);
    }
    const float R = main_role_pos_info.w;
    // No radius published yet means no distance limit.
    if (R <= 0.00001f) return true;
    const float dx = std::fabs(world.x - main_role_pos_info.x);
    const float dy = std::fabs(world.y - main_role_pos_info.y);
    const float dz = std::fabs(world.z - main_role_pos_info.z);
    if (dx <= R && dy <= R && dz <= R) {
        if (!Shown(child)) {
            child->SetLocalPosition({0, 0, 0});
            mShowScale = 0.1f;
            scale = {0.1f, 0.1f, 1};
            child->SetLocalScale(scale);
        }
        return true;
    }
    if (!Shown(child)) return false;
    // The wider band stops flicker at the edge. With R 5 and mOutSize 2, a hidden child appears
    // once all three axes are within 5 and hides when one passes 7; in between it keeps its state.
    const float band = R + mOutSize;
    if (dx > band || dy > band || dz > band) {
        child->SetLocalPosition({0, 0, kHiddenZ});
        return false;
    }
    return true;
}

void UIFollowTarget::PlaceByDesignUnits(engine::Vector3 world) {
    pos = simple_mx.MultiplyPoint(world);
    float x = pos.x;
    float y = pos.y;
    // An object parked off the screen stays put while its target stays out of view.
    if ((Outside(x, 1) || Outside(y, 1)) && (Outside(lastPos.x, 2) || Outside(lastPos.y, 2))) return;
    // Depth outside -1 to 1 is beyond the near or far plane, where x and y cannot be trusted. The
    // value -2 is twice the distance from the centre to the left or bottom edge.
    if (Outside(pos.z, 1)) {
        x = -2;
        y = -2;
    }
    if (std::fabs(x - lastPos.x) <= 0.000001f && std::fabs(y - lastPos.y) <= 0.000001f) return;
    lastPos = {x, y, 0};
    const engine::Vector2 design = UI::UIDefine::StandardResolution();
    const float screenW = static_cast<float>(engine::Screen::width());
    const float screenH = static_cast<float>(engine::Screen::height());
    if (screenW <= 0 || screenH <= 0) return;
    // The canvas expands, so neither side falls below the design size. For a design of 1000 x 500,
    // an 800 x 600 screen gives 1000 x 750 units and y = 1 lands at 375; a 1500 x 500 screen gives
    // 1500 x 500 and x = 1 lands at 750.
    if (UI::UIDefine::StandardAspectRatio() > screenW / screenH) {
        x = x * design.x / 2;
        y = y * (design.x * screenH / screenW) / 2;
    } else {
        x = x * (design.y * screenW / screenH) / 2;
        y = y * design.y / 2;
    }
    if (engine::SceneObject* own = mTrans.Get()) own->SetLocalPosition({x, y, 0});
}
