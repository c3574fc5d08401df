/*
 * Keeps one process-wide string that SetText replaces and text() returns by reference.
 */
#include "engine/clipboard.h"

#include <utility>

namespace engine {

namespace {
std::string& Text() {
    // Not deleted, so it stays usable during static destruction at exit.
    static auto* text = new std::string();
    return *text;
}
}  // namespace

const std::string& Clipboard::text() { return Text(); }
void Clipboard::SetText(std::string text) { Text() = std::move(text); }

}  // namespace engine
