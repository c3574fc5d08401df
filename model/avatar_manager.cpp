/*
 * Turns a game model into a live picture for the UI. Construction runs as one chain: InitAvatar
 * takes the model, SetAvatar moves it to the reserved height and InitCamera makes the material,
 * texture and camera. SetUiSprite comes after that, because it hands the finished texture and
 * material to the picture. RefreshAvatar runs the same chain again and puts back the last rotation
 * and animation. Tear-down has two halves: DestroyAvatar lets go of the model, and Clear gives up
 * the texture, material and camera.
 */
#include "model/avatar_manager.h"

#include <cmath>

#include "core/common_const.h"
#include "core/common_proxy.h"
#include "core/object_common.h"
#include "engine/animation.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_types.h"
#include "engine/event_system.h"
#include "engine/physics.h"
#include "engine/rect_transform.h"
#include "engine/render_texture.h"
#include "engine/application.h"
#include "engine/system_info.h"
#include "foundation/qlog.h"
#include "model/model_object.h"
#include "model/model_object_manager.h"
#include "resources/shader_manager.h"
#include "ui/lua_event_listener.h"
#include "ui/ui_image.h"
#include "ui/ui_util.h"

using engine::Camera;
using engine::SceneObject;
using engine::Vector3;

namespace {
// Longest side of a render texture in pixels; RenderTextureSize shrinks the other side to keep the
// proportions.
constexpr int kMaxSide = 2048;
// With the default step of -60 from -2000, the 3300th avatar lands exactly on -200000 and stays
// there. The next would be at -200060, so it starts again at -2000.
constexpr float kRestartBelow = -200000.0f;
}  // namespace

// ---- AvatarManager ----

std::shared_ptr<MyAvatar> AvatarManager::CreateAvatar(ModelObject* model, int width, int height, float fieldOfView,
                                                      bool isClone, bool isClear, AvatarRenderSizeMode renderSizeMode) {
    const engine::SystemInfo& device = engine::SystemInfo::Current();
    if (!device.supportsRenderTextures) {
        QLog::LogWarning("AvatarManager : RenderTextures is not supported on this platform! Not support Create Avatar.");
        return nullptr;
    }
    if (!device.SupportsRenderTextureFormat(engine::RenderTextureFormat::ARGB32)) {
        QLog::LogWarning(
            "AvatarManager : RenderTextureFormat.ARGB32 is not supported on this platform! Not support Create Avatar.");
        return nullptr;
    }
    // A zero height would divide the aspect and the width by zero.
    if (width <= 0 || height <= 0) {
        QLog::LogWarning("AvatarManager : avatar size {0} x {1} is not positive! Not support Create Avatar.", width, height);
        return nullptr;
    }
    // Checked here because the constructor ignores the result of InitAvatar and could not report a
    // missing object.
    if (model == nullptr || model->GetInstanceObj() == nullptr) return nullptr;

    // The height moves on only after the checks have passed, so a refused request uses up no
    // place.
    float y = mCurPos.y + mDeltaPos;
    if (y < kRestartBelow) y = -2000.0f;
    mCurPos = {0.0f, y, 0.0f};
    // Shared ownership is required: SetUiSprite calls weak_from_this, which yields a usable
    // pointer only once a shared_ptr owns the avatar.
    auto avatar = std::make_shared<MyAvatar>(model, mCurPos, width, height, fieldOfView, isClone, isClear, renderSizeMode);
    mAvatarList.push_back(avatar);
    return avatar;
}

void AvatarManager::DestroyAvatar(MyAvatar* avatar) {
    if (avatar == nullptr) return;
    // Matches by address alone, so an unknown pointer is compared but not dereferenced.
    for (auto it = mAvatarList.begin(); it != mAvatarList.end(); ++it) {
        if (it->get() != avatar) continue;
        const std::shared_ptr<MyAvatar> held = *it;  // alive until its tear-down is over
        mAvatarList.erase(it);
        held->DestroyAvatar();
        held->Clear();
        return;
    }
}

