#pragma once
// The nested-scrolling parts of UILib::ScrollRect. The outermost scroll view of a nest holds a
// parent extension, which lets the content coast after a child-driven drag; every inner one holds
// a child extension, which moves the outermost content while the inner view is dragged.
// Extensions refer to scroll views through weak handles and do nothing while one of them is
// gone, disabled or inactive. They are recycled through ScrollRectExtensionReferencePool so that
// enabling and disabling views allocates nothing once the pool is warm.
#include <deque>
#include <memory>
#include <type_traits>

#include "engine/event_system.h"
#include "engine/math.h"
#include "engine/object.h"

namespace UILib {

class ScrollRect;

class ScrollRectExtension {
public:
    virtual ~ScrollRectExtension() = default;

    virtual bool IsActive() const { return false; }
    virtual bool IsParentExtension() const { return false; }
    virtual void OnBeginDrag(engine::PointerEventData& /*eventData*/) {}
    virtual void OnDrag(engine::PointerEventData& /*eventData*/) {}
    virtual void OnEndDrag(engine::PointerEventData& /*eventData*/) {}
    virtual void LateUpdate() {}
    // Places the outermost view's content, kept inside its viewport on every axis it scrolls
    // (content smaller than the viewport stays at 0). Assumes content anchored at the
    // viewport's top-left corner.
    virtual void SetContentPosition(engine::Vector2 position);
    // Forgets the bound view's gesture direction and the outermost view's driven velocity.
    virtual void StopMove();
    // Forgets both views.
    virtual void Reset();

    void InitExtensionBaseInfo(ScrollRect* sRect, ScrollRect* parentSRect);
    ScrollRect* parentSRect() const;
    ScrollRect* bindSRect() const;

protected:
    engine::Ref<ScrollRect> m_ParentSRect;
    engine::Ref<ScrollRect> m_BindSRect;
};

// On the outermost view (bound and parent views are the same).
class ScrollRectParentExtension : public ScrollRectExtension {
public:
    bool IsActive() const override;
    bool IsParentExtension() const override { return true; }
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    // Tracks the velocity of a child-driven drag and lets the content coast after it.
    void LateUpdate() override;
};

// On an inner view: its drags move the outermost view's content.
class ScrollRectChildExtension : public ScrollRectExtension {
public:
    bool IsActive() const override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
};

class ScrollRectExtensionReferencePool {
public:
    // The oldest free extension of that class, or a new one.
    template <class T>
    static std::shared_ptr<T> Acquire() {
        static_assert(std::is_base_of_v<ScrollRectExtension, T>);
        std::deque<std::shared_ptr<ScrollRectExtension>>* queue = nullptr;
        if constexpr (std::is_same_v<T, ScrollRectChildExtension>) queue = &Pools().child_pool;
        if constexpr (std::is_same_v<T, ScrollRectParentExtension>) queue = &Pools().parent_pool;
        if (queue != nullptr && !queue->empty()) {
            std::shared_ptr<ScrollRectExtension> ins = std::move(queue->front());
            queue->pop_front();
            return std::static_pointer_cast<T>(std::move(ins));
        }
        return std::make_shared<T>();
    }
    // Resets the extension and queues it for reuse, once (logged); one of another class is only
    // reset. Null is ignored.
    static void Release(const std::shared_ptr<ScrollRectExtension>& ins);
    // Resets and drops every queued extension.
    static void ReleasePool();

    static int childCount() { return static_cast<int>(Pools().child_pool.size()); }
    static int parentCount() { return static_cast<int>(Pools().parent_pool.size()); }

private:
    struct Queues {
        std::deque<std::shared_ptr<ScrollRectExtension>> parent_pool;
        std::deque<std::shared_ptr<ScrollRectExtension>> child_pool;
    };
    static Queues& Pools();
};

}  // namespace UILib
