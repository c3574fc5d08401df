// Where a model stands and faces: the logical position and yaw pushed into the object (or the
// mount's while riding), the per-frame turn, the ground tilt, scale, sizes from the skinned bounds
// or the collider, and hiding.
#include <cmath>

#include "core/common_const.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "model/model_object.h"
#include "model/terrain_probe.h"

namespace {

constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 0.017453292f;

// Returns nothing, so a void setter can log and leave in a single return statement.
void Refused(const char* operation, int sceneKey) {
    QLog::LogWarning(std::string(operation) + ": Invalid InstanceObj, sceneKey = {0}", sceneKey);
}

// Into -180..180 by whole turns.
float Wrap180(float d) {
    // One call takes off or adds a single turn: 270 becomes -90, but -630 only reaches -270.
    // ChangeAngleByPos therefore calls it twice.
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

}  // namespace

// ---- position ----

void ModelObject::SetPosition(float x, float y, float z) {
    // The logical position is stored first, whatever becomes of the object. UnAttachModel,
    // UnBindModel and UnBindMount push these values again after changing the parent.
    mPosition_x = x;
    mPosition_y = y;
    mPosition_z = z;
    if (IsMainRole()) sReflectionCenter = {x, y, z};
    if (mIsChangeAngleByPos) ChangeAngleByPos(x, z);
    if (ModelObject* mount = GetMountModel()) {
        // The rider is carried on the mount's bone; its shadow hangs under the mount.
        mount->SetPosition(x, y, z);
    } else {
        // The shadow is placed separately because its height follows the ground, not the model's
        // y.
        mInstance.SetPos({x, y, z});
        SetCircleShadowPosition(x, y, z);
    }
    if (engine::SceneObject* light = mHeadLight.Get()) {
        // In this mode the light's height ignores both y and the offset: it stays half of
        // deltaHeight above the water.
        if (CommonConst::Use2DHeadLight)
            light->SetPosition({x, CommonConst::WaterHeight + CommonConst::deltaHeight / 2.0f, z});
        else
            light->SetPosition(engine::Vector3{x, y, z} + mHeadLightOffset);
    }
}

void ModelObject::SetCircleShadowPosition(float x, float y, float z) {
    engine::SceneObject* shadow = mCircleShadow.Get();
    if (shadow == nullptr) return;
    // No ground is told by the probe's own answer, before the offset that depends on the scale.
    const float ground = TerrainProbe::GetNowPosHeight(x, z);
    float h = y;
    // Lifted slightly off the ground, and less so for large models: over ground at 5 the shadow
    // lies at 5.1 for scale 1 and at 5.025 for scale 4. Without ground it takes the model's y.
    if (ground != -1.0f) h = ground + (mDynScale >= 2.0f ? 0.1f / mDynScale : 0.1f);
    shadow->SetPosition({x, h, z});
}

void ModelObject::SetLocalPosition(float x, float y, float z) {
    if (!_IsInstanceObjValid()) return;
    engine::SceneObject* t = mInstance.GetTransform();
    // Without a parent, local means world, and the write would move the model away from its stored
    // position, so it is skipped. The stored position is not updated here.
    if (t != nullptr && t->parent() != nullptr) t->SetLocalPosition({x, y, z});
}

// ---- turning ----

float ModelObject::ComputeAngle(float from, float to) {
    // Signed shortest turn: 350 to 10 gives -340, then 20; 10 to 350 gives -20. It corrects by one
    // turn at most, so both angles should lie within 0..360. A half turn from 0 to 180 comes out
    // as -180.
    float d = to - from;
    if (d > 0 && d >= 180.0f) d -= 360.0f;
    if (d < 0 && d < -180.0f) d += 360.0f;
    return d;
}

// Sets the goal of a turn and moves nothing; _UpdateDir then carries it out step by step.
void ModelObject::SmoothDir(engine::Vector3 destDir) {
    engine::Vector3 flat{destDir.x, 0.0f, destDir.z};
    flat = flat.magnitude() > 0.00001f ? flat.normalized() : engine::Vector3{};
    mWantDir = flat;
    // A direction with no horizontal part gives no yaw, so the previous goal and any turn under
    // way stay.
    if (flat.x == 0.0f && flat.z == 0.0f) return;
    // Yaw counts from +z towards +x: (1, 0, 0) gives 90, and (-1, 0, 0) gives -90, which becomes
    // 270.
    float yaw = std::atan2(flat.x, flat.z) * kRad2Deg;
    if (yaw < 0.0f) yaw += 360.0f;
    // A tiny negative yaw plus 360 can round to exactly 360, which has to become 0.
    if (yaw >= 360.0f) yaw -= 360.0f;
    mWantOrg = yaw;
    mRoAngle = ComputeAngle(mOrg, mWantOrg);
}

void ModelObject::SmoothDir(float wantOrg) {
    // Taken as given, without wrapping, so the caller should pass an angle in 0..360.
    mWantOrg = wantOrg;
    mRoAngle = ComputeAngle(mOrg, mWantOrg);
}

// Chooses what rotates: the mount while riding, otherwise the model itself. With flyingTurnsRider
// set, a rider on a flying mount turns alone.
engine::SceneObject* ModelObject::_TurnTarget(bool flyingTurnsRider) const {
    if (ModelObject* mount = GetMountModel(); mount != nullptr && !(flyingTurnsRider && mount->mIsFlyMountModel))
        return mount->GetTransform();
    return mInstance.GetTransform();
}

// Takes one step of the turn per call. mRoAngle is the signed rest still to go, and mOrg moves by
// the same amount as the object, which keeps the stored yaw and the visible one together.
void ModelObject::_UpdateDir() {
    if (std::fabs(mRoAngle) <= 0.001f) return;
    // Degrees per call, not per second: the turning rate follows how often this runs.
    const float s = mRoSpeed;
    float step;
    if (mRoAngle > 0.0f) {
        const float old = mRoAngle;
        mOrg += s;
        if (mOrg > 360.0f) mOrg -= 360.0f;
        mRoAngle -= s;
        step = s;
        // The last step is cut to the rest: with 3 left and a speed of 5 the object turns 3, and
        // mOrg is set to the goal exactly, so no overshoot or rounding builds up.
        if (mRoAngle <= 0.0f) {
            step = old;
            mOrg = mWantOrg;
            mRoAngle = 0.0f;
        }
    } else {
        const float old = mRoAngle;
        mOrg -= s;
        if (mOrg < 0.0f) mOrg += 360.0f;
        mRoAngle += s;
        step = -s;
        if (mRoAngle >= 0.0f) {
            step = old;
            mOrg = mWantOrg;
            mRoAngle = 0.0f;
        }
    }
    if (engine::SceneObject* t = _TurnTarget(true)) t->Rotate(engine::Vector3::up(), step, engine::Space::World);
}

void ModelObject::_UpdateTurning() { _UpdateDir(); }

// Turns by the full rest at once. With a zero direction SmoothDir keeps the old goal, so a turn
// already under way is finished on the spot.
void ModelObject::ImmediateDir(engine::Vector3 destDir) {
    if (!_IsInstanceObjValid()) return;
    SmoothDir(destDir);
    mOrg = mWantOrg;
    // Passes false, unlike _UpdateDir, so here a flying mount turns as well.
    if (engine::SceneObject* t = _TurnTarget(false)) t->Rotate(engine::Vector3::up(), mRoAngle, engine::Space::World);
    mRoAngle = 0.0f;
}

// Adds mOrg to the present rotation instead of setting it, so it expects an object with no yaw
// yet. With mOrg at 90, a second call would leave it at 180.
void ModelObject::RefreshDir() {
    if (engine::SceneObject* t = _TurnTarget(false)) t->Rotate(engine::Vector3::up(), mOrg, engine::Space::World);
}

void ModelObject::SetRotateZ(float angle) {
    if (!_IsInstanceObjValid()) return;
    // Spins about the target's own up axis, tilted or not. mOrg does not change, so the stored yaw
    // knows nothing of this turn.
    if (engine::SceneObject* t = _TurnTarget(false)) t->Rotate(t->up(), angle, engine::Space::World);
}

void ModelObject::SetRotate(engine::Vector3 axis, float angle, int relativeTo) {
    if (!_IsInstanceObjValid()) return;
    // 1 means world space, and any other value means the object's own axes.
    if (engine::SceneObject* t = _TurnTarget(false))
        t->Rotate(axis, angle, relativeTo == 1 ? engine::Space::World : engine::Space::Self);
}

void ModelObject::SetRotateByEuler(engine::Vector3 angle) {
    if (!_IsInstanceObjValid()) return;
    if (engine::SceneObject* t = _TurnTarget(false)) t->SetEulerAngles(angle);
}

void ModelObject::SetLocalRotate(engine::Vector3 angle) {
    if (!_IsInstanceObjValid()) return;
    // Acts on the model itself even while riding, so it changes the rider's pose on the bone.
    if (engine::SceneObject* t = mInstance.GetTransform()) t->SetLocalEulerAngles(angle);
}

engine::Vector3 ModelObject::GetForwardDir() const {
    if (!_IsInstanceObjValid()) return {};
    return mInstance.GetTransform()->forward();
}

engine::Vector3 ModelObject::GetWantedEulerAngle() const {
    if (!_IsInstanceObjValid()) return {};
    engine::SceneObject* t = mInstance.GetTransform();
    // No turn pending, so the present angles are already the wanted ones.
    if (std::fabs(mRoAngle) <= 0.001f) return t->eulerAngles();
    // Read from the rotated transform, then put back, so the answer is the engine's own Euler form.
    const engine::Quaternion before = t->rotation();
    t->Rotate(engine::Vector3::up(), mRoAngle, engine::Space::World);
    const engine::Vector3 wanted = t->eulerAngles();
    t->SetRotation(before);
    return wanted;
}

// ---- ground tilt ----

void ModelObject::OpenMoveChangeAngle(bool state) {
    // Switching the tilt off stands the model level and keeps its yaw; switching it off again
    // changes nothing.
    if (mIsChangeAngleByPos && !state)
        if (engine::SceneObject* t = mInstance.GetTransform()) t->SetEulerAngles({0.0f, t->eulerAngles().y, 0.0f});
    mIsChangeAngleByPos = state;
}

void ModelObject::ChangeAngleByPos(float x, float z) {
    engine::SceneObject* t = mInstance.GetTransform();
    if (t == nullptr) return;
    const engine::Vector3 e = t->eulerAngles();
    const float px = e.x, yaw = e.y, pz = e.z;
    const engine::Vector3 n = TerrainProbe::GetNowPosNormal(x, z);
    // Nearly flat ground counts as flat. The model is levelled in one go, and written to only if
    // it was tilted.
    if (n.x > -0.05f && n.x < 0.05f && n.z > -0.05f && n.z < 0.05f) {
        if (px != 0.0f || pz != 0.0f) t->SetEulerAngles({0.0f, yaw, 0.0f});
        return;
    }
    // The direction in which the ground leans, relative to where the model faces, so one slope
    // splits into pitch and roll.
    const float phi = std::atan2(n.x, n.z) - yaw * kDeg2Rad;
    const float L = std::sqrt(n.x * n.x + n.z * n.z);
    // Facing yaw 0 on normal (0, 0.8, 0.6), phi is 0 and L is 0.6: pitch is 90 - 53.13 = 36.87 and
    // roll is 90 - 90 = 0.
    float tx = 90.0f - std::atan2(n.y, L * std::cos(phi)) * kRad2Deg;
    float tz = std::atan2(n.y, L * std::sin(phi)) * kRad2Deg - 90.0f;
    // The step limit applies once some tilt exists; from exactly level the target is taken at
    // once.
    if (px != 0.0f || pz != 0.0f) {
        float dx = tx - px, dz = tz - pz;
        for (int pass = 0; pass < 2; ++pass) {
            dx = Wrap180(dx);
            dz = Wrap180(dz);
        }
        if (dx == 0.0f && dz == 0.0f) return;
        // At most a degree per axis per move, so a slope is climbed into, not snapped to.
        tx = dx < -1.0f ? px - 1.0f : dx > 1.0f ? px + 1.0f : tx;
        // With pz at 10 and a target of 30 the roll becomes 11 on this move; a rest of one degree
        // or less lands on the target itself.
        tz = dz < -1.0f ? pz - 1.0f : dz > 1.0f ? pz + 1.0f : tz;
    }
    t->SetEulerAngles({tx, yaw, tz});
}

// ---- size and bounds ----

void ModelObject::SetScale(float s) {
    // Written as a negated test so that NaN is refused along with zero and negative values.
    if (!(s > 0.0f)) {
        QLog::LogWarning("SetScale:Scale can't be negative");
        return;
    }
    mDynScale = s;
    if (_IsInstanceObjValid()) _ApplyFinalScale();
    // From scale 2 up the shadow's lift depends on the scale, so it is placed again. While riding
    // it hangs under the mount at a fixed offset and is left alone.
    if (mCircleShadow.Get() != nullptr && !GetMountModel()) SetCircleShadowPosition(mPosition_x, mPosition_y, mPosition_z);
}

void ModelObject::_SetOriginalScale(engine::Vector3 scale) {
    mOriginScale = scale;
    _ApplyFinalScale();
}

void ModelObject::SetBoundsCenter(engine::Vector3 center) {
    if (!_IsInstanceObjValid()) return Refused("SetBoundsCenter", mSceneKey);
    // A missing object is logged, but a model without a box collider is passed over silently.
    if (engine::BoxCollider* box = mInstance.Boxcollider()) box->center = center;
}

void ModelObject::SetBoundsSize(engine::Vector3 size) {
    if (!_IsInstanceObjValid()) return Refused("SetBoundsSize", mSceneKey);
    if (engine::BoxCollider* box = mInstance.Boxcollider()) box->size = size;
}

void ModelObject::SetSkinMeshRenderBounds(engine::Vector3 center, engine::Vector3 size) {
    if (!_IsInstanceObjValid()) return Refused("SetSkinMeshRenderBounds", mSceneKey);
    if (engine::SkinnedMeshRenderer* r = mInstance.Renderer()) r->localBounds = engine::Bounds(center, size);
}

void ModelObject::SetSkinMeshRenderAlwaysUpdate(bool flag) {
    engine::SkinnedMeshRenderer* r = _IsInstanceObjValid() ? mInstance.Renderer() : nullptr;
    if (r == nullptr) {
        QLog::LogWarning("SetSkinMeshRenderAlwaysUpdate: skinmeshrender is null, sceneKey = {0}", mSceneKey);
        return;
    }
    r->updateWhenOffscreen = flag;
}

void ModelObject::SetSkinMeshRenderQuality(int quality) {
    // The number is cast without a range check, so the caller must pass a valid SkinQuality value.
    for (const auto& r : mInstance.AllSkinnedMeshRenders())
        if (r) r->quality = static_cast<engine::SkinQuality>(quality);
}

float ModelObject::GetModelHeight2() {
    // The skin's local x axis is taken as its height. Extents are half sizes, so 0.9 means a
    // height of 1.8.
    if (_IsSkinRenderValid()) return 2.0f * mInstance.Renderer()->localBounds.extents.x;
    if (engine::BoxCollider* box = mInstance.Boxcollider()) return 2.0f * box->size.y;
    return 0.0f;
}

// A mount's height is that of its spine bone, plus the node named after the last part of the
// resource path: "a/b/horse" looks for "horse". Other models, and mounts without that bone, use
// GetModelHeight2.
float ModelObject::GetModelHeight() {
    if (IsMount()) {
        if (engine::SceneObject* spine = mInstance.GetBoneByName("Bip_Spine1_g", false)) {
            float h = spine->localPosition().y;
            if (const std::size_t slash = mResName.rfind('/'); slash != std::string::npos) {
                engine::SceneObject* top = mInstance.GetBoneByName(mResName.substr(slash + 1), false);
                // A node that carries the skinned mesh is the mesh itself, not a step in the
                // skeleton, so its height is not added.
                if (top != nullptr && top->GetComponent<engine::SkinnedMeshRenderer>() == nullptr) h += top->localPosition().y;
            }
            return h;
        }
    }
    return GetModelHeight2();
}

float ModelObject::GetBoneHeight(const std::string& boneName) {
    engine::SceneObject* object = mInstance.InstanceObject();
    engine::SceneObject* bone = object ? mInstance.GetBoneByName(boneName, false) : nullptr;
    if (bone == nullptr) return 0.0f;
    // World heights, so scale and pose count. A bone below the object's origin gives 0, the same
    // answer as a missing bone.
    const float h = bone->position().y - object->position().y;
    return h < 0.0f ? 0.0f : h;
}

float ModelObject::GetModelMaxBoundsSize() {
    if (_IsSkinRenderValid()) {
        const engine::Vector3 e = mInstance.Renderer()->localBounds.extents;
        // With extents x 1 and y 0.5 this is 1 * 1.3 + 2 / 2 = 2.3.
        return std::max(e.x, e.y) * 1.3f + GetModelHeight2() / 2.0f;
    }
    if (engine::BoxCollider* box = mInstance.Boxcollider()) return std::max(box->size.x, box->size.y);
    return 0.0f;
}

// Height over width: x over z in the skin's axes, y over x for the collider. A zero divisor falls
// through to the next source, and finally to 1.
float ModelObject::GetModelAspect() {
    if (_IsSkinRenderValid()) {
        const engine::Vector3 e = mInstance.Renderer()->localBounds.extents;
        if (e.z > 0.0f) return e.x / e.z;
    }
    if (engine::BoxCollider* box = mInstance.Boxcollider(); box != nullptr && box->size.x > 0.0f)
        return box->size.y / box->size.x;
    return 1.0f;
}

// ---- visibility and nodes ----

void ModelObject::SetHideObject(bool hide) {
    engine::SceneObject* object = mInstance.InstanceObject();
    if (object == nullptr) {
        QLog::LogWarning("SetHideObject: Invalid InstanceObj, sceneKey = {0}, {1}", mSceneKey, mResName);
        return;
    }
    // More than a shortcut: hiding twice would store the shadow's zero scale as its real one, and
    // the shadow would never come back.
    if (hide == mIsHided) return;
    const auto& skinned = mInstance.AllSkinnedMeshRenders();
    const auto& meshes = mInstance.MeshRenders();
    // Renderers are switched off where possible, so the object stays active. Deactivating the
    // whole object is left for models with no skin and not exactly one live mesh renderer.
    if (!skinned.empty()) {
        for (const auto& r : skinned)
            if (r) r->SetEnabled(!hide);
    } else if (meshes.size() == 1 && meshes[0]) {
        meshes[0]->SetEnabled(!hide);
    } else {
        object->SetActive(!hide);
    }
    if (engine::SceneObject* shadow = mCircleShadow.Get()) {
        // The shadow is hidden by a zero scale, so its true scale is kept for showing it again.
        if (hide) {
            mCircleShadowScale = shadow->localScale();
            shadow->SetLocalScale(engine::Vector3::zero());
        } else {
            shadow->SetLocalScale(mCircleShadowScale);
        }
    }
    HideAllAttachedFx(hide);
    mIsHided = hide;
}

// Visits every node below the object and switches off those with another name, including children
// of the matching node. It never switches a node on, so a second call with another name does not
// bring anything back.
void ModelObject::SetOnlyShowNodeByName(const std::string& name) {
    engine::SceneObject* object = mInstance.InstanceObject();
    if (object == nullptr) return;
    std::vector<engine::SceneObject*> stack;
    for (int i = 0; i < object->childCount(); ++i) stack.push_back(object->GetChild(i));
    while (!stack.empty()) {
        engine::SceneObject* n = stack.back();
        stack.pop_back();
        if (n == nullptr) continue;
        if (n->name() != name) n->SetActive(false);
        for (int i = 0; i < n->childCount(); ++i) stack.push_back(n->GetChild(i));
    }
}

void ModelObject::HideModelUV(bool hide) {
    // Leaves mIsHided alone, so this is independent of SetHideObject.
    for (const auto& r : mInstance.UvRenderers())
        if (r) r->SetEnabled(!hide);
}

engine::SceneObject* ModelObject::GetBoneByName(const std::string& boneName, bool includeInactive) {
    if (!_IsInstanceObjValid()) {
        QLog::LogWarning("GetAllBoneByName: Invalid InstanceObj, sceneKey = {0}, boneName = {1}, {2}", mSceneKey, boneName,
                         mResName);
        return nullptr;
    }
    // Callers must expect null; BindMount, BindModel and AttachObject each log the missing bone
    // themselves.
    return mInstance.GetBoneByName(boneName, includeInactive);
}