void AvatarManager::Clear() {
    std::list<std::shared_ptr<MyAvatar>> all;
    // Emptying the member first means that a DestroyAvatar call arriving during the loop finds
    // nothing to tear down twice. mCurPos is not reset, so later avatars carry on from the last
    // height.
    all.swap(mAvatarList);
    for (const auto& a : all) {
        a->DestroyAvatar();
        a->Clear();
    }
}

// ---- MyAvatar ----

MyAvatar::MyAvatar(ModelObject* model, Vector3 position, int width, int height, float fieldOfView, bool /*isClone*/,
                   bool isClear, SizeMode renderSizeMode)
    : mWidth(width), mHeight(height) {
    mEntityId = model != nullptr ? model->GetId() : 0;
    mObjPos = position;
    mFieldOfView = fieldOfView;
    // Alpha 0 leaves the area around the model transparent; alpha 1 gives an opaque black
    // background.
    backgroupColor = {0, 0, 0, isClear ? 0.0f : 1.0f};
    mRenderSizeMode = renderSizeMode;
    mLayer = CommonConst::AvatarLayer;
    // The common initialisation clears the copy flag: every avatar shows the model's own object.
    mIsCloneObj = false;
    mCurPlayAnimName.clear();
    // Must stay last: the chain it starts reads the position, layer, field of view, background
    // colour and size mode set above.
    InitAvatar(model);
}

MyAvatar::~MyAvatar() {
    // Clear resets this pointer after its own release, so the texture goes back to the pool once,
    // whichever of the two runs first.
    if (mFullRenderTexture) engine::RenderTexture::ReleaseTemporary(mFullRenderTexture);
}

ModelObject* MyAvatar::Entity() const {
    // A differing id means the record now stands for another model. Callers then get null and work
    // on the scene object directly.
    return mEntity != nullptr && mEntity->GetId() == mEntityId ? mEntity : nullptr;
}

bool MyAvatar::InitAvatar(ModelObject* model) {
    if (model == nullptr || model->GetInstanceObj() == nullptr) return false;
    if (mIsCloneObj) {
        SceneObject* copy = model->GetCurrentSceneObjectCopy();
        if (copy == nullptr) return false;
        copy->SetName("avatar");
        SetAvatar(copy);
    } else {
        // Both fields are set before SetAvatar, which places the model through Entity().
        mEntity = model;
        mEntityId = model->GetId();
        SetAvatar(model->GetInstanceObj());
    }
    return true;
}

void MyAvatar::SetAvatar(SceneObject* object) {
    // Only a copy belongs to the avatar and may be destroyed; a model's own object is merely let
    // go.
    if (SceneObject* old = mObj.Get(); old != nullptr && mIsCloneObj && old != object) engine::Destroy(old);
    mObj = engine::Ref<SceneObject>(object);
    if (object == nullptr) return;
    ObjectCommon::SetObjectAndChildrenLayer(object, mLayer, CommonConst::AttachEffectLayer);
    if (ModelObject* m = Entity())
        m->SetPosition(mObjPos);
    else
        object->SetPosition(mObjPos);
    // Keeps the animation running even while no camera sees the model.
    if (auto* anim = object->GetComponent<engine::Animation>()) anim->cullingType = engine::AnimationCullingType::AlwaysAnimate;
    // Comes after the placement, because a new camera copies its starting position from the shown
    // object.
    InitCamera();
}

