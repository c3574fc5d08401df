/*
 * Collects device reports as they arrive and hands them to the game one frame at a time. The
 * Inject and Set functions write the live and pending half of a single shared state; BeginFrame, a
 * registered system step, copies that half into the frame half and clears what was pending. The
 * key, touch, scroll, text and acceleration queries read the frame half, so their answers hold
 * still until the next step. Device orientation stays outside this scheme and takes effect at
 * once.
 */
#include "engine/input.h"

#include <string>

#include "engine/player.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace engine {

namespace {

// Count is the last enumerator, so this is the number of slots including None at 0; a new key must
// be added before Count.
constexpr std::size_t kKeys = static_cast<std::size_t>(KeyCode::Count);

// One touch from down to up. An entry outlives the lift until its end has been shown for a frame,
// so an id can appear twice when the finger returns quickly: the old entry ends while the new one
// begins.
struct Finger {
    int id = 0;
    Vector2 position;       // as last reported
    Vector2 framePosition;  // as the last frame saw it
    bool down = false;
    bool beganPending = false;  // went down since the last frame began
    bool upPending = false;     // left since the last frame began
    bool inFrame = false;       // part of the current frame's touches
    TouchPhase framePhase = TouchPhase::Began;
};

struct InputState {
    std::vector<Finger> fingers;
    std::vector<Touch> frameTouches;
    std::array<bool, kKeys> held{};
    std::array<bool, kKeys> downPending{};
    std::array<bool, kKeys> upPending{};
    std::array<bool, kKeys> frameHeld{};
    std::array<bool, kKeys> frameDown{};
    std::array<bool, kKeys> frameUp{};
    Vector3 acceleration;
    Vector3 frameAcceleration;
    Vector2 scroll;
    Vector2 frameScroll;
    std::string text;
    std::string frameText;
    Vector2 pointer;
};

// Declared ahead because State() registers it, while its body needs State().
void BeginFrame();

// The initializer must not call State(), directly or through what it registers with: re-entering
// the initialization of a local static is undefined.
InputState& State() {
    static InputState s = [] {
        InputState init;
        init.fingers.reserve(10);
        init.frameTouches.reserve(10);
        // Registered with the state itself, so input is stepped from its first use on.
        detail::RegisterSystemStep(FramePhase::BeginFrame, system_order::kInput, &BeginFrame);
        detail::RegisterSystemReset(&Input::Reset);
        return init;
    }();
    return s;
}

// Values outside the enum, and Count itself, fall on slot 0, so the result can index the arrays
// without a range check.
std::size_t KeyIndex(KeyCode key) {
    auto i = static_cast<std::size_t>(key);
    return i < kKeys ? i : 0;
}

// The finger with that id that is still on the screen, or null.
Finger* DownFinger(int id) {
    for (Finger& f : State().fingers)
        if (f.id == id && f.down) return &f;
    return nullptr;
}

}  // namespace

int Input::touchCount() { return static_cast<int>(State().frameTouches.size()); }

Touch Input::GetTouch(int index) {
    const auto& t = State().frameTouches;
    if (index < 0 || static_cast<std::size_t>(index) >= t.size()) return {};
    return t[static_cast<std::size_t>(index)];
}

const std::vector<Touch>& Input::touches() { return State().frameTouches; }

bool Input::GetKey(KeyCode key) { return key != KeyCode::None && State().frameHeld[KeyIndex(key)]; }
bool Input::GetKeyDown(KeyCode key) { return key != KeyCode::None && State().frameDown[KeyIndex(key)]; }
bool Input::GetKeyUp(KeyCode key) { return key != KeyCode::None && State().frameUp[KeyIndex(key)]; }

Vector3 Input::acceleration() { return State().frameAcceleration; }

Vector2 Input::mousePosition() { return State().pointer; }

namespace {
// Listed in enum order, since the position is the key's value: "W" is at 6, as is KeyCode::W. The
// assertion below catches a missing name but not a swapped pair.
constexpr std::string_view kKeyNames[] = {"None", "Escape", "Return", "Space", "Menu", "BackQuote",
                                          "W",    "S",      "A",      "D",     "LeftShift"};
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(KeyCode::Count));

float KeyAxis(KeyCode plus, KeyCode minus) {
    return (Input::GetKey(plus) ? 1.0f : 0.0f) - (Input::GetKey(minus) ? 1.0f : 0.0f);
}
}  // namespace

std::string_view KeyCodeName(KeyCode key) {
    const auto i = static_cast<std::size_t>(key);
    return i < std::size(kKeyNames) ? kKeyNames[i] : kKeyNames[0];
}

KeyCode KeyCodeFromName(std::string_view name) {
    for (std::size_t i = 1; i < std::size(kKeyNames); ++i)
        if (kKeyNames[i] == name) return static_cast<KeyCode>(i);
    return KeyCode::None;
}

float Input::GetAxis(std::string_view axisName) {
    // The key axes are answered before the touch check, so they work with no finger on the screen.
    if (axisName == "Vertical") return KeyAxis(KeyCode::W, KeyCode::S);
    if (axisName == "Horizontal") return KeyAxis(KeyCode::D, KeyCode::A);
    const std::vector<Touch>& t = State().frameTouches;
    if (t.empty()) return 0.0f;
    if (axisName == "Mouse X") return t.front().deltaPosition.x;
    if (axisName == "Mouse Y") return t.front().deltaPosition.y;
    return 0.0f;
}

