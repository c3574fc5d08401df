#pragma once
// A choice among options: `value` is the index of the chosen one (kept within the options; 0
// with none). A change of value, or of the options, shows the chosen option's text in the caption
// text (empty with no options) and its picture in the caption image. (The list of options it
// opens when clicked is not built.)
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/canvas.h"
#include "engine/image.h"
#include "engine/selectable.h"
#include "engine/ui_event.h"

namespace engine {

class Dropdown : public Selectable {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };
    using DropdownEvent = UIEvent<int>;
    DropdownEvent onValueChanged;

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

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void Set(int v, bool notify);
    int Clamp(int v) const;

    int value_ = 0;
    std::vector<OptionData> options_;
    Ref<Graphic> captionText_;
    Ref<Image> captionImage_;
};

}  // namespace engine
