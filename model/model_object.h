#pragma once
// One game entity's model as the Lua game sees it: registry id, scene key, kind, resource and
// animation names, the look's template key, the view of its bound object and its spawner. The
// registry rents it from a pool, the spawner brings its object (a copy of the look's template, or
// a dummy while the asset is missing), and the registry's late update hands it to Lua. The
// families of placement, parts, animation, material effects and attachments hang on it.
//
// A record goes back to the pool on release and is rented again for another entity; whoever keeps
// it past its release (Lua, a component) holds it through its rent serial (PooledRef,
// LuaPooledRef) and reads it as gone. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/lua/reference.h"
#include "engine/animator.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "core/lua_pooled_ref.h"
#include "foundation/object_pool.h"
#include "foundation/qlog.h"
#include "model/anim_manager.h"
#include "model/attached_fx_face.h"
#include "model/entity_type.h"
#include "model/fx_stick_mode.h"
#include "model/instance.h"
#include "model/model_object_spawn.h"

class VisibilityReporter;
class ModelObject;
class FlashObject;
class BlinkObject;
class BlinkObjectCustomFrame;
class BlinkObjectRimLight;
class IMotionGhost;
class ISkillGhost;
class IGenGuLightFx;
namespace engine {
class OutlineHighlight;
class WeaponTrail;
}  // namespace engine

// Lua holds a model with its rent serial: a model released and rented again is not the one the
// script kept.
template <>
struct LuaPooledHandle<ModelObject> : std::true_type {};

class ModelObject : public Systool::IPooledObjSupporter, public Systool::PooledRecord<ModelObject> {
public:
    // The framework callback of a model that belongs to a group: (root id, own id).
    using LoadCompleteCallBack = std::function<void(int rootId, int id)>;
    using LuaFunction = engine::lua::LuaFunction;
    using PartModelMap = std::map<EntityType, Systool::PooledRef<ModelObject>>;

    // A small record of a spawned entity; nothing uses it yet.
    struct EntitySpawnData {
        int mId = 0;
        unsigned short mMapID = 0;
        void Reset() {
            mId = 0;
            mMapID = 0;
        }
    };

    // Counter of the animation-callback keys.
    static inline int AnimEventId = 0;
    // The x rotation of a 2D-view model; nothing changes it yet, so its rotations are zero.
    static inline float AdjustAngleFor2D = 0.0f;

    ModelObject();
    ~ModelObject() override;
    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;

    // ---- creation ----
    // The key of a look: the resource name and a hash of both names, "{0}_{1}".
    static std::string TemplateKeyOf(const std::string& resName, const std::string& animName);
    // Starts a model of the look (resName and animName already carry "model/"; an empty animName
    // is the registry's default for the resource).
    void SetInitData(int id, int sceneKey, EntityType eType, const std::string& resName, const LuaFunction& sucCallBack,
                     bool rapidCreate, const std::string& animName, LoadCompleteCallBack sucCallBack2, int rootId);
    // A model whose object is the dummy; the callback runs at once.
    void CreateDummyObject(int id, const LuaFunction& sucCallBack);
    // Back to the real look for a model on a dummy; nothing otherwise.
    void UseBackNormalRes(int sceneKey, EntityType eType, const std::string& resName, const LuaFunction& sucCallBack,
                          bool rapidCreate);
    // The late-update step: the Lua callback with the model, then the framework callback.
    void DoSucCallBack();

    // ---- per frame and release ----
    void Update();
    void Destroy() { Destroy(true); }
    // With caching (and no material change made the object unique) the object goes back to the
    // look's pool; otherwise it is destroyed. The record then goes back to the registry's pool.
    void Destroy(bool CacheInstance);
    void Reset() override;