// The size mode counts only while the scaled height is below the screen height. With scale 1.5, a
// 300 x 300 picture and a 1080 pixel screen, the height starts at 450. ParamHeightPOT makes it
// 512, ScreenHeight 1080, and Best rounds 1620 up to 2048. The width then follows the picture's
// proportions.
std::pair<int, int> MyAvatar::RenderTextureSize(float s, int screenHeight, int width, int height, SizeMode mode) {
    int h = static_cast<int>(s * static_cast<float>(height));
    if (h < screenHeight) {
        switch (mode) {
            case SizeMode::Best: h = RoundUpToPowerOf2(static_cast<int>(s * static_cast<float>(screenHeight))); break;
            case SizeMode::ScreenHeight: h = screenHeight; break;
            case SizeMode::ParamHeightPOT: h = RoundUpToPowerOf2(h); break;
        }
    }
    if (h > kMaxSide) {
        QLog::LogWarning("MyAvatar RenderTexture 过大, 请检查优化");
        h = kMaxSide;
    }
    int w = static_cast<int>(static_cast<float>(width) * static_cast<float>(h) / static_cast<float>(height));
    // A wide picture can pass the limit even with a permitted height. For 600 x 200 with h at
    // 1024, w would be 3072, so it becomes 2048 and h is worked out again as 682.
    if (w > kMaxSide) {
        w = kMaxSide;
        h = static_cast<int>(static_cast<float>(kMaxSide) / static_cast<float>(width) * static_cast<float>(height));
    }
    return {w, h};
}

