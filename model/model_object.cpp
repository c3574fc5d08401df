/*
 * Carries one pooled model record from request to release. SetInitData builds a loader and
 * registers the request with the look's shared template factory; the loader's completion event
 * then binds the object through _SetInstanceObject and queues the record for DoSucCallBack. Two
 * flags steer nearly everything: mCreateSucced lets Update and the callbacks run, while
 * mCompleteCreateRealObject stays false for a dummy, so the object getters answer null for it.
 * Destroy gives up the object and the registry entry, and Reset clears the fields for the next
 * renter. Script callbacks can release the record in the middle of a call, so the rent serial is
 * compared after them.
 */
#include "model/model_object.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/common_const.h"
#include "core/hash_util.h"
#include "core/visibility_reporter.h"
#include "engine/physics.h"
#include "engine/safe_path.h"
#include "foundation/guard.h"
#include "model/model_hierarchy_manager.h"
#include "model/model_material_effects.h"
#include "model/model_object_manager.h"
#include "model/template_factory.h"

namespace {

// Compares without regard to case by lowering only the name, so kBip itself must stay lowercase.
// "Bip_Head" matches; "Bip001" fails at the fourth character and "bip" is too short.
bool StartsWithBip(std::string_view name) {
    constexpr std::string_view kBip = "bip_";
    if (name.size() < kBip.size()) return false;
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII names.
    for (std::size_t i = 0; i < kBip.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kBip[i]) return false;
    return true;
}

// Kinds that are not listed, such as Pet, Mount, Wing and Weapon, get no collider from
// _AddBoxColliderComponent.
bool HasBoxCollider(EntityType t) {
    switch (t) {
        case EntityType::MainRole:
        case EntityType::OtherRole:
        case EntityType::NPC:
        case EntityType::Monster:
        case EntityType::AnimItem:
        case EntityType::Item:
            return true;
        default:
            return false;
    }
}

bool ReportsVisibility(EntityType t) {
    return t == EntityType::MainRole || t == EntityType::NPC || t == EntityType::Pet || t == EntityType::God;
}

// Returns void so that the layer setters can log and leave in one return statement.
void Refused(const char* operation, int sceneKey) {
    QLog::LogWarning(std::string(operation) + ": Invalid InstanceObj, sceneKey = {0}", sceneKey);
}

}  // namespace

ModelObject::ModelObject() = default;

// Defined here because the header only forward-declares some types held by unique_ptr members, and
// deleting those needs the complete types.
ModelObject::~ModelObject() = default;

// ---- creation ----

std::string ModelObject::TemplateKeyOf(const std::string& resName, const std::string& animName) {
    // Both names go into the hash but only the resource name is readable in the key, so one
    // resource with two animation sets gives two keys that differ in the number after the
    // underscore. Everything that shares a template must build its key here.
    int hash = HashUtil::cHash;
    HashUtil::HashCode(hash, resName);
    HashUtil::HashCode(hash, animName);
    // The buffer is shared by the whole program and the return copies it. Neither argument may
    // refer to this buffer, since clear() would empty it before it is appended.
    std::string& sb = CommonConst::StringBuffer;
    sb.clear();
    sb += resName;
    sb += '_';
    sb += std::to_string(hash);
    return sb;
}

