#pragma once
// The records of a rich text paragraph: what Lua feeds (elements and the paragraph's settings),
// what the layout works on (one render element per character, image or line break) and the
// child objects it reuses. They sit apart from the component so that the text measurement
// cache, which works on render elements, needs nothing of the component.
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Font;
}

// The nested types of UIRichText; the component derives from this, so they read as
// UIRichText::RichElement and so on.
struct UIRichTextTypes {
    enum class RichType { Text = 0, Image = 1, Newline = 2 };
    // Where the paragraph is anchored in its rectangle: pivot (0,1), (0.5,1), (1,1), (0.5,0.5).
    enum class AlignType { LeftTop = 0, CenterTop = 1, RightTop = 2, Center = 3 };
    enum class HAlignType { Left = 0, Center = 1, Right = 2 };
    enum class VAlignType { Top = 0, Center = 1, Bottom = 2 };

    // Floats that differ by less than a millionth of the larger magnitude (or a few of the
    // smallest floats) are the same value here.
    static bool Approximately(float a, float b);

    class RichElement {
    public:
        virtual ~RichElement() = default;

        RichType type = RichType::Text;
        engine::Color color{0, 0, 0, 0};
        // Not part of equality: the same paragraph fed with other functions is not laid out again.
        engine::lua::LuaFunction onClick;

        // Same type, approximately the same colour, and the fields of that type equal.
        virtual bool Equals(const RichElement& other) const;

    protected:
        RichElement(RichType t, engine::Color c, engine::lua::LuaFunction click)
            : type(t), color(c), onClick(std::move(click)) {}
    };

    class RichElementText : public RichElement {
    public:
        RichElementText(engine::Color color, std::string txt, int size, bool b, bool i, bool underline, bool outline,
                        bool shadow, bool gradient, engine::Color oColor, int oWidth, engine::Color sColor, float sX,
                        float sY, engine::Color gColorTop, engine::Color gColorBottom, std::string font,
                        engine::lua::LuaFunction onClick);

        std::string txt;
        int size = 0;
        bool b = false, i = false, underline = false, outline = false, shadow = false;
        engine::Color oColor{0, 0, 0, 0};
        int oWidth = 0;
        engine::Color sColor{0, 0, 0, 0};
        float sX = 0, sY = 0;
        // A dynamic font's name; empty for the paragraph's default font.
        std::string font;
        bool gradient = false;
        engine::Color gColorTop{0, 0, 0, 0}, gColorBottom{0, 0, 0, 0};

        bool Equals(const RichElement& other) const override;
    };

    class RichElementImage : public RichElement {
    public:
        RichElementImage(std::string atlas, std::vector<std::string> spriteList, int width, int height,
                         engine::lua::LuaFunction onClick);

        std::string atlas;
        // More than one name makes a frame animation.
        std::vector<std::string> spriteList;
        int width = 0, height = 0;

        bool Equals(const RichElement& other) const override;
    };

    class RichElementNewline : public RichElement {
    public:
        RichElementNewline() : RichElement(RichType::Newline, {0, 0, 0, 0}, {}) {}
    };

    using ElementList = std::vector<std::shared_ptr<RichElement>>;

    // A paragraph as fed, with its settings.
    class RenderData {
    public:
        AlignType alignType = AlignType::LeftTop;
        HAlignType hAlignType = HAlignType::Left;
        VAlignType vAlignType = VAlignType::Top;
        float rectWidth = 0;
        int lineHeight = 0;
        int lineSpace = 2;
        bool globalRaycastTarget = false;
        ElementList richElements;

        bool Equals(const RenderData& other) const;
    };

    // One character, image or line break during a layout; a run of characters after merging.
    struct RenderElement {
        RichType type = RichType::Text;
        engine::Color color{0, 0, 0, 0};
        engine::Vector2 pos;
        int width = 0, height = 0;
        std::shared_ptr<engine::Font> font;
        std::string txt;
        int size = 0;
        bool b = false, i = false, underline = false, outline = false, shadow = false;
        engine::Color oColor{0, 0, 0, 0};
        int oWidth = 0;
        engine::Color sColor{0, 0, 0, 0};
        float sX = 0, sY = 0;
        std::string atlas;
        std::vector<std::string> spriteList;
        bool newline = false;
        engine::lua::LuaFunction onClick;
        bool gradient = false;
        engine::Color gColorTop{0, 0, 0, 0}, gColorBottom{0, 0, 0, 0};

        RenderElement Clone() const { return *this; }
        // Drawn alike: colours, font object, size, flags, outline, shadow and gradient. Text,
        // place, size and click function do not count.
        bool IsSameTextStyle(const RenderElement& elem) const;
    };

    // A child object of the paragraph and whether the current layout has taken it.
    class RichCacheElement {
    public:
        explicit RichCacheElement(engine::SceneObject* object) : gameObject(object) {}

        engine::Ref<engine::SceneObject> gameObject;
        bool isUse = false;

        // An image object forgets its sprite and shows opaque white again.
        void ResetCacheImage();
    };
};
