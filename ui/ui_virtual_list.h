#pragma once
// A scrolled list of Lua data items that keeps objects only for a window of lines around the
// scroll position. Lua owns the data and sees only data indexes: the list clones items from one
// template, asks Lua to fill one for an index (onInitializeItem) and to let one go
// (onDisposeItem), and recycles items that leave the window instead of destroying them. Items sit
// in lines of maxPerLine (rows of a vertical list, columns of a horizontal one); a line's size is
// fixed or comes from Lua per line, asked with the line's first data index.
//
// The component sits on the scroll view's viewport; every item object carries a
// UIVirtualLisItem. The content is anchored at the viewport's top-left corner: a vertical list
// scrolls with a growing content y, a horizontal one with a falling content x. Positions of the
// content are anchored positions throughout.
//
// Main thread only. Nothing walks the item lists once the list is destroyed, and a list that was
// never initialised has empty ones.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/clone.h"
#include "engine/event_system.h"
#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/task.h"
#include "ui/ui_scroll_rect.h"

class UIVirtualList;

namespace UI {
class UIView;
}

// First in, first out, over one vector whose memory is kept: recycling items allocates nothing
// once the queue has held its most.
template <class T>
class RecycleQueue {
public:
    bool empty() const { return head_ == items_.size(); }
    std::size_t size() const { return items_.size() - head_; }
    T& front() { return items_[head_]; }
    const T& front() const { return items_[head_]; }
    void push_back(T v) { items_.push_back(std::move(v)); }
    void pop_front() {
        items_[head_++] = T{};
        if (head_ == items_.size()) {
            clear();
        } else if (head_ >= 16 && head_ * 2 >= items_.size()) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }
    void clear() {
        items_.clear();
        head_ = 0;
    }
    auto begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    auto end() const { return items_.end(); }

private:
    std::vector<T> items_;
    std::size_t head_ = 0;
};

class UIVirtualLisItem : public engine::Component, public engine::IPointerClickHandler {
public:
    // The data index it shows; -1 while recycled.
    int index = -1;
    // The index it showed before it was last recycled (0 until then).
    int lastIndex = 0;
    engine::Ref<UIVirtualList> virtualList;
    bool isDestroyed = false;

    int Index() const { return index; }
    // Names the object after the index, and tells Lua: -1 parks it out of sight and disposes it,
    // 0 or more fills it (activating it first).
    void SetIndex(int value);
    void SetWarpContent(UIVirtualList* owner) { virtualList = owner; }
    void SetItemPosition(engine::Vector3 position);

    // Tells the owner's dispose function once and lets go of the owner; also run when the
    // object is destroyed.
    void Destroy();

    void OnPointerClick(engine::PointerEventData& eventData) override;

protected:
    void OnDestroy() override { Destroy(); }
};

class UIVirtualList : public engine::Component {
public:
    enum class Arrangement { Horizontal = 0, Vertical = 1 };
    enum class MoveDirType { Left = 0, Right = 1 };
    using OnBoolDelegate = std::function<void(bool)>;
    using OnViodDelegate = std::function<void()>;
    using ScrollView = UILib::ScrollRect;

    // ---- settings ----
    Arrangement arrangement = Arrangement::Horizontal;
    int maxPerLine = 1;
    // Must be set: the window is empty while it is -1.
    int displayLine = -1;
    int cacheLine = 1;
    float cellWidth = 200.0f;
    float cellHeight = 200.0f;
    float cellWidthSpace = 0.0f;
    float cellHeightSpace = 0.0f;
    // A vertical list laid out from its end: the last line at the top of the content.
    bool isVerticalUp = false;
    // Skew of items along x by their line's distance from the scroll position.
    float lineInterval = 0.0f;
    float lineIntervalFactor = 0.0f;
    float lineOffset = 0.0f;
    // Follow the scroll view's changes.
    bool isUpdate = true;
    // Create the first items over several frames, this many a frame.
    bool isUseCoroutineForInit = false;
    int coroutineInitItemNumberPerFrame = 1;
    // Slide new items in.
    bool needCreateAnim = false;
    engine::Ref<ScrollView> scrollRect;
    engine::Ref<engine::RectTransform> content;
    engine::Ref<engine::SceneObject> goItemPrefab;
    // Restores the fonts, sprites and textures of new items; not kept alive by the list.
    std::weak_ptr<UI::UIView> uiView;
    // Snap to the nearest line when a fling slows down.
    bool autoDock = false;
    float autoDockDuration = 0.05f;

