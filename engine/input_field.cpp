/*
 * An editable text field that takes typed text from Input while it has focus. Selection, a click
 * or submit gives it focus, and each frame's typed text is then applied to a copy of the stored
 * text and passed to Set, which enforces the limit and line rules and raises onValueChanged.
 * Changes only mark the label dirty; LateUpdate then brings the text graphic and placeholder up to
 * date.
 */
#include "engine/input_field.h"

#include "engine/clone.h"
#include "engine/input.h"
#include "engine/text.h"
#include "engine/utf.h"

namespace engine {

namespace {

// The text cut to `limit` characters (0: no limit).
std::string Limited(std::string text, int limit) {
    if (limit <= 0) return text;
    int n = 0;
    for (const utf::Utf8Char c : utf::CodePoints(text)) {
        if (n == limit) {
            // Cuts at the start of the first character over the limit, never inside one. "aéb"
            // with limit 2 has offsets 0, 1 and 3, so it is cut to 3 bytes: "aé".
            text.resize(c.offset);
            break;
        }
        ++n;
    }
    return text;
}

// The text without its last character.
void DropLast(std::string& text) {
    std::size_t last = 0;
    for (const utf::Utf8Char c : utf::CodePoints(text)) last = c.offset;
    // Empty text leaves last at 0, so a backspace there does nothing.
    text.resize(last);
}

}  // namespace

void InputField::Set(std::string text, bool notify) {
    text = Limited(std::move(text), characterLimit_);
    if (!multiLine()) std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    // Unchanged text ends here, so listeners are not called for it.
    if (text == text_) return;
    text_ = std::move(text);
    labelDirty_ = true;
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::SetCharacterLimit(int n) {
    characterLimit_ = n < 0 ? 0 : n;
    SetText(text_);
}

void InputField::SetTextComponent(Graphic* g) {
    textComponent_ = g;
    labelDirty_ = true;
}

void InputField::SetPlaceholder(Graphic* g) {
    placeholder_ = g;
    labelDirty_ = true;
}

void InputField::ActivateInputField() {
    if (focused_ || !IsInteractable()) return;
    focused_ = true;
    labelDirty_ = true;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    labelDirty_ = true;
    onEndEdit.Invoke(text_);
}

void InputField::OnSelect(BaseEventData& e) {
    Selectable::OnSelect(e);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    ActivateInputField();
}

void InputField::OnSubmit(BaseEventData&) {
    if (!IsInteractable()) return;
    if (focused_)
        DeactivateInputField();
    else
        ActivateInputField();
}

void InputField::OnUpdateSelected(BaseEventData& e) {
    if (!focused_) return;
    const std::string& typed = Input::inputString();
    if (!typed.empty()) Type(typed);
    e.Use();
}

// Edits collect in a copy, so listeners hear at most one change: "a\bb" typed onto "x" gives just
// "xb".
void InputField::Type(const std::string& typed) {
    std::string now = text_;
    for (const utf::Utf8Char c : utf::CodePoints(typed)) {
        if (c.codePoint == U'\b') {
            if (!readOnly) DropLast(now);
            continue;
        }
        // Enter stores what came before it, ends the edit and drops the rest of the typed text.
        // This also holds for a read-only field.
        if ((c.codePoint == U'\n' || c.codePoint == U'\r') && lineType_ != LineType::MultiLineNewline) {
            Set(now, true);
            DeactivateInputField();
            return;
        }
        if (readOnly || !c.valid) continue;
        now.append(typed, c.offset, c.length);
    }
    Set(std::move(now), true);
}

void InputField::ShowText() {
    if (auto* shown = dynamic_cast<Text*>(textComponent_.Get()); shown != nullptr && shown->text() != text_)
        shown->SetText(text_);
    if (Graphic* p = placeholder_.Get()) p->SetEnabled(text_.empty());
}

void InputField::LateUpdate() {
    if (!labelDirty_) return;
    // Cleared before ShowText, so a change made while showing is kept for the next LateUpdate.
    labelDirty_ = false;
    ShowText();
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    labelDirty_ = true;
}

void InputField::OnDisable() {
    // Focus is dropped directly, so disabling does not raise onEndEdit; a DeactivateInputField
    // call after this returns early.
    focused_ = false;
    Selectable::OnDisable();
}

void InputField::CopyFrom(const Component& original, const CloneMap& map) {
    Selectable::CopyFrom(original, map);
    const auto& o = static_cast<const InputField&>(original);
    text_ = o.text_;
    characterLimit_ = o.characterLimit_;
    lineType_ = o.lineType_;
    readOnly = o.readOnly;
    textComponent_ = map.Map(o.textComponent_);
    placeholder_ = map.Map(o.placeholder_);
}

}  // namespace engine
