#include "engine/text_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/color_utility.h"
#include "engine/font_face.h"
#include "engine/utf.h"

namespace engine {

namespace {

struct Char {
    char32_t cp;
    int size;  // pixels
    FontStyle style;
    Color32 color;
    detail::GlyphInfo* glyph;
    float x;  // pen, from the line's start
    int line;
};

struct Line {
    int first = 0, end = 0;  // characters [first, end)
    float width = 0;
    float ascender = 0, height = 0;
    float top = 0;  // from the text's top, downwards
};

// Characters that a line may break before or after without a space.
bool BreaksAnywhere(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

bool IsSpace(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == 0x3000; }

// Adds the advances of the ASCII characters from `at` on to the pen, a line break closing a line
// into `width`; stops at the end, at the first byte of a longer character or, when `markup` is
// set, at a '<' (a markup opening). The advances are whole pixels, so the integer sums equal the
// layout's float sums while they stay below 2^24, and eight plain bytes at a time are summed
// without a branch per character.
inline std::int64_t AsciiRun(const char*& at, const char* end, const std::int32_t* ascii, bool markup,
                             std::int64_t& width, std::int64_t pen) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const auto hasByte = [](std::uint64_t w, std::uint64_t b) {
        const std::uint64_t v = w ^ (b * kOnes);
        return (v - kOnes) & ~v & kHigh;
    };
    const int stop = markup ? '<' : -1;
    while (true) {
        const char* chunkEnd = end;
        if (end - at >= 8) {
            std::uint64_t w;
            std::memcpy(&w, at, 8);
            std::uint64_t special = (w & kHigh) | hasByte(w, '\n');
            if (markup) special |= hasByte(w, '<');
            if (special == 0) {
                const auto* u = reinterpret_cast<const unsigned char*>(at);
                pen += (ascii[u[0]] + ascii[u[1]]) + (ascii[u[2]] + ascii[u[3]]) + (ascii[u[4]] + ascii[u[5]]) +
                       (ascii[u[6]] + ascii[u[7]]);
                at += 8;
                continue;
            }
            chunkEnd = at + 8;
        } else if (at == end) {
            return pen;
        }
        for (; at != chunkEnd; ++at) {
            const auto byte = static_cast<unsigned char>(*at);
            if (byte >= 0x80 || byte == stop) return pen;
            if (byte == '\n') {
                width = std::max(width, pen);
                pen = 0;
                continue;
            }
            pen += ascii[byte];
        }
    }
}

// Goes on from a byte AsciiRun stopped at (a longer character or a '<'); false at markup. Apart
// from the ASCII runs so that they keep their values in registers.
[[gnu::noinline]] bool MeasureRest(detail::FontFace& face, int px, FontStyle style, bool markup, const char*& at,
                                   const char* end, std::int64_t& width, std::int64_t& pen) {
    const std::int32_t* ascii = face.AsciiAdvances(px, style);
    while (at != end) {
        if (*at == '<') return false;  // only stopped at when markup is read
        const utf::Utf8Char u = utf::DecodeUtf8(std::string_view(at, static_cast<std::size_t>(end - at)), 0);
        at += u.length;
        pen += static_cast<std::int64_t>(face.Glyph(u.codePoint, px, style).advance);
        pen = AsciiRun(at, end, ascii, markup, width, pen);
    }
    return true;
}

FontStyle With(FontStyle s, bool bold, bool italic) {
    const int v = static_cast<int>(s) | (bold ? 1 : 0) | (italic ? 2 : 0);
    return static_cast<FontStyle>(v);
}

}  // namespace

struct TextGenerator::Impl {
    std::vector<Char> chars;
    std::vector<Line> lines;
    float width = 0, height = 0;

    // Markup state while reading.
    struct Style {
        int bold = 0, italic = 0;
        std::vector<Color32> colors;
        std::vector<int> sizes;
    };

