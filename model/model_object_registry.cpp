// The registry half of ModelObjectManager: ids, the record pool, creation with part groups, the
// late-update delivery of success callbacks, object links and the hit test.
#include <climits>
#include <cmath>
#include <typeindex>

#include "core/common_const.h"
#include "core/lua_script_mgr.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "model/model_object_manager.h"

ModelObjectManager::ModelObjectManager() { Init(); }

ModelObjectManager::~ModelObjectManager() = default;

// Brings the registry back to its first state. The version is raised, not zeroed, so an update
// list kept from before no longer matches the map and is rebuilt instead of walked with dead
// pointers.
void ModelObjectManager::Init() {
    mIdCount = 0;
    mModelMap.clear();
    ++mModelMapVersion;
    mModelObjectPool = std::make_unique<Systool::ObjectPool<ModelObject>>();
    mModelObjectPool->Initialize(typeid(ModelObject), {}, 5, 50);
    mCreateLuaTrace.clear();
    mDelayCallBackModel.clear();
    mObject2Model.clear();
    mHitResults.clear();
    mHitResults.reserve(3);
    mFilterLayers.clear();
    mFilterLayers.reserve(3);
    mModelPartMap.clear();
    mMainfest.reset();
    mModelAuxTexAB.reset();
    mCircleShadowAB.reset();
}

// Ids run from 1 to INT_MAX and then start at 1 again, so 0 and negative numbers are not handed
// out. After such a wrap an id may still belong to a living model, which is why both creation
// paths look the id up before renting a record.
int ModelObjectManager::_GetNextId() {
    mIdCount = mIdCount == INT_MAX ? 1 : mIdCount + 1;
    return mIdCount;
}

// ---- per frame ----

void ModelObjectManager::OnUpdate() {
    constexpr std::uint64_t kStale = ~std::uint64_t{0};
    // The list is moved out and its version marked stale, so an OnUpdate called from inside a
    // model's step builds a list of its own and cannot change the one being walked here.
    std::vector<UpdateEntry> list = std::move(mUpdateList);
    std::uint64_t listVersion = mUpdateListVersion;
    mUpdateListVersion = kStale;
    if (listVersion != mModelMapVersion) {
        list.clear();
        list.reserve(mModelMap.size());
        for (const auto& [id, model] : mModelMap) list.push_back({id, model.get()});
        listVersion = mModelMapVersion;
    }
    // A model's step may release or create models (its own parts, itself). While the map is as
    // the list was taken from it, each record is the map's; after a change each id is looked up
    // again, and models made during the walk wait for the next frame.
    for (const UpdateEntry& e : list) {
        ModelObject* model = mModelMapVersion == listVersion ? e.model : GetModelObject(e.id);
        if (model != nullptr) model->Update();
    }
    // A nested walk may have put its own list back meanwhile; either is right for its version.
    if (mUpdateListVersion == kStale) {
        // The list goes back with the version it was built for, even if the map has changed since:
        // the next frame then sees the mismatch and refills the same storage.
        mUpdateList = std::move(list);
        mUpdateListVersion = listVersion;
    }
}

// The count is taken before the first callback, so ids queued by callbacks wait for the next late
// update. With three ids waiting and a callback that queues a fourth, three are handled and erased
// and the fourth stays at the front. Ids are kept, not pointers, so a model released meanwhile is
// passed over.
void ModelObjectManager::OnLateUpdate() {
    const std::size_t count = mDelayCallBackModel.size();
    for (std::size_t i = 0; i < count && i < mDelayCallBackModel.size(); ++i)
        if (ModelObject* model = GetModelObject(mDelayCallBackModel[i])) model->DoSucCallBack();
    mDelayCallBackModel.erase(mDelayCallBackModel.begin(),
                              mDelayCallBackModel.begin() + static_cast<std::ptrdiff_t>(std::min(count, mDelayCallBackModel.size())));
}

// ---- creation ----

