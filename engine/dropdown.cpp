/*
 * Keeps a chosen index in step with a list of options and builds the pop-up list from a template.
 * Show checks the template and the canvases, clones the template, clones the item inside that copy
 * once per option, sizes the result and puts a full-screen blocker beneath it. A toggle change
 * leads to OnSelectItem, which sets the value and hides the list; a click on the blocker only
 * hides it. Whether the list is open follows from list_ alone, and DropList clears that together
 * with the blocker and the items.
 */
#include "engine/dropdown.h"

#include <algorithm>

#include "engine/clone.h"
#include "engine/debug.h"
#include "engine/graphic_raycaster.h"
#include "engine/rect_transform.h"
#include "engine/text.h"

namespace engine {

namespace {

// The canvas whose sorting the object's graphics are drawn with: the nearest one at or above it
// that overrides sorting, else the root.
const Canvas* SortingCanvasOf(const SceneObject* o) {
    // Walks upward remembering the latest canvas, so without an overriding one the topmost is
    // returned, and null when there is no canvas at all.
    const Canvas* last = nullptr;
    for (; o != nullptr; o = o->parent()) {
        const Canvas* c = o->GetComponent<Canvas>();
        if (c == nullptr) continue;
        if (c->overrideSorting()) return c;
        last = c;
    }
    return last;
}

Canvas* RootCanvasOf(const SceneObject* o) {
    Canvas* root = nullptr;
    for (; o != nullptr; o = o->parent())
        if (Canvas* c = o->GetComponent<Canvas>()) root = c;
    return root;
}

// Reuses a component the object already has, as the copy of a template may come with its own
// canvas or raycaster.
template <class T>
T* OnOrAdd(SceneObject& o) {
    if (T* t = o.GetComponent<T>()) return t;
    return o.AddComponent<T>();
}

// A canvas of its own on `o`, drawn at `order` of the sorting layer of `sorting`, with a raycaster
// so that its graphics can be hit.
Canvas* SortedCanvas(SceneObject& o, const Canvas& sorting, int order) {
    Canvas* c = OnOrAdd<Canvas>(o);
    c->SetOverrideSorting(true);
    c->SetSortingLayerID(sorting.sortingLayerID());
    c->SetSortingOrder(order);
    OnOrAdd<GraphicRaycaster>(o);
    return c;
}

// A null option empties the text and hides the image. An option without a picture also disables
// the image, though its last sprite stays set. A graphic that is not a Text is left alone.
void ShowOption(Graphic* text, Image* image, const Dropdown::OptionData* option) {
    if (auto* t = dynamic_cast<Text*>(text)) t->SetText(option != nullptr ? option->text : std::string());
    if (image == nullptr) return;
    const bool has = option != nullptr && option->image != nullptr;
    if (has) image->SetSprite(option->image);
    image->SetEnabled(has);
}

}  // namespace

// With three options, 7 becomes 2 and -1 becomes 0. No options must be handled apart, since the
// upper bound would be -1, below the lower one.
int Dropdown::Clamp(int v) const {
    if (options_.empty()) return 0;
    return std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::Set(int v, bool notify) {
    const int c = Clamp(v);
    // Compares after clamping: with three options and value 2, setting 9 changes nothing and
    // raises no event.
    if (c == value_) return;
    value_ = c;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::SetOptions(std::vector<OptionData> options) {
    options_ = std::move(options);
    // A shorter list can move the value without raising onValueChanged: value 4 with two new
    // options becomes 1.
    value_ = Clamp(value_);
    RefreshShownValue();
}

// The value needs no clamping as the list only grows. If it was empty, the value is 0 and the
// caption now shows the first option added.
void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) options_.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

// Indexing relies on value_ lying within options_ whenever there are any, so code that changes
// either must restore that before calling this.
void Dropdown::RefreshShownValue() {
    ShowOption(captionText_.Get(), captionImage_.Get(),
               options_.empty() ? nullptr : &options_[static_cast<std::size_t>(value_)]);
}

// ---- the list ----

void Dropdown::Awake() {
    Selectable::Awake();
    // The template is a pattern, never shown itself.
    if (RectTransform* t = template_.Get()) t->sceneObject()->SetActive(false);
}

void Dropdown::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    Show();
}

void Dropdown::OnSubmit(BaseEventData&) { Show(); }

// The checks run in an order that matters: the item is known to exist before its object is used,
// and to lie below the template's root before its parent is read. That parent needs a rectangle
// because Show resizes it as the list's content.
Toggle* Dropdown::TemplateItem() const {
    RectTransform* t = template_.Get();
    if (t == nullptr) {
        Debug::LogError("Dropdown '" + sceneObject()->name() + "' has no template to show its options with");
        return nullptr;
    }
    Toggle* item = t->sceneObject()->GetComponentInChildren<Toggle>(true);
    const SceneObject* itemObject = item != nullptr ? item->sceneObject() : nullptr;
    const char* problem = nullptr;
    if (!t->sceneObject()->IsChildOf(sceneObject()))
        problem = "is not below the dropdown";
    else if (item == nullptr)
        problem = "has no item (a toggle)";
    else if (itemObject == t->sceneObject() || itemObject->parent()->rectTransform() == nullptr)
        problem = "has its item at its root";
    else if (Graphic* g = itemText_.Get(); g != nullptr && !g->sceneObject()->IsChildOf(itemObject) && g->sceneObject() != itemObject)
        problem = "has its item text outside the item";
    else if (Image* i = itemImage_.Get(); i != nullptr && !i->sceneObject()->IsChildOf(itemObject) && i->sceneObject() != itemObject)
        problem = "has its item image outside the item";
    if (problem == nullptr) return item;
    Debug::LogError("Dropdown '" + sceneObject()->name() + "': its template " + problem);
    return nullptr;
}

void Dropdown::Show() {
    // Without the second test, a further click would build another list and lose track of the
    // first.
    if (!IsInteractable() || IsExpanded()) return;
    // The template and canvases are checked before anything is created, so these early returns
    // leave no objects behind.
    Toggle* templateItem = TemplateItem();
    if (templateItem == nullptr) return;
    Canvas* root = RootCanvasOf(sceneObject());
    const Canvas* sorting = SortingCanvasOf(sceneObject());
    if (root == nullptr || sorting == nullptr) {
        Debug::LogError("Dropdown '" + sceneObject()->name() + "' is not on a canvas; it shows no list");
        return;
    }

    SceneObject* pattern = template_->sceneObject();
    CloneMap listCopies;
    // Placed under the template's own parent, so the copied rectangle is laid out against the same
    // surroundings.
    SceneObject* list = Instantiate(pattern, pattern->parent(), &listCopies);
    if (list == nullptr) return;
    // A copy leaves out components of types the registry does not know: without its toggle and
    // rectangles the item cannot be laid out or chosen.
    Toggle* listItem = listCopies.Map(templateItem);
    // Map returns its argument unchanged when it has no copy for it, so an equal pointer means the
    // toggle was not cloned.
    if (listItem == templateItem || list->rectTransform() == nullptr ||
        listItem->sceneObject()->parent()->rectTransform() == nullptr) {
        Debug::LogError("Dropdown '" + sceneObject()->name() + "': the copy of its template lacks the item's parts");
        DestroyImmediate(list);
        return;
    }
    list->SetName("Dropdown List");
    list_ = list;
    const Canvas* listCanvas = SortedCanvas(*list, *sorting, kListSortingOrder);
    list->SetActive(true);

    SceneObject* item = listItem->sceneObject();
    // References are mapped in two steps: here from the template to the list's copy, and in the
    // loop from that copy to each item.
    Graphic* itemText = listCopies.Map(itemText_.Get());
    Image* itemImage = listCopies.Map(itemImage_.Get());
    RectTransform* itemRect = item->rectTransform();
    RectTransform* content = item->parent()->rectTransform();
    const float itemHeight = itemRect->rect().height;
    const Vector2 first = itemRect->anchoredPosition();
    items_.clear();
    for (std::size_t i = 0; i < options_.size(); ++i) {
        CloneMap copies;
        SceneObject* made = Instantiate(item, item->parent(), &copies);
        if (made == nullptr) continue;
        made->SetName("Item " + std::to_string(i) + ": " + options_[i].text);
        // With an item height of 20 and the first item at y -10, option 2 lands at -10 - 40 = -50.
        made->rectTransform()->SetAnchoredPosition(first - Vector2{0, itemHeight * static_cast<float>(i)});
        made->SetActive(true);
        ShowOption(copies.Map(itemText), copies.Map(itemImage), &options_[i]);
        Toggle* toggle = copies.Map(listItem);
        // Set before the listener is added and without notifying, so marking the chosen item does
        // not count as a selection.
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
        Ref<Dropdown> self(this);
        Ref<Toggle> which(toggle);
        // The listener ignores the new state, because a tap on the chosen item switches it off and
        // must still close the list. It holds Refs and checks them, as the dropdown or the toggle
        // may be gone when it runs.
        toggle->onValueChanged.AddListener([self, which](bool) {
            if (Dropdown* d = self.Get(); d != nullptr && which.Get() != nullptr) d->OnSelectItem(which.Get());
        });
        items_.emplace_back(toggle);
    }
    // The list's own item served only as the pattern for the clones; left active, it would show at
    // the first option's place.
    item->SetActive(false);

    // The content grows downward by an item per option past the first; a list taller than its
    // content shrinks to it.
    const float grow = itemHeight * static_cast<float>(std::max<std::size_t>(options_.size(), 1) - 1);
    content->SetSizeDelta(content->sizeDelta() + Vector2{0, grow});
    RectTransform* listRect = list->rectTransform();
    // Measured after the content has grown. A list 150 tall over content 60 tall has 90 to spare
    // and loses it; a list shorter than its content keeps its size.
    const float extra = listRect->rect().height - content->rect().height;
    if (extra > 0) listRect->SetSizeDelta(listRect->sizeDelta() - Vector2{0, extra});

    blocker_ = MakeBlocker(*root, *listCanvas);
}

SceneObject* Dropdown::MakeBlocker(Canvas& root, const Canvas& list) {
    SceneObject* blocker = SceneObject::Create("Blocker", root.sceneObject());
    RectTransform* r = OnOrAdd<RectTransform>(*blocker);
    // Anchors at opposite corners with no extra size stretch the blocker over the root canvas's
    // whole rectangle.
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({1, 1});
    r->SetSizeDelta({0, 0});
    // One below the list, 29999 against 30000, so the items get the taps that land on them and the
    // blocker the rest.
    SortedCanvas(*blocker, list, list.sortingOrder() - 1);
    // Invisible, but it takes the taps.
    Image* image = blocker->AddComponent<Image>();
    image->SetColor({0, 0, 0, 0});
    Button* button = blocker->AddComponent<Button>();
    Ref<Dropdown> self(this);
    button->onClick.AddListener([self] {
        if (Dropdown* d = self.Get()) d->Hide();
    });
    return blocker;
}

std::vector<Toggle*> Dropdown::items() const {
    std::vector<Toggle*> out;
    // Toggles that have been destroyed meanwhile are left out.
    for (const Ref<Toggle>& t : items_)
        if (Toggle* toggle = t.Get()) out.push_back(toggle);
    return out;
}

void Dropdown::OnSelectItem(Toggle* toggle) {
    // A tap on the chosen item turns its toggle off: it stays the chosen one.
    if (!toggle->isOn()) toggle->SetIsOnWithoutNotify(true);
    const auto at = std::find_if(items_.begin(), items_.end(), [&](const Ref<Toggle>& t) { return t.Get() == toggle; });
    if (at == items_.end()) return;
    // The toggle's position in items_ becomes the value. Listeners of onValueChanged therefore run
    // while the list is still open.
    SetValue(static_cast<int>(at - items_.begin()));
    Hide();
}

void Dropdown::Hide() {
    if (!IsExpanded()) return;
    DropList();
    // Returns the selection to the dropdown, unless it is inactive or disabled.
    if (isActiveAndEnabled()) Select();
}

// Can be called when nothing is open. Clearing the references makes IsExpanded false at once,
// without waiting on Destroy.
void Dropdown::DropList() {
    if (SceneObject* l = list_.Get()) Destroy(l);
    if (SceneObject* b = blocker_.Get()) Destroy(b);
    list_ = nullptr;
    blocker_ = nullptr;
    items_.clear();
}

void Dropdown::OnDisable() {
    // Uses DropList rather than Hide, which could select the dropdown as it is being disabled.
    DropList();
    Selectable::OnDisable();
}

void Dropdown::OnDestroy() { DropList(); }

// The value and options are copied as a pair, which keeps the index in range. The open list,
// blocker and items are not taken over, so a clone starts closed. The graphics and the template go
// through the map, so those inside the cloned tree become the clone's own.
void Dropdown::CopyFrom(const Component& original, const CloneMap& map) {
    Selectable::CopyFrom(original, map);
    const auto& o = static_cast<const Dropdown&>(original);
    value_ = o.value_;
    options_ = o.options_;
    captionText_ = map.Map(o.captionText_);
    captionImage_ = map.Map(o.captionImage_);
    template_ = map.Map(o.template_);
    itemText_ = map.Map(o.itemText_);
    itemImage_ = map.Map(o.itemImage_);
}

}  // namespace engine