    // ---- identity and simple members ----
    int GetId() const { return mId; }
    int GetSceneKey() const { return mSceneKey; }
    EntityType GetEntityType() const { return mEntityType; }
    bool HaveChangedFashion() const { return mHaveChangedFashion; }
    VisibilityReporter* GetVisibilityReporter() const;
    bool IsUsingDummy() const { return mObjectSpawn != nullptr && mObjectSpawn->IsUsingDummy(); }
    bool IsCreateSucced() const { return mCreateSucced; }
    bool IsCompleteCreateRealObject() const { return mCompleteCreateRealObject; }
    const std::string& GetResName() const { return mResName; }
    const std::string& GetAnimName() const { return mAnimName; }
    const std::string& GetTemplateKey() const { return mTemplateKey; }
    bool IsMainRole() const { return mEntityType == EntityType::MainRole; }
    bool IsPlayer() const { return mEntityType == EntityType::MainRole || mEntityType == EntityType::OtherRole; }
    bool IsPet() const { return mEntityType == EntityType::Pet; }
    bool IsNpc() const { return mEntityType == EntityType::NPC; }
    bool IsMonster() const { return mEntityType == EntityType::Monster; }
    bool IsAnimItem() const { return mEntityType == EntityType::AnimItem; }
    bool IsWing() const { return mEntityType == EntityType::Wing; }
    bool IsItem() const { return mEntityType == EntityType::Item; }
    bool IsMount() const { return mEntityType == EntityType::Mount; }
    bool IsYujian() const { return mEntityType == EntityType::Yujian; }
    bool IsWeapon() const { return mEntityType == EntityType::Weapon; }
    bool IsSprite() const { return mEntityType == EntityType::Sprite; }
    int RootId() const { return mRootId; }
    void SetRootId(int id) { mRootId = id; }
    const PartModelMap& GetPartModelMap() const { return mPartModelMap; }
    const PartModelMap& GetNewPartModelMap() const { return mNewPartModelMap; }
    // A part model waiting for its group, under its kind.
    void AddNewPartModel(EntityType type, ModelObject* part) { mNewPartModelMap[type] = Systool::PooledRef<ModelObject>::Of(part); }

    // ---- the bound object ----
    Instance& GetInstance() { return mInstance; }
    // The bound object only when it is the real one.
    engine::SceneObject* GetInstanceObj() const;
    // The view's transform, a dummy's too.
    engine::SceneObject* GetTransform() const { return mInstance.GetTransform(); }
    engine::SceneObject* GetRootObj() const;
    engine::Renderer* GetSingleRender();
    engine::SceneObject* GetCurrentSceneObjectCopy();
    engine::SceneObject* GetRawSceneObjectCopy(bool& isRealRaw);
    bool _IsInstanceObjValid() const;
    bool _IsSkinRenderValid();

    void SetLayer(int layer);
    void SetLayerNoContainEffect(int layer);
    void SetLayerExcludeSpecialLayer(int layer, int specLayer);
    // The rigid body of the object falls (or is held again); nothing without one.
    void ChangeToPhysicWorld();
    void ChangeToNormalWorld();

    // ---- parts (the group's attach is the parts family's) ----
    // The pending parts become the model's parts.
    void AttachAllPartModel();
    void DestroyAllPartModel();

    ModelObjectSpawn* GetSpawner() const { return mObjectSpawn.get(); }


    // ======== placement and motion, parts and mounts, animation ========
    using AnimCBObject = ::AnimCBObject;
    using AnimCBMode = ::AnimCBMode;
    using AnimCBTime = ::AnimCBTime;
    static constexpr float kDefaultRoSpeed = 15.0f;
    // The main role's position, where the planar reflection under the player is centred.
    static inline engine::Vector3 sReflectionCenter{};

