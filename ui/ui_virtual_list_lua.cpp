/*
 * Gives Lua scripts the list and its items as classes, together with the list's two enums. Most
 * list fields are bound straight to the C++ member, so a script's write stores the value and does
 * nothing else; work is started by the bound methods or by the item's Index property. The item
 * containers are handed out as snapshots of live items. The arrow and move-end delegates are
 * std::function on the C++ side, so a script's function is wrapped for the list and also kept as
 * given, for reading back.
 */
#include <vector>

#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "foundation/guard.h"
#include "ui/ui_lua.h"
#include "ui/ui_view.h"
#include "ui/ui_virtual_list.h"

namespace {

using engine::lua::LuaFunction;

// A script's function as one of the list's delegates; nil clears it.
UIVirtualList::OnBoolDelegate BoolDelegate(const LuaFunction& f) {
    // An empty std::function rather than a wrapper round nothing, so that testing the delegate
    // shows it is unset.
    if (!f.IsAlive()) return {};
    // The wrapper captures its own copy of the function and asks IsAlive again at each call,
    // because the function may have been released since it was set.
    return [f](bool active) {
        if (f.IsAlive()) GuardCall([&] { f(active); }, "UIVirtualList {0} failed: {1}", "arrow state");
    };
}

// Copies out the items whose handles still point at an object, in their order. A destroyed item's
// handle gives null and is left out: from three handles with the middle one gone a script sees two
// entries, so a position here need not be the position in the list.
std::vector<UIVirtualLisItem*> Live(const std::vector<engine::Ref<UIVirtualLisItem>>& items) {
    std::vector<UIVirtualLisItem*> out;
    for (const auto& r : items)
        if (UIVirtualLisItem* i = r.Get()) out.push_back(i);
    return out;
}

}  // namespace

