/*
 * Shares one keyboard between callers, so a font colour outlasts each Open.
 */
#include "foundation/qkeyboard.h"

QKeyboard* QKeyboard::Open(float, float, float, int, const std::string&, const std::string&, int, int,
                           int) {
    // Static storage: callers must not delete it.
    static QKeyboard keyboard;
    return &keyboard;
}
