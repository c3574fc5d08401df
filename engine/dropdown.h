#pragma once
// A choice among options: `value` is the index of the chosen one (kept within the options; 0
// with none). A change of value, or of the options, shows the chosen option's text in the caption
// text (empty with no options) and its picture in the caption image.
//
// A tap (or submit) opens the list of options: a copy of the template (an object below the
// dropdown, kept inactive) named "Dropdown List", drawn above everything of its sorting layer,
// with one copy of the template's item (the first toggle in the template) per option, stacked
// downward from where the item sits, its text and picture set from the option and its toggle on
// for the chosen one. Below the list a full-screen "Blocker" catches every other tap. A tap on an
// item chooses it (value-changed is raised when the value changes) and closes the list; a tap on
// the blocker closes it without a change.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/canvas.h"
#include "engine/event_system.h"
#include "engine/image.h"
#include "engine/selectable.h"
#include "engine/ui_event.h"

namespace engine {

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };
    using DropdownEvent = UIEvent<int>;
    DropdownEvent onValueChanged;

    // The list sits this far up the sorting order of its layer, the blocker one below it.
    static constexpr int kListSortingOrder = 30000;

    int value() const { return value_; }
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }

    const std::vector<OptionData>& options() const { return options_; }
    void SetOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();

    // The graphics that show the chosen option's text and picture.
    Graphic* captionText() const { return captionText_.Get(); }
    void SetCaptionText(Graphic* g) { captionText_ = g; }
    Image* captionImage() const { return captionImage_.Get(); }
    void SetCaptionImage(Image* i) { captionImage_ = i; }
    // Shows the chosen option again (after the options changed in place).
    void RefreshShownValue();

    // The list's pattern: an object below the dropdown holding the item (a toggle) and, in the
    // item, the graphics that show an option's text and picture.
    RectTransform* listTemplate() const { return template_.Get(); }
    void SetTemplate(RectTransform* t) { template_ = t; }
    Graphic* itemText() const { return itemText_.Get(); }
    void SetItemText(Graphic* g) { itemText_ = g; }
    Image* itemImage() const { return itemImage_.Get(); }
    void SetItemImage(Image* i) { itemImage_ = i; }

    // Opens the list; nothing while it is open, while the dropdown cannot be used, or without a
    // usable template (logged).
    void Show();
    // Closes the list; nothing while it is closed.
    void Hide();
    bool IsExpanded() const { return list_.Get() != nullptr; }
    // The open list and its items, in option order; null and empty while closed.
    SceneObject* list() const { return list_.Get(); }
    std::vector<Toggle*> items() const;

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void Set(int v, bool notify);
    int Clamp(int v) const;
    // The item toggle of the template, or null (logged) when the template cannot make a list.
    Toggle* TemplateItem() const;
    void OnSelectItem(Toggle* toggle);
    SceneObject* MakeBlocker(Canvas& root, const Canvas& list);
    void DropList();

    int value_ = 0;
    std::vector<OptionData> options_;
    Ref<Graphic> captionText_;
    Ref<Image> captionImage_;
    Ref<RectTransform> template_;
    Ref<Graphic> itemText_;
    Ref<Image> itemImage_;
    Ref<SceneObject> list_;
    Ref<SceneObject> blocker_;
    std::vector<Ref<Toggle>> items_;
};

}  // namespace engine
