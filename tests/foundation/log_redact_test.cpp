/*
 * Checks the redaction functions against tables of inputs and their exact outputs. RedactUrl takes
 * a whole address, RedactText finds addresses and secrets inside free text, and RedactedLength
 * replaces a text by its size.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/log_redact.h"

namespace {

// A value runs from the first "=" to the next "&", so "a=b=c&&" becomes "a=*&&" with its empty
// parts kept. A part without "=" is masked whole, because it may itself be the secret. User info
// and fragment are dropped.
TEST(LogRedact, AddressesKeepSchemeHostPathAndParameterNamesOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"https://h.example/api/game_error.php", "https://h.example/api/game_error.php"},
        {"http://127.0.0.1:8080/cfg?ditch_name=demo&client_uid=42", "http://127.0.0.1:8080/cfg?ditch_name=*&client_uid=*"},
        {"a?x=1&k=v", "a?x=*&k=*"},
        {"https://h/p?empty=&flag&t=secret#frag", "https://h/p?empty=&*&t=*"},
        {"https://h/p?0123456789abcdef", "https://h/p?*"},
        {"https://user:pw@h:1/p?q=1", "https://h:1/p?q=*"},
        {"https://h/p#token=abc", "https://h/p"},
        {"https://h/p?a=b=c&&", "https://h/p?a=*&&"},
        {"https://h?x=1", "https://h?x=*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(RedactUrl(c.in), c.out);
    }
}

// The count is taken in bytes, 9 for "token=abc".
TEST(LogRedact, TextsAreLoggedByLength) {
    EXPECT_EQ(RedactedLength(""), "<0 bytes>");
    EXPECT_EQ(RedactedLength("token=abc"), "<9 bytes>");
}

}  // namespace

// Secret names match in either case but not inside longer words: "Key=k" is masked, "monkey=1" is
// not. Quotes around a value stay while the text between them goes, spaces included. An
// authorization value reaches to the end of its line, and a name without a value is left as it is.
TEST(LogRedact, FreeTextsLoseAddressValuesSecretValuesAndAuthorizationHeaders) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain text, nothing to hide", "plain text, nothing to hide"},
        {"GET https://h/a?token=abc&uid=1 failed", "GET https://h/a?token=*&uid=* failed"},
        {"url:\"HTTP://h/p?sign=x\"", "url:\"HTTP://h/p?sign=*\""},
        {"Authorization: Bearer x\nnext line", "Authorization: *\nnext line"},
        {"header authorization=Basic dXNlcg==", "header authorization=*"},
        {"token=abc;ticket = 'q w' password:\"p\\\"", "token=*;ticket = '*' password:\"*\""},
        {"{access_token=\"t1\", session_key: 99, Key=k}", "{access_token=\"*\", session_key: *, Key=*}"},
        {"monkey=1 tokens=2 keyboard: 3 designer=4", "monkey=1 tokens=2 keyboard: 3 designer=4"},
        {"key = ", "key = "},
        {"attempt to index field 'key' (a nil value)", "attempt to index field 'key' (a nil value)"},
        {"中文 token=值 结束", "中文 token=* 结束"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(RedactText(c.in), c.out);
    }
}
