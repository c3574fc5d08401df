#pragma once
// A pool of components of one type, each on a scene object of its own that lies inactive while
// the component is idle. The pool owns those objects: they are destroyed only through it.
// Components are given back by their instance id. Main thread only, except that subscribing to
// the two events is safe from any thread.
#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/object.h"
#include "foundation/object_pool.h"

class ComponentPool : public Systool::IObjectPool<engine::Component*> {
public:
    using Handler = std::function<void()>;

    // A handler list replaced whole on every change, so subscribing never races a raise.
    class Event {
    public:
        int Subscribe(Handler handler);
        void Unsubscribe(int id);
        void Raise() const;
        bool hasHandlers() const;

    private:
        using List = std::vector<std::pair<int, Handler>>;
        std::atomic<std::shared_ptr<const List>> handlers_{};
        std::atomic<int> nextId_{1};
    };

    ComponentPool() = default;
    ComponentPool(const ComponentPool&) = delete;
    ComponentPool& operator=(const ComponentPool&) = delete;

    // False (nothing changes) when the pool was set up before.
    bool Initialize(const engine::ComponentType& objType, int minNum, int shrinkPoint, engine::SceneObject* parent,
                    std::string name);
    // The contract's form: the type is looked up in the component registry; maxNum is the shrink
    // point, no parent, objects named "GameObj"; cArgs are not used.
    bool Initialize(std::type_index objType, const std::vector<std::any>& cArgs, int minNum, int maxNum) override;

    // An idle component with its object activated, or a new one; null when none can be made.
    engine::Component* RentObject() override;
    // Key: the component's instance id. Unknown keys and keys already idle are ignored.
    void GiveBackObject(int key) override;
    // Destroys every pooled object, rented ones too; the pool stays set up.
    void Dispose() override;

    int curObjCount() const { return static_cast<int>(objMap.size()); }
    int idleObjCount() const { return static_cast<int>(idleKeyStack.size()); }
    bool CanShrink() const { return idleObjCount() > shrinkPoint; }

    bool isInited() const { return inited; }
    int minCount() const { return minObjCount; }
    int shrinkPointCount() const { return shrinkPoint; }
    const std::string& objectName() const { return mName; }
    engine::SceneObject* parent() const { return mParent.Get(); }

    // Raised after every shrink.
    Event PoolShrinked;
    // Never raised by the pool.
    Event MemoryUseOut;

private:
    engine::Component* CreateOneObject();
    void DestroyOneObject(int key);
    void Shrink();

    bool inited = false;
    std::optional<engine::ComponentType> destType;
    int minObjCount = 0;
    int shrinkPoint = 0;
    engine::Ref<engine::SceneObject> mParent;
    std::string mName;
    std::unordered_map<int, engine::Ref<engine::Component>> objMap;
    std::vector<int> idleKeyStack;
};