    // ---- position ----
    void SetPosition(float x, float y, float z);
    void SetPosition(engine::Vector3 p) { SetPosition(p.x, p.y, p.z); }
    void SetPositionByDistance(engine::Vector3 distance) { SetPosition(GetPosition() + distance); }
    engine::Vector3 GetPosition() const { return {mPosition_x, mPosition_y, mPosition_z}; }
    void SetLocalPosition(float x, float y, float z);
    // ---- turning ----
    void SmoothDir(engine::Vector3 destDir);
    void SmoothDir(float wantOrg);
    void ImmediateDir(engine::Vector3 destDir);
    void RefreshDir();
    void SetSmoothRotateSpeed(float speed) { mRoSpeed = speed; }
    float GetRotateAngle() const { return mRoAngle; }
    float GetWantOrg() const { return mWantOrg; }
    float GetOrg() const { return mOrg; }
    void SetRotateZ(float angle);
    void SetRotate(engine::Vector3 axis, float angle, int relativeTo);
    void SetRotateByEuler(engine::Vector3 angle);
    void SetLocalRotate(engine::Vector3 angle);
    engine::Vector3 GetForwardDir() const;
    engine::Vector3 GetWantedEulerAngle() const;
    engine::Vector3 GetWantedEulerAngleWithoutAdjustAngle() const { return GetWantedEulerAngle(); }
    // The signed turn from `from` to `to`, degrees: a half turn goes the negative way.
    static float ComputeAngle(float from, float to);
    // ---- ground tilt ----
    void OpenMoveChangeAngle(bool state);
    bool IsChangeAngleByPos() const { return mIsChangeAngleByPos; }
    void ChangeAngleByPos(float x, float z);
    // ---- size and bounds ----
    void SetScale(float s);
    void SetOriginalScale(engine::Vector3 scale) { _SetOriginalScale(scale); }
    void SetBoundsCenter(engine::Vector3 center);
    void SetBoundsSize(engine::Vector3 size);
    void SetSkinMeshRenderBounds(engine::Vector3 center, engine::Vector3 size);
    void SetSkinMeshRenderAlwaysUpdate(bool flag);
    void SetSkinMeshRenderQuality(int quality);
    float GetModelHeight();
    float GetModelHeight2();
    float GetBoneHeight(const std::string& boneName);
    float GetModelMaxBoundsSize();
    float GetModelAspect();
    // ---- visibility and nodes ----
    void SetHideObject(bool hide);
    void SetOnlyShowNodeByName(const std::string& name);
    void HideModelUV(bool hide);
    engine::SceneObject* GetBoneByName(const std::string& boneName, bool includeInactive);
    // The ground shadow under the model and the head light; the attachments family makes them.
    void SetCircleShadow(engine::SceneObject* shadow) { mCircleShadow = shadow; }
    engine::SceneObject* GetCircleShadow() const { return mCircleShadow.Get(); }
    void SetCircleShadowPosition(float x, float y, float z);
    void SetHeadLight(engine::SceneObject* light, engine::Vector3 offset) {
        mHeadLight = light;
        mHeadLightOffset = offset;
    }

    // ---- parts and mounts ----
    bool AttachModel(ModelObject* root);
    void UnAttachModel();
    void RemoveAllPartModel();
    void AttachToRoot(ModelObject* character);
    void ChangeRootBoxCollider(ModelObject* root);
    void ChangePartModel(const engine::lua::LuaTable& partSceneKeyTable, const engine::lua::LuaTable& partETypeTable,
                         const engine::lua::LuaTable& partResNameTable, const LuaFunction& sucCallBack);
    bool BindMount(ModelObject* mount, engine::Vector3 offset) { return BindMount(mount, offset, "ride"); }
    bool BindMount(ModelObject* mount, engine::Vector3 offset, const std::string& boneName);
    void UnBindMount();
    void SetFlyMountModel(bool flag) { mIsFlyMountModel = flag; }
    bool IsBindToMount() const { return mBindToMount; }
    ModelObject* GetMountModel() const;
    bool BindModel(const FxStickMode* mode, ModelObject* model);
    void UnBindModel();
    bool AttachObject(const FxStickMode* mode, engine::SceneObject* object);
    // Moves the models hung on the bind bones out to the scene root; the object binding runs it
    // before the real object is replaced.
    void RemoveBindModel() { _RemoveBindModel(); }
    static engine::SceneObject* FindBoneByName(const std::string& boneName,
                                               const std::vector<engine::Ref<engine::SceneObject>>& characterBones);

