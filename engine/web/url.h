#pragma once
// Percent-encoding of URL parts (RFC 3986): letters, digits and "-._~" stay as they are, every
// other byte becomes "%XX". Query names and values built from outside text go through it, so a
// value with "&", "=", "#", a blank or UTF-8 cannot change the shape of the address.
#include <string>
#include <string_view>

namespace engine::web {

std::string EscapeUrlComponent(std::string_view text);
// "%XX" back to bytes; other characters, "+" included, stay as they are.
std::string UnescapeUrlComponent(std::string_view text);

}  // namespace engine::web