// The fields are filled before the names are checked, so a refused request keeps its id and
// callbacks but has no loader from this call, and no completion event will come from it.
void ModelObject::SetInitData(int id, int sceneKey, EntityType eType, const std::string& resName,
                              const LuaFunction& sucCallBack, bool rapidCreate, const std::string& animName,
                              LoadCompleteCallBack sucCallBack2, int rootId) {
    mId = id;
    mSceneKey = sceneKey;
    mEntityType = eType;
    mSucCallBack = sucCallBack;
    mSucCallBack2 = std::move(sucCallBack2);
    mResName = resName;
    mRootId = rootId;
    // The default must be resolved before the loader and the template key are made, because both
    // take the final animation name.
    mAnimName = animName.empty() ? ModelObjectManager::Instance()->GetModelAnimName(resName) : animName;
    mRapidCreate = rapidCreate;
    if (mResName.empty()) {
        QLog::LogWarning("Create _CreateModelObject failed:invalid partElement sceneKey = {0}", mSceneKey);
        return;
    }
    // The names become bundle paths below the model tree ("model_and_effect/" + name); one that
    // could leave it gets no loader.
    if (const auto p = engine::SafePath::Check(mResName); p != engine::SafePath::Problem::None) {
        QLog::LogWarning("ModelObject refused the resource name {0}: {1}, sceneKey = {2}", mResName,
                         engine::SafePath::Describe(p), mSceneKey);
        return;
    }
    mObjectSpawn = std::make_unique<ModelObjectSpawn>(id, sceneKey, eType, rapidCreate, mResName, mAnimName);
    // The event captures a bare this. That holds because the model owns the loader and Reset
    // destroys it before the record serves another entity. It is registered before any load
    // starts, so a completion during CreateWithConfig still finds it.
    mObjectSpawn->RegisterLoadCompleteEvent([this] { _OnObjectCreated(); });
    mTemplateKey = _GetTemplateKey();
    mObjectSpawn->SetTemplateKey(mTemplateKey);

    TemplateFactory* factory = TemplateFactoryManager::GetInstance()->CreateTemplateFactory(mTemplateKey);
    if (factory == nullptr) return;
    // Setting the status back to EMPTY makes the IsEmpty test below true, so this request loads
    // the look again.
    if (factory->IsInvalidStatus()) {
        QLog::LogWarning("templateFactory is Ready, but gameobject is null! check it!! {0}", mTemplateKey);
        factory->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
    }
    // Each request registers its id and takes a reference, whether or not it is the one that
    // starts the load.
    factory->AddRequestEntityID(id);
    factory->AddRefCount(id);
    // One request per look starts the load: the first finds the factory empty and marks it
    // LOADING, and a second for the same key is merely registered. The status changes before the
    // load begins, so a request made from inside CreateWithConfig does not start another.
    if (factory->IsEmpty()) {
        factory->SetFactoryStatus(TemplateFactory::FactoryStatus::LOADING);
        mObjectSpawn->CreateWithConfig();
    }
}

// Scene key, kind and rapid flag are not parameters; the loader gets whatever the record holds,
// which after Reset is -1, Invalid and false. No template factory is involved.
void ModelObject::CreateDummyObject(int id, const LuaFunction& sucCallBack) {
    mId = id;
    mSucCallBack = sucCallBack;
    mObjectSpawn = std::make_unique<ModelObjectSpawn>(id, mSceneKey, mEntityType, mRapidCreate, "", "");
    mObjectSpawn->RegisterLoadCompleteEvent([this] { _OnDummyCreated(); });
    mObjectSpawn->CreateDummy();
}

void ModelObject::_OnDummyCreated() {
    // The real-object flag stays false here, which is what keeps GetInstanceObj and the layer
    // setters from working on a dummy.
    if (!_SetInstanceObject(false)) return;
    mCreateSucced = true;
    // At once, not in the late update: the dummy is all this model will get.
    DoSucCallBack();
}

void ModelObject::UseBackNormalRes(int sceneKey, EntityType eType, const std::string& resName,
                                   const LuaFunction& sucCallBack, bool rapidCreate) {
    if (!IsUsingDummy()) return;
    mObjectSpawn->SetUsingDummy(false);
    // The dummy object stays in the view until the look replaces it; the old loader lets go of
    // it and of its references.
    mObjectSpawn->ResetObject();
    mObjectSpawn->Destroy();
    mObjectSpawn.reset();
    // The id is kept, so handles to this model stay good. The prefix is added here: "role/7" is
    // requested as "model/role/7". The request carries no framework callback and the root id
    // becomes -1.
    SetInitData(mId, sceneKey, eType, "model/" + resName, sucCallBack, rapidCreate, "", nullptr, -1);
}

void ModelObject::_OnObjectCreated() {
    // Without an object the model stays requested: a later arrival or UseBackNormalRes can still
    // finish it, and Lua is not told of a model that has nothing to show.
    if (!_SetInstanceObject(false)) return;
    mCreateSucced = true;
    // A request can also end on a dummy. It then counts as created and is updated each frame, but
    // it is not queued for the late update and can still be switched by UseBackNormalRes.
    if (IsUsingDummy()) return;
    mCompleteCreateRealObject = true;
    ModelObjectManager::Instance()->AddDelayCallBackModel(mId);
}