Vector2 Input::mouseScrollDelta() { return State().frameScroll; }

void Input::InjectScroll(Vector2 delta) { State().scroll += delta; }

const std::string& Input::inputString() { return State().frameText; }

void Input::InjectText(std::string_view text) { State().text += text; }

void Input::InjectTouchDown(int fingerId, Vector2 position) {
    if (Finger* f = DownFinger(fingerId)) {
        // A finger cannot go down twice; the device lost an "up". Read it as a move.
        f->position = position;
        return;
    }
    Finger f;
    f.id = fingerId;
    f.position = position;
    f.framePosition = position;
    f.down = true;
    f.beganPending = true;
    // Appending keeps fingers in the order they went down. It may also move the entries, so a
    // pointer from DownFinger must not be kept across it.
    State().fingers.push_back(f);
}

void Input::InjectTouchMove(int fingerId, Vector2 position) {
    if (Finger* f = DownFinger(fingerId)) f->position = position;
}

void Input::InjectTouchUp(int fingerId, Vector2 position) {
    if (Finger* f = DownFinger(fingerId)) {
        f->position = position;
        f->down = false;
        // The entry stays in the list, as BeginFrame still has to report the end. With down now
        // false, later moves for this id no longer reach it.
        f->upPending = true;
    }
}

void Input::InjectKeyDown(KeyCode key) {
    if (key == KeyCode::None) return;
    InputState& s = State();
    std::size_t i = KeyIndex(key);
    // Repeats from a held key are dropped, so one press gives one GetKeyDown. A press and release
    // between two frames leaves held false but both pending flags set: in that frame GetKeyDown
    // and GetKeyUp are true and GetKey is false.
    if (s.held[i]) return;
    s.held[i] = true;
    s.downPending[i] = true;
}

void Input::InjectKeyUp(KeyCode key) {
    if (key == KeyCode::None) return;
    InputState& s = State();
    std::size_t i = KeyIndex(key);
    if (!s.held[i]) return;
    s.held[i] = false;
    s.upPending[i] = true;
}

void Input::SetAcceleration(Vector3 a) { State().acceleration = a; }

namespace {
// Not part of InputState, so Reset leaves a reported orientation in place.
DeviceOrientation gDeviceOrientation = DeviceOrientation::Unknown;
}  // namespace

DeviceOrientation Input::deviceOrientation() {
    if (gDeviceOrientation != DeviceOrientation::Unknown) return gDeviceOrientation;
    return Screen::width() < Screen::height() ? DeviceOrientation::Portrait : DeviceOrientation::LandscapeLeft;
}

void Input::SetDeviceOrientation(DeviceOrientation o) { gDeviceOrientation = o; }

// Fingers and keys vanish without an Ended phase or a GetKeyUp, since pending reports are cleared
// too.
void Input::Reset() {
    InputState& s = State();
    s.fingers.clear();
    s.frameTouches.clear();
    s.held = {};
    s.downPending = {};
    s.upPending = {};
    s.frameHeld = {};
    s.frameDown = {};
    s.frameUp = {};
    s.acceleration = {};
    s.frameAcceleration = {};
    s.scroll = {};
    s.frameScroll = {};
    s.text.clear();
    s.frameText.clear();
    s.pointer = {};
}

namespace {

// The frame sees what was reported up to its start.
void BeginFrame() {
    InputState& s = State();
    s.frameHeld = s.held;
    s.frameDown = s.downPending;
    s.frameUp = s.upPending;
    s.downPending = {};
    s.upPending = {};
    // Acceleration is a level and carries over until the next report; scroll is a sum and starts
    // again from zero.
    s.frameAcceleration = s.acceleration;
    s.frameScroll = s.scroll;
    s.scroll = {};
    // The swap hands over the collected text without copying; the clear then drops the previous
    // frame's text, which has landed in s.text.
    s.frameText.swap(s.text);
    s.text.clear();

    s.frameTouches.clear();
    if (s.fingers.empty()) return;
    for (Finger& f : s.fingers) {
        if (f.inFrame && (f.framePhase == TouchPhase::Ended || f.framePhase == TouchPhase::Canceled)) {
            f.inFrame = false;  // its end was seen last frame
            continue;
        }
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        // Began is tested before upPending, so a tap that starts and ends between two frames still
        // gives Began in one frame and Ended in the next. Its delta stays at the default, and
        // movement before this first frame is not reported.
        if (f.beganPending) {
            f.beganPending = false;
            f.inFrame = true;
            t.phase = TouchPhase::Began;
        } else if (!f.inFrame) {
            continue;
        } else if (f.upPending) {
            f.upPending = false;
            t.phase = TouchPhase::Ended;
            t.deltaPosition = f.position - f.framePosition;
        } else {
            t.deltaPosition = f.position - f.framePosition;
            t.phase = t.deltaPosition == Vector2{} ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        // The next delta is measured from here: seen at x 100, then reported at 104 and 110, the
        // finger gives a delta of 10.
        f.framePosition = f.position;
        f.framePhase = t.phase;
        s.frameTouches.push_back(t);
    }
    // Drops fingers whose end was shown last frame. Those that ended just now still have inFrame
    // set and go on the next step.
    std::erase_if(s.fingers, [](const Finger& f) { return !f.inFrame && !f.beganPending; });
    if (!s.frameTouches.empty()) s.pointer = s.frameTouches.front().position;
}

}  // namespace

}  // namespace engine