void ModelObjectManager::TraceCreation(int id) {
    if (!CommonConst::CheckAvatarLeak) return;
    LuaScriptMgr* lua = LuaScriptMgr::Current();
    if (lua == nullptr) return;
    GuardCall(
        [&] {
            auto r = lua->CallLuaFunction("traceback", {LuaScriptMgr::LuaValue("")});
            if (r && !r->empty() && r->front().AsStringPtr() != nullptr) mCreateLuaTrace[id] = *r->front().AsStringPtr();
        },
        "ModelObjectManager trace of model {0} failed: {1}", id);
}

// The map's shared pointer keeps the record; the returned pointer is only borrowed and ends with
// RemoveModelData. The id must be free, as the assignment would replace a record already there.
ModelObject* ModelObjectManager::Rent(int id) {
    std::shared_ptr<ModelObject> model = mModelObjectPool->RentObject();
    if (!model) return nullptr;
    mModelMap[id] = model;
    ++mModelMapVersion;
    return model.get();
}

ModelObject* ModelObjectManager::_CreateModelObject(int id, int sceneKey, EntityType eType, const std::string& resName,
                                                    const LuaFunction& sucCallBack, bool rapidCreate,
                                                    const std::string& animName,
                                                    ModelObject::LoadCompleteCallBack sucCallBack2, int rootId) {
    // An empty name stays empty, so the model refuses it instead of asking for the folder.
    const std::string res = resName.empty() ? std::string() : "model/" + resName;
    const std::string anim = animName.empty() ? std::string() : "model/" + animName;
    if (mModelMap.count(id) != 0) {
        QLog::LogWarning("A same id model already exist, please check it!!!, id={0},scenekey={1}, eType={2}, resName:{3}",
                         id, sceneKey, static_cast<int>(eType), res);
        return nullptr;
    }
    ModelObject* model = Rent(id);
    if (model == nullptr) return nullptr;
    model->SetInitData(id, sceneKey, eType, res, sucCallBack, rapidCreate, anim, std::move(sucCallBack2), rootId);
    TraceCreation(id);
    return model;
}

// Entry i of the three tables together describes part i. They must be alive, not empty and equally
// long; lengths 3, 3 and 2 give false, with count left at 0.
bool ModelObjectManager::ReadParts(const LuaTable& keys, const LuaTable& types, const LuaTable& names,
                                   std::size_t& count) {
    count = 0;
    if (!keys.IsAlive() || !types.IsAlive() || !names.IsAlive()) return false;
    const std::size_t n = keys.Length();
    if (n == 0 || types.Length() != n || names.Length() != n) return false;
    count = n;
    return true;
}

namespace {

// A number of a part table, cut toward zero; 0 for what is not a number.
int PartNumber(const engine::lua::LuaTable& t, std::size_t i) {
    const engine::lua::LuaValue v = t.Get(static_cast<int>(i));
    if (v.type() != engine::lua::LuaValue::Type::Number) return 0;
    const double d = std::trunc(v.AsNumber());
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. NaN fails both comparisons and gives 0; 2.9 gives 2 and -2.9 gives -2.
    return d >= INT_MIN && d <= INT_MAX ? static_cast<int>(d) : 0;
}

std::string PartName(const engine::lua::LuaTable& t, std::size_t i) {
    const engine::lua::LuaValue v = t.Get(static_cast<int>(i));
    const std::string* s = v.AsStringPtr();
    return s != nullptr ? *s : std::string();
}

}  // namespace

void ModelObjectManager::CreateParts(ModelObject* root, std::size_t count, const LuaTable& keys, const LuaTable& types,
                                     const LuaTable& names, bool rapidCreate) {
    // Kept by value because root may dangle after the first part; from then on the root is reached
    // by this id.
    const int rootId = root->GetId();
    for (std::size_t i = 1; i <= count; ++i) {
        const int sceneKey = PartNumber(keys, i);
        const auto type = static_cast<EntityType>(PartNumber(types, i));
        const std::string name = PartName(names, i);
        // The part has its own id but reports under rootId. Its Lua callback is empty, as the
        // group's one callback waits in mModelPartMap.
        ModelObject* part = _CreateModelObject(_GetNextId(), sceneKey, type, name, {}, rapidCreate, "",
                                               [this](int r, int p) { ModelObjectCreateSuc(r, p); }, rootId);
        // The root may have gone while its parts were made (a part that failed at once).
        ModelObject* liveRoot = GetModelObject(rootId);
        if (liveRoot == nullptr) return;
        if (part != nullptr) liveRoot->AddNewPartModel(type, part);
    }
}