// Used for the first object and for a replacement alike. During a first binding
// mCompleteCreateRealObject is still false, so the steps called from here must work through
// mInstance; GetInstanceObj would give them null.
bool ModelObject::_SetInstanceObject(bool notFromTemplate) {
    engine::SceneObject* object = mObjectSpawn ? mObjectSpawn->Generate(notFromTemplate) : nullptr;
    if (object == nullptr) {
        QLog::LogWarning("Create ModelObject Failed, instanceObject is Null. ResName:{0} AnimName:{1}", mResName,
                         mAnimName);
        return false;
    }
    ModelObjectManager* manager = ModelObjectManager::Instance();
    engine::SceneObject* old = mInstance.InstanceObject();
    // The loader may hand out the object already bound. Clearing old skips the move of children
    // and, above all, the Destroy that would delete the object just bound.
    if (old == object) old = nullptr;
    if (old != nullptr) {
        if (mCompleteCreateRealObject) _RemoveBindModel();
        mInstance.UnCast();
    }
    // The old object was taken out above (or is this very object, handed out again).
    mInstance.Cast(object, false);
    ModelHierarchyManager::Instance()->AddToInstanceRoot(object);
    if (old != nullptr) {
        manager->UnLinkSceneObject2Model(old);
        // What was hung on the old object (effects, decorations) moves over; its own skeleton
        // does not.
        std::vector<engine::SceneObject*> moving;
        // The children are collected first because SetParent takes them out of old's child list,
        // and moving them inside this loop would shift the indices and skip some.
        for (int i = 0; i < old->childCount(); ++i)
            if (engine::SceneObject* c = old->GetChild(i); c != nullptr && !StartsWithBip(c->name())) moving.push_back(c);
        for (engine::SceneObject* c : moving) {
            // Local values are read before the parent changes and written back after, so each
            // child sits on the new object as it sat on the old one.
            const engine::Vector3 pos = c->localPosition();
            const engine::Vector3 scale = c->localScale();
            const engine::Vector3 euler = c->localEulerAngles();
            c->SetParent(object);
            c->SetLocalPosition(pos);
            c->SetLocalScale(scale);
            c->SetLocalEulerAngles(euler);
        }
        engine::Destroy(old);
        // These references point at components of the destroyed object and must be dropped before
        // the steps below attach new ones.
        mVisibilityReporter = nullptr;
        _ForgetObjectComponents();
        _ForgetAttachmentComponents();
    }
    // Runs on a first binding too: saved materials and copies describe one particular object and
    // must not be applied to another.
    _ForgetMaterials();
    manager->LinkSceneObject2Model(object, mId);
    // The object's own scale has to be read before the dynamic factor is applied. With an own
    // scale of 2 and a factor of 1.5 the result is 3; reading it afterwards would store 3 as the
    // original and the next change would give 4.5.
    mOriginScale = object->localScale();
    _ApplyFinalScale();
    // Comes after the scale because the collider is measured from the renderers' bounds, which
    // depend on it.
    _AddBoxColliderComponent();
    // The animation driver must know the new object before _PlayBornAnimation asks it to play.
    _BindAnimation();
    // Applies a hide that was requested before the object arrived.
    _RenderersFollowHidden();
    HideCircleShadowByScale();
    if (!IsUsingDummy()) {
        _PlayBornAnimation();
        _UpdateLayer();
    }
    _AttachVisibilityReporter();
    return true;
}

// Skinned meshes decide when there are any. Otherwise just an object with exactly one plain mesh
// is handled; with several, their enabled state is left alone.
void ModelObject::_RenderersFollowHidden() {
    const auto& skinned = mInstance.AllSkinnedMeshRenders();
    if (!skinned.empty()) {
        for (const auto& r : skinned)
            if (r) r->SetEnabled(!mIsHided);
        return;
    }
    const auto& meshes = mInstance.MeshRenders();
    if (meshes.size() != 1 || !meshes[0]) return;
    engine::MeshRenderer* r = meshes[0].Get();
    r->SetEnabled(!mIsHided);
    r->shadowCastingMode = engine::ShadowCastingMode::Off;
    r->receiveShadows = false;
}

