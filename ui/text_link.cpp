/*
 * Underlines a text by cloning its object, hanging the clone under the text and filling it with
 * underscores. Both link kinds take the same path: Start fetches the text of its own object,
 * CreateLink passes it on with the offset, and one shared helper measures the clone to decide how
 * many underscores it needs. The kinds differ in one flag, which turns off pointer hits on the
 * clone.
 */
#include "ui/text_link.h"

#include <cmath>
#include <string>

#include "engine/debug.h"
#include "engine/rect_transform.h"
#include "ui/ui_text.h"

namespace {

engine::SceneObject* MakeUnderline(UILib::Text* text, float verticalOffset, bool passHits) {
    if (text == nullptr || text->sceneObject() == nullptr) return nullptr;
    engine::SceneObject* source = text->sceneObject();
    engine::SceneObject* clone = engine::Instantiate(source);
    if (clone == nullptr) return nullptr;
    clone->SetName("linkText");
    auto* line = clone->GetComponent<UILib::Text>();
    // The underline must not underline itself in turn, whichever kind of link made it.
    if (auto* l = clone->GetComponent<TextLink>()) engine::DestroyImmediate(l);
    if (auto* l = clone->GetComponent<TextLink_2>()) engine::DestroyImmediate(l);
    clone->SetParent(source, false);
    if (engine::RectTransform* rt = clone->rectTransform()) {
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetOffsetMin({0, 0});
        rt->SetOffsetMax({0, 0});
        // Comes after the offsets, which also fix the position: set before them, the shift would
        // be lost.
        rt->SetAnchoredPosition({0, verticalOffset});
    }
    if (line == nullptr) return clone;
    if (passHits) line->raycastTarget = false;
    line->SetText("_");
    // One underscore, measured with the clone's own settings, is the unit: a text 95 wide over an
    // underscore 10 wide gives 9.5, so 10 underscores.
    const float one = line->preferredWidth();
    const int n = TextLink::UnderscoreCount(one > 0 ? text->preferredWidth() / one : 0.0f);
    line->SetText(std::string(static_cast<std::size_t>(n), '_'));
    return clone;
}

UILib::Text* OwnText(engine::Ref<UILib::Text>& ref, const engine::Component& self) {
    ref = self.GetComponent<UILib::Text>();
    if (ref.Get() == nullptr) engine::Debug::LogWarning("A link without a text on its object draws no underline");
    return ref.Get();
}

}  // namespace

int TextLink::UnderscoreCount(float ratio) {
    // A text of absurd width still gets a line that can be built.
    constexpr float kMost = 100000.0f;
    // Written as a negation so that NaN ends here too, along with zero and negative ratios.
    if (!(ratio > 0.0f)) return 1;
    const float n = std::nearbyint(std::fmin(ratio, kMost));
    return n < 1.0f ? 1 : static_cast<int>(n);
}

void TextLink::CreateLink(UILib::Text* t) { MakeUnderline(t, verticalOffset, false); }

void TextLink::Start() {
    if (UILib::Text* t = OwnText(text, *this)) CreateLink(t);
}

// The text reference is not copied; the clone's own Start looks up the text beside it.
void TextLink::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::Component::CopyFrom(original, map);
    verticalOffset = static_cast<const TextLink&>(original).verticalOffset;
}

void TextLink_2::CreateLink(UILib::Text* t) { MakeUnderline(t, verticalOffset, true); }

void TextLink_2::Start() {
    if (UILib::Text* t = OwnText(text, *this)) CreateLink(t);
}

void TextLink_2::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::Component::CopyFrom(original, map);
    verticalOffset = static_cast<const TextLink_2&>(original).verticalOffset;
}