    // ---- animation ----
    AnimManager& GetAnimManager() { return mAnimManager; }
    bool SetAnimation(const std::string& animName, int wrapMode, EAnimCrossFadeType type, float startTime, int layer = 0) {
        return mAnimManager.PlayAnimation(animName, 1.0f, startTime, wrapMode, type, 0.3f, layer);
    }
    bool SetAnimation2(const std::string& animName, int wrapMode, EAnimCrossFadeType type, float startTime,
                       float fadeTime, int layer = 0) {
        return mAnimManager.PlayAnimation(animName, 1.0f, startTime, wrapMode, type, fadeTime, layer);
    }
    bool SetAnimationSpeed(const std::string& animName, int wrapMode, EAnimCrossFadeType type, float startTime,
                           float speed) {
        return mAnimManager.PlayAnimation(animName, speed, startTime, wrapMode, type, 0.3f, 0);
    }
    void SetAnimationSpeed(float speed) { mAnimManager.SetAnimationSpeed(speed); }
    void SetAnimationActive(bool show) { mAnimManager.SetAnimationSpeed(show); }
    void PlayAnimation(const std::string& animName) { mAnimManager.PlayAnimation(animName); }
    void RestoreCurAnimation() { mAnimManager.RestoreCurAnimation(); }
    void PauseAnimation() { mAnimManager.PauseAnimation(); }
    void ResumeAnimation() { mAnimManager.ResumeAnimation(); }
    float GetAnimateLength(const std::string& name) const { return mAnimManager.GetAnimateLength(name); }
    void SetAnimateCrossFade(const std::string& name, float length) { mAnimManager.SetAnimateCrossFade(name, length); }
    const std::string& GetCurrentAnimationName() const { return mAnimManager.GetCurrenAnimationName(); }
    float GetCurrentAnimationNormalizedTime() const { return mAnimManager.GetCurrentAnimationNormalizedTime(); }
    bool IsInAnimationPlayingState(const std::string& name) const { return mAnimManager.IsInPlayingState(name); }
    void SetBornAnimName(const std::string& name) { mBornAnimName = name; }
    // The key of the new callback, or none (refused).
    std::optional<std::string> RegisterAnimCallback(const std::string& anim_name, const LuaFunction& callback,
                                                    AnimCBMode mode, float time, bool removeOldEvent = false);
    std::optional<std::string> RegisterAnimCallback(const std::string& anim_name, const LuaFunction& callback,
                                                    AnimCBMode mode, AnimCBTime time, bool removeOldEvent = false);
    bool UnRegisterAnimCallback(const std::string& key);
    // The animation changed: the effects of the one before go.
    void OnAnimationChanged(const std::string& from, const std::string& to);
    void RemoveAnimFx();
    // ======== end of placement and motion, parts and mounts, animation ========

    // What every frame's update reads of each model, together at the head of the record (next to
    // the rent state the walk checks), so a frame over many models touches few cache lines.
private:
    bool mCreateSucced = false;
    bool mCompleteCreateRealObject = false;
    float mRoAngle = 0.0f;

public:
    float mBurnTime = 0.0f;
    float mBurnChangeTime = 0.0f;

private:
    std::unique_ptr<BlinkObject> mBlinkComponent;
    std::unique_ptr<BlinkObjectRimLight> mBlinkRimLightComponent;
    engine::Ref<BlinkObjectCustomFrame> mBlinkComponentCustomFrame;
    std::vector<std::shared_ptr<engine::Material>> mRawMats;
    std::vector<std::shared_ptr<engine::Material>> mCurrentMats;
    Instance mInstance;
    AnimManager mAnimManager;
    bool mCurrentMatsState = false;
    engine::Ref<FlashObject> mFlashComponent;

public:

