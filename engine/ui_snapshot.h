#pragma once
// Pictures of the UI as PNG files: what the canvas rasteriser draws over an opaque black screen
// (nothing else is drawn here), for looking at a run of the headless client.
#include <string>

namespace engine {

class UISnapshot {
public:
    // Draws the UI now and writes it to `path` (through a temporary file renamed into place).
    // False, logged, when it cannot be encoded or written.
    static bool Write(const std::string& path);
    // Writes the picture at the end of frame `frame` (Time::frameCount), once that frame's
    // canvases are rebuilt. A second call replaces the first; a frame of 0 or less cancels it.
    static void WriteAtFrame(std::string path, int frame);
};

}  // namespace engine
