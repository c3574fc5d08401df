#pragma once
// Lower-casing of Unicode text by the simple (one code point to one code point) case mapping.
//
// Covered: ASCII, Latin-1, Latin Extended-A and -B, Latin Extended Additional, Greek and Coptic
// (with the accented capitals of Greek Extended that map one to one), Cyrillic and its
// supplement, Armenian, Georgian, Glagolitic, Roman numerals, circled letters and the fullwidth
// Latin letters. Other cased scripts (Cherokee, Deseret, ...) are kept as they are, as is text
// without case (CJK, Arabic, Hebrew, Thai, digits). Malformed UTF-8 comes out as U+FFFD, by the
// one rule of engine/utf.h.
#include <string>
#include <string_view>

namespace engine::utf {

char32_t SimpleLowercase(char32_t cp);
std::string ToLowerUtf8(std::string_view utf8);

}  // namespace engine::utf