void ModelObject::_AddBoxColliderComponent() {
    if (!HasBoxCollider(mEntityType)) return;
    engine::SceneObject* object = mInstance.InstanceObject();
    if (!mObjectSpawn || object == nullptr) {
        QLog::LogWarning("AddBoxColliderComponent: Invalid InstanceObj, sceneKey = {0}, {1}", mSceneKey, mResName);
        return;
    }
    // An object from the look's pool may already carry a collider, so it is enabled and measured
    // again instead of adding a second one.
    engine::BoxCollider* box = mInstance.Boxcollider();
    if (box != nullptr) {
        box->SetEnabled(true);
    } else {
        box = object->AddComponent<engine::BoxCollider>();
        mInstance.SetBoxcollider(box);
    }
    box->SetTrigger(false);
    if (engine::SkinnedMeshRenderer* skin = mInstance.Renderer()) {
        // Players take the skin's local centre raised by 1.1. Other kinds take the world centre
        // relative to the object: a centre of (10, 1, 5) on an object at (10, 0, 5) gives (0, 1,
        // 0).
        const engine::Bounds world = skin->bounds();
        box->center = IsPlayer() ? skin->localBounds.center + engine::Vector3{0, 1.1f, 0}
                                 : world.center - object->position();
        box->size = world.size();
        return;
    }
    const auto& meshes = mInstance.MeshRenders();
    std::vector<engine::MeshRenderer*> live;
    for (const auto& m : meshes)
        if (m) live.push_back(m.Get());
    if (live.empty()) return;
    if (IsUsingDummy()) {
        // Extents are half sizes. A dummy with a y extent of 0.9 is 1.8 high and gets a box 2.7
        // high centred at y 0.9, one and a half times its height.
        const engine::Bounds b = live[0]->bounds();
        if (b.extents.y > 0.5f) {
            box->center = {b.center.x, b.extents.y, b.center.z};
            box->size = b.extents * 3.0f;
        } else {
            // A flat dummy, with a y extent of 0.5 or less, gets a fixed cube of side 2 that spans
            // y 0 to 2.
            box->center = {0, 1, 0};
            box->size = {2, 2, 2};
        }
        return;
    }
    // Starts from a live mesh instead of an empty box, which would pull the origin into the union.
    // Meshes spanning 0 to 1 and 2 to 3 on an axis join to 0 to 3, a size of 3.
    engine::Bounds joined = live[0]->bounds();
    for (std::size_t i = 1; i < live.size(); ++i) joined.Encapsulate(live[i]->bounds());
    box->center = object->InverseTransformPoint(joined.center);
    box->size = joined.size();
}

void ModelObject::_UpdateLayer() {
    // Kinds without a case, such as Item, AnimItem, Weapon and Yujian, land on the item layer. The
    // view is called directly because the public setters refuse until the real-object flag is set.
    switch (mEntityType) {
        case EntityType::MainRole:
            mInstance.SetLayer(CommonConst::UserLayer);
            break;
        case EntityType::OtherRole:
        case EntityType::Pet:
        case EntityType::Sprite:
            mInstance.SetLayer(CommonConst::PlayerLayer);
            break;
        case EntityType::Monster:
            mInstance.SetLayer(CommonConst::MonsterLayer);
            break;
        case EntityType::Mount:
            mInstance.SetLayerNoContainEffect(CommonConst::MonsterLayer);
            break;
        case EntityType::Wing:
            mInstance.SetLayerExcludeSpecialLayer(CommonConst::PlayerLayer, CommonConst::AttachEffectLayer);
            break;
        case EntityType::NPC:
            mInstance.SetLayer(CommonConst::NpcLayer);
            break;
        default:
            mInstance.SetLayer(CommonConst::ItemLayer);
            break;
    }
}

