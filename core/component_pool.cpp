/*
 * Lends out components and takes them back by instance id. objMap holds a reference to each pooled
 * component, idle or rented, and idleKeyStack lists the ids that are free; an id may outlive its
 * object, so references are checked before use. RentObject pops an id or makes a new object,
 * GiveBackObject pushes it, resets and deactivates the component, and may shrink the pool.
 * Initialize has to come first, as creation needs the type it stores.
 */
#include "core/component_pool.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/cached_cast.h"
#include "foundation/qlog.h"

// ---- Event ----

int ComponentPool::Event::Subscribe(Handler handler) {
    // Taken before the loop, so a retry keeps the same id.
    const int id = nextId_.fetch_add(1);
    auto current = handlers_.load();
    std::shared_ptr<const List> next;
    do {
        auto list = current ? std::make_shared<List>(*current) : std::make_shared<List>();
        // The handler is copied, not moved: when the exchange fails, the body runs again from the
        // reloaded list and still needs it.
        list->emplace_back(id, handler);
        next = std::move(list);
    } while (!handlers_.compare_exchange_weak(current, next));
    return id;
}

void ComponentPool::Event::Unsubscribe(int id) {
    auto current = handlers_.load();
    std::shared_ptr<const List> next;
    do {
        if (!current) return;
        auto list = std::make_shared<List>(*current);
        std::erase_if(*list, [id](const auto& h) { return h.first == id; });
        next = std::move(list);
    } while (!handlers_.compare_exchange_weak(current, next));
}

void ComponentPool::Event::Raise() const {
    // Works on a snapshot, so a handler may subscribe or unsubscribe during the raise. One that is
    // removed meanwhile can still get this call.
    auto list = handlers_.load();
    if (!list) return;
    for (const auto& [id, handler] : *list) {
        try {
            if (handler) handler();
        } catch (const std::exception& e) {
            QLog::LogWarning("ComponentPool: an event handler failed, ex = {0}", e.what());
        }
    }
}

bool ComponentPool::Event::hasHandlers() const {
    auto list = handlers_.load();
    return list && !list->empty();
}

// ---- set-up ----

bool ComponentPool::Initialize(const engine::ComponentType& objType, int minNum, int shrinkPointArg,
                               engine::SceneObject* parentObject, std::string name) {
    if (inited) return false;
    destType = objType;
    inited = true;
    // Both limits are at least 1: a request for 0 makes one object up front.
    minObjCount = std::max(minNum, 1);
    shrinkPoint = std::max(shrinkPointArg, 1);
    mParent = parentObject;
    mName = std::move(name);
    for (int i = 0; i < minObjCount; ++i)
        if (engine::Component* c = CreateOneObject()) idleKeyStack.push_back(c->GetInstanceID());
    return true;
}

bool ComponentPool::Initialize(std::type_index objType, const std::vector<std::any>& /*cArgs*/, int minNum,
                               int maxNum) {
    if (inited) return false;
    std::optional<engine::ComponentType> type = engine::ComponentRegistry::Find(objType);
    if (!type) {
        QLog::LogWarning("ComponentPool: the component type {0} is not registered; the pool cannot make objects",
                         Systool::TypeText(objType));
        // The null creator lets set-up finish; RentObject then returns null, because
        // CreateOneObject refuses a type without one.
        type = engine::ComponentType{Systool::TypeShortName(objType), objType, nullptr};
    }
    return Initialize(*type, minNum, maxNum, nullptr, "GameObj");
}

// ---- objects ----

engine::Component* ComponentPool::CreateOneObject() {
    engine::SceneObject* go = nullptr;
    try {
        if (!destType || !destType->create) throw std::runtime_error("no way to make the component type");
        go = engine::SceneObject::Create(mName, mParent.Get());
        engine::Component* c = destType->create(*go);
        go->SetActive(false);
        if (!c) throw std::runtime_error("no component was made");
        const int key = c->GetInstanceID();
        // Overwriting the entry would lose the older component. The throw leads to the catch
        // below, which destroys the new object instead.
        if (objMap.count(key)) throw std::runtime_error("a live pooled component has the same key");
        objMap[key] = c;
        return c;
    } catch (const std::exception& e) {
        QLog::LogWarning("ComponentPool: create object of {0} failed, ex = {1}", destType ? destType->name : "", e.what());
        // An object without its component is of no use to anyone; do not leave it in the scene.
        if (go) engine::Destroy(go);
        return nullptr;
    }
}

void ComponentPool::DestroyOneObject(int key) {
    auto it = objMap.find(key);
    if (it == objMap.end()) return;
    // Copied before the erase, which ends the life of the map entry.
    engine::Ref<engine::Component> ref = it->second;
    objMap.erase(it);
    if (engine::Component* c = ref.Get())
        engine::Destroy(c->sceneObject());
    else
        QLog::LogWarning("ComponentPool: destroy pooled object failed, it is already destroyed. key = {0}", key);
}

engine::Component* ComponentPool::RentObject() {
    engine::Component* found = nullptr;
    while (!idleKeyStack.empty() && !found) {
        // The id given back last is reused first; ids without a live object are dropped on the
        // way.
        const int key = idleKeyStack.back();
        idleKeyStack.pop_back();
        auto it = objMap.find(key);
        if (it == objMap.end()) continue;
        found = it->second.Get();
        // Destroyed from outside the pool: forget it.
        if (!found) objMap.erase(it);
    }
    if (!found) found = CreateOneObject();
    if (!found) return nullptr;
    found->sceneObject()->SetActive(true);
    return found;
}

void ComponentPool::GiveBackObject(int key) {
    if (std::find(idleKeyStack.begin(), idleKeyStack.end(), key) != idleKeyStack.end()) return;
    auto it = objMap.find(key);
    if (it == objMap.end()) return;
    // A copy, since Reset may change objMap and invalidate the iterator.
    const engine::Ref<engine::Component> ref = it->second;
    engine::Component* c = ref.Get();
    if (!c) {
        objMap.erase(it);
        return;
    }
    // Pushed before Reset runs, so a nested give-back of the same id is ignored.
    idleKeyStack.push_back(key);
    if (auto* resettable = engine::CachedCast<Systool::IPooledObjSupporter>(c)) {
        try {
            resettable->Reset();
        } catch (const std::exception& e) {
            QLog::LogWarning("ComponentPool: Reset failed, ex = {0}", e.what());
        }
    }
    // Reset may have destroyed it.
    if (engine::Component* still = ref.Get()) still->sceneObject()->SetActive(false);
    if (idleObjCount() > shrinkPoint) Shrink();
}

void ComponentPool::Shrink() {
    // With shrinkPoint 10, a minimum of 2 and 11 idle objects out of 11, half is 5: seven are
    // destroyed and 4 stay. With a minimum of 8 it stops after three.
    const int half = shrinkPoint / 2;
    while (!idleKeyStack.empty()) {
        const int key = idleKeyStack.back();
        idleKeyStack.pop_back();
        DestroyOneObject(key);
        if (idleObjCount() < half || curObjCount() <= minObjCount) break;
    }
    if (PoolShrinked.hasHandlers()) PoolShrinked.Raise();
}

void ComponentPool::Dispose() {
    // The ids are copied first because DestroyOneObject erases from the map.
    std::vector<int> keys;
    keys.reserve(objMap.size());
    for (const auto& [key, ref] : objMap) keys.push_back(key);
    for (int key : keys) DestroyOneObject(key);
    objMap.clear();
    idleKeyStack.clear();
}