int MyAvatar::RoundUpToPowerOf2(int n) {
    // Starting at 2 makes 2 the result for 1, 0 and negative input. An exact power is returned as
    // it is (512 stays 512, 513 gives 1024), and the bound at 2^30 keeps the shift from
    // overflowing.
    int p = 2;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// Each of the three parts is made only when absent, so a refresh reuses them. Without the shader
// it stops before the texture and the camera are made.
bool MyAvatar::InitCamera() {
    if (!FullAvatarMat) {
        std::shared_ptr<engine::Shader> shader = engine::Shader::Find("Z9/UI/UIHeadMask");
        if (!shader) return false;
        FullAvatarMat = std::make_shared<engine::Material>("FullAvatarMat", shader);
        mMaskTexture = CommonProxy::LoadTexture("textures/avatarMask.png");
        FullAvatarMat->SetTexture(ShaderManager::MaskTexId, mMaskTexture);
    }
    // Only a missing texture or a changed requested size leads to a new one; a different screen
    // height alone does not.
    if (!mFullRenderTexture || mWidth != oldWidth || mHeight != oldHeight) {
        oldWidth = mWidth;
        oldHeight = mHeight;
        const auto [w, h] = RenderTextureSize(UI::UIUtil::GetUIPixelScale(), engine::Screen::height(), mWidth, mHeight, mRenderSizeMode);
        if (mFullRenderTexture) engine::RenderTexture::ReleaseTemporary(mFullRenderTexture);
        mFullRenderTexture = engine::RenderTexture::GetTemporary(w, h, 24, engine::RenderTextureFormat::ARGB32);
        mFullRenderTexture->SetFilterMode(engine::FilterMode::Bilinear);
        // The old texture has gone back to the pool, so an existing camera has to be pointed at
        // the new one.
        if (Camera* c = FullAvatarCam.Get()) c->SetTargetTexture(mFullRenderTexture);
    }
    if (FullAvatarCam.Get() == nullptr) {
        SceneObject* o = SceneObject::Create("FullAvatarCam");
        // The camera starts at the model's own position, so the caller still has to move it away
        // with SetCameraPosition or SetCameraArg.
        if (SceneObject* shown = mObj.Get()) o->SetPosition(shown->position());
        o->SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
        Camera* c = o->AddComponent<Camera>();
        c->SetOrthographic(false);
        c->SetAspect(static_cast<float>(mWidth) / static_cast<float>(mHeight));
        c->SetFieldOfView(mFieldOfView);
        c->SetTargetTexture(mFullRenderTexture);
        c->SetFarClipPlane(60.0f);
        c->SetBackgroundColor(backgroupColor);
        c->SetClearFlags(engine::CameraClearFlags::SolidColor);
        c->useOcclusionCulling = false;
        c->allowHDR = false;
        c->allowMSAA = false;
        FullAvatarCam = engine::Ref<Camera>(c);
    }
    return true;
}

void MyAvatar::SetUiSprite(UILib::RawImage* uiSprite, bool isDrag) {
    if (uiSprite == nullptr) {
        QLog::LogWarning("Create avatar failed, uiSprite is null");
        return;
    }
    mUISprite = engine::Ref<UILib::RawImage>(uiSprite);
    uiSprite->SetTexture(mFullRenderTexture);
    uiSprite->SetMaterial(FullAvatarMat);
    // The picture is sized in design pixels, not texture pixels: a 512 x 512 texture can fill a
    // 300 x 300 picture.
    if (auto* rt = uiSprite->sceneObject()->GetComponent<engine::RectTransform>())
        rt->SetSizeDelta({static_cast<float>(mWidth), static_cast<float>(mHeight)});
    if (mEventListener.Get() == nullptr) mEventListener = engine::Ref<UI::DragLuaListener>(UI::DragLuaListener::Get(uiSprite->sceneObject()));
    UI::DragLuaListener* l = mEventListener.Get();
    // Without dragging the listener is still fetched, so GetEventListener can return it, but its
    // callbacks are left alone.
    if (!isDrag || l == nullptr) return;
    // The listener may outlive the avatar: it reaches it only while the avatar lives.
    const std::weak_ptr<MyAvatar> self = weak_from_this();
    l->_onBeginDrag = [self](engine::PointerEventData& d) {
        if (auto a = self.lock()) a->OnPress(d);
    };
    l->_onDrag = [self](engine::PointerEventData& d) {
        if (auto a = self.lock()) a->OnDrag(d);
    };
    l->_onEndDrag = [self](engine::PointerEventData& d) {
        if (auto a = self.lock()) a->OnPressUp(d);
    };
}

void MyAvatar::SetBoxColliderInfo(Vector3 center, Vector3 size) {
    UILib::RawImage* sprite = mUISprite.Get();
    if (sprite == nullptr) {
        QLog::LogWarning("Set Avatar info error: mUISprite is null, use SetUiSprite before SetBoxColliderInfo !!!");
        return;
    }
    // Adjusts a collider the picture already has; none is added.
    if (auto* box = sprite->sceneObject()->GetComponent<engine::BoxCollider>()) {
        box->size = size;
        box->center = center;
    }
}

UI::DragLuaListener* MyAvatar::GetEventListener() const { return mEventListener.Get(); }

void MyAvatar::OnPress(engine::PointerEventData&) { mCanRotate = true; }
void MyAvatar::OnPressUp(engine::PointerEventData&) { mCanRotate = false; }

void MyAvatar::OnDrag(engine::PointerEventData& data) {
    SceneObject* o = mObj.Get();
    if (!mCanRotate || o == nullptr) return;
    // Dragging 10 units to the right gives -10, so the sign follows the direction of the drag.
    const float angle = -data.delta.x;
    if (ModelObject* m = Entity())
        m->SetRotateZ(angle);
    else
        o->SetRotation(engine::Quaternion::AngleAxis(angle, Vector3::up()) * o->rotation());
    // Read back after the turn, so that RefreshAvatar can restore it on a newly bound object.
    mCurRotate = o->eulerAngles();
}

bool MyAvatar::SetAvatarAnimation(const std::string& aniName, int wrapMode) {
    SceneObject* o = mObj.Get();
    if (o == nullptr) return false;
    // The Animation component must sit on the shown object itself, even when the model does the
    // playing.
    auto* anim = o->GetComponent<engine::Animation>();
    if (anim == nullptr) return false;
    if (ModelObject* m = Entity()) {
        m->SetAnimation(aniName, wrapMode, EAnimCrossFadeType::Default, 0.0f);
    } else {
        anim->Play(aniName);
        if (auto* state = anim->GetState(aniName)) state->wrapMode = static_cast<engine::WrapMode>(wrapMode);
    }
    // Only the name is remembered; RefreshAvatar replays it looped, whatever wrap mode was asked
    // for here.
    mCurPlayAnimName = aniName;
    return true;
}

bool MyAvatar::RefreshAvatar() {
    // Looked up again by id, because the stored pointer may no longer stand for this model.
    // Rotation and animation follow InitAvatar, since they must reach the object it has just
    // bound.
    ModelObject* model = ModelObjectManager::Instance()->GetModelObject(mEntityId);
    if (model == nullptr) return false;
    InitAvatar(model);
    if (ModelObject* m = Entity())
        m->SetRotateByEuler(mCurRotate);
    else if (SceneObject* o = mObj.Get())
        o->SetEulerAngles(mCurRotate);
    if (!mCurPlayAnimName.empty()) SetAvatarAnimation(mCurPlayAnimName, static_cast<int>(engine::WrapMode::Loop));
    return true;
}

void MyAvatar::SetCameraPosition(Vector3 offset) {
    Camera* c = FullAvatarCam.Get();
    SceneObject* o = mObj.Get();
    // Measured from the model, so repeating a call with the same offset leaves the camera in the
    // same place.
    if (c != nullptr && o != nullptr) c->sceneObject()->SetPosition(o->position() + offset);
}

void MyAvatar::SetCameraArg(Vector3 offset, Vector3 eulerAngle, float farclip) {
    Camera* c = FullAvatarCam.Get();
    if (c == nullptr) return;
    // Measured from the camera's current position, so calls add up: (0, 1, 3) twice moves it by
    // (0, 2, 6). The angles and far plane are replaced instead.
    c->sceneObject()->SetPosition(c->sceneObject()->position() + offset);
    c->sceneObject()->SetLocalEulerAngles(eulerAngle);
    c->SetFarClipPlane(farclip);
}

void MyAvatar::SetActive(bool flag) {
    // Switches only the camera; the model and the texture stay as they are.
    if (Camera* c = FullAvatarCam.Get()) c->SetEnabled(flag);
}

void MyAvatar::DestroyAvatar() {
    if (SceneObject* o = mObj.Get(); o != nullptr && mIsCloneObj) engine::Destroy(o);
    // The model's own object survives, still at the avatar's position and layer.
    mEntity = nullptr;
    mObj = engine::Ref<SceneObject>();
}

void MyAvatar::Clear() {
    if (mFullRenderTexture) engine::RenderTexture::ReleaseTemporary(mFullRenderTexture);
    mFullRenderTexture.reset();
    if (FullAvatarMat) engine::DestroyAsset(FullAvatarMat.get());
    FullAvatarMat.reset();
    // GetFullAvatar leaves the texture active, so the active target is cleared along with it.
    engine::RenderTexture::SetActive(nullptr);
    if (Camera* c = FullAvatarCam.Get()) {
        // Detached first, so the camera does not go into destruction still holding the pooled
        // texture.
        c->SetTargetTexture(nullptr);
        engine::Destroy(c->sceneObject());
    }
    FullAvatarCam = engine::Ref<Camera>();
    mUISprite = engine::Ref<UILib::RawImage>();
}

void MyAvatar::Destroy() {
    // The manager's list keeps its entry; DestroyFromMgr removes that too.
    DestroyAvatar();
    Clear();
}

// The list may hold the last shared pointer, so touch no member after this call.
void MyAvatar::DestroyFromMgr() { AvatarManager::Instance()->DestroyAvatar(this); }

std::shared_ptr<engine::Material> MyAvatar::GetFullAvatar() {
    Camera* c = FullAvatarCam.Get();
    if (c == nullptr || !FullAvatarMat) return nullptr;
    engine::RenderTexture::SetActive(mFullRenderTexture);
    c->Render();
    // The material then carries the picture itself, for a caller who draws with it directly.
    FullAvatarMat->SetTexture("_MainTex", mFullRenderTexture);
    return FullAvatarMat;
}