void ModelObject::_AttachVisibilityReporter() {
    if (mSceneKey < 0 || !ReportsVisibility(mEntityType)) return;
    // The body mesh is expected to be named like the last part of the resource: for "model/role/7"
    // the node "7" is looked for. A name without a slash gets no reporter.
    const std::size_t slash = mResName.rfind('/');
    if (slash == std::string::npos) return;
    const std::string_view body = std::string_view(mResName).substr(slash + 1);
    engine::SceneObject* object = mInstance.InstanceObject();
    if (object == nullptr) return;
    // Inactive children are searched too, and the first node with the right name ends the search.
    for (engine::SkinnedMeshRenderer* r : object->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
        engine::SceneObject* node = r->sceneObject();
        if (node == nullptr || node->name() != body) continue;
        // A reused object can still carry the reporter that Reset switched off for its last user,
        // so it is switched on again and given the new scene key.
        VisibilityReporter* reporter = node->GetComponent<VisibilityReporter>();
        if (reporter != nullptr)
            reporter->ChangeState(true);
        else
            reporter = node->AddComponent<VisibilityReporter>();
        reporter->SetSceneKey(mSceneKey);
        mVisibilityReporter = reporter;
        return;
    }
}

// ---- ready ----

void ModelObject::DoSucCallBack() {
    if (!mCreateSucced) return;
    // IsIdle alone would miss a record that was released and rented again inside the callback; the
    // changed serial shows that case.
    const std::uint32_t serial = RentSerial();
    if (mSucCallBack.IsAlive()) {
        // Out of the field first: the callback may release this model, whose reset would let go
        // of the function while it runs.
        LuaFunction f = std::move(mSucCallBack);
        mSucCallBack = {};
        // An exception from the script is logged and goes no further, so the function is still
        // disposed and the framework callback still gets its turn.
        GuardCall([&] { f(this); }, "ModelObject {0} success callback failed: {1}", mId);
        f.Dispose();
    }
    // Released (and perhaps rented again) inside the callback: nothing more of this model.
    if (IsIdle() || RentSerial() != serial || !mCreateSucced || !mSucCallBack2) return;
    // Moved to a local for the same reason as the script function: the callback may release the
    // model and clear the field while it runs. Both ids are passed by value.
    LoadCompleteCallBack cb = std::move(mSucCallBack2);
    mSucCallBack2 = nullptr;
    cb(mRootId, mId);
}

// ---- per frame ----

void ModelObject::Update() {
    if (!mCreateSucced) return;
    _UpdateAttachedFx();
    _UpdateTurning();
    // Taken right before the animation step, whose callbacks can run script code.
    const std::uint32_t serial = RentSerial();
    _UpdateAnimation();
    // An animation callback may have released this model.
    if (IsIdle() || RentSerial() != serial || !mCreateSucced) return;
    _UpdateMaterialEffects();
    _UpdateBurn();
}

// ---- release ----

void ModelObject::_RestoreBodyBlock() {
    // The saved block is checked first: without one there is nothing to restore, and finding the
    // renderer walks the object's hierarchy when it has no skinned mesh.
    if (!mRawMatPropertyBlock || !_IsSkinRenderValid()) return;
    // Null when the object has several plain meshes and no skin; there is then no single renderer
    // to restore.
    engine::Renderer* r = GetSingleRender();
    if (r == nullptr) return;
    engine::MaterialPropertyBlock& block = *mRawMatPropertyBlock;
    bool changed = false;
    // A body left faded, say at alpha 0.3, or partly dissolved is put back to alpha 1 and
    // threshold 0. The block is written to the renderer only if one of the two had to change.
    if (mRawMatPropertyBlockColor.a != 1.0f) {
        mRawMatPropertyBlockColor.a = 1.0f;
        block.SetColor(engine::Shader::PropertyToID("_Color"), mRawMatPropertyBlockColor);
        changed = true;
    }
    const int dissolve = engine::Shader::PropertyToID("_DissolveThreshold");
    if (block.GetFloat(dissolve) > 0.0f) {
        block.SetFloat(dissolve, 0.0f);
        changed = true;
    }
    if (changed) r->SetPropertyBlock(block);
}

