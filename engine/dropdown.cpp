#include "engine/dropdown.h"

#include <algorithm>

#include "engine/clone.h"
#include "engine/text.h"

namespace engine {

int Dropdown::Clamp(int v) const {
    if (options_.empty()) return 0;
    return std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::Set(int v, bool notify) {
    const int c = Clamp(v);
    if (c == value_) return;
    value_ = c;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::SetOptions(std::vector<OptionData> options) {
    options_ = std::move(options);
    value_ = Clamp(value_);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) options_.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (auto* caption = dynamic_cast<Text*>(captionText_.Get()))
        caption->SetText(options_.empty() ? std::string() : options_[static_cast<std::size_t>(value_)].text);
    Image* image = captionImage_.Get();
    if (image == nullptr) return;
    const bool has = !options_.empty() && options_[static_cast<std::size_t>(value_)].image != nullptr;
    if (has) image->SetSprite(options_[static_cast<std::size_t>(value_)].image);
    image->SetEnabled(has);
}

void Dropdown::CopyFrom(const Component& original, const CloneMap& map) {
    Selectable::CopyFrom(original, map);
    const auto& o = static_cast<const Dropdown&>(original);
    value_ = o.value_;
    options_ = o.options_;
    captionText_ = map.Map(o.captionText_);
    captionImage_ = map.Map(o.captionImage_);
}

}  // namespace engine
