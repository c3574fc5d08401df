/*
 * Opens a font's bytes with FreeType, measures its characters and packs their bitmaps into an
 * atlas. Glyph and Metrics fill caches that need no atlas; Place then renders a glyph into the
 * pixel buffer in main memory, and Upload copies that buffer into the texture. Upload therefore
 * has to follow Place before the new glyphs can be drawn. Whenever the texture object is replaced,
 * NewTexture takes a new version number, which tells users of the font that their atlas
 * coordinates are out of date.
 */
#include "engine/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/debug.h"

namespace engine {

namespace detail {

namespace {

// Each side can double four times: 256, 512, 1024, 2048, 4096. The padding keeps one empty pixel
// to the right of and below a glyph, so that sampling at its edge does not pick up a neighbour.
constexpr int kFirstAtlas = 256;
constexpr int kLastAtlas = 4096;
constexpr int kPadding = 1;

// One library for the process; faces outlive any static destruction order, so it is never freed.
FT_Library Library() {
    // The initialiser runs once, so a failed start is logged once and remembered as null; the
    // FontFace constructor then takes its error path.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Debug::LogError("Font: the font engine cannot start; texts measure zero");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return library;
}

// One counter serves all faces, so a face opened in place of another cannot show the number the
// old one had.
std::uint64_t NextVersion() {
    static std::uint64_t v = 0;
    return ++v;
}

// Packs the code point into bits 0 to 20 (the highest, 0x10FFFF, fits), the size into 16 bits from
// bit 21, and the style from bit 40. Code point 65 at size 16 with style value 0 gives 65 + 16 *
// 2097152 = 33554497.
std::uint64_t Key(char32_t cp, int pixelSize, FontStyle style) {
    return static_cast<std::uint64_t>(cp) | (static_cast<std::uint64_t>(pixelSize & 0xFFFF) << 21) |
           (static_cast<std::uint64_t>(style) << 40);
}

FT_Face Face(void* p) { return static_cast<FT_Face>(p); }

// FreeType gives these lengths in 1/64 pixel: 832 becomes 13.
float Px(FT_Pos v) { return static_cast<float>(v) / 64.0f; }

}  // namespace

FontFace::FontFace(Font& font) : font_(font), version_(NextVersion()) {
    FT_Library lib = Library();
    const Bytes& data = font.fontData();
    FT_Face face = nullptr;
    // Starts as an error, so a missing library or empty font data ends in the failure branch
    // without a call to FreeType.
    FT_Error err = 1;
    // FreeType reads from this memory without copying it, so the font's bytes have to stay in
    // place and unchanged while the face is open.
    if (lib != nullptr && !data.empty())
        err = FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.data()), static_cast<FT_Long>(data.size()), 0,
                                 &face);
    // A font with fixed bitmap sizes is refused too, because glyphs are loaded at whatever size a
    // text asks for; the logged error is then 0. face_ stays null, which makes Metrics and Glyph
    // give zeros and Place return false.
    if (err != 0 || face == nullptr || !FT_IS_SCALABLE(face)) {
        if (face != nullptr) FT_Done_Face(face);
        Debug::LogError("Font '" + font.name() + "' cannot be read (" + std::to_string(data.size()) +
                        " bytes, font engine error " + std::to_string(err) + "); its texts measure zero");
        return;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    face_ = face;
}

FontFace::~FontFace() {
    if (face_ != nullptr) FT_Done_Face(Face(face_));
}

// The size is a state of the shared FT_Face, so it has to be selected before metrics or glyphs are
// read. selected_ changes only on success, and a size that failed is tried again at the next call.
bool FontFace::Select(int pixelSize) {
    if (selected_ == pixelSize) return true;
    if (FT_Set_Pixel_Sizes(Face(face_), 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    selected_ = pixelSize;
    return true;
}

// A failure is cached as zeros. The figures are rounded to whole pixels: an ascender of 950 units
// is 14.84 and becomes 15.
const SizeMetrics& FontFace::Metrics(int pixelSize) {
    auto it = sizes_.find(pixelSize);
    if (it != sizes_.end()) return it->second;
    SizeMetrics m;
    if (face_ != nullptr && Select(pixelSize)) {
        const FT_Size_Metrics& sm = Face(face_)->size->metrics;
        m.ascender = std::round(Px(sm.ascender));
        m.lineHeight = std::round(Px(sm.height));
    }
    return sizes_.emplace(pixelSize, m).first->second;
}

// Loads into the face's single glyph slot, which the next load overwrites, so a caller that wants
// the bitmap must read it straight away. Of g, only missing and advance are written. Embedded
// bitmaps are turned off because slanting and emboldening work on the outline; both come before
// the advance is read, since emboldening widens it.
bool FontFace::LoadGlyph(char32_t cp, int pixelSize, FontStyle style, bool render, GlyphInfo& g) {
    FT_Face face = Face(face_);
    if (!Select(pixelSize)) return false;
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    g.missing = index == 0;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (style == FontStyle::Italic || style == FontStyle::BoldAndItalic) FT_GlyphSlot_Oblique(slot);
    if (style == FontStyle::Bold || style == FontStyle::BoldAndItalic) FT_GlyphSlot_Embolden(slot);
    g.advance = std::round(Px(slot->advance.x));
    if (!render) return true;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    return true;
}

// The result is cached under size and style, including the zero advance of control characters.
GlyphInfo& FontFace::Glyph(char32_t cp, int pixelSize, FontStyle style) {
    const std::uint64_t key = Key(cp, pixelSize, style);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    GlyphInfo g;
    if (face_ != nullptr) {
        if (cp == U'\t') {
            // A tab has a fixed width, whatever its column: with a space of 5 pixels it moves 20.
            g.advance = 4 * Glyph(U' ', pixelSize, style).advance;
        } else if (cp >= 0x20 && cp != 0x7F) {
            LoadGlyph(cp, pixelSize, style, false, g);
            // Leaves room for the box that Place draws: at size 20 the advance is 12 + 2 = 14,
            // which holds a box 12 wide with one pixel on either side.
            if (g.missing && g.advance <= 0) g.advance = std::round(pixelSize * 0.6f) + 2;
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

// Fills the table on the first request for a size and style, then makes it the one AsciiAdvances
// returns without a lookup. The pointer survives later insertions because unordered_map does not
// move its elements.
const std::int32_t* FontFace::FindAsciiAdvances(int pixelSize, FontStyle style) {
    auto [it, added] = asciiAdvances_.try_emplace(Key(0, pixelSize, style));
    if (added)
        for (char32_t cp = 0; cp < 128; ++cp)
            it->second[cp] = static_cast<std::int32_t>(Glyph(cp, pixelSize, style).advance);
    lastAsciiSize_ = pixelSize;
    lastAsciiStyle_ = style;
    lastAscii_ = it->second.data();
    return lastAscii_;
}

bool FontFace::Place(GlyphInfo& g, char32_t cp, int pixelSize, FontStyle style) {
    if (face_ == nullptr || cp < 0x20 || cp == 0x7F || cp == U'\t') return false;
    // Comes before the test of placed: making a new atlas clears that flag, and the old
    // coordinates would otherwise be taken as good.
    EnsureAtlas();
    if (g.placed) return g.width > 0;
    // A space is rendered once, found to have no ink, and stops here from then on.
    if (g.loaded && g.width == 0) return false;
    // Rendering writes its metrics to a throwaway record, so g keeps the advance that Glyph
    // settled on, fallback width included.
    GlyphInfo probe;
    if (!LoadGlyph(cp, pixelSize, style, true, probe)) {
        g.loaded = true;
        return false;
    }
    const FT_Bitmap& bm = Face(face_)->glyph->bitmap;
    int w = static_cast<int>(bm.width);
    int h = static_cast<int>(bm.rows);
    bool box = false;
    g.left = Face(face_)->glyph->bitmap_left;
    g.top = Face(face_)->glyph->bitmap_top;
    if (g.missing && (w == 0 || h == 0)) {
        // The font's own missing glyph has no ink: an outlined box stands in for it.
        box = true;
        // At size 20 the box is 12 x 14 pixels. Setting top to its height rests it on the
        // baseline.
        w = std::max(3, static_cast<int>(std::round(pixelSize * 0.6f)));
        h = std::max(3, static_cast<int>(std::round(pixelSize * 0.7f)));
        g.left = 1;
        g.top = h;
    }
    g.loaded = true;
    g.width = w;
    g.height = h;
    if (w == 0 || h == 0) return false;
    int x = 0, y = 0;
    if (!Allocate(w, h, x, y)) {
        g.width = 0;
        return false;
    }
    g.atlasX = x;
    g.atlasY = y;
    g.placed = true;
    for (int row = 0; row < h; ++row) {
        // The address is taken after Allocate, which may have replaced pixels_ by growing the
        // atlas.
        std::uint8_t* dst = &pixels_[static_cast<std::size_t>(y + row) * static_cast<std::size_t>(width_) +
                                     static_cast<std::size_t>(x)];
        if (box) {
            const int line = std::max(1, pixelSize / 16);
            for (int col = 0; col < w; ++col)
                dst[col] = (row < line || row >= h - line || col < line || col >= w - line) ? 255 : 0;
        } else {
            // Rows in the FreeType bitmap are pitch bytes apart, which can be more than the width,
            // so the source steps by pitch while w bytes are copied.
            const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
            std::memcpy(dst, src, static_cast<std::size_t>(w));
        }
    }
    dirty_ = true;
    return true;
}

void FontFace::EnsureAtlas() {
    if (texture_ && !texture_->destroyed()) return;
    // First use, or destroyed from outside: every glyph goes into a new atlas.
    ResetAtlas(width_ > 0 ? width_ : kFirstAtlas, height_ > 0 ? height_ : kFirstAtlas);
}

// Only placed is cleared; the cached advances stay valid, so measuring has nothing to redo.
void FontFace::ResetAtlas(int width, int height) {
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    shelves_.clear();
    for (auto& [key, g] : glyphs_) g.placed = false;
    NewTexture();
}

// The size is fixed when the texture is made, so a larger atlas needs a new object, and the
// material has to be pointed at it. Marking it dirty makes the next Upload fill it, also when the
// pixels were carried over by Grow.
void FontFace::NewTexture() {
    texture_ = std::make_shared<Texture2D>("Font Texture", width_, height_, TextureFormat::Alpha8, false);
    texture_->SetWrapMode(TextureWrapMode::Clamp);
    dirty_ = true;
    version_ = NextVersion();
    std::shared_ptr<Material> m = font_.material();
    if (!IsAlive(m)) {
        m = std::make_shared<Material>("Font Material", Shader::Find("UI/Default"));
        font_.SetMaterial(m);
    }
    m->SetMainTexture(texture_);
}

// Packs glyphs on horizontal shelves, left to right. A shelf may be somewhat taller than needed
// but not much: a glyph 10 high needs 11 with padding and accepts shelves from 11 to 11 + 5 + 2 =
// 18, so low glyphs do not use up tall shelves. Otherwise a new shelf opens below the last one,
// and after growth the search starts over, as existing shelves may have become longer.
bool FontFace::Allocate(int w, int h, int& x, int& y) {
    const int pw = w + kPadding, ph = h + kPadding;
    for (;;) {
        for (Shelf& s : shelves_)
            if (s.height >= ph && s.height <= ph + ph / 2 + 2 && s.x + pw <= width_) {
                x = s.x;
                y = s.y;
                s.x += pw;
                return true;
            }
        const int next = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
        if (next + ph <= height_ && pw <= width_) {
            shelves_.push_back({next, ph, pw});
            x = 0;
            y = next;
            return true;
        }
        if (!Grow()) return false;
    }
}

bool FontFace::Grow() {
    if (width_ >= kLastAtlas && height_ >= kLastAtlas) {
        // Full: the texts now on screen place their glyphs again in an empty atlas.
        ResetAtlas(kFirstAtlas, kFirstAtlas);
        return false;
    }
    // Wider first, then taller; what is placed keeps its pixels and its place.
    const int w = height_ > width_ ? width_ * 2 : width_;
    // With equal sides the height doubles, otherwise the width catches up: 256 x 256, 256 x 512,
    // 512 x 512. Positions count from the top left, so neither step moves a glyph.
    const int h = height_ > width_ ? height_ : height_ * 2;
    std::vector<std::uint8_t> grown(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    // Copied row by row, because a new width changes where each row starts.
    for (int row = 0; row < height_; ++row)
        std::memcpy(&grown[static_cast<std::size_t>(row) * static_cast<std::size_t>(w)],
                    &pixels_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_)], static_cast<std::size_t>(width_));
    pixels_ = std::move(grown);
    width_ = w;
    height_ = h;
    NewTexture();
    return true;
}

// Place only marks the buffer dirty, so many glyphs added in a row cost one copy.
void FontFace::Upload() {
    if (!dirty_ || !texture_) return;
    dirty_ = false;
    Bytes& px = texture_->pixels();
    if (px.size() == pixels_.size()) std::memcpy(px.data(), pixels_.data(), px.size());
    texture_->Apply(false, false);
}

const std::shared_ptr<Texture2D>& FontFace::atlas() {
    EnsureAtlas();
    return texture_;
}

}  // namespace detail

// The new face keeps a reference to this Font and uses its material, so it must not be used after
// the Font is gone.
detail::FontFace& Font::OpenFace() {
    face_ = std::make_shared<detail::FontFace>(*this);
    return *face_;
}

}  // namespace engine
