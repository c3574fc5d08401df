/*
 * Turns a string and its font settings into canvas quads, and keeps those quads in step with the
 * font's glyph atlas. Setters only mark what has become stale; OnPopulateMesh later generates the
 * vertices and UpdateMaterial notes the texture in use. Since generating text can change an atlas
 * that other texts share, a canvas update pass goes over the list of all texts and rebuilds those
 * whose recorded atlas version or texture no longer matches.
 */
#include "engine/text.h"

#include <algorithm>
#include <vector>

#include "engine/font_face.h"
#include "engine/rect_transform.h"

namespace engine {

namespace {

// Allocated once and never freed, so a text destroyed during static destruction can still remove
// itself.
std::vector<Text*>& Texts() {
    static auto* texts = new std::vector<Text*>();
    return *texts;
}

}  // namespace

Text::Text() {
    SetColor({50.0f / 255, 50.0f / 255, 50.0f / 255, 1});
    Texts().push_back(this);
    detail::RegisterCanvasUpdatePass(&Text::RebuildForChangedAtlases);
}

Text::~Text() {
    auto& texts = Texts();
    texts.erase(std::remove(texts.begin(), texts.end(), this), texts.end());
}

// Without a scene object there is no rect to lay out, so only the mesh is marked.
void Text::SetLayoutDirty() {
    SetVerticesDirty();
    if (sceneObject() != nullptr) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// Going through the setters marks the clone dirty only where it differs from the original. The
// font itself is shared, not duplicated.
void Text::CopyFrom(const Component& original, const CloneMap& map) {
    Graphic::CopyFrom(original, map);
    const auto& o = static_cast<const Text&>(original);
    SetText(o.text_);
    SetFont(o.font_);
    SetFontSize(o.fontSize_);
    SetFontStyle(o.fontStyle_);
    SetSupportRichText(o.richText_);
    SetLineSpacing(o.lineSpacing_);
    SetAlignment(o.alignment_);
    SetHorizontalOverflow(o.horizontalOverflow_);
    SetVerticalOverflow(o.verticalOverflow_);
    SetResizeTextForBestFit(o.bestFit_);
    SetResizeTextMinSize(o.bestFitMin_);
    SetResizeTextMaxSize(o.bestFitMax_);
}

void Text::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    SetLayoutDirty();
}

void Text::SetFont(std::shared_ptr<Font> font) {
    if (font == font_) return;
    font_ = std::move(font);
    // The font also supplies the texture, through mainTexture, so new vertices alone would be
    // drawn with the old atlas.
    SetMaterialDirty();
    SetLayoutDirty();
}

void Text::SetFontSize(int size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    SetLayoutDirty();
}

void Text::SetFontStyle(FontStyle style) {
    if (style == fontStyle_) return;
    fontStyle_ = style;
    SetLayoutDirty();
}

void Text::SetSupportRichText(bool on) {
    if (on == richText_) return;
    richText_ = on;
    SetLayoutDirty();
}

void Text::SetLineSpacing(float spacing) {
    if (spacing == lineSpacing_) return;
    lineSpacing_ = spacing;
    SetLayoutDirty();
}

// Alignment is treated as moving glyphs inside the rect, so no layout rebuild is requested.
void Text::SetAlignment(TextAnchor anchor) {
    if (anchor == alignment_) return;
    alignment_ = anchor;
    SetVerticesDirty();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
    if (mode == horizontalOverflow_) return;
    horizontalOverflow_ = mode;
    SetLayoutDirty();
}

void Text::SetVerticalOverflow(VerticalWrapMode mode) {
    if (mode == verticalOverflow_) return;
    verticalOverflow_ = mode;
    SetVerticesDirty();
}

void Text::SetResizeTextForBestFit(bool on) {
    if (on == bestFit_) return;
    bestFit_ = on;
    SetLayoutDirty();
}

void Text::SetResizeTextMinSize(int size) {
    if (size == bestFitMin_) return;
    bestFitMin_ = size;
    SetLayoutDirty();
}

void Text::SetResizeTextMaxSize(int size) {
    if (size == bestFitMax_) return;
    bestFitMax_ = size;
    SetLayoutDirty();
}

// A canvas scale of 2 gives 2; with no canvas, or a scale of 0, the result falls back to 1.
float Text::pixelsPerUnit() const {
    const Canvas* c = canvas();
    return c != nullptr && c->scaleFactor() > 0 ? c->scaleFactor() : 1.0f;
}

std::shared_ptr<Texture> Text::mainTexture() const {
    if (IsAlive(font_) && font_->face().ok()) return font_->face().atlas();
    return Graphic::mainTexture();
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
    TextGenerationSettings s;
    s.generationExtents = extents;
    s.font = font_;
    s.fontSize = fontSize_;
    s.fontStyle = fontStyle_;
    s.richText = richText_;
    s.lineSpacing = lineSpacing_;
    s.textAnchor = alignment_;
    s.horizontalOverflow = horizontalOverflow_;
    s.verticalOverflow = verticalOverflow_;
    s.resizeTextForBestFit = bestFit_;
    s.resizeTextMinSize = bestFitMin_;
    s.resizeTextMaxSize = bestFitMax_;
    s.color = color();
    s.scaleFactor = pixelsPerUnit();
    s.updateBounds = false;
    if (const RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
    return s;
}

float Text::preferredWidth() const {
    if (!IsAlive(font_)) return 0;
    TextGenerationSettings s = GetGenerationSettings({0, 0});
    return layoutGenerator_.GetPreferredWidth(text_, s);
}

// Height depends on where lines wrap, so the rect's current width is passed in; a width change can
// therefore change the result.
float Text::preferredHeight() const {
    if (!IsAlive(font_)) return 0;
    const RectTransform* rt = rectTransform();
    TextGenerationSettings s = GetGenerationSettings({rt ? rt->rect().width : 0.0f, 0});
    return layoutGenerator_.GetPreferredHeight(text_, s);
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    if (!IsAlive(font_)) return;
    const RectTransform* rt = rectTransform();
    const Rect r = rt ? rt->rect() : Rect{};
    generator_.Populate(text_, GetGenerationSettings({r.width, r.height}));
    const std::vector<UIVertex>& verts = generator_.verts();
    // Four vertices make one glyph quad. An incomplete tail is dropped: with 10 vertices, quads
    // start at 0 and 4 and the last two are ignored.
    for (std::size_t i = 0; i + 3 < verts.size(); i += 4) {
        const UIVertex quad[4] = {verts[i], verts[i + 1], verts[i + 2], verts[i + 3]};
        vh.AddUIVertexQuad(quad);
    }
    detail::FontFace& face = font_->face();
    // Read after Populate, which may itself change the atlas. The 0 stored for an unusable face
    // makes RebuildForChangedAtlases pass over this text.
    builtAtlas_ = face.ok() ? face.version() : 0;
    // Glyphs added for this mesh may have given the font a new atlas texture.
    if (face.ok() && face.atlas().get() != builtTexture_) SetMaterialDirty();
}

// The raw pointer is kept only for comparison with the face's current atlas; it owns nothing.
void Text::UpdateMaterial() {
    builtTexture_ = IsAlive(font_) && font_->face().ok() ? font_->face().atlas().get() : nullptr;
    Graphic::UpdateMaterial();
}

// With texts A and B on one font, rebuilding B may add glyphs after A was checked, leaving A stale
// until the next round. The loop ends at the first round that rebuilds nothing, and the cap of
// four stops texts that keep disturbing each other from holding up the frame.
void Text::RebuildForChangedAtlases() {
    // A rebuild may grow an atlas again; each round settles at least the texts it rebuilt.
    for (int round = 0; round < 4; ++round) {
        bool changed = false;
        // Indexing with a fresh size each time stays valid if a rebuild creates a text and the
        // vector reallocates, where an iterator would dangle.
        for (std::size_t i = 0; i < Texts().size(); ++i) {
            Text* t = Texts()[i];
            if (t->builtAtlas_ == 0 || !t->isActiveAndEnabled() || !IsAlive(t->font_) || t->canvas() == nullptr) continue;
            detail::FontFace& face = t->font_->face();
            if (!face.ok()) continue;
            // Touching the atlas makes it again when it was destroyed from outside.
            const Texture2D* texture = face.atlas().get();
            if (t->builtAtlas_ == face.version() && texture == t->builtTexture_) continue;
            // The string and settings may be unchanged, so the generator must be told that its
            // earlier result is stale.
            t->generator_.Invalidate();
            t->SetAllDirty();
            t->Rebuild();
            changed = true;
        }
        if (!changed) return;
    }
}

}  // namespace engine