    // A tag at text[pos] ('<'): its length, applied to the style; 0 when it is no tag.
    static std::size_t Tag(std::string_view text, std::size_t pos, Style& st, float scale) {
        const std::size_t close = text.find('>', pos + 1);
        if (close == std::string_view::npos) return 0;
        std::string_view body = text.substr(pos + 1, close - pos - 1);
        const std::size_t n = close - pos + 1;
        if (body == "b") return ++st.bold, n;
        if (body == "i") return ++st.italic, n;
        if (body == "/b") return st.bold > 0 ? (--st.bold, n) : 0;
        if (body == "/i") return st.italic > 0 ? (--st.italic, n) : 0;
        if (body == "/color") return st.colors.empty() ? 0 : (st.colors.pop_back(), n);
        if (body == "/size") return st.sizes.empty() ? 0 : (st.sizes.pop_back(), n);
        if (body.rfind("color=", 0) == 0) {
            std::string_view v = body.substr(6);
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
            Color c;
            if (!ColorUtility::TryParseHtmlString(v, c)) return 0;
            st.colors.push_back(Color32::From(c));
            return n;
        }
        if (body.rfind("size=", 0) == 0) {
            std::string_view v = body.substr(5);
            int size = 0;
            if (v.empty() || v.size() > 4) return 0;
            for (char ch : v) {
                if (ch < '0' || ch > '9') return 0;
                size = size * 10 + (ch - '0');
            }
            if (size <= 0) return 0;
            st.sizes.push_back(std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * scale))));
            return n;
        }
        return 0;
    }

    // Reads the characters and breaks them into lines; false without a usable font.
    bool Layout(std::string_view text, const TextGenerationSettings& s, int fontSize) {
        chars.clear();
        lines.clear();
        width = height = 0;
        if (!IsAlive(s.font) || fontSize <= 0) return false;
        detail::FontFace& face = s.font->face();
        if (!face.ok()) return false;
        const float scale = s.scaleFactor > 0 ? s.scaleFactor : 1.0f;
        const int basePx = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
        const Color32 baseColor = Color32::From(s.color);
        Style st;
        for (std::size_t pos = 0; pos < text.size();) {
            if (s.richText && text[pos] == '<')
                if (std::size_t n = Tag(text, pos, st, scale)) {
                    pos += n;
                    continue;
                }
            const utf::Utf8Char u = utf::DecodeUtf8(text, pos);
            pos += u.length;
            const int px = st.sizes.empty() ? basePx : st.sizes.back();
            const FontStyle style = With(s.fontStyle, st.bold > 0, st.italic > 0);
            chars.push_back({u.codePoint, px, style, st.colors.empty() ? baseColor : st.colors.back(),
                             &face.Glyph(u.codePoint, px, style), 0, 0});
        }
        const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap && s.generationExtents.x > 0;
        const float limit = s.generationExtents.x * scale;
        Line line;
        float pen = 0;
        int breakAt = -1;  // first character of the next line, were this one broken now
        auto finish = [&](int end, float lineWidth) {
            line.end = end;
            line.width = lineWidth;
            lines.push_back(line);
            line = Line{};
            line.first = end;
            breakAt = -1;
        };
        const int count = static_cast<int>(chars.size());
        for (int i = 0; i < count; ++i) {
            Char& c = chars[static_cast<std::size_t>(i)];
            if (c.cp == U'\n') {
                c.x = pen;
                finish(i + 1, pen);
                pen = 0;
                continue;
            }
            const float advance = c.glyph->advance;
            while (wrap && i > line.first && !IsSpace(c.cp) && pen + advance > limit + 0.01f) {
                // Back to the last break, or break before this character.
                const int next = breakAt > line.first ? breakAt : i;
                // Spaces the line ends in do not count towards its width.
                int last = next - 1;
                while (last > line.first && IsSpace(chars[static_cast<std::size_t>(last)].cp)) --last;
                const Char& end = chars[static_cast<std::size_t>(last)];
                finish(next, IsSpace(end.cp) ? end.x : end.x + end.glyph->advance);
                pen = 0;
                for (int k = next; k < i; ++k) {
                    chars[static_cast<std::size_t>(k)].x = pen;
                    pen += chars[static_cast<std::size_t>(k)].glyph->advance;
                }
            }
            c.x = pen;
            pen += advance;
            if (IsSpace(c.cp) || BreaksAnywhere(c.cp)) breakAt = i + 1;
            if (i + 1 < count && BreaksAnywhere(chars[static_cast<std::size_t>(i + 1)].cp)) breakAt = i + 1;
        }
        finish(count, pen);
        // Line heights: the largest size on each line (an empty line takes the base size).
        float top = 0;
        for (std::size_t li = 0; li < lines.size(); ++li) {
            Line& l = lines[li];
            int px = 0;
            for (int i = l.first; i < l.end; ++i) {
                Char& c = chars[static_cast<std::size_t>(i)];
                c.line = static_cast<int>(li);
                if (c.cp != U'\n') px = std::max(px, c.size);
            }
            if (px == 0) px = l.end > l.first ? chars[static_cast<std::size_t>(l.first)].size : basePx;
            const detail::SizeMetrics& m = face.Metrics(px);
            l.ascender = m.ascender;
            l.height = m.lineHeight;
            if (li > 0) top += lines[li - 1].height * s.lineSpacing;
            l.top = top;
            width = std::max(width, l.width);
        }
        height = lines.empty() ? 0 : top + lines.back().height;
        return true;
    }

    // Whether the laid-out text fits the extents (pixels).
    bool Fits(float w, float h) const {
        if (height > h + 0.01f) return false;
        for (const Line& l : lines)
            if (l.width > w + 0.01f) return false;
        return true;
    }
};

