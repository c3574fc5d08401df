#pragma once
// A font's FreeType face, its glyph metrics by size and style, and its glyph atlas: an alpha-only
// texture that becomes the main texture of the font's material (a material is made for a font
// without one). Glyphs are rasterised into the atlas only when a quad needs them; measuring reads
// metrics alone. The atlas starts at 256 x 256 and doubles when full (up to 4096 x 4096, after
// which it starts over empty); each change of its size or texture raises version(), and texts
// drawn with the font lay themselves out again. An atlas destroyed from outside (a cache unloading
// the font's textures) is made again on next use.
#include <cstdint>
#include <memory>
#include <string>
#include <array>
#include <unordered_map>
#include <vector>

#include "engine/text_generator.h"

namespace engine {

class Font;
class Texture2D;

namespace detail {

struct GlyphInfo {
    float advance = 0;  // pixels at the size it was loaded at
    bool missing = false;
    bool loaded = false;  // the bitmap's figures below are known
    bool placed = false;  // the bitmap is in the atlas
    int left = 0, top = 0;  // bitmap offset from the pen: right and up
    int width = 0, height = 0;
    int atlasX = 0, atlasY = 0;  // top left in the atlas, rows from the top
};

struct SizeMetrics {
    float ascender = 0;
    float lineHeight = 0;
};

class FontFace {
public:
    explicit FontFace(Font& font);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool ok() const { return face_ != nullptr; }
    const SizeMetrics& Metrics(int pixelSize);
    // The metrics of a character; the reference stays valid until the next call.
    GlyphInfo& Glyph(char32_t cp, int pixelSize, FontStyle style);
    // The advances of characters 0..127 at a size and style (as Glyph gives them, whole pixels,
    // so they sum exactly in integers); the table stays valid as long as the face.
    const std::int32_t* AsciiAdvances(int pixelSize, FontStyle style) {
        return pixelSize == lastAsciiSize_ && style == lastAsciiStyle_ ? lastAscii_ : FindAsciiAdvances(pixelSize, style);
    }
    // Puts the glyph's bitmap into the atlas (renders it first); false when it has no ink.
    bool Place(GlyphInfo& g, char32_t cp, int pixelSize, FontStyle style);
    // Copies the atlas into its texture when glyphs were added since the last upload.
    void Upload();

    const std::shared_ptr<Texture2D>& atlas();
    int atlasWidth() const { return width_; }
    int atlasHeight() const { return height_; }
    std::uint64_t version() const { return version_; }

private:
    struct Shelf {
        int y, height, x;
    };
    const std::int32_t* FindAsciiAdvances(int pixelSize, FontStyle style);
    bool Select(int pixelSize);
    bool LoadGlyph(char32_t cp, int pixelSize, FontStyle style, bool render, GlyphInfo& g);
    void EnsureAtlas();
    void ResetAtlas(int width, int height);
    void NewTexture();
    bool Allocate(int w, int h, int& x, int& y);
    bool Grow();

    Font& font_;
    void* face_ = nullptr;  // FT_Face
    int selected_ = -1;
    std::unordered_map<std::uint64_t, GlyphInfo> glyphs_;
    std::unordered_map<int, SizeMetrics> sizes_;
    // Measuring looks up a table per text: the last one asked for is kept at hand.
    std::unordered_map<std::uint64_t, std::array<std::int32_t, 128>> asciiAdvances_;
    int lastAsciiSize_ = -1;
    FontStyle lastAsciiStyle_{};
    const std::int32_t* lastAscii_ = nullptr;
    std::shared_ptr<Texture2D> texture_;
    std::vector<std::uint8_t> pixels_;  // width_ * height_, rows from the top
    std::vector<Shelf> shelves_;
    int width_ = 0, height_ = 0;
    bool dirty_ = false;
    std::uint64_t version_ = 1;
};

}  // namespace detail
}  // namespace engine
