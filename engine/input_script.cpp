/*
 * Reads a text of timed input events and replays it into Input and Screen while the engine runs.
 * Parse splits the text into lines, checks each one through ParseLine and sorts the events by
 * frame, an order that Apply and Step both rely on. Play stores the script in one process-wide
 * slot and registers Step, which at the start of each frame applies the events that have come due.
 */
#include "engine/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "engine/application.h"
#include "engine/input.h"
#include "engine/player.h"
#include "engine/time.h"

namespace engine {

namespace {

// Splits at runs of spaces and tabs and gives no empty words. The words are views into `line`:
// they need its storage, and ParseLine works out offsets from their addresses.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole word must be the number: "12px", "+3" and a value too large for int all fail.
bool ToInt(std::string_view w, int& out) {
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && end == w.data() + w.size();
}

bool ToFloat(std::string_view w, float& out) {
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    // from_chars also reads "inf" and "nan", which are no positions, so they are turned away here.
    return ec == std::errc() && end == w.data() + w.size() && std::isfinite(out);
}

// Why a line is bad, or "" when it is an event (written to `e`).
std::string ParseLine(std::string_view line, const std::vector<std::string_view>& w, InputScript::Event& e) {
    if (w.size() < 2) return "expected FRAME and an event";
    if (!ToInt(w[0], e.frame) || e.frame < 1) return "the frame must be a whole number from 1";
    const std::string_view verb = w[1];
    // Handled ahead of the verbs that count words, because the typed text may hold any number of
    // them.
    if (verb == "text") {
        e.kind = InputScript::Kind::Text;
        // Everything after the word and one separator, spaces included.
        const std::size_t at = static_cast<std::size_t>(w[1].data() - line.data()) + w[1].size();
        // In "5 text  hi" the verb ends at index 6, so the text starts at 7 and is " hi": the
        // second space is typed.
        if (at >= line.size()) return "text takes STRING";
        e.text = std::string(line.substr(at + 1));
        if (e.text.empty()) return "text takes STRING";
        return {};
    }
    if (verb == "keydown" || verb == "keyup") {
        e.kind = verb == "keydown" ? InputScript::Kind::KeyDown : InputScript::Kind::KeyUp;
        if (w.size() != 3) return std::string(verb) + " takes NAME";
        e.key = KeyCodeFromName(w[2]);
        if (e.key == KeyCode::None) return "no key is named " + std::string(w[2]);
        return {};
    }
    if (verb == "resize") {
        e.kind = InputScript::Kind::Resize;
        if (w.size() != 4) return "resize takes W H";
        if (!ToInt(w[2], e.width) || !ToInt(w[3], e.height) || e.width < 1 || e.height < 1)
            return "the size must be two whole numbers from 1";
        return {};
    }
    if (verb == "down")
        e.kind = InputScript::Kind::Down;
    else if (verb == "move")
        e.kind = InputScript::Kind::Move;
    else if (verb == "up")
        e.kind = InputScript::Kind::Up;
    else
        return "unknown event (down, move, up, resize, text, keydown or keyup)";
    // Four words leave the finger at its default of 0; the fifth sets it.
    if (w.size() != 4 && w.size() != 5) return std::string(verb) + " takes X Y [FINGER]";
    if (!ToFloat(w[2], e.x) || !ToFloat(w[3], e.y)) return "the position must be two numbers";
    if (w.size() == 5 && (!ToInt(w[4], e.finger) || e.finger < 0)) return "the finger must be a whole number from 0";
    return {};
}

// The script being played and the index of its first event not yet reported.
struct Playing {
    InputScript script;
    std::size_t next = 0;
    int offset = 0;  // frames of the run before the script's frame 0
};

// Holds null until Play is called. The slot is never freed, so it stays usable during program
// exit.
std::unique_ptr<Playing>& Current() {
    static std::unique_ptr<Playing>* p = new std::unique_ptr<Playing>;
    return *p;
}

void Step() {
    Playing* p = Current().get();
    if (p == nullptr) return;
    // With an offset of 100, frame 101 of the run is frame 1 of the script.
    const int frame = Time::frameCount() - p->offset;
    const auto& events = p->script.events();
    // Events of frames that were skipped (none in a normal run) are reported late, not lost.
    int last = -1;
    while (p->next < events.size() && events[p->next].frame <= frame) {
        if (events[p->next].frame != last) {
            // Apply reports all events of that frame at once, so `next` then skips past them. If
            // the frame jumps from 1 to 5 with events at 2, 2 and 5, Apply runs once for 2 and
            // once for 5.
            last = events[p->next].frame;
            p->script.Apply(last);
        }
        while (p->next < events.size() && events[p->next].frame == last) ++p->next;
    }
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string& error) {
    InputScript s;
    int number = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Blank and comment lines count too, so the number in an error matches the text as the
        // user sees it.
        ++number;
        // Drops the carriage return of a CRLF line end, which would otherwise be typed as part of
        // a text event.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> w = Words(line);
        if (w.empty() || w[0].front() == '#') continue;
        Event e;
        const std::string why = ParseLine(line, w, e);
        if (!why.empty()) {
            error = "line " + std::to_string(number) + ": '" + std::string(line) + "': " + why;
            return std::nullopt;
        }
        s.events_.push_back(e);
    }
    // The sort must be stable: events of one frame keep the order of their lines, so a down stays
    // ahead of its up.
    std::stable_sort(s.events_.begin(), s.events_.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return s;
}

// Finds the frame's first event by binary search; a frame without events does nothing.
void InputScript::Apply(int frame) const {
    auto from = std::lower_bound(events_.begin(), events_.end(), frame,
                                 [](const Event& e, int f) { return e.frame < f; });
    for (auto it = from; it != events_.end() && it->frame == frame; ++it) {
        const Vector2 at{it->x, it->y};
        switch (it->kind) {
            case Kind::Down: Input::InjectTouchDown(it->finger, at); break;
            case Kind::Move: Input::InjectTouchMove(it->finger, at); break;
            case Kind::Up: Input::InjectTouchUp(it->finger, at); break;
            case Kind::Resize: Screen::SetSize(it->width, it->height); break;
            case Kind::Text: Input::InjectText(it->text); break;
            case Kind::KeyDown: Input::InjectKeyDown(it->key); break;
            case Kind::KeyUp: Input::InjectKeyUp(it->key); break;
        }
    }
}

void InputScript::Play(InputScript script, bool fromNow) {
    // Step reads this slot anew each frame, so a second script takes over from its first event.
    // Without fromNow, events of frames already past are reported at the first step.
    Current() = std::make_unique<Playing>(Playing{std::move(script), 0, fromNow ? Time::frameCount() : 0});
    detail::RegisterSystemStep(FramePhase::BeginFrame, system_order::kInputScript, &Step);
}

}  // namespace engine
