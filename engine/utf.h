#pragma once
// The one UTF-8 / UTF-16 codec of the client. Texts are UTF-8 in memory; the game logic and a
// few native interfaces count and hash in UTF-16 code units, which is what this converts to.
//
// Malformed input has one rule everywhere: each maximal subpart of an ill-formed sequence
// becomes one U+FFFD, the practice the Unicode Standard recommends (chapter 3, "U+FFFD
// Substitution of Maximal Subparts"). A maximal subpart is the longest start of a well-formed
// sequence that is present, or else a single byte: "\xE2\x82" (a cut-off euro sign) is one
// U+FFFD, "\xC0\xAF" (an overlong "/") is two, "\xED\xA0\x80" (an encoded surrogate) is three,
// and a stray continuation byte is one. In UTF-16, a surrogate without its partner becomes one
// U+FFFD. Overlong forms, encoded surrogates and values past U+10FFFF are therefore never
// decoded to the character they seem to spell.
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace engine::utf {

inline constexpr char32_t kReplacement = U'\uFFFD';

// One character of UTF-8 text.
struct Utf8Char {
    char32_t codePoint = 0;   // kReplacement for a malformed subpart
    std::size_t offset = 0;   // where it starts, in bytes
    std::size_t length = 0;   // bytes it takes, 1 to 4
    bool valid = false;       // false for a malformed subpart
};

// The character starting at byte `pos` of `text`; pos must be below text.size().
Utf8Char DecodeUtf8(std::string_view text, std::size_t pos);

// The characters of UTF-8 text in order:  for (engine::utf::Utf8Char c : engine::utf::CodePoints(s))
class CodePoints {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Utf8Char;
        using difference_type = std::ptrdiff_t;
        using pointer = const Utf8Char*;
        using reference = const Utf8Char&;

        iterator() = default;
        iterator(std::string_view text, std::size_t pos) : text_(text) { Load(pos); }
        const Utf8Char& operator*() const { return current_; }
        const Utf8Char* operator->() const { return &current_; }
        iterator& operator++() {
            Load(current_.offset + current_.length);
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return current_.offset == other.current_.offset; }

    private:
        void Load(std::size_t pos) {
            if (pos < text_.size())
                current_ = DecodeUtf8(text_, pos);
            else
                current_ = Utf8Char{0, text_.size(), 0, false};
        }
        std::string_view text_;
        Utf8Char current_;
    };

    explicit CodePoints(std::string_view utf8) : text_(utf8) {}
    iterator begin() const { return iterator(text_, 0); }
    iterator end() const { return iterator(text_, text_.size()); }

private:
    std::string_view text_;
};

// 2 for a code point past U+FFFF (a surrogate pair), else 1.
constexpr std::size_t Utf16Units(char32_t cp) { return cp > 0xFFFF ? 2 : 1; }

// Appends one code point; a surrogate value or one past U+10FFFF is appended as U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
void AppendUtf16(std::u16string& out, char32_t cp);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The length of Utf8ToUtf16(utf8), without building it.
std::size_t Utf16Length(std::string_view utf8);

// The longest start of `utf8` of at most maxBytes bytes that ends between two characters (a
// malformed subpart counts as one character), for cutting text into pieces of a byte size.
// maxBytes >= 4 always makes progress on a non-empty text.
std::size_t Utf8PrefixLength(std::string_view utf8, std::size_t maxBytes);

}  // namespace engine::utf
