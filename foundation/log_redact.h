#pragma once
// What of an address or a text from outside may go into a log line. The logs leave the device
// (log uploads), so they carry no query values, no bodies of answers and no form values.
//
//   RedactUrl("https://u:pw@h:8/p/a.php?uid=42&t=x#f")  ->  "https://h:8/p/a.php?uid=*&t=*"
//   RedactUrl("https://h/p?SECRET&x=1")                  ->  "https://h/p?*&x=*"
//   RedactedLength(body)                                 ->  "<1234 bytes>"
//   RedactText("GET https://h/a?token=abc failed, password = \"pw\"")
//                                                        ->  "GET https://h/a?token=* failed, password = \"*\""
#include <string>
#include <string_view>

// Scheme, host, port, path and the names of the query parameters; every non-empty parameter value
// and every part without "=" becomes "*", user information and the fragment are left out.
std::string RedactUrl(std::string_view url);

// The text's length in place of the text.
std::string RedactedLength(std::string_view text);

// A free text (an error message, a Lua dump) with its secrets taken out: every http or https
// address through RedactUrl, the value after a secret name (token, ticket, sign, key, password,
// session, alone or as the last part of a name such as "access_token") and "=" or ":" as "*",
// and the rest of an Authorization header's line as "*". Everything else stays as it is.
std::string RedactText(std::string_view text);