ModelObject* ModelObjectManager::CreateModelObject(int sceneKey, EntityType eType, const std::string& resName,
                                                   const LuaFunction& sucCallBack, bool rapidCreate,
                                                   const std::string& animName, const LuaTable& partSceneKeyTable,
                                                   const LuaTable& partETypeTable, const LuaTable& partResNameTable) {
    // One dead table is enough to make this a plain model: no group, root id -1, and the callback
    // goes to the model itself. Living tables that do not match give null before an id is used up.
    if (!partSceneKeyTable.IsAlive() || !partETypeTable.IsAlive() || !partResNameTable.IsAlive())
        return _CreateModelObject(_GetNextId(), sceneKey, eType, resName, sucCallBack, rapidCreate, animName, nullptr,
                                  -1);
    std::size_t count = 0;
    if (!ReadParts(partSceneKeyTable, partETypeTable, partResNameTable, count)) return nullptr;
    const int rootId = _GetNextId();
    // The root reports like its parts, hence the 1 added: two parts make a count of 3. The group
    // is entered before anything is created, since a report that comes during creation would find
    // no group and be dropped.
    AddModelPart(rootId, static_cast<int>(count) + 1, sucCallBack);
    ModelObject* root = _CreateModelObject(rootId, sceneKey, eType, resName, {}, rapidCreate, animName,
                                           [this](int r, int p) { ModelObjectCreateSuc(r, p); }, rootId);
    if (root == nullptr) return nullptr;
    CreateParts(root, count, partSceneKeyTable, partETypeTable, partResNameTable, rapidCreate);
    return root;
}

void ModelObjectManager::ChangePartModel(ModelObject* root, const LuaTable& partSceneKeyTable,
                                         const LuaTable& partETypeTable, const LuaTable& partResNameTable,
                                         const LuaFunction& sucCallBack) {
    // Refused while an earlier group of this root is still loading or its new parts wait to be
    // attached, so that two groups do not mix in one count.
    if (root == nullptr || HasModelPart(root->GetId()) || !root->GetNewPartModelMap().empty()) return;
    std::size_t count = 0;
    if (!ReadParts(partSceneKeyTable, partETypeTable, partResNameTable, count)) return;
    // No 1 is added here: the root exists already and only the new parts report.
    AddModelPart(root->GetId(), static_cast<int>(count), sucCallBack);
    CreateParts(root, count, partSceneKeyTable, partETypeTable, partResNameTable, true);
}

void ModelObjectManager::AddModelPart(int id, int count, const LuaFunction& callback) {
    ModelPartInfo& info = mModelPartMap[id];
    info.modelCount = count;
    info.sucCallBack = callback;
}

void ModelObjectManager::RemoveModelPart(int id) { mModelPartMap.erase(id); }

// Counts one loaded member of a group. With a count of 3, the first two reports only lower it and
// the third attaches the parts and calls Lua. A report for a root or group that is gone does
// nothing.
void ModelObjectManager::ModelObjectCreateSuc(int rootId, int /*partId*/) {
    ModelObject* root = GetModelObject(rootId);
    auto it = mModelPartMap.find(rootId);
    if (root == nullptr || it == mModelPartMap.end()) return;
    if (--it->second.modelCount > 0) return;
    // The callback is moved out and the entry erased before the parts are attached and Lua runs,
    // so code called from there can start a new group for the same root; ChangePartModel refuses
    // while the entry exists.
    LuaFunction callback = std::move(it->second.sucCallBack);
    mModelPartMap.erase(it);
    root->AttachAllPartModel();
    if (callback.IsAlive()) {
        GuardCall([&] { callback(); }, "ModelObjectManager group {0} callback failed: {1}", rootId);
        callback.Dispose();
    }
}

