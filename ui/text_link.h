#pragma once
// Link-style texts: at start, the text of the object gets an underline, a copy of the text made
// of underscores only, as many as fit its width, stretched over it and moved down by
// verticalOffset. The copy carries every setting of the text; TextLink_2's copy takes no pointer
// hits, so clicks reach the text below. The underline is made once and does not follow later
// changes of the text; every CreateLink adds one more.
#include "engine/clone.h"
#include "engine/object.h"

namespace UILib {
class Text;
}

class TextLink : public engine::Component {
public:
    // Local units; negative is down.
    float verticalOffset = -2.5f;

    // Nothing for a null or destroyed text.
    void CreateLink(UILib::Text* text);

    // Underscores that fit a text `ratio` times as wide as one: the nearest whole number, halves
    // to even, at least one.
    static int UnderscoreCount(float ratio);

protected:
    void Start() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    engine::Ref<UILib::Text> text;
};

class TextLink_2 : public engine::Component {
public:
    float verticalOffset = -2.5f;

    void CreateLink(UILib::Text* text);

protected:
    void Start() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    engine::Ref<UILib::Text> text;
};
