#pragma once
// Text measurement and glyph quads from real font files (FreeType).
//
// A TextGenerator lays a UTF-8 text out under a settings record: the font at a size (in canvas
// units; glyphs are rasterised at size times scaleFactor, so text stays sharp on a scaled
// canvas), a line spacing, a style (bold and italic are made from the regular outlines), the
// overflow modes, an anchor inside the extents placed around the pivot, best fit, and a colour.
// Everything it gives back is in unscaled units.
//
// Lines: a line is as tall as the font's line height at the largest size on it; each further line
// starts lineSpacing line heights below the one before, so two lines at spacing 1 are two line
// heights tall. With wrapping on and a width given, lines break after spaces, beside characters of
// the East Asian scripts, and inside a word that is wider than the whole line. A truncated
// vertical overflow keeps only the lines that fit the extents' height entirely.
//
// Glyph quads: one per character of the text, "\n" and spaces included, in text order, four
// vertices each: top left, top right, bottom right, bottom left. A character without ink (space,
// line break) has a quad whose four corners lie at its pen position. With rich text, the markup
// <b>, <i>, <color=#RRGGBB[AA] or name>, <size=N> and their closing tags changes the characters
// between them and makes no quad; anything that is not such a tag is plain text. Texture
// coordinates point into the font's glyph atlas (its material's main texture, alpha only). A
// character the font lacks draws the font's missing-glyph box (a drawn outline when the font's
// own has no ink).
//
// A font that cannot be read is logged once and measures zero; its texts have no quads. Main
// thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/text_anchor.h"
#include "engine/ui_vertex.h"

namespace engine {

class Font;

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
    std::shared_ptr<Font> font;
    Color color{0, 0, 0, 0};
    int fontSize = 0;
    float lineSpacing = 0;
    bool richText = false;
    float scaleFactor = 1;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool alignByGeometry = false;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 0;
    int resizeTextMaxSize = 0;
    bool updateBounds = false;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds = false;

    // Field by field; fonts by identity, floats exactly.
    friend bool operator==(const TextGenerationSettings&, const TextGenerationSettings&) = default;
};

// A character of the last Populate: its pen position (left end of its baseline) and advance.
struct UICharInfo {
    Vector2 cursorPos;
    float charWidth = 0;
};

// A line of the last Populate: its first character, its height and the y of its top.
struct UILineInfo {
    int startCharIdx = 0;
    int height = 0;
    float topY = 0;
    float leading = 0;
};

class TextGenerator {
public:
    TextGenerator();
    ~TextGenerator();
    TextGenerator(const TextGenerator&) = delete;
    TextGenerator& operator=(const TextGenerator&) = delete;

    // The width of the widest line and the height of all lines, in unscaled units. Wrapping
    // applies only when the settings wrap and give a width.
    float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

    // Lays the text out into quads (kept until the next call). The same text and settings again,
    // with the font's atlas unchanged, reuse the last result. False when the font is missing or
    // cannot be read (no quads then).
    bool Populate(std::string_view text, const TextGenerationSettings& settings);
    // Forgets the last result.
    void Invalidate();

    const std::vector<UIVertex>& verts() const { return verts_; }
    const std::vector<UICharInfo>& characters() const { return chars_; }
    const std::vector<UILineInfo>& lines() const { return lines_; }
    int vertexCount() const { return static_cast<int>(verts_.size()); }
    // Quads made (characters of the text minus markup, minus truncated lines).
    int characterCount() const { return static_cast<int>(chars_.size()); }
    int characterCountVisible() const { return characterCount(); }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    // The size best fit chose, else the settings' size.
    int fontSizeUsedForBestFit() const { return bestFitSize_; }
    // The bounds of the quads, when the settings ask for them to be kept up to date.
    Rect rectExtents() const { return extents_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::vector<UIVertex> verts_;
    std::vector<UICharInfo> chars_;
    std::vector<UILineInfo> lines_;
    int bestFitSize_ = 0;
    Rect extents_;
    // What the last Populate was made for.
    bool valid_ = false;
    std::string lastText_;
    TextGenerationSettings lastSettings_;
    std::uint64_t lastAtlas_ = 0;
};

}  // namespace engine