ModelObject* ModelObjectManager::CreateDummy(const LuaFunction& callback) {
    const int id = _GetNextId();
    if (mModelMap.count(id) != 0) {
        QLog::LogWarning("A same id model already exist, please check it!!!, id={0}", id);
        return nullptr;
    }
    ModelObject* model = Rent(id);
    if (model == nullptr) return nullptr;
    TraceCreation(id);
    // The callback runs inside; the model may be gone when it returns.
    const Systool::PooledRef<ModelObject> ref = Systool::PooledRef<ModelObject>::Of(model);
    model->CreateDummyObject(id, callback);
    return ref.Lock().get();
}

// Drops the group and the trace even when no record has the id; the result tells only whether
// there was a record.
bool ModelObjectManager::RemoveModelData(int id) {
    RemoveModelPart(id);
    mCreateLuaTrace.erase(id);
    auto it = mModelMap.find(id);
    if (it == mModelMap.end()) return false;
    // Moved out so the record outlives its map entry: after the erase the id finds nothing, while
    // the record is still whole for the unlink and the give-back.
    std::shared_ptr<ModelObject> model = std::move(it->second);
    mModelMap.erase(it);
    ++mModelMapVersion;
    if (model) {
        UnLinkSceneObject2Model(model->GetInstance().InstanceObject());
        mModelObjectPool->GiveBackObject(mModelObjectPool->GetObjKey(model.get()));
    }
    return true;
}

// ---- links ----

void ModelObjectManager::LinkSceneObject2Model(engine::SceneObject* object, int id) {
    if (object == nullptr) return;
    // The first link of an object wins: try_emplace leaves an existing one alone, so a new id
    // needs an unlink first. The id is stored, not the model, so a link left from a released model
    // resolves to null.
    mObject2Model.try_emplace(object->GetInstanceID(), id);
}

void ModelObjectManager::UnLinkSceneObject2Model(engine::SceneObject* object) {
    if (object != nullptr) mObject2Model.erase(object->GetInstanceID());
}

ModelObject* ModelObjectManager::GetModelObjectByObject(engine::SceneObject* object) const {
    if (object == nullptr) return nullptr;
    auto it = mObject2Model.find(object->GetInstanceID());
    return it != mObject2Model.end() ? GetModelObject(it->second) : nullptr;
}

bool ModelObjectManager::GetSceneKeyByObject(engine::SceneObject* object, int& sceneKey) const {
    ModelObject* model = GetModelObjectByObject(object);
    sceneKey = model != nullptr ? model->GetSceneKey() : kNoSceneKey;
    return model != nullptr;
}

// ---- hit test ----

std::vector<int> ModelObjectManager::GetHitEntitysByScreenPos(engine::Vector3 screenPos, const std::vector<int>& layers) {
    mHitResults.clear();
    engine::Camera* camera = engine::Camera::CachedMain();
    if (camera == nullptr) return {};
    // The layers given are the ones to leave out, not the ones to search.
    mFilterLayers.assign(layers.begin(), layers.end());
    const engine::Ray ray = camera->ScreenPointToRay(screenPos);
    for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(ray)) {
        engine::SceneObject* object = hit.collider != nullptr ? hit.collider->sceneObject() : nullptr;
        if (object == nullptr) continue;
        if (std::find(mFilterLayers.begin(), mFilterLayers.end(), object->layer()) != mFilterLayers.end()) continue;
        // Only the collider's own object is looked up, not its parents, so the linked object must
        // be the one that carries the collider. A key is added per hit: a model with two linked
        // objects on the ray appears twice.
        auto it = mObject2Model.find(object->GetInstanceID());
        if (it == mObject2Model.end()) continue;
        if (ModelObject* model = GetModelObject(it->second)) mHitResults.push_back(model->GetSceneKey());
    }
    return mHitResults;
}
