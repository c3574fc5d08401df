/*
 * Makes the list and its item creatable by name from JSON templates. The registry is given one
 * function that puts a template's fields onto a list: plain settings by value, object references
 * through TemplateRefs. A field the template leaves out keeps the value the component already has,
 * so the defaults in the class serve as the template's defaults too. The field names stand in the
 * reader and again in the declared list, and the two must be changed together.
 */
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/debug.h"
#include "ui/ui_virtual_list.h"

namespace {

using nlohmann::json;

template <class T>
void RefInto(const json& f, const char* key, engine::Ref<T>& out) {
    // An absent or null key, or a reference that finds nothing, leaves out as it was; no case
    // clears it.
    auto it = f.find(key);
    if (it == f.end() || it->is_null()) return;
    if (T* t = engine::TemplateRefs::Find<T>(*it)) out = t;
}

void ObjectInto(const json& f, const char* key, engine::Ref<engine::SceneObject>& out) {
    auto it = f.find(key);
    if (it == f.end() || it->is_null()) return;
    if (engine::SceneObject* o = engine::TemplateRefs::FindObject(*it)) out = o;
}

UIVirtualList::Arrangement ArrangementOf(const json& f, UIVirtualList::Arrangement fallback) {
    auto it = f.find("arrangement");
    if (it == f.end()) return fallback;
    // Takes 0, 1 or the exact names. A 2, a null or a lower-case "vertical" is logged and ignored,
    // so no number outside the enum is ever cast.
    if (it->is_number_integer() && (*it == 0 || *it == 1)) return static_cast<UIVirtualList::Arrangement>(it->get<int>());
    if (*it == "Horizontal") return UIVirtualList::Arrangement::Horizontal;
    if (*it == "Vertical") return UIVirtualList::Arrangement::Vertical;
    engine::Debug::LogWarning("Template field \"arrangement\" has the unknown value " + it->dump() + "; ignored");
    return fallback;
}

void ApplyVirtualListFields(UIVirtualList& l, const json& f) {
    l.arrangement = ArrangementOf(f, l.arrangement);
    // value() gives back its second argument, the current setting, for an absent key, but throws
    // on a present one that does not convert. A null displayLine therefore throws, where a null
    // scrollRect further down is simply skipped.
    l.maxPerLine = f.value("maxPerLine", l.maxPerLine);
    l.displayLine = f.value("displayLine", l.displayLine);
    l.cacheLine = f.value("cacheLine", l.cacheLine);
    l.cellWidth = f.value("cellWidth", l.cellWidth);
    l.cellHeight = f.value("cellHeight", l.cellHeight);
    l.cellWidthSpace = f.value("cellWidthSpace", l.cellWidthSpace);
    l.cellHeightSpace = f.value("cellHeightSpace", l.cellHeightSpace);
    l.isVerticalUp = f.value("isVerticalUp", l.isVerticalUp);
    l.lineInterval = f.value("lineInterval", l.lineInterval);
    l.lineIntervalFactor = f.value("lineIntervalFactor", l.lineIntervalFactor);
    l.lineOffset = f.value("lineOffset", l.lineOffset);
    l.isUpdate = f.value("isUpdate", l.isUpdate);
    l.isUseCoroutineForInit = f.value("isUseCoroutineForInit", l.isUseCoroutineForInit);
    l.coroutineInitItemNumberPerFrame = f.value("coroutineInitItemNumberPerFrame", l.coroutineInitItemNumberPerFrame);
    l.needCreateAnim = f.value("needCreateAnim", l.needCreateAnim);
    l.autoDock = f.value("autoDock", l.autoDock);
    l.autoDockDuration = f.value("autoDockDuration", l.autoDockDuration);
    RefInto(f, "scrollRect", l.scrollRect);
    RefInto(f, "content", l.content);
    ObjectInto(f, "goItemPrefab", l.goItemPrefab);
}

}  // namespace

void RegisterVirtualListComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<UIVirtualList>("UIVirtualList", &ApplyVirtualListFields);
    ComponentRegistry::DeclareFields("UIVirtualList",
                                     {"arrangement", "maxPerLine", "displayLine", "cacheLine", "cellWidth", "cellHeight",
                                      "cellWidthSpace", "cellHeightSpace", "isVerticalUp", "lineInterval", "lineIntervalFactor",
                                      "lineOffset", "isUpdate", "isUseCoroutineForInit", "coroutineInitItemNumberPerFrame",
                                      "needCreateAnim", "autoDock", "autoDockDuration", "scrollRect", "content", "goItemPrefab"});
    // No field reader here: an item's index and owner are set while the list runs.
    ComponentRegistry::Register<UIVirtualLisItem>("UIVirtualLisItem");
}
