#pragma once
// A field of text the user types into.
//
// Selecting it (a press, or Select) starts an edit: each frame while it is selected, the text
// typed for that frame (Input::inputString) goes in at the end, a "\b" takes the last character
// back, and in a single-line field a "\n" ends the edit. Deselecting ends it too. Every change of
// the text raises onValueChanged; the end of an edit raises onEndEdit with the text.
//
// The late update shows the text in the text graphic (when it is a Text) and the placeholder
// while the text is empty (it switches the placeholder only when what it shows changed).
#include <string>

#include "engine/canvas.h"
#include "engine/selectable.h"
#include "engine/ui_event.h"

namespace engine {

class InputField : public Selectable, public IUpdateSelectedHandler, public IPointerClickHandler, public ISubmitHandler {
public:
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };
    using OnChangeEvent = UIEvent<std::string>;
    using SubmitEvent = UIEvent<std::string>;
    OnChangeEvent onValueChanged;
    SubmitEvent onEndEdit;

    const std::string& text() const { return text_; }
    // Cut to characterLimit; raises onValueChanged when it changes.
    void SetText(std::string text) { Set(std::move(text), true); }
    void SetTextWithoutNotify(std::string text) { Set(std::move(text), false); }
    // Characters (code points) at most; 0 for no limit.
    int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int n);
    LineType lineType() const { return lineType_; }
    void SetLineType(LineType t) { lineType_ = t; }
    bool multiLine() const { return lineType_ != LineType::SingleLine; }
    bool readOnly = false;

    // The graphic that shows the text, and the one shown while it is empty.
    Graphic* textComponent() const { return textComponent_.Get(); }
    void SetTextComponent(Graphic* g);
    Graphic* placeholder() const { return placeholder_.Get(); }
    void SetPlaceholder(Graphic* g);

    // An edit is going on.
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnUpdateSelected(BaseEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

    // Shows the text and the placeholder (the engine calls it in the late update).
    void LateUpdate() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void Set(std::string text, bool notify);
    void Type(const std::string& typed);
    void ShowText();

    std::string text_;
    int characterLimit_ = 0;
    LineType lineType_ = LineType::SingleLine;
    Ref<Graphic> textComponent_;
    Ref<Graphic> placeholder_;
    bool focused_ = false;
    bool labelDirty_ = true;
};

}  // namespace engine
