#pragma once
// Scripted device input for a headless run: what a finger does, and when the screen changes size,
// at given frames. One event a line:
//
//   FRAME down X Y [FINGER]    a finger (0 unless given) goes down at screen pixel (X, Y)
//   FRAME move X Y [FINGER]    it moves there
//   FRAME up X Y [FINGER]      it leaves there
//   FRAME resize W H           the screen becomes W x H pixels
//   FRAME text STRING          STRING (the rest of the line after one space) is typed
//   FRAME keydown NAME         the key of that name ("BackQuote", "W", "LeftShift"…) goes down
//   FRAME keyup NAME           it comes up
//
// FRAME counts from 1 (Time::frameCount of the frame that sees the event). Blank lines and lines
// starting with "#" are skipped. Events of one frame happen in the order of their lines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"

namespace engine {

class InputScript {
public:
    enum class Kind { Down, Move, Up, Resize, Text, KeyDown, KeyUp };
    struct Event {
        int frame = 1;
        Kind kind = Kind::Down;
        float x = 0, y = 0;  // touches
        int finger = 0;
        int width = 0, height = 0;  // resize
        std::string text;           // typed text
        KeyCode key = KeyCode::None;  // keys
    };

    // The script, or none with `error` naming the first bad line: "line N: 'TEXT': why".
    static std::optional<InputScript> Parse(std::string_view text, std::string& error);

    // In frame order.
    const std::vector<Event>& events() const { return events_; }

    // Reports the events of one frame to the input and the screen.
    void Apply(int frame) const;

    // From now on each frame starts by reporting its events, before the frame reads its input.
    // A second call replaces the script. Event frames are frames of the run; with fromNow they
    // count from the frame of the call instead (frame 1 is the next one).
    static void Play(InputScript script, bool fromNow = false);

private:
    std::vector<Event> events_;
};

}  // namespace engine
