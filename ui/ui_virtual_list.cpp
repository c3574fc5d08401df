/*
 * Shows a long run of data in a scroll view while building items just for the lines near the view.
 * Init checks the scene references, sizes the content and fills the first window, at once or
 * spread over frames by a coroutine. Scrolling then reaches onValueChanged, which turns the
 * content position into a fractional line, derives an index range, recycles items outside it,
 * creates the absent ones and places the live ones. Live items sit in listItem and free ones in
 * unUseItem. SetIndex ties an item to its row and calls Lua, which may destroy the list or the
 * item, so references and isDestroyed are looked up again afterwards.
 */
#include "ui/ui_virtual_list.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "core/xclient_proxy.h"
#include "engine/debug.h"
#include "engine/lua/stack.h"
#include "engine/lua/object_handles.h"
#include "engine/tween.h"
#include "foundation/guard.h"
#include "ui/empty_graphic.h"
#include "ui/ui_view.h"

namespace {

constexpr float kJumpDuration = 0.35f;
// Windows up to this many indexes find their live items through one set of marks.
constexpr long long kWindowMarks = 64;

// The text form of a scene part for the error line; nothing for a missing one.
template <class T>
std::string TextOf(const T* o, const char* type) {
    if (o == nullptr) return {};
    return o->name() + " (" + type + ")";
}

// A number from the text form of a Lua result; false when the text is no number.
bool ParseNumber(const std::string& text, float& out) {
    // Surrounding blanks and one leading plus are dropped, as from_chars accepts neither. The
    // whole remainder must be consumed, so " +12.5 " gives 12.5 while "12px" and "nil" fail. The
    // isfinite test turns away "inf" and "nan", which from_chars would parse. On failure out keeps
    // its old value.
    std::size_t b = text.find_first_not_of(" \t\r\n");
    std::size_t e = text.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) return false;
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    if (*first == '+') ++first;
    float v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Pads to two digits: 7 becomes "07" and 12 stays "12".
std::string IndexName(int value) { return value < 10 ? "0" + std::to_string(value) : std::to_string(value); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Items

void UIVirtualLisItem::SetIndex(int value) {
    // The row is saved before index is overwritten, because the dispose callbacks report
    // lastIndex. Passing the index an item already has is also meaningful: it runs
    // onInitializeItem again, which is how the refresh methods redraw a row.
    if (value == -1) lastIndex = index;
    index = value;
    engine::SceneObject* go = sceneObject();
    if (go == nullptr) return;
    go->SetName(value == -1 ? std::string("Dispose") : IndexName(value));
    UIVirtualList* list = virtualList.Get();
    if (value == -1) {
        if (list != nullptr) go->SetPosition(list->GetLocalPositionByIndex(-1));
        if (go->activeSelf()) go->SetActive(false);
        if (list != nullptr && list->onDisposeItem.IsAlive() && !isDestroyed)
            list->CallLua(list->onDisposeItem, "onDisposeItem", go, lastIndex);
    }
    // A callback above may have destroyed the list or this item.
    list = virtualList.Get();
    // The object is activated before the callback, so Lua fills an active object. The value test
    // keeps a recycled item out of here.
    if (list != nullptr && list->onInitializeItem.IsAlive() && value >= 0 && !isDestroyed) {
        if (!go->activeSelf()) go->SetActive(true);
        list->CallLua(list->onInitializeItem, "onInitializeItem", go, value);
    }
}

void UIVirtualLisItem::SetItemPosition(engine::Vector3 position) {
    if (engine::SceneObject* go = sceneObject()) go->SetLocalPosition(position);
}

void UIVirtualLisItem::Destroy() {
    // The flag goes up before Lua runs, so a nested Destroy returns at once. Dropping virtualList
    // first also means that a click or SetIndex arriving during the callback finds no list to
    // report to.
    if (isDestroyed) return;
    isDestroyed = true;
    UIVirtualList* list = virtualList.Get();
    virtualList = nullptr;
    if (list != nullptr && list->onDisposeItem.IsAlive())
        list->CallLua(list->onDisposeItem, "onDisposeItem", sceneObject(), lastIndex);
}

void UIVirtualLisItem::OnPointerClick(engine::PointerEventData& /*eventData*/) {
    UIVirtualList* list = virtualList.Get();
    if (isDestroyed || list == nullptr || !list->onClickItem.IsAlive() || index < 0) return;
    engine::SceneObject* go = sceneObject();
    // Lua receives the previously clicked object and its index, or -1 when that object no longer
    // exists. The new click is stored after the call so that the callback still sees the old pair,
    // and the list is looked up again because the callback may have destroyed it.
    engine::SceneObject* previous = list->pre_click_go.Get();
    const int previousIndex = previous != nullptr ? list->pre_click_index : -1;
    list->CallLua(list->onClickItem, "onClickItem", index, go, previousIndex, previous);
    if (UIVirtualList* still = virtualList.Get()) {
        still->pre_click_go = go;
        still->pre_click_index = index;
    }
}

// ---------------------------------------------------------------------------------------------
// The list: helpers

UIVirtualList::UIVirtualList() : instanceIndex(++InstanceIndex) {}

void UIVirtualList::CallLua(const engine::lua::LuaFunction& f, const char* what) {
    // A callback that is unset or already disposed is skipped silently; the name in what just
    // labels the error text.
    if (!f.IsAlive()) return;
    GuardCall([&] { f(); }, "UIVirtualList {0} failed: {1}", what);
}

template <class... A>
void UIVirtualList::CallLua(const engine::lua::LuaFunction& f, const char* what, const A&... args) {
    if (!f.IsAlive()) return;
    GuardCall([&] { f(args...); }, "UIVirtualList {0} failed: {1}", what);
}

// Walking backwards lets f remove the current entry without skipping a neighbour: if entry 3 of 5
// is recycled, old entry 4 slides into its place, but it has been visited and the walk goes on to
// 2. Entries appended during the walk are not visited. References to vanished items are dropped on
// the way.
template <class F>
void UIVirtualList::ForEachLiveItem(F&& f) {
    // By position and from the end, as the callbacks inside may add or drop items.
    for (std::size_t i = listItem.size(); i-- > 0;) {
        if (i >= listItem.size()) continue;
        UIVirtualLisItem* item = listItem[i].Get();
        if (item == nullptr) {
            listItem.erase(listItem.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        f(*item);
    }
}

// Rounds up, so a partly filled last line counts: 10 items at 3 per line make 4 lines.
int UIVirtualList::LineCount() const {
    if (dataCount <= 0) return 0;
    const int m = PerLine();
    return dataCount / m + (dataCount % m != 0 ? 1 : 0);
}

float UIVirtualList::SumLines(int from, int to) {
    if (from < 0) from = 0;
    if (to <= from) return 0;
    if (UniformLines()) return static_cast<float>(to - from) * UniformStep();
    float sum = 0;
    const bool vertical = arrangement == Arrangement::Vertical;
    for (int k = from; k < to; ++k) sum += vertical ? LineHeight(k) : LineWidth(k);
    return sum;
}

engine::Vector2 UIVirtualList::ContentPosition() const {
    const engine::RectTransform* c = content.Get();
    return c != nullptr ? c->anchoredPosition() : engine::Vector2{};
}

engine::Vector2 UIVirtualList::ViewSize() const {
    const ScrollView* s = scrollRect.Get();
    const engine::RectTransform* r = s != nullptr ? s->sceneObject()->rectTransform() : nullptr;
    return r != nullptr ? r->rect().size() : engine::Vector2{};
}

bool UIVirtualList::ScrollDragging() const {
    const ScrollView* s = scrollRect.Get();
    return s != nullptr && s->IsDraging();
}

void UIVirtualList::Listen() {
    ScrollView* s = scrollRect.Get();
    if (s == nullptr) return;
    // Dropping the earlier subscription first keeps a repeated call from delivering each scroll
    // twice. The view is remembered in listened_, so Unlisten reaches the right one even if
    // scrollRect has since been pointed elsewhere. The listener holds a reference and resolves it
    // per call, since the list may go before the view does.
    Unlisten();
    engine::Ref<UIVirtualList> self(this);
    listened_ = s;
    listener_ = s->onValueChanged.AddListener([self](engine::Vector2 v) {
        if (UIVirtualList* list = self.Get()) list->onValueChanged(v);
    });
}

void UIVirtualList::Unlisten() {
    if (ScrollView* s = listened_.Get()) s->onValueChanged.RemoveListener(listener_);
    listened_ = nullptr;
    listener_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Geometry

engine::Vector2 UIVirtualList::GetCellSize(int dataIndex) {
    // The fixed size is the starting value and remains the answer without a callback. Lua must
    // return two numbers; a missing one is read as "nil" and fails to parse.
    engine::Vector2 size{cellWidth, cellHeight};
    if (!onGetCellSize.IsAlive()) return size;
    GuardCall(
        [&] {
            const auto results = onGetCellSize.Call({engine::lua::LuaValue(dataIndex)});
            const std::string w = results.size() > 0 ? results[0].ToString() : "nil";
            const std::string h = results.size() > 1 ? results[1].ToString() : "nil";
            if (!ParseNumber(w, size.x) || !ParseNumber(h, size.y)) {
                // Both parts are reset because the width may already have been overwritten when
                // the height turns out to be unusable.
                size = {cellWidth, cellHeight};
                engine::Debug::LogWarning("UIVirtualList onGetCellSize(" + std::to_string(dataIndex) + ") gave \"" + w +
                                          "\", \"" + h + "\"; the fixed cell size stands in");
            }
        },
        "UIVirtualList {0} failed: {1}", "onGetCellSize");
    return size;
}

engine::Vector3 UIVirtualList::GetLocalPositionByIndex(int dataIndex) {
    const int m = PerLine();
    const int line = dataIndex / m;
    const int column = dataIndex % m;
    engine::Vector3 p{0, 0, 0};
    if (arrangement == Arrangement::Vertical) {
        p.x = (cellWidth + cellWidthSpace) * static_cast<float>(column);
        p.y = -(isVerticalUp ? SumLines(line + 1, LineCount()) : SumLines(0, line));
    } else {
        p.x = SumLines(0, line);
        p.y = -(cellHeight + cellHeightSpace) * static_cast<float>(column);
    }
    return p;
}

void UIVirtualList::SetUpdateContentSize() {
    engine::RectTransform* c = content.Get();
    if (isDestroyed || c == nullptr) return;
    // Both anchors are pinned to the top left corner, so sizeDelta below is the content's actual
    // size and anchored positions are measured from that corner.
    c->SetAnchorMin({0, 1});
    c->SetAnchorMax({0, 1});
    const int n = LineCount();
    engine::Vector2 size = c->sizeDelta();
    // Each line's step carries the gap behind it, so the last gap is taken off: 4 lines of step 50
    // with a gap of 10 give 190. The max keeps an empty list at 0 instead of minus one gap. A
    // horizontal list with fewer items than displayLine gets width 0. The other axis keeps its
    // size.
    if (arrangement == Arrangement::Vertical)
        size.y = std::max(0.0f, SumLines(0, n) - cellHeightSpace);
    else if (dataCount < displayLine)
        size.x = 0;
    else
        size.x = std::max(0.0f, SumLines(0, n) - cellWidthSpace);
    c->SetSizeDelta(size);
}

float UIVirtualList::GetCurScrollPerLineIndex() {
    // The result is a line number with a fraction for how far that line is scrolled through: with
    // step 50, a top-down list at pos.y = 125 gives 2.5. Content moves towards negative x when
    // horizontal and towards positive y when vertical. The cap is the count of completely filled
    // lines, not LineCount.
    const int m = PerLine();
    const int fullLines = dataCount / m;
    const engine::Vector2 pos = ContentPosition();
    const float step = UniformStep();
    const bool uniform = UniformLines() && step > 0;
    if (arrangement == Arrangement::Horizontal) {
        if (pos.x > 0) return 0;
        if (uniform) {
            const float lines = -pos.x / step;
            return std::floor(lines) < static_cast<float>(fullLines) ? lines : static_cast<float>(fullLines);
        }
        float sum = 0;
        for (int k = 0; k < fullLines; ++k) {
            const float step = LineWidth(k);
            sum += step;
            if (sum > -pos.x) return static_cast<float>(k) + (-pos.x - (sum - step)) / step;
        }
        return static_cast<float>(fullLines);
    }
    if (pos.y < 0) return isVerticalUp ? static_cast<float>(fullLines) : 0.0f;
    if (uniform) {
        const float lines = pos.y / step;
        // Bottom-up numbering runs against the scroll, so the value falls as pos.y grows: with 4
        // lines and step 50, pos.y = 25 gives 3 - 0.5 = 2.5.
        if (isVerticalUp) {
            const int n = LineCount();
            return std::floor(lines) < static_cast<float>(n) ? static_cast<float>(n - 1) - lines : 0.0f;
        }
        return std::floor(lines) < static_cast<float>(fullLines) ? lines : static_cast<float>(fullLines);
    }
    float sum = 0;
    if (isVerticalUp) {
        // Starts at the last line, which is the topmost one here. It agrees with the uniform
        // branch: 4 lines of 50 and pos.y = 25 stop at k = 3 with (50 - 25) / 50 + 3 - 1 = 2.5.
        for (int k = LineCount() - 1; k >= 0; --k) {
            const float step = LineHeight(k);
            sum += step;
            if (pos.y < sum) return (sum - pos.y) / step + static_cast<float>(k) - 1.0f;
        }
        return 0;
    }
    for (int k = 0; k < fullLines; ++k) {
        const float step = LineHeight(k);
        sum += step;
        if (pos.y < sum) return static_cast<float>(k) + (pos.y - (sum - step)) / step;
    }
    return static_cast<float>(fullLines);
}

// ---------------------------------------------------------------------------------------------
// The window

void UIVirtualList::Window(float s, long long& first, long long& end) const {
    // Gives the half-open index range to keep live. With 3 per line, displayLine 4, cacheLine 1
    // and s = 2.5, a top-down list gets 6..21; a bottom-up list ends at 3 * (1 + 3) = 12 and
    // starts at 12 - 15 = -3. The range may start below 0 or run past dataCount, so callers clamp
    // it. The 64-bit products keep large settings from overflowing int.
    const long long m = PerLine();
    if (IsVerticalUp()) {
        end = m * (cacheLine + static_cast<long long>(std::ceil(s)));
        first = end - m * (static_cast<long long>(cacheLine) + displayLine);
    } else {
        first = m * static_cast<long long>(std::floor(s));
        end = first + m * (static_cast<long long>(displayLine) + cacheLine);
    }
}

void UIVirtualList::Recycle(UIVirtualLisItem& item) {
    // The item changes from the live list to the free queue before SetIndex(-1), since that runs
    // the dispose callback, and a nested call into the list should find the item already counted
    // as free.
    engine::Ref<UIVirtualLisItem> ref(&item);
    std::erase_if(listItem, [&](const engine::Ref<UIVirtualLisItem>& r) { return r.Get() == &item; });
    unUseItem.push_back(ref);
    item.SetIndex(-1);
}

void UIVirtualList::RecycleOutside(long long first, long long end) {
    ForEachLiveItem([&](UIVirtualLisItem& item) {
        if (item.index < first || item.index >= end) Recycle(item);
    });
}

// Recycling comes before creation, so items that just left the window can serve the rows that
// entered it. With updateExistData, rows that are already live are initialised again as well;
// without it they are merely kept and repositioned.
void UIVirtualList::SetUpdateRectItem(float s, bool updateExistData) {
    // NaN included: the window needs a real position.
    if (isDestroyed || !(s >= 0) || InitPending()) return;
    curScrollPerLineIndex = s;
    long long first = 0, end = 0;
    Window(s, first, end);
    RecycleOutside(first, end);
    const long long from = std::max(first, 0LL);
    const long long to = std::min(end, static_cast<long long>(dataCount));
    // The marks fit as long as the window has at most kWindowMarks indexes, because each one uses
    // bit index - from. A wider window, or a refresh of existing rows, searches the live list per
    // index instead.
    if (updateExistData || to - from > kWindowMarks) {
        for (long long i = from; i < to; ++i) {
            if (isDestroyed) return;
            if (!IsExistDataByDataIndex(static_cast<int>(i), updateExistData)) CreateItem(static_cast<int>(i), true);
        }
    } else {
        // The live items marked once over the window instead of a walk of them per index. Only
        // creating an item runs callbacks that could change them, so the marks are taken again
        // after each creation.
        std::bitset<kWindowMarks> live;
        auto mark = [&] {
            live.reset();
            for (const engine::Ref<UIVirtualLisItem>& r : listItem)
                if (const UIVirtualLisItem* item = r.Get(); item != nullptr && item->index >= from && item->index < to)
                    live.set(static_cast<std::size_t>(item->index - from));
        };
        mark();
        for (long long i = from; i < to; ++i) {
            // Checked on each turn, as the callbacks run by the previous creation may have
            // destroyed the list.
            if (isDestroyed) return;
            if (live.test(static_cast<std::size_t>(i - from))) continue;
            CreateItem(static_cast<int>(i), true);
            mark();
        }
    }
    UpdateItemPosition();
}

// More than a lookup: with updateExistData the matching item runs its initialise callback again.
// It returns straight after that, so changes the callback makes to listItem cannot disturb the
// loop.
bool UIVirtualList::IsExistDataByDataIndex(int dataIndex, bool updateExistData) {
    for (std::size_t i = 0; i < listItem.size(); ++i) {
        UIVirtualLisItem* item = listItem[i].Get();
        if (item == nullptr || item->index != dataIndex) continue;
        if (updateExistData) item->SetIndex(item->index);
        return true;
    }
    return false;
}

engine::SceneObject* UIVirtualList::AddChild(engine::SceneObject* goPrefab, engine::RectTransform* parent) {
    // Without a prefab or parent this logs an error and returns null, which CreateItem treats as
    // "no item" and leaves the row empty.
    if (goPrefab == nullptr || parent == nullptr) {
        engine::Debug::LogError("异常。UIWarpContent addChild(goPrefab = null  || parent = null)");
        return nullptr;
    }
    engine::SceneObject* go = engine::Instantiate(goPrefab, nullptr);
    if (go == nullptr) return nullptr;
    // The view is held weakly; if it has gone, the copy is used without restoring assets. The step
    // comes before the copy is put under the content.
    if (std::shared_ptr<UI::UIView> view = uiView.lock()) view->RestoreAssets(go);
    engine::SceneObject* parentObject = parent->sceneObject();
    go->SetLayer(parentObject->layer());
    go->SetParent(parentObject, false);
    return go;
}

void UIVirtualList::CreateItem(int dataIndex, bool isShow) {
    // The index is held in pre_create_item_data_index while the item is being set up. It joins
    // listItem after its callback, so a callback that refreshes the window would see the row as
    // absent and build it a second time; this test stops that. Each exit past this point resets
    // the value to -1.
    if (dataIndex == pre_create_item_data_index || sceneObject() == nullptr || isDestroyed) return;
    pre_create_item_data_index = dataIndex;
    UIVirtualLisItem* item = nullptr;
    // The longest-waiting free item is taken first; references to objects that have since gone are
    // discarded. A new object is made when none remains.
    while (item == nullptr && !unUseItem.empty()) {
        item = unUseItem.front().Get();
        unUseItem.pop_front();
    }
    if (item == nullptr) {
        engine::SceneObject* go = AddChild(goItemPrefab.Get(), content.Get());
        if (go == nullptr) {
            pre_create_item_data_index = -1;
            return;
        }
        item = go->AddComponent<UIVirtualLisItem>();
        // Decided once, when the object is made: a list with a click handler gives an item without
        // a graphic an EmptyGraphic. The appearance animation likewise starts just for new
        // objects, not for reused ones.
        if (onClickItem.IsAlive() && go->GetComponent<engine::Graphic>() == nullptr) go->AddComponent<UILib::EmptyGraphic>();
        if (needCreateAnim) xClientProxy::StartCoroutineFunc(ItemCreateAnim(this, go, dataIndex));
    }
    // SetIndex calls Lua, which may destroy the item; the reference tells whether it survived, and
    // a lost item is neither listed nor touched again.
    engine::Ref<UIVirtualLisItem> ref(item);
    item->SetWarpContent(this);
    item->SetIndex(dataIndex);
    if (ref) listItem.push_back(ref);
    pre_create_item_data_index = -1;
    // SetIndex may have switched the object on. The spread initialisation passes false here to
    // hide a new item until ItemCreateAnim shows it.
    if (needCreateAnim && ref) item->sceneObject()->SetActive(isShow);
}

void UIVirtualList::UpdateItemPosition() {
    if (isDestroyed) return;
    const int m = PerLine();
    // Fixed sizes place an item by a product; the sums over lines are only walked for Lua sizes,
    // whose callbacks may change what is live, so those keep the full lookup per item.
    const bool uniform = UniformLines() && !isVerticalUp;
    const float step = UniformStep();
    const float across = arrangement == Arrangement::Vertical ? cellWidth + cellWidthSpace : -(cellHeight + cellHeightSpace);
    ForEachLiveItem([&](UIVirtualLisItem& item) {
        engine::Vector3 p;
        // Gives the same place as GetLocalPositionByIndex for a top-down or horizontal list,
        // without a sum for each item; the two must stay in step when the layout changes.
        if (uniform && item.index >= 0) {
            const int line = item.index / m;
            const float along = line > 0 ? static_cast<float>(line) * step : 0.0f;
            const float column = static_cast<float>(item.index % m);
            if (arrangement == Arrangement::Vertical)
                p = {across * column, -along, 0};
            else
                p = {along, across * column, 0};
        } else {
            p = GetLocalPositionByIndex(item.index);
        }
        if (lineInterval != 0 || lineOffset != 0) {
            // Here a is the item's distance in lines from the current scroll position, so these
            // shifts change while scrolling. They move x in either arrangement. Column 0 gets no
            // interval shift; interval 2, factor 0.5, a = 3 and column 2 add 2 * 1.5 * 2 = 6.
            const float a = static_cast<float>(item.index / m) - curScrollPerLineIndex;
            const int c = item.index % m;
            if (lineInterval != 0 && c != 0) p.x += lineInterval * (a * lineIntervalFactor) * static_cast<float>(c);
            // One visible line has no spread to share out.
            if (lineOffset != 0 && displayLine != 1)
                p.x += (static_cast<float>(displayLine) - a) * (lineOffset / static_cast<float>(displayLine - 1));
        }
        item.SetItemPosition(p);
    });
}

// ---------------------------------------------------------------------------------------------
// Initialisation

void UIVirtualList::Init(int count) {
    if (count < 0) return;
    // A spread initialisation still under way is stopped first, so it cannot add items for the old
    // data. Clearing isDestroyed lets a destroyed list be used again, provided its scene
    // references have been set anew.
    StopCoroutineForInit();
    isDestroyed = false;
    viewpoint = sceneObject()->rectTransform();
    listItem.clear();
    unUseItem.clear();
    if (!scrollRect || !content || !goItemPrefab) {
        engine::Debug::LogError("异常:请检测<" + sceneObject()->name() +
                                ">对象上UIWarpContent对应ScrollRect、Content、GoItemPrefab 是否存在值...." +
                                TextOf(scrollRect.Get(), "UILib.ScrollRect") + " _" + TextOf(content.Get(), "RectTransform") + "_" +
                                TextOf(goItemPrefab.Get(), "SceneObject"));
        return;
    }
    scrollRect->horizontal = arrangement == Arrangement::Horizontal;
    scrollRect->vertical = arrangement == Arrangement::Vertical;
    // Clean sets dataCount to 0 and drops the scroll listener, so the new count and Listen have to
    // come after it.
    Clean();
    if (count != dataCount) {
        dataCount = count;
        SetUpdateContentSize();
    }
    if (isUpdate) Listen();
    if (!isUseCoroutineForInit) {
        SetUpdateRectItem(GetCurScrollPerLineIndex(), false);
        FinishInit(false);
        return;
    }
    // Raised before the coroutine starts and taken back if no handle is returned, because the flag
    // should stand just while something will later finish the work.
    initRunning_ = true;
    createItemCoroutine = xClientProxy::StartCoroutineFunc(SpreadInit(this));
    if (!createItemCoroutine) {
        initRunning_ = false;
        engine::Debug::LogError("UIVirtualList " + sceneObject()->name() + ": no main loop to spread the initialisation over");
    }
}

void UIVirtualList::FinishInit(bool spread) {
    // The state is settled before the calls below, since they lead to SetUpdateRectItem and
    // TargetJump, which hold back while InitPending() is true.
    isInited = true;
    initRunning_ = false;
    createItemCoroutine = {};
    InitMoveData();
    if (spread) onValueChanged(ContentPosition());
    if (isDestroyed) return;
    if (isMoveMode && onMoveToMinPos) onMoveToMinPos(true);
    UpdateVirtualListSize();
    // Replays a jump that TargetJump stored while the items were still being created. The stored
    // index is cleared first, so it runs once, and it is replayed with no offset.
    if (spread && initJumpToIndex >= 0) {
        const int jump = initJumpToIndex;
        initJumpToIndex = -1;
        TargetJump(jump, isInitJumpForce, 0);
    }
    CallLua(onInited, "onInited");
}

engine::Task UIVirtualList::SpreadInit(engine::Ref<UIVirtualList> list) {
    // The list may be destroyed during each wait, so the raw pointer is fetched from the reference
    // again after every suspension instead of being kept across it.
    co_await engine::NextFrame{};
    UIVirtualList* self = list.Get();
    if (self == nullptr || self->isDestroyed) co_return;
    const float s = self->GetCurScrollPerLineIndex();
    if (!(s >= 0)) {
        self->initRunning_ = false;
        co_return;
    }
    long long first = 0, end = 0;
    self->Window(s, first, end);
    self->RecycleOutside(first, end);
    // At least 1, as the value is the divisor that paces the loop. With 3 per frame, 7 items pause
    // after the third and the sixth.
    const int perFrame = std::max(1, self->coroutineInitItemNumberPerFrame);
    int created = 0;
    for (long long i = std::max(first, 0LL); i < end; ++i) {
        self = list.Get();
        if (self == nullptr || self->isDestroyed) co_return;
        // The count is read on each turn, because it may change between frames or inside a
        // callback.
        if (i >= self->dataCount) break;
        self->CreateItem(static_cast<int>(i), false);
        self->UpdateItemPosition();
        if (++created % perFrame == 0) co_await engine::NextFrame{};
    }
    self = list.Get();
    if (self == nullptr || self->isDestroyed) co_return;
    self->FinishInit(true);
}

void UIVirtualList::StopCoroutineForInit() {
    if (createItemCoroutine) xClientProxy::StopCoroutineFunc(createItemCoroutine);
    createItemCoroutine = {};
    initRunning_ = false;
}

void UIVirtualList::Clean() {
    dataCount = 0;
    if (engine::RectTransform* c = content.Get()) {
        // The content returns to its origin and loses its children, including objects under it
        // that are not list items. Both queues are emptied afterwards, so nothing from the
        // previous data is reused.
        c->SetAnchoredPosition3D({0, 0, 0});
        RemoveAllChild(c);
    }
    Unlisten();
    unUseItem.clear();
    listItem.clear();
}

void UIVirtualList::RemoveAllChild(engine::RectTransform* parent) {
    if (parent == nullptr) return;
    engine::SceneObject* o = parent->sceneObject();
    // Runs backwards, so the remaining positions stay valid even if a destroyed child leaves its
    // parent at once.
    for (int i = o->childCount() - 1; i >= 0; --i) engine::Destroy(o->GetChild(i));
}

// ---------------------------------------------------------------------------------------------
// Data changes

void UIVirtualList::ResetCellNum(int count) {
    if (count < 0 || isDestroyed) return;
    CallLua(onResetCellCallback, "onResetCellCallback");
    const int old = dataCount;
    // Rows are removed from the end, so no later row needs renumbering, and added at the end: from
    // 5 to 8 appends 5, 6 and 7. Each call passes false to put off the window work, which is done
    // once below.
    if (count < old) {
        for (int i = old - 1; i >= count; --i) DelItem(i, false);
    } else {
        for (int i = old; i < count; ++i) AddItem(i, false);
    }
    // Callbacks along the way may have changed the count, or a step may have returned early, so
    // the requested count is enforced here.
    if (dataCount != count) {
        dataCount = count;
        SetUpdateContentSize();
    }
    SetUpdateRectItem(GetCurScrollPerLineIndex(), true);
    UpdateVirtualListSize();
}

void UIVirtualList::AddItem(int dataIndex, bool needUpdate) {
    // An index equal to dataCount is valid and appends.
    if (isDestroyed || dataIndex < 0 || dataIndex > dataCount) return;
    // Tells whether the last row is live, judged before the count grows. If 4..9 of 10 are live
    // and a row goes in at 6, items 6..9 become 7..10 and leave 6 for the window update. If 0..4
    // are live and a row goes in at 2, items 2..4 keep their index and are initialised again with
    // the data that moved there. Items before the insertion point stay untouched.
    bool showsLast = false;
    for (const auto& r : listItem)
        if (const UIVirtualLisItem* item = r.Get(); item != nullptr && item->index >= dataCount - 1) showsLast = true;
    ++dataCount;
    SetUpdateContentSize();
    ForEachLiveItem([&](UIVirtualLisItem& item) {
        if (item.index < dataIndex) return;
        // With the end in sight the items move up with their data; otherwise each shows what
        // moved into its place.
        item.SetIndex(showsLast ? item.index + 1 : item.index);
    });
    if (showsLast && needUpdate) SetUpdateRectItem(GetCurScrollPerLineIndex(), false);
}

void UIVirtualList::DelItem(int dataIndex, bool needUpdate) {
    if (isDestroyed || dataIndex < 0 || dataIndex >= dataCount) return;
    const std::size_t liveBefore = listItem.size();
    const int countBefore = dataCount;
    --dataCount;
    SetUpdateContentSize();
    for (std::size_t i = 0; i < listItem.size(); ++i) {
        UIVirtualLisItem* item = listItem[i].Get();
        if (item == nullptr || item->index != dataIndex) continue;
        // With 8 of 20 rows live, another row can use the item, so it is recycled. When each row
        // had an item, as with 3 of 3, one becomes surplus and is destroyed.
        if (liveBefore < static_cast<std::size_t>(countBefore)) {
            Recycle(*item);
        } else {
            // The entry leaves listItem before the callback, so nested calls do not find it, and
            // the callback runs before Destroy, so it gets an object that still exists.
            listItem.erase(listItem.begin() + static_cast<std::ptrdiff_t>(i));
            engine::SceneObject* go = item->sceneObject();
            if (sceneObject() != nullptr) CallLua(onDestroyCellCallback, "onDestroyCellCallback", go, dataIndex);
            engine::Destroy(go);
        }
        break;
    }
    // Rows behind the removed one move down by one: after deleting 4, the item for 5 becomes 4 and
    // is initialised again under its new index.
    ForEachLiveItem([&](UIVirtualLisItem& item) {
        if (item.index > dataIndex) item.SetIndex(item.index - 1);
    });
    if (needUpdate) SetUpdateRectItem(GetCurScrollPerLineIndex(), false);
}

void UIVirtualList::SetDataCount(int count) {
    // Changes the count and content size alone. Live items and the window stay as they are until
    // the next refresh; ResetCellNum, AddItem and DelItem keep them in step.
    if (count < 0 || count == dataCount) return;
    dataCount = count;
    SetUpdateContentSize();
}

void UIVirtualList::UpdateCellIndex(int dataIndex) {
    if (isDestroyed) return;
    ForEachLiveItem([&](UIVirtualLisItem& item) {
        if (item.index == dataIndex) item.SetIndex(item.index);
    });
    UpdateVirtualListSize();
}

void UIVirtualList::UpdateCurrentItem() {
    if (isDestroyed) return;
    ForEachLiveItem([&](UIVirtualLisItem& item) { item.SetIndex(item.index); });
    UpdateVirtualListSize();
}

void UIVirtualList::UpdateVirtualListSize() {
    if (isDestroyed || !needReCalSize) return;
    SetUpdateContentSize();
    UpdateItemPosition();
    // Cleared before AdjustJumpPos, whose forced jump comes back here through MoveEnd and
    // onValueChanged. With the flag still set, those calls would repeat the jump without end.
    needReCalSize = false;
    AdjustJumpPos();
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void UIVirtualList::onValueChanged(engine::Vector2 /*position*/) {
    if (sceneObject() == nullptr || isDestroyed) return;
    // The argument is ignored; the position is read from the content, so code that moved the
    // content itself can call this directly. The window is refreshed before Lua hears of the move,
    // so the callback finds the rows for the new position in place.
    SetUpdateRectItem(GetCurScrollPerLineIndex(), false);
    const engine::Vector2 pos = ContentPosition();
    CallLua(onMoveCallback, "onMoveCallback", pos.x, pos.y);
    if (isDestroyed) return;
    // Auto-dock: a fling that has slowed down (but still moves) ends on the nearest line.
    if (autoDock && !ScrollDragging() && scrollRect) {
        const engine::Vector2 v = scrollRect->velocity();
        // The lower bound leaves a resting list alone, so docking does not start over once it has
        // stopped. The nearest line wins: 2.6 docks on 3 and 2.4 on 2. The signs are flipped
        // because the content moves opposite to the row it brings to the edge.
        if (std::fabs(v.x) < 100 && std::fabs(v.y) < 100 && v.sqrMagnitude() >= 1e-10f) {
            const int line = static_cast<int>(std::floor(GetCurScrollPerLineIndex() + 0.5f));
            const engine::Vector3 p = GetLocalPositionByIndex(PerLine() * line);
            MoveTo(-p.x, -p.y, false, autoDockDuration);
        }
    }
    UpdateVirtualListSize();
    if (isMoveMode) OnUpdateCheck();
}

// ---------------------------------------------------------------------------------------------
// Movement

void UIVirtualList::TargetJump(int dataIndex, bool force, float offsetDis) {
    if (isDestroyed) return;
    // Before the items exist the request is merely noted, and a later one replaces an earlier one;
    // FinishInit carries it out.
    if (InitPending()) {
        initJumpToIndex = dataIndex;
        isInitJumpForce = force;
        return;
    }
    if (!content) return;
    // Kept so that AdjustJumpPos can aim at the same row again once the cell sizes are
    // recalculated.
    last_jump_index = dataIndex;
    const int line = dataIndex / PerLine();
    engine::Vector2 pos = ContentPosition();
    if (arrangement == Arrangement::Vertical)
        pos.y = (isVerticalUp ? SumLines(line + 1, LineCount()) : SumLines(0, line)) + offsetDis;
    else
        pos.x = offsetDis - SumLines(0, line);
    MoveTo(pos.x, pos.y, force, kJumpDuration);
}

void UIVirtualList::MoveTo(float x, float y, bool force, float duration) {
    engine::RectTransform* c = content.Get();
    // isMove admits one move at a time; a request made during a move is dropped, not queued. Every
    // path past this point must reach MoveEnd, or later moves stay blocked.
    if (isMove || isDestroyed || c == nullptr) return;
    isMove = true;
    const engine::Vector2 contentSize = c->rect().size();
    const engine::Vector2 view = ViewSize();
    // The target is held inside the content. The order of the two limits matters when the content
    // is smaller than the view: content 100 and view 300 first limit y to -200, then the second
    // limit brings it back to 0.
    if (arrangement == Arrangement::Vertical) {
        y = std::min(y, contentSize.y - view.y);
        y = std::max(y, 0.0f);
    } else {
        x = std::max(x, view.x - contentSize.x);
        x = std::min(x, 0.0f);
    }
    if (force) {
        // MoveEnd comes first so the lock is free again when onValueChanged rebuilds the window
        // and calls Lua at the new position.
        c->SetAnchoredPosition({x, y});
        MoveEnd();
        onValueChanged(ContentPosition());
        return;
    }
    // The tween moves the local position; the target keeps the anchored terms of the rest.
    engine::SceneObject* co = c->sceneObject();
    // Adding the difference converts the target: from anchored y 100 to 250 the shift is 150, so a
    // local y of 60 heads for 210.
    const engine::Vector2 shift = engine::Vector2{x, y} - c->anchoredPosition();
    const engine::Vector3 local = co->localPosition();
    engine::Ref<UIVirtualList> self(this);
    auto* tween = engine::Tween::LocalMove(co, {local.x + shift.x, local.y + shift.y, 0}, duration, true, [self] {
        if (UIVirtualList* list = self.Get()) list->MoveEnd();
    });
    // Without a tween there is no completion callback, so the lock is released here.
    if (tween == nullptr) MoveEnd();
}

void UIVirtualList::MoveEnd() {
    // Leftover scroll speed is stopped before the nearest line is reported, 2.6 being reported as
    // 3. The lock is released after the Lua callback, so a move requested inside it is still
    // refused by MoveTo.
    if (ScrollView* s = scrollRect.Get()) s->StopMovement();
    CallLua(onMoveEndCallback, "onMoveEndCallback", static_cast<int>(std::floor(GetCurScrollPerLineIndex() + 0.5f)));
    isMove = false;
    UpdateVirtualListSize();
}

void UIVirtualList::AdjustJumpPos() {
    if (last_jump_index == -1) return;
    const int jump = last_jump_index;
    // The index is cleared after the jump, because TargetJump writes it again; clearing it earlier
    // would leave it set and repeat the jump at the next recalculation.
    TargetJump(jump, true, 0);
    last_jump_index = -1;
}

void UIVirtualList::InitMoveData() {
    engine::RectTransform* view = viewpoint.Get();
    engine::RectTransform* c = content.Get();
    if (view == nullptr || c == nullptr) return;
    // Stores the limits that Move and OnUpdateCheck compare against. They are taken from the rects
    // as they are now, so the content must have been sized before.
    rectVector = view->rect().size();
    minPos = view->anchoredPosition();
    maxPos = c->rect().size() - rectVector;
    if (IsVerticalUp()) {
        c->SetAnchoredPosition({c->anchoredPosition().x, c->rect().height - ViewSize().y});
        onValueChanged(ContentPosition());
    }
}

void UIVirtualList::OnUpdateCheck() {
    const float x = ContentPosition().x;
    // Works on x alone. With minPos.x = 0, content 500 wide and a view of 200, the far end is
    // reported from x = -300 on. The near end is tested first, so content that fits the view
    // reports just that one; between the ends both are reported as false.
    if (x >= minPos.x) {
        if (onMoveToMinPos) onMoveToMinPos(true);
    } else if (x <= -maxPos.x) {
        if (onMoveToMaxPos) onMoveToMaxPos(true);
    } else {
        if (onMoveToMinPos) onMoveToMinPos(false);
        if (onMoveToMaxPos) onMoveToMaxPos(false);
    }
}

engine::Vector3 UIVirtualList::GetVectorByIndex(MoveDirType dir) {
    const float s = GetCurScrollPerLineIndex();
    const int line = dir == MoveDirType::Right ? static_cast<int>(std::floor(s + 0.15f)) + 1
                                               : static_cast<int>(std::ceil(s - 0.15f)) - 1;
    return GetLocalPositionByIndex(line * PerLine());
}

void UIVirtualList::Move(MoveDirType dir) {
    if (isMove || isDestroyed || !content) return;
    const engine::Vector3 v = GetVectorByIndex(dir);
    // The ends are judged from the target instead of the current position, so the handlers hear of
    // them as the step begins. With maxPos.x = 300, a step to a line at x = 300 already counts as
    // the end.
    bool atEnd = false;
    if (dir == MoveDirType::Right) {
        atEnd = v.x >= maxPos.x;
        if (atEnd && onMoveToMaxPos) onMoveToMaxPos(true);
    } else {
        atEnd = minPos.x <= -v.x;
        if (atEnd && onMoveToMinPos) onMoveToMinPos(true);
    }
    if (!atEnd) {
        if (onMoveToMinPos) onMoveToMinPos(false);
        if (onMoveToMaxPos) onMoveToMaxPos(false);
    }
    if (ScrollView* s = scrollRect.Get()) s->StopMovement();
    // The step to the neighbouring line takes the move lock; its end releases it.
    MoveTo(-v.x, -v.y, false, kJumpDuration);
    // Refreshes the window and runs the scroll callbacks at once, before the tween has covered the
    // distance. Docking cannot interfere while a tween is running, as MoveTo refuses a second
    // move.
    onValueChanged(ContentPosition());
}

engine::Task UIVirtualList::ItemCreateAnim(engine::Ref<UIVirtualList> list, engine::Ref<engine::SceneObject> obj,
                                           int dataIndex) {
    // The references are checked after the wait because both the item and the list may have gone
    // in the meantime.
    co_await engine::WaitForSeconds{0.25};
    engine::SceneObject* go = obj.Get();
    UIVirtualList* self = list.Get();
    if (go == nullptr || go->rectTransform() == nullptr || self == nullptr) co_return;
    // The item is placed half a cell below its row, or to the right in a horizontal list, before
    // it becomes visible, then slides into place. The duration grows with the data index: row 3
    // takes 0.2 + 0.3 = 0.5 seconds.
    const engine::Vector3 p = self->GetLocalPositionByIndex(dataIndex);
    if (self->arrangement == Arrangement::Vertical)
        go->SetLocalPosition({p.x, p.y - self->cellHeight * 0.5f, p.z});
    else
        go->SetLocalPosition({p.x + self->cellWidth * 0.5f, p.y, p.z});
    go->SetActive(true);
    engine::Tween::LocalMove(go, {p.x, p.y, 0}, 0.2f + static_cast<float>(dataIndex) * 0.1f, true);
}

// ---------------------------------------------------------------------------------------------
// Destruction and clones

void UIVirtualList::Destroy() {
    if (isDestroyed) return;
    // Set before the teardown so that work which checks the flag stops, and a second call does
    // nothing.
    isDestroyed = true;
    StopCoroutineForInit();
    Unlisten();
    scrollRect = nullptr;
    content = nullptr;
    goItemPrefab = nullptr;
    uiView.reset();
    // Each function is disposed and then replaced by an empty one. A new Lua callback field has to
    // be added to this list too, or it would outlive the others.
    for (engine::lua::LuaFunction* f : {&onInitializeItem, &onDisposeItem, &onClickItem, &onGetCellSize, &onMoveCallback,
                                        &onMoveEndCallback, &onResetCellCallback, &onDestroyCellCallback, &onInited,
                                        &scriptDelegates.minPos, &scriptDelegates.maxPos, &scriptDelegates.moveEnd}) {
        f->Dispose();
        *f = {};
    }
    onMoveToMinPos = {};
    onMoveToMaxPos = {};
    onMoveEnd = {};
    // Forgets the items without destroying their scene objects, which remain children of the
    // content.
    listItem.clear();
    unUseItem.clear();
}

void UIVirtualList::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::Component::CopyFrom(original, map);
    const auto& o = static_cast<const UIVirtualList&>(original);
    // Copies settings, not running state: the data count, live items and Lua callbacks are left
    // out, so a clone needs its own Init. A new layout setting must be added here by hand or
    // clones will keep its default.
    arrangement = o.arrangement;
    maxPerLine = o.maxPerLine;
    displayLine = o.displayLine;
    cacheLine = o.cacheLine;
    cellWidth = o.cellWidth;
    cellHeight = o.cellHeight;
    cellWidthSpace = o.cellWidthSpace;
    cellHeightSpace = o.cellHeightSpace;
    isVerticalUp = o.isVerticalUp;
    lineInterval = o.lineInterval;
    lineIntervalFactor = o.lineIntervalFactor;
    lineOffset = o.lineOffset;
    isUpdate = o.isUpdate;
    isUseCoroutineForInit = o.isUseCoroutineForInit;
    coroutineInitItemNumberPerFrame = o.coroutineInitItemNumberPerFrame;
    needCreateAnim = o.needCreateAnim;
    autoDock = o.autoDock;
    autoDockDuration = o.autoDockDuration;
    // References go through the clone map; assigned directly, they would have the clone drive the
    // original's scroll view and content.
    scrollRect = map.Map(o.scrollRect);
    content = map.Map(o.content);
    goItemPrefab = map.Map(o.goItemPrefab);
}

namespace {

template <class T>
void DestroyInactive(engine::SceneObject* o) {
    // Children are handled before their parent, and active objects are searched too because they
    // may hold inactive children. Destroy ignores repeated calls on both component types used
    // here, so one that is already destroyed is left alone.
    for (int i = 0; i < o->childCount(); ++i) DestroyInactive<T>(o->GetChild(i));
    if (o->activeInHierarchy()) return;
    for (T* t : o->GetComponents<T>()) t->Destroy();
}

}  // namespace

// An item reaches onDisposeItem through its list, and the list's own Destroy drops that function.
// For inactive items to report their disposal, this must therefore run before
// DestroyInactiveVirtualLists. A null root does nothing.
void DestroyInactiveVirtualListItems(engine::SceneObject* root) {
    if (root != nullptr) DestroyInactive<UIVirtualLisItem>(root);
}

void DestroyInactiveVirtualLists(engine::SceneObject* root) {
    if (root != nullptr) DestroyInactive<UIVirtualList>(root);
}
