#pragma once
// Models shown in the user interface through render textures. An avatar is a game model moved
// far below the world (each 60 units below the previous one, its camera's far plane), filmed by
// a camera of its own into a pooled render texture and shown in a UI picture through a mask
// material. Dragging the picture turns the model.
//
//   local a = AvatarManager.GetInstance():CreateAvatar(model, 300, 300, 60, false, true,
//                                                      AvatarManager.AvatarRenderSizeMode.ParamHeightPOT)
//   a:SetUiSprite(rawImage, true)
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/object.h"
#include "foundation/singleton.h"

namespace engine {
class Material;
class RenderTexture;
class Texture;
class PointerEventData;
}  // namespace engine
namespace UILib {
class RawImage;
}
namespace UI {
class DragLuaListener;
}
class ModelObject;

class MyAvatar;

class AvatarManager : public Singleton<AvatarManager> {
public:
    // How the render texture's height is chosen.
    enum class AvatarRenderSizeMode { Best = 0, ScreenHeight = 1, ParamHeightPOT = 2 };

    // Null when the device cannot render to 8-bit textures, for a size at or below 0, or for a
    // model without its object.
    std::shared_ptr<MyAvatar> CreateAvatar(ModelObject* model, int width, int height, float fieldOfView, bool isClone,
                                           bool isClear, AvatarRenderSizeMode renderSizeMode);
    // Nothing for an avatar this manager does not hold.
    void DestroyAvatar(MyAvatar* avatar);
    void Clear();

    const std::list<std::shared_ptr<MyAvatar>>& avatars() const { return mAvatarList; }

    engine::Vector3 mCurPos{0.0f, -2000.0f, 0.0f};
    float mDeltaPos = -60.0f;

private:
    std::list<std::shared_ptr<MyAvatar>> mAvatarList;
};

class MyAvatar : public std::enable_shared_from_this<MyAvatar> {
public:
    using SizeMode = AvatarManager::AvatarRenderSizeMode;

    MyAvatar(ModelObject* model, engine::Vector3 position, int width, int height, float fieldOfView, bool isClone,
             bool isClear, SizeMode renderSizeMode);
    ~MyAvatar();
    MyAvatar(const MyAvatar&) = delete;
    MyAvatar& operator=(const MyAvatar&) = delete;

    void SetUiSprite(UILib::RawImage* uiSprite, bool isDrag);
    void SetBoxColliderInfo(engine::Vector3 center, engine::Vector3 size);
    UI::DragLuaListener* GetEventListener() const;
    void OnPress(engine::PointerEventData& data);
    void OnPressUp(engine::PointerEventData& data);
    void OnDrag(engine::PointerEventData& data);
    bool SetAvatarAnimation(const std::string& aniName, int wrapMode);
    bool RefreshAvatar();
    void SetCameraPosition(engine::Vector3 offset);
    void SetCameraArg(engine::Vector3 offset, engine::Vector3 eulerAngle, float farclip);
    engine::Camera* GetCamera() const { return FullAvatarCam.Get(); }
    void SetActive(bool flag);
    void DestroyAvatar();
    void Clear();
    void Destroy();
    void DestroyFromMgr();
    void RemoveBoxColliderEvent() {}
    // Renders the camera once into the texture and hands out the mask material showing it.
    std::shared_ptr<engine::Material> GetFullAvatar();
    static int RoundUpToPowerOf2(int n);

    // The render texture's width and height for a picture of width x height design pixels at
    // `pixelScale` screen pixels per design pixel on a screen `screenHeight` pixels high.
    static std::pair<int, int> RenderTextureSize(float pixelScale, int screenHeight, int width, int height, SizeMode mode);

    engine::SceneObject* shownObject() const { return mObj.Get(); }
    const std::shared_ptr<engine::RenderTexture>& renderTexture() const { return mFullRenderTexture; }
    const std::shared_ptr<engine::Material>& material() const { return FullAvatarMat; }
    engine::Vector3 position() const { return mObjPos; }

    // Requested size in design pixels; a change takes effect at the next refresh.
    int mWidth = 300;
    int mHeight = 300;

private:
    bool InitAvatar(ModelObject* model);
    void SetAvatar(engine::SceneObject* object);
    bool InitCamera();
    // The remembered model, while its record still holds the avatar's model.
    ModelObject* Entity() const;

    std::shared_ptr<engine::Material> FullAvatarMat;
    std::shared_ptr<engine::Texture> mMaskTexture;
    std::shared_ptr<engine::RenderTexture> mFullRenderTexture;
    engine::Ref<engine::Camera> FullAvatarCam;
    engine::Vector3 mObjPos;
    engine::Vector3 mCurRotate;
    int oldWidth = 0;
    int oldHeight = 0;
    float mFieldOfView = 60.0f;
    engine::Color backgroupColor{0, 0, 0, 1};
    SizeMode mRenderSizeMode = SizeMode::Best;
    engine::Ref<engine::SceneObject> mObj;
    int mEntityId = 0;
    ModelObject* mEntity = nullptr;
    bool mIsCloneObj = false;
    engine::Ref<UILib::RawImage> mUISprite;
    bool mCanRotate = false;
    std::string mCurPlayAnimName;
    int mLayer = 0;
    int mCullingLayer = 0;
    engine::Ref<UI::DragLuaListener> mEventListener;
};