void BindUIVirtualListLua(lua_State* L) {
    using engine::lua::ClassBuilder;
    using engine::lua::EnumBuilder;
    using List = UIVirtualList;
    using Item = UIVirtualLisItem;

    // index and Index differ by more than case: writing index changes only the number, while
    // writing Index goes through SetIndex, which renames the object and has Lua fill or dispose
    // the item. virtualList can only be read; the owner is changed through WarpContent.
    ClassBuilder<Item, engine::Component>(L, "UIVirtualLisItem")
        .Property("index", &Item::index)
        .Property("lastIndex", &Item::lastIndex)
        .Property("isDestroyed", &Item::isDestroyed)
        .Property("virtualList", [](const Item& i) { return i.virtualList; })
        .Property(
            "Index", [](const Item& i) { return i.Index(); }, [](Item& i, int v) { i.SetIndex(v); })
        .Property(
            "WarpContent", [](const Item& i) { return i.virtualList; },
            [](Item& i, engine::Ref<List> owner) { i.SetWarpContent(owner.Get()); })
        .Method("SetItemPosition", &Item::SetItemPosition);

    // uiView is held weakly, so setting it does not keep the view alive, and reading it gives null
    // once the view is gone. unUseItem is copied from the queue's begin(), which starts at its
    // head, so slots already popped are not offered. instanceIndex is the list's own number,
    // InstanceIndex the static one shared by the class. The bound methods are those the header
    // puts under "called from Lua"; Move, MoveTo and Destroy are not among them.
    ClassBuilder<List, engine::Component>(L, "UIVirtualList")
        .Property("arrangement", &List::arrangement)
        .Property("maxPerLine", &List::maxPerLine)
        .Property("displayLine", &List::displayLine)
        .Property("cacheLine", &List::cacheLine)
        .Property("cellWidth", &List::cellWidth)
        .Property("cellHeight", &List::cellHeight)
        .Property("cellWidthSpace", &List::cellWidthSpace)
        .Property("cellHeightSpace", &List::cellHeightSpace)
        .Property("isVerticalUp", &List::isVerticalUp)
        .Property("lineInterval", &List::lineInterval)
        .Property("lineIntervalFactor", &List::lineIntervalFactor)
        .Property("lineOffset", &List::lineOffset)
        .Property("isUpdate", &List::isUpdate)
        .Property("isUseCoroutineForInit", &List::isUseCoroutineForInit)
        .Property("coroutineInitItemNumberPerFrame", &List::coroutineInitItemNumberPerFrame)
        .Property("needCreateAnim", &List::needCreateAnim)
        .Property("scrollRect", &List::scrollRect)
        .Property("content", &List::content)
        .Property("goItemPrefab", &List::goItemPrefab)
        .Property(
            "uiView", [](const List& l) { return l.uiView.lock(); },
            [](List& l, std::shared_ptr<UI::UIView> view) { l.uiView = view; })
        .Property("autoDock", &List::autoDock)
        .Property("autoDockDuration", &List::autoDockDuration)
        .Property("instanceIndex", &List::instanceIndex)
        .Property("viewpoint", &List::viewpoint)
        .Property("dataCount", &List::dataCount)
        .Property("curScrollPerLineIndex", &List::curScrollPerLineIndex)
        .Property("listItem", [](const List& l) { return Live(l.listItem); })
        .Property("unUseItem",
                  [](const List& l) { return Live(std::vector<engine::Ref<Item>>(l.unUseItem.begin(), l.unUseItem.end())); })
        .Property("pre_click_go", &List::pre_click_go)
        .Property("pre_click_index", &List::pre_click_index)
        .Property("pre_create_item_data_index", &List::pre_create_item_data_index)
        .Property("isInited", &List::isInited)
        .Property("isDestroyed", &List::isDestroyed)
        .Property("needReCalSize", &List::needReCalSize)
        .Property("isMove", &List::isMove)
        .Property("isMoveMode", &List::isMoveMode)
        .Property("last_jump_index", &List::last_jump_index)
        .Property("initJumpToIndex", &List::initJumpToIndex)
        .Property("isInitJumpForce", &List::isInitJumpForce)
        .Property("minPos", &List::minPos)
        .Property("maxPos", &List::maxPos)
        .Property("rectVector", &List::rectVector)
        .Property("onInited", &List::onInited)
        .Property("onInitializeItem", &List::onInitializeItem)
        .Property("onDisposeItem", &List::onDisposeItem)
        .Property("onClickItem", &List::onClickItem)
        .Property("onGetCellSize", &List::onGetCellSize)
        .Property("onMoveCallback", &List::onMoveCallback)
        .Property("onMoveEndCallback", &List::onMoveEndCallback)
        .Property("onResetCellCallback", &List::onResetCellCallback)
        .Property("onDestroyCellCallback", &List::onDestroyCellCallback)
        .Property(
            "onMoveToMinPos", [](List& l) { return l.scriptDelegates.minPos; },
            [](List& l, LuaFunction f) {
                // The two are set together, the script's function for the getter and the wrapper
                // for the list; setting only one would make a read disagree with what runs.
                l.scriptDelegates.minPos = f;
                l.onMoveToMinPos = BoolDelegate(f);
            })
        .Property(
            "onMoveToMaxPos", [](List& l) { return l.scriptDelegates.maxPos; },
            [](List& l, LuaFunction f) {
                // The same pairing as for onMoveToMinPos: a function that is not alive empties the
                // delegate, while the getter returns what was set.
                l.scriptDelegates.maxPos = f;
                l.onMoveToMaxPos = BoolDelegate(f);
            })
        .Property(
            "onMoveEnd", [](List& l) { return l.scriptDelegates.moveEnd; },
            [](List& l, LuaFunction f) {
                l.scriptDelegates.moveEnd = f;
                // Built here because BoolDelegate makes delegates with an argument and this one
                // has none. The lambda copies f, since the parameter is gone once the setter
                // returns.
                if (f.IsAlive())
                    l.onMoveEnd = [f] {
                        if (f.IsAlive()) GuardCall([&] { f(); }, "UIVirtualList {0} failed: {1}", "onMoveEnd");
                    };
                else
                    l.onMoveEnd = {};
            })
        .StaticProperty("InstanceIndex", &List::InstanceIndex)
        .Method("Init", &List::Init)
        .Method("Clean", &List::Clean)
        .Method("RemoveAllChild", &List::RemoveAllChild)
        .Method("ResetCellNum", &List::ResetCellNum)
        .Method("AddItem", &List::AddItem)
        .Method("DelItem", &List::DelItem)
        .Method("UpdateCellIndex", &List::UpdateCellIndex)
        .Method("UpdateCurrentItem", &List::UpdateCurrentItem)
        .Method("ReCalVirtualListSize", &List::ReCalVirtualListSize)
        .Method("UpdateItemPosition", &List::UpdateItemPosition)
        .Method("GetLocalPositionByIndex", &List::GetLocalPositionByIndex)
        .Method("onValueChanged", &List::onValueChanged)
        .Method("StopCoroutineForInit", &List::StopCoroutineForInit)
        .Method("TargetJump", &List::TargetJump)
        .Method("InitMove", &List::InitMove)
        .Method("InitMoveData", &List::InitMoveData)
        .Method("OnLeftClick", &List::OnLeftClick)
        .Method("OnRightClick", &List::OnRightClick);
    // The underlying numbers, 0 and 1, are also what a template may give for arrangement.
    EnumBuilder<List::Arrangement>(L, "UIVirtualList.Arrangement")
        .Value("Horizontal", List::Arrangement::Horizontal)
        .Value("Vertical", List::Arrangement::Vertical);
    // No bound method takes a MoveDirType: OnLeftClick and OnRightClick choose the direction
    // themselves.
    EnumBuilder<List::MoveDirType>(L, "UIVirtualList.MoveDirType")
        .Value("Left", List::MoveDirType::Left)
        .Value("Right", List::MoveDirType::Right);
}
