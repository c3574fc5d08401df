#pragma once
// The engine's text widget: a graphic that draws a UTF-8 text in a font (see
// engine/text_generator.h for how it is laid out), inside its rectangle by its alignment and
// overflow modes. It draws with its font's glyph atlas; glyphs are rasterised at the canvas's
// scale factor, so the text is sharp on the screen. A text without a live font draws nothing and
// measures zero.
//
// As a layout element it reports its preferred width (the widest line, unwrapped) and preferred height
// (all lines wrapped at its rectangle's width); its minimum sizes are 0 and its flexible sizes
// -1 (it takes no extra space).
//
// When a font's atlas grows or is made again, every text drawn with it is laid out again in the
// same canvas update.
#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/canvas.h"
#include "engine/layout.h"
#include "engine/text_generator.h"

namespace engine {

class Text : public Graphic, public ILayoutElement {
public:
    Text();
    ~Text() override;

    const std::string& text() const { return text_; }
    virtual void SetText(std::string text);
    const std::shared_ptr<Font>& font() const { return font_; }
    void SetFont(std::shared_ptr<Font> font);
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    FontStyle fontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle style);
    bool supportRichText() const { return richText_; }
    void SetSupportRichText(bool on);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float spacing);
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor anchor);
    HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode mode);
    bool resizeTextForBestFit() const { return bestFit_; }
    void SetResizeTextForBestFit(bool on);
    int resizeTextMinSize() const { return bestFitMin_; }
    void SetResizeTextMinSize(int size);
    int resizeTextMaxSize() const { return bestFitMax_; }
    void SetResizeTextMaxSize(int size);

    // Screen pixels per canvas unit of its canvas (1 on none).
    float pixelsPerUnit() const;
    // The font's glyph atlas; the engine-wide fallback without a live font.
    std::shared_ptr<Texture> mainTexture() const override;

    // Its settings for a layout inside `extents` (canvas units) around its pivot.
    TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
    // What its mesh was made from, and a second measurer for the layout queries.
    TextGenerator& cachedTextGenerator() { return generator_; }
    TextGenerator& cachedTextGeneratorForLayout() const { return layoutGenerator_; }

    // Its layout figures; a change of what they depend on marks its layout for rebuilding.
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float preferredWidth() const override;
    float preferredHeight() const override;
    float minWidth() const override { return 0; }
    float minHeight() const override { return 0; }
    float flexibleWidth() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

    // Lays out again the texts drawn with a font whose atlas changed since they were built.
    static void RebuildForChangedAtlases();

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    void UpdateMaterial() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    // The mesh and the layout figures both change.
    void SetLayoutDirty();

    std::string text_;
    std::shared_ptr<Font> font_;
    int fontSize_ = 14;
    FontStyle fontStyle_ = FontStyle::Normal;
    bool richText_ = true;
    float lineSpacing_ = 1.0f;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
    bool bestFit_ = false;
    int bestFitMin_ = 10;
    int bestFitMax_ = 40;
    TextGenerator generator_;
    mutable TextGenerator layoutGenerator_;
    // The atlas its mesh and material were made with.
    std::uint64_t builtAtlas_ = 0;
    const Texture2D* builtTexture_ = nullptr;
};

}  // namespace engine