    // ======== attachments (model_object_attachments.cpp) ========
public:
    using AttachedFxList = std::vector<IAttachedFx*>;
    // Null for a null request, an empty name, with every effect hidden, or when nothing could be
    // made. A `DynamicFx` joins the lasting list, so the model still updates and releases it.
    IAttachedFx* AttachFx(const AttachFxBuildInfo* buildInfo);
    bool RemovePlayOnceFx(IAttachedFx* fx) { return _RemoveFromList(mPlayOnceFx, fx); }
    bool RemoveStaticFx(IAttachedFx* fx) { return _RemoveFromList(mStaticFx, fx); }
    void HideAllAttachedFx(bool hide);
    void RemoveAllAttachedFX();
    const AttachedFxList& GetCurrentAnimList() const { return mAttachedFXListForCurrentAnim; }
    const AttachedFxList& GetPlayOnceFxList() const { return mPlayOnceFx; }
    const AttachedFxList& GetStaticFxList() const { return mStaticFx; }

    bool OpenCircleShadow(bool flag);
    engine::SceneObject* GetCircleShadowObject() const { return mCircleShadowObject.Get(); }
    bool IsOpenCircleShadow() const { return mIsOpenCircleShadow; }
    void SetCircleShadowScale(float s);
    void HideCircleShadowByScale(bool hide);

    void OpenWeaponTrail();
    void CloseWeaponTrail();
    engine::WeaponTrail* GetWeaponTrail() const;

    void OpenHeadLight(float size, float intensity, float farClip, int ignoreLayers, engine::Color color, float aspect,
                       engine::Vector3 offset);
    void CloseHeadLight();
    engine::SceneObject* GetHeadLight() const { return mHeadLight.Get(); }

    void ConstantHighLightOn(engine::Color clr);
    void ConstantHighLightOff();
    void FlashHighLightOn(engine::Color clr1, engine::Color clr2, float freq);
    void FlashHighLightOff();
    engine::OutlineHighlight* GetHighlight() const;

    void OpenMotionGhost(bool useSoulModel, engine::Color color, float sampleTime, float maxCount, float closeDelay);
    void CloseMotionGhost();
    void OpenSkillGhost(float alpha, int maxCount, float lifeTime, float fadeOutTime, float intervalTime,
                        float intervalDis);
    void OpenGenGuSystem(const std::string& boneNameStr, const std::string& unactiveFx, const std::string& activeFx,
                         const std::string& prepareFx, const std::string& lightFx, const std::string& lineFx,
                         float lineWidth, int level, int maxLevel);
    void LightenByLevel(int level);
    void CloseGenGuSystem();

    // False without a camera under the object or without the bloom installed.
    bool AddBloom(float threshold);
    // Only types listed as addable from scripts; null otherwise.
    engine::Component* AddComponent(const std::string& name, bool removeOld);

private:
    bool _RemoveFromList(AttachedFxList& list, IAttachedFx* fx);
    void _ReleaseAttachedFx(IAttachedFx* fx);
    void _ReleaseList(AttachedFxList& list, bool fromEnd);
    void _PlaceCircleShadow();
    void _ResetAttachments();
    void _ForgetAttachmentComponents();
    void _UpdateAttachmentComponents();
    engine::OutlineHighlight* _LazyAddHightLightComponent();

    AttachedFxList mAttachedFXListForCurrentAnim;
    AttachedFxList mStaticFx;
    AttachedFxList mPlayOnceFx;
    bool mIsOpenCircleShadow = false;
    engine::Ref<engine::SceneObject> mCircleShadowObject;
    engine::Ref<engine::OutlineHighlight> mHighlightgo;
    engine::Ref<engine::WeaponTrail> mTrail;
    engine::Ref<engine::Component> mGhostComponent;
    engine::Ref<engine::Component> mSkillGhostComonent;
    engine::Ref<engine::Component> mGenGuComponent;
    // ======== end of attachments ========

public:

    int mId = -1;
    std::string mResName;
    // The loader of the current request; none while pooled.
    std::unique_ptr<ModelObjectSpawn> mObjectSpawn;
    float mPosition_x = 0.0f;
    float mPosition_y = 0.0f;
    float mPosition_z = 0.0f;
    // The object may go back to the look's pool on release; cleared by a material change that
    // made the object's own renderer materials unique.
    bool mCanCacheInstance = true;
    // Saved by the material effects: the body renderer's property block and colour before them.
    std::optional<engine::MaterialPropertyBlock> mRawMatPropertyBlock;
    engine::Color mRawMatPropertyBlockColor{1, 1, 1, 1};
    std::string mBornAnimName;
    bool mIsHided = false;
    engine::Vector3 mOriginScale = engine::Vector3::one();
    float mDynScale = 1.0f;

private:
    void _OnObjectCreated();
    void _OnDummyCreated();
    // False (warned) when the spawner hands no object.
    bool _SetInstanceObject(bool notFromTemplate);
    std::string _GetTemplateKey() const { return TemplateKeyOf(mResName, mAnimName); }
    void _AddBoxColliderComponent();
    void _UpdateLayer();
    void _AttachVisibilityReporter();
    void _RenderersFollowHidden();
    // Steps of the other families, run where the object's life calls them.
    void _RemoveBindModel();
    void _ApplyFinalScale();
    void _BindAnimation();
    void _PlayBornAnimation();
    void HideCircleShadowByScale();
    void _UpdateAttachedFx();
    void _UpdateTurning();
    void _UpdateAnimation();
    void _UpdateMaterialEffects();
    void _ForgetObjectComponents();
    void _RestoreBodyBlock();
    void _ReleaseCallBacks();

    // ---- placement and motion, parts and mounts, animation ----
    void _UpdateDir();
    void _SetOriginalScale(engine::Vector3 scale);
    // The transform the turns act on: the mount's while riding (`flyingTurnsRider`: the rider's
    // own when the mount flies).
    engine::SceneObject* _TurnTarget(bool flyingTurnsRider) const;
    float mOrg = 0.0f;
    float mWantOrg = 0.0f;
    float mRoSpeed = kDefaultRoSpeed;
    engine::Vector3 mWantDir{};
    bool mIsChangeAngleByPos = false;
    engine::Ref<engine::SceneObject> mCircleShadow;
    engine::Vector3 mCircleShadowScale = engine::Vector3::one();
    engine::Ref<engine::SceneObject> mHeadLight;
    engine::Vector3 mHeadLightOffset{};
    bool mBindToMount = false;
    bool mIsFlyMountModel = false;
    Systool::PooledRef<ModelObject> mMountModel;
    engine::Ref<engine::SceneObject> mOldParent;

    int mSceneKey = -1;
    EntityType mEntityType = EntityType::Invalid;
    std::string mAnimName;
    bool mRapidCreate = false;
    std::string mTemplateKey;
    LuaFunction mSucCallBack;
    LoadCompleteCallBack mSucCallBack2;
    bool mHaveChangedFashion = false;
    engine::Ref<VisibilityReporter> mVisibilityReporter;
    int mRootId = -1;
    PartModelMap mPartModelMap;
    PartModelMap mNewPartModelMap;

    // ---- materials and material effects (model_object_materials.cpp, model_material_effects.cpp) ----
public:
    using MaterialPtr = std::shared_ptr<engine::Material>;
    using MaterialList = std::vector<MaterialPtr>;