    // ---- state ----
    static inline int InstanceIndex = 0;
    int instanceIndex = 0;
    engine::Ref<engine::RectTransform> viewpoint;
    int dataCount = 0;
    float curScrollPerLineIndex = -1.0f;
    std::vector<engine::Ref<UIVirtualLisItem>> listItem;
    RecycleQueue<engine::Ref<UIVirtualLisItem>> unUseItem;
    engine::Ref<engine::SceneObject> pre_click_go;
    int pre_click_index = 0;
    int pre_create_item_data_index = -1;
    bool isInited = false;
    bool isDestroyed = false;
    bool needReCalSize = false;
    engine::TaskHandle createItemCoroutine;
    // A programmatic move is running; only MoveEnd clears it.
    bool isMove = false;
    bool isMoveMode = false;
    int last_jump_index = -1;
    int initJumpToIndex = -1;
    bool isInitJumpForce = false;
    engine::Vector2 minPos;
    engine::Vector2 maxPos;
    engine::Vector2 rectVector;

    // ---- Lua ----
    engine::lua::LuaFunction onInited;
    engine::lua::LuaFunction onInitializeItem;
    engine::lua::LuaFunction onDisposeItem;
    engine::lua::LuaFunction onClickItem;
    engine::lua::LuaFunction onGetCellSize;
    engine::lua::LuaFunction onMoveCallback;
    engine::lua::LuaFunction onMoveEndCallback;
    engine::lua::LuaFunction onResetCellCallback;
    engine::lua::LuaFunction onDestroyCellCallback;
    // The arrow states of the paging mode.
    OnBoolDelegate onMoveToMinPos;
    OnBoolDelegate onMoveToMaxPos;
    // Settable; the list never calls it.
    OnViodDelegate onMoveEnd;
    // The scripts' functions behind the three delegates, so that reading one gives back what was
    // set; released with the list's Lua functions.
    struct ScriptDelegates {
        engine::lua::LuaFunction minPos, maxPos, moveEnd;
    } scriptDelegates;

    UIVirtualList();

    // ---- called from Lua ----
    void Init(int count);
    void Clean();
    // Destroys every child of the parent (at the end of the frame).
    void RemoveAllChild(engine::RectTransform* parent);
    void ResetCellNum(int count);
    void AddItem(int dataIndex, bool needUpdate);
    void DelItem(int dataIndex, bool needUpdate);
    void UpdateCellIndex(int dataIndex);
    void UpdateCurrentItem();
    // Lua calls it after cell sizes changed: the sizes are worked out again at the next size
    // update or scroll change, and the last jump is made again.
    void ReCalVirtualListSize() { needReCalSize = true; }
    void UpdateItemPosition();
    engine::Vector3 GetLocalPositionByIndex(int dataIndex);
    // The scroll view's listener.
    void onValueChanged(engine::Vector2 position);
    void StopCoroutineForInit();
    void TargetJump(int dataIndex, bool force, float offsetDis);
    void InitMove() { isMoveMode = true; }
    void InitMoveData();
    void OnLeftClick() { Move(MoveDirType::Left); }
    void OnRightClick() { Move(MoveDirType::Right); }

