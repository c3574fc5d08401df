#pragma once
// The system clipboard's text. The phone's is out of reach of a headless run, so the text stays
// in the process: what one part copies, another (or a test) reads back.
#include <string>

namespace engine {

class Clipboard {
public:
    static const std::string& text();
    static void SetText(std::string text);
};

}  // namespace engine