// The order matters: the body block needs the renderer, and parts and effects hanging on the
// object must be off it before it is pooled or destroyed, or they would go with it. A dummy skips
// the object branch, since it does not count as a valid instance.
void ModelObject::Destroy(bool CacheInstance) {
    _RestoreBodyBlock();
    DestroyAllPartModel();
    RemoveAllAttachedFX();
    if (_IsInstanceObjValid()) {
        engine::SceneObject* object = mInstance.InstanceObject();
        ModelObjectManager::Instance()->UnLinkSceneObject2Model(object);
        if (CacheInstance && mCanCacheInstance) {
            // Materials are restored while the view still knows the renderer, that is before
            // UnCast, so the next user of the pooled object does not inherit this model's effects.
            SetNormalEffect();
            object->SetPosition(engine::Vector3::zero());
            object->SetRotation(engine::Quaternion::identity());
            mInstance.UnCast();
            TemplateFactoryManager::GetInstance()->AddInstaceToPool(mTemplateKey, object);
            object->SetLocalScale(mOriginScale);
        } else {
            mInstance.UnCast();
            engine::Destroy(object);
        }
        // The loader must forget the object, which now belongs to the pool or is destroyed.
        if (mObjectSpawn) mObjectSpawn->ResetObject();
    }
    // Stays last: it gives the record back to the registry, so no member may be used after it.
    ModelObjectManager::Instance()->RemoveModelData(mId);
}

void ModelObject::_ReleaseCallBacks() {
    // The script reference is released explicitly here for a callback that was never run;
    // DoSucCallBack empties the field for one that was.
    if (mSucCallBack.IsAlive()) mSucCallBack.Dispose();
    mSucCallBack = {};
    mSucCallBack2 = nullptr;
}

void ModelObject::Reset() {
    _ResetAttachments();
    // A dummy that no loader holds any more (the model went back to its real look and was
    // released before the look arrived) goes with the record instead of staying in the scene.
    engine::SceneObject* bound = mInstance.InstanceObject();
    // Must run before mInstance and the real-object flag are cleared below, as both are tested
    // here. A dummy its loader still holds is skipped and left to the loader's own Destroy.
    if (bound != nullptr && !mCompleteCreateRealObject && (!mObjectSpawn || mObjectSpawn->GetObject() != bound))
        engine::Destroy(bound);

    mId = -1;
    mSceneKey = -1;
    mEntityType = EntityType::Invalid;
    mInstance.Reset();
    mCreateSucced = false;
    mCompleteCreateRealObject = false;
    mRapidCreate = false;
    mIsHided = false;
    mOriginScale = engine::Vector3::one();
    mTemplateKey.clear();
    mBornAnimName.clear();
    mDynScale = 1.0f;
    mHaveChangedFashion = false;
    _ForgetMaterials();

    mCanCacheInstance = true;
    mPosition_x = mPosition_y = mPosition_z = 0.0f;
    mRootId = -1;
    mOrg = mWantOrg = mRoAngle = 0.0f;
    // Turning speed goes back to the default of 15, not to zero, so a slow or fast turn set for
    // one entity does not carry over.
    mRoSpeed = kDefaultRoSpeed;
    mWantDir = {};
    // A pooled record must not tilt for its next user because its last one asked for it.
    mIsChangeAngleByPos = false;
    mCircleShadow = nullptr;
    mCircleShadowScale = engine::Vector3::one();
    mHeadLight = nullptr;
    mHeadLightOffset = {};
    mBindToMount = false;
    mIsFlyMountModel = false;
    mMountModel = {};
    mOldParent = nullptr;
    mAnimManager.Reset();

    DestroyAllPartModel();
    if (mObjectSpawn) {
        mObjectSpawn->Destroy();
        mObjectSpawn.reset();
    }
    _ReleaseCallBacks();
    // The reporter sits on an object that may already wait in the pool, so it is switched off and
    // not just forgotten.
    if (VisibilityReporter* reporter = mVisibilityReporter.Get()) reporter->ChangeState(false);
    mVisibilityReporter = nullptr;
    _ResetMaterialEffects();
}

// ---- the bound object ----

VisibilityReporter* ModelObject::GetVisibilityReporter() const { return mVisibilityReporter.Get(); }