    // ---- framework ----
    void SetDataCount(int count);
    void SetUpdateRectItem(float scrollPerLineIndex, bool updateExistData);
    float GetCurScrollPerLineIndex();
    engine::Vector2 GetCellSize(int dataIndex);
    void SetUpdateContentSize();
    void UpdateVirtualListSize();
    bool IsExistDataByDataIndex(int dataIndex, bool updateExistData);
    void CreateItem(int dataIndex, bool isShow);
    engine::SceneObject* AddChild(engine::SceneObject* goPrefab, engine::RectTransform* parent);
    bool IsVerticalUp() const { return arrangement == Arrangement::Vertical && isVerticalUp; }
    void MoveTo(float x, float y, bool force, float duration);
    void MoveEnd();
    void AdjustJumpPos();
    void Move(MoveDirType dir);
    engine::Vector3 GetVectorByIndex(MoveDirType dir);
    void OnUpdateCheck();
    // Stops the spread initialisation and lets go of the scroll view, the template and the Lua
    // functions, once; also run when the object is destroyed.
    void Destroy();

    // True while a spread initialisation has not finished: window updates wait for it and jumps
    // are kept for its end.
    bool InitPending() const { return isUseCoroutineForInit && (!isInited || initRunning_); }

    // The creation animation: after 0.25 s of game time the item slides in from half a cell
    // away, in 0.2 + dataIndex x 0.1 s.
    static engine::Task ItemCreateAnim(engine::Ref<UIVirtualList> list, engine::Ref<engine::SceneObject> obj, int dataIndex);

protected:
    void OnDestroy() override { Destroy(); }
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    friend class UIVirtualLisItem;

    static engine::Task SpreadInit(engine::Ref<UIVirtualList> list);
    void FinishInit(bool spread);
    int PerLine() const { return maxPerLine < 1 ? 1 : maxPerLine; }
    int LineCount() const;
    float LineHeight(int line) { return GetCellSize(line * PerLine()).y + cellHeightSpace; }
    float LineWidth(int line) { return GetCellSize(line * PerLine()).x + cellWidthSpace; }
    // Without Lua sizes every line is as long as the next, so sums over lines are products and
    // a scroll position is one division: the walks below take their closed forms then.
    bool UniformLines() const { return !onGetCellSize.IsAlive(); }
    float UniformStep() const {
        return arrangement == Arrangement::Vertical ? cellHeight + cellHeightSpace : cellWidth + cellWidthSpace;
    }
    // The sum of the lines' lengths (size plus gap) from line `from` up to, not including, `to`.
    float SumLines(int from, int to);
    // The window [first, end) of data indexes for a scroll position in lines.
    void Window(float s, long long& first, long long& end) const;
    void RecycleOutside(long long first, long long end);
    void Recycle(UIVirtualLisItem& item);
    void Listen();
    void Unlisten();
    engine::Vector2 ContentPosition() const;
    engine::Vector2 ViewSize() const;
    bool ScrollDragging() const;
    // Live items only: handles of destroyed objects are dropped on the way.
    template <class F>
    void ForEachLiveItem(F&& f);
    void CallLua(const engine::lua::LuaFunction& f, const char* what);
    template <class... A>
    void CallLua(const engine::lua::LuaFunction& f, const char* what, const A&... args);

    engine::Ref<ScrollView> listened_;
    int listener_ = 0;
    bool initRunning_ = false;
};

// What closing a view does for its lists before the view's object goes, in this order: every
// inactive object of the tree (depth first, children before their parent) with an item has the
// item destroyed, which tells its list's dispose function; then every inactive object with a
// list has the list destroyed. Active lists and items let go when their objects are destroyed.
void DestroyInactiveVirtualListItems(engine::SceneObject* root);
void DestroyInactiveVirtualLists(engine::SceneObject* root);

// The two types by name, for templates and scripts: "UIVirtualList" (its settings, "scrollRect",
// "content" and "goItemPrefab" as references into the template) and "UIVirtualLisItem".
void RegisterVirtualListComponents();