    // Saves the single renderer's shared materials (and, for one material, its property block)
    // once per bound object, then installs per-model copies once.
    void TrySaveRawMats();
    // The model's own materials when it has them; otherwise the renderer's shared ones. The
    // list is the model's or the renderer's: valid until the next material change.
    const MaterialList& GetCurrentMaterials();
    void SetCurrentMaterials(MaterialList mats);
    // SetCurrentMaterials that also destroys the model's own materials it replaces (an effect
    // installing its materials over the copies).
    void _ReplaceCurrentMaterials(MaterialList mats);
    const MaterialList& GetCopyMaterials() {
        // Copies made and the renderer still there: what the save would find, without its calls.
        if (!mCurrentMats.empty() && !mRawMats.empty() && GetSingleRender() != nullptr) return mCurrentMats;
        TrySaveRawMats();
        return GetCurrentMaterials();
    }
    void ClearCurrentMats();
    // Back to the saved materials and block; the model's copies are destroyed.
    void SetNormalEffect();
    bool HasRawMaterials() const { return !mRawMats.empty(); }

    bool MaterialHasProperty(const std::string& propertyName) { return MaterialHasProperty(PropId(propertyName)); }
    bool MaterialHasProperty(int propertyId);
    void ChangeMaterialShader(const std::shared_ptr<engine::Shader>& shader);
    void ChangeMaterialTexture(const std::string& propertyName, const std::shared_ptr<engine::Texture>& texture) {
        ChangeMaterialTexture(PropId(propertyName), texture);
    }
    void ChangeMaterialTexture(int propertyId, const std::shared_ptr<engine::Texture>& texture);
    void ChangeMaterialColor(const std::string& propertyName, engine::Color color) {
        ChangeMaterialColor(PropId(propertyName), color);
    }
    void ChangeMaterialColor(int propertyId, engine::Color color);
    void ChangeMaterialAlpha(float value);
    void ChangeMaterialAlpha2(float value);
    void ChangeMaterialFloat(const std::string& propertyName, float value) { ChangeMaterialFloat(PropId(propertyName), value); }
    void ChangeMaterialFloat(int propertyId, float value);
    void ChangeMaterialVector(const std::string& propertyName, engine::Vector4 value) {
        ChangeMaterialVector(PropId(propertyName), value);
    }
    void ChangeMaterialVector(int propertyId, engine::Vector4 value);
    void ChangeMaterialTextureArg(const std::string& propertyName, engine::Vector2 scale, engine::Vector2 offset);
    MaterialPtr GetPartElementMat(const std::string& keyName);
    // Empty (nil in Lua) without the skinned renderer.
    std::optional<MaterialList> GetAllElementMat();
    void SetMaterialRenderQueue(int renderQueue);
    void SetMaterialRenderQueueOffset(int offset, int maxQueue);

    void OpenFlashEffect(engine::Color srcClr, engine::Color dstClr, float frequency);
    void CloseFlashEffect();
    void SetBlinkEffect(float duration, float fromIntensity, float toIntensity);
    void StopBlinkEffect();
    void SetBlinkEffectUseCustomFrame();
    void SetBlinkEffectRimLight(float duration, float rimPower, engine::Color srcColor, engine::Color dstColor);
    void StopBlinkEffectRimLight();
    void SetFadeOutEffect(float beginAlpha, float endAlpha, float duration, const LuaFunction& callBack);
    void SetWaveFadeEffect(float wavePower, float waveFreq, float duration, const LuaFunction& callBack);
    void SetDynamicDissloveEffect(float speed, float startValue, float endValue, engine::Vector4 zeroPos,
                                  const std::string& matBundlePath, const LuaFunction& callBack);
    void ShowModelBurn(float burn_time);
    void ChangeModelBurn(float value);

private:
    static int PropId(const std::string& name);
    // Applies an edit to the model's copies (skinned) or to the plain mesh renderers' own
    // materials, which makes the object unique.
    void _EditMaterials(const std::function<void(engine::Material&)>& edit);
    bool _CanBlink();
    void _ForgetMaterials();
    void _ResetMaterialEffects();
    void _UpdateBurn();
};