engine::SceneObject* ModelObject::GetInstanceObj() const {
    // Null for a dummy and while a first real object is still being bound.
    return mCompleteCreateRealObject ? mInstance.InstanceObject() : nullptr;
}

bool ModelObject::_IsInstanceObjValid() const { return mCompleteCreateRealObject && !mInstance.Empty(); }

bool ModelObject::_IsSkinRenderValid() { return _IsInstanceObjValid() && mInstance.Renderer() != nullptr; }

engine::SceneObject* ModelObject::GetRootObj() const {
    // While riding, the mount's object is the root, and the result is null if the mount has no
    // real object yet, even when the rider has one.
    if (ModelObject* mount = GetMountModel()) return mount->GetInstanceObj();
    return GetInstanceObj();
}

engine::Renderer* ModelObject::GetSingleRender() {
    if (!_IsInstanceObjValid()) return nullptr;
    if (engine::SkinnedMeshRenderer* skin = mInstance.Renderer()) return skin;
    const auto& meshes = mInstance.MeshRenders();
    // With several plain meshes there is no single renderer, so null is returned instead of an
    // arbitrary one.
    return meshes.size() == 1 ? meshes[0].Get() : nullptr;
}

engine::SceneObject* ModelObject::GetCurrentSceneObjectCopy() {
    return mObjectSpawn ? mObjectSpawn->GetCurrentSceneObjectCopy() : nullptr;
}

engine::SceneObject* ModelObject::GetRawSceneObjectCopy(bool& isRealRaw) {
    // Set first so the caller reads a defined value even without a loader.
    isRealRaw = false;
    return mObjectSpawn ? mObjectSpawn->GetRawSceneObjectCopy(isRealRaw) : nullptr;
}

void ModelObject::SetLayer(int layer) {
    if (!_IsInstanceObjValid()) return Refused("SetLayer", mSceneKey);
    mInstance.SetLayer(layer);
}

void ModelObject::SetLayerNoContainEffect(int layer) {
    if (!_IsInstanceObjValid()) return Refused("SetLayerNoContainEffect", mSceneKey);
    mInstance.SetLayerNoContainEffect(layer);
}

void ModelObject::SetLayerExcludeSpecialLayer(int layer, int specLayer) {
    if (!_IsInstanceObjValid()) return Refused("SetLayerExcludeSpecialLayer", mSceneKey);
    mInstance.SetLayerExcludeSpecialLayer(layer, specLayer);
}

void ModelObject::ChangeToPhysicWorld() {
    // There is no check for a real object here, so a dummy with a rigid body is switched as well.
    if (engine::Rigidbody* body = mInstance.GetComponent<engine::Rigidbody>()) {
        body->isKinematic = false;
        body->useGravity = true;
    }
}

void ModelObject::ChangeToNormalWorld() {
    if (engine::Rigidbody* body = mInstance.GetComponent<engine::Rigidbody>()) {
        body->isKinematic = true;
        body->useGravity = false;
    }
}

// ---- steps of the placement, parts, animation, material and attachment families ----
// The object's life calls them at the points where each family hooks in; each family fills its
// own. Until then the model has no mount, no bind-bone riders, no animation driver, no material
// effects and no attached effects to look after, so there is nothing for them to do.

void ModelObject::_ApplyFinalScale() {
    // Always computed from the stored original and not from the current scale, so repeated calls
    // do not multiply: 2 with a factor of 1.5 stays 3.
    if (engine::SceneObject* t = mInstance.GetTransform()) t->SetLocalScale(mOriginScale * mDynScale);
}

void ModelObject::_BindAnimation() { mAnimManager.OnInit(this); }

void ModelObject::_PlayBornAnimation() {
    if (mBornAnimName.empty()) return;
    // The name is used up: a later rebinding of this model does not replay the birth animation.
    // The explicit clear is needed because a moved-from string has unspecified content.
    const std::string name = std::move(mBornAnimName);
    mBornAnimName.clear();
    SetAnimation(name, 1, EAnimCrossFadeType::False, 0.0f);
}
void ModelObject::_UpdateAnimation() { mAnimManager.Update(); }