TextGenerator::TextGenerator() : impl_(std::make_unique<Impl>()) {}
TextGenerator::~TextGenerator() = default;

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings) {
    // Unwrapped text without markup: the widest line is the sum of its advances, read without
    // laying the characters out (the same sums in the same order as the layout's).
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap && settings.generationExtents.x > 0;
    if (!wrap) {
        if (!IsAlive(settings.font) || settings.fontSize <= 0) return 0;
        detail::FontFace& face = settings.font->face();
        if (!face.ok()) return 0;
        const float scale = settings.scaleFactor > 0 ? settings.scaleFactor : 1.0f;
        const int px = scale == 1.0f ? std::max(1, settings.fontSize)
                                     : std::max(1, static_cast<int>(std::lround(static_cast<float>(settings.fontSize) * scale)));
        const char* at = text.data();
        const char* const end = at + text.size();
        std::int64_t width = 0;
        std::int64_t pen = AsciiRun(at, end, face.AsciiAdvances(px, settings.fontStyle), settings.richText, width, 0);
        const bool markup = at != end && !MeasureRest(face, px, settings.fontStyle, settings.richText, at, end, width, pen);
        // Past 2^24 pixels the float sums round: the layout gives its own result.
        constexpr std::int64_t kExact = std::int64_t{1} << 24;
        width = std::max(width, pen);
        if (!markup && width < kExact) {
            const auto w = static_cast<float>(width);
            return scale == 1.0f ? w : w / scale;
        }
    }
    if (!impl_->Layout(text, settings, settings.fontSize)) return 0;
    const float scale = settings.scaleFactor > 0 ? settings.scaleFactor : 1.0f;
    return impl_->width / scale;
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings) {
    if (!impl_->Layout(text, settings, settings.fontSize)) return 0;
    const float scale = settings.scaleFactor > 0 ? settings.scaleFactor : 1.0f;
    return impl_->height / scale;
}

