#pragma once
// What of an address or a text from outside may go into a log line. The logs leave the device
// (log uploads), so they carry no query values, no bodies of answers and no form values.
//
//   RedactUrl("https://u:pw@h:8/p/a.php?uid=42&t=x#f")  ->  "https://h:8/p/a.php?uid=*&t=*"
//   RedactUrl("https://h/p?SECRET&x=1")                  ->  "https://h/p?*&x=*"
//   RedactedLength(body)                                 ->  "<1234 bytes>"
#include <string>
#include <string_view>

// Scheme, host, port, path and the names of the query parameters; every non-empty parameter value
// and every part without "=" becomes "*", user information and the fragment are left out.
std::string RedactUrl(std::string_view url);

// The text's length in place of the text.
std::string RedactedLength(std::string_view text);
