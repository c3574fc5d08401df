// The model's animation callbacks: keys handed to Lua, registration through its manager.
#include "model/model_object.h"

// Turns the named moment into a number for the float overload: AnimStart becomes 0.0 and AnimEnd
// 1.0. Any other enum value registers nothing and gives nullopt.
std::optional<std::string> ModelObject::RegisterAnimCallback(const std::string& anim_name, const LuaFunction& callback,
                                                             AnimCBMode mode, AnimCBTime time, bool removeOldEvent) {
    switch (time) {
        case AnimCBTime::AnimStart: return RegisterAnimCallback(anim_name, callback, mode, 0.0f, removeOldEvent);
        case AnimCBTime::AnimEnd: return RegisterAnimCallback(anim_name, callback, mode, 1.0f, removeOldEvent);
    }
    return std::nullopt;
}

std::optional<std::string> ModelObject::RegisterAnimCallback(const std::string& anim_name, const LuaFunction& callback,
                                                             AnimCBMode mode, float time, bool removeOldEvent) {
    if (!_IsInstanceObjValid()) {
        QLog::LogWarning("RegisterAnimCallback: Invalid InstanceObj, anim_name:{0}, sceneKey = {1}, {2}", anim_name,
                         mSceneKey, mResName);
        return std::nullopt;
    }
    if (anim_name.empty() || !callback.IsAlive()) return std::nullopt;
    // The key joins the clip name and this counter: when the counter reaches 7, a callback on
    // "run" gets "run#7", so two callbacks on one clip have different keys. A registration the
    // manager refuses still uses up its number.
    AnimEventId += 1;
    std::shared_ptr<AnimCBObject> entry = AnimCBObject::Create();
    entry->anim_name = anim_name;
    entry->anim_mode = mode;
    entry->anim_time = time;
    entry->lua_callback = callback;
    entry->key = anim_name + "#" + std::to_string(AnimEventId);
    if (mAnimManager.RegisterAnimCallback(entry, removeOldEvent)) return entry->key;
    // The manager refused the entry, so it is released here and its key never reaches the caller.
    entry->Release();
    engine::SceneObject* object = mInstance.InstanceObject();
    QLog::LogWarning("RegisterAnimCallback failed, invalid animation name!!! objectName = {0}, animName = {1}",
                     object ? object->name() : std::string(), anim_name);
    return std::nullopt;
}

// True means only that the instance object was valid; whether the key was known is not reported.
bool ModelObject::UnRegisterAnimCallback(const std::string& key) {
    if (!_IsInstanceObjValid()) return false;
    mAnimManager.UnRegisterAnimCallback(key);
    return true;
}

void ModelObject::OnAnimationChanged(const std::string&, const std::string&) { RemoveAnimFx(); }

// The effects of the current animation are the attachments family's list; none are kept yet.