void TextGenerator::Invalidate() { valid_ = false; }

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& settings) {
    const bool fontOk = IsAlive(settings.font) && settings.font->face().ok();
    if (valid_ && fontOk && lastAtlas_ == settings.font->face().version() && lastText_ == text && lastSettings_ == settings)
        return true;
    valid_ = false;
    verts_.clear();
    chars_.clear();
    lines_.clear();
    extents_ = Rect{};
    bestFitSize_ = settings.fontSize;
    if (!fontOk) return false;
    Impl& im = *impl_;
    const float scale = settings.scaleFactor > 0 ? settings.scaleFactor : 1.0f;
    const float extW = settings.generationExtents.x * scale, extH = settings.generationExtents.y * scale;

    if (settings.resizeTextForBestFit && extW > 0 && extH > 0) {
        // The largest size from min to max at which the text fits; the smallest when none does.
        int lo = std::max(1, settings.resizeTextMinSize), hi = std::max(lo, settings.resizeTextMaxSize);
        int best = lo;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            im.Layout(text, settings, mid);
            if (im.Fits(extW, extH)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        bestFitSize_ = best;
    }
    if (!im.Layout(text, settings, bestFitSize_)) return false;

    // Lines kept, and where the block and each line start (pixels, y up from the pivot).
    std::size_t kept = im.lines.size();
    if (settings.verticalOverflow == VerticalWrapMode::Truncate && extH > 0) {
        kept = 0;
        while (kept < im.lines.size() && im.lines[kept].top + im.lines[kept].height <= extH + 0.01f) ++kept;
    }
    const float blockH = kept == 0 ? 0 : im.lines[kept - 1].top + im.lines[kept - 1].height;
    const int anchor = static_cast<int>(settings.textAnchor);
    const int column = anchor % 3, row = anchor / 3;
    const float xMin = -settings.pivot.x * extW;
    const float yMax = (1.0f - settings.pivot.y) * extH;
    const float blockTop = std::round(yMax - (row == 0 ? 0.0f : row == 1 ? (extH - blockH) / 2 : extH - blockH));

    detail::FontFace& face = settings.font->face();
    const int end = kept == 0 ? 0 : im.lines[kept - 1].end;
    // Glyphs into the atlas first: it may grow, which moves every texture coordinate.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint64_t before = face.version();
        face.atlas();
        bool lost = false;
        for (int i = 0; i < end; ++i) {
            Char& c = im.chars[static_cast<std::size_t>(i)];
            face.Place(*c.glyph, c.cp, c.size, c.style);
        }
        // An atlas that filled up and started over has dropped glyphs placed before: again.
        for (int i = 0; i < end && face.version() != before; ++i) {
            const detail::GlyphInfo& g = *im.chars[static_cast<std::size_t>(i)].glyph;
            if (g.loaded && g.width > 0 && !g.placed) lost = true;
        }
        if (!lost) break;
    }
    face.Upload();
    const float aw = static_cast<float>(face.atlasWidth()), ah = static_cast<float>(face.atlasHeight());

    verts_.reserve(static_cast<std::size_t>(end) * 4);
    chars_.reserve(static_cast<std::size_t>(end));
    const float inv = 1.0f / scale;
    float bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    bool any = false;
    for (std::size_t li = 0; li < kept; ++li) {
        const Line& l = im.lines[li];
        const float left = std::round(xMin + (column == 0 ? 0.0f : column == 1 ? (extW - l.width) / 2 : extW - l.width));
        const float baseline = blockTop - l.top - l.ascender;
        lines_.push_back({l.first, static_cast<int>(std::lround(l.height * inv)), (blockTop - l.top) * inv, 0});
        for (int i = l.first; i < l.end; ++i) {
            const Char& c = im.chars[static_cast<std::size_t>(i)];
            const detail::GlyphInfo& g = *c.glyph;
            const float penX = left + c.x;
            chars_.push_back({{penX * inv, baseline * inv}, g.advance * inv});
            UIVertex v;
            v.color = c.color;
            if (g.placed && g.width > 0) {
                const float x0 = (penX + static_cast<float>(g.left)) * inv, x1 = x0 + static_cast<float>(g.width) * inv;
                const float y0 = (baseline + static_cast<float>(g.top)) * inv, y1 = y0 - static_cast<float>(g.height) * inv;
                const float u0 = static_cast<float>(g.atlasX) / aw, u1 = static_cast<float>(g.atlasX + g.width) / aw;
                const float v0 = 1.0f - static_cast<float>(g.atlasY) / ah, v1 = 1.0f - static_cast<float>(g.atlasY + g.height) / ah;
                const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
                const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
                for (int k = 0; k < 4; ++k) {
                    v.position = {xs[k], ys[k], 0};
                    v.uv0 = {us[k], vs[k], 0, 0};
                    verts_.push_back(v);
                }
                if (!any) {
                    bx0 = x0, bx1 = x1, by0 = y1, by1 = y0;
                    any = true;
                } else {
                    bx0 = std::min(bx0, x0), bx1 = std::max(bx1, x1), by0 = std::min(by0, y1), by1 = std::max(by1, y0);
                }
            } else {
                v.position = {penX * inv, baseline * inv, 0};
                for (int k = 0; k < 4; ++k) verts_.push_back(v);
            }
        }
    }
    if (settings.updateBounds && any) extents_ = Rect{bx0, by0, bx1 - bx0, by1 - by0};
    valid_ = true;
    lastText_.assign(text);
    lastSettings_ = settings;
    lastAtlas_ = face.version();
    return true;
}

}  // namespace engine
