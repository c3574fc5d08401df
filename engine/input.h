#pragma once
// Device input as the frame sees it: touches on the screen, keys, the scroll wheel and the
// accelerometer.
//
// The device (or a test) reports what happens through the Inject/Set functions at any time on the
// main thread; a frame sees the state as it was when the frame began (input is a BeginFrame
// system of the player, reset when a player starts and when it shuts down). Key presses and releases
// reported between two frames belong to the next frame: GetKeyDown / GetKeyUp answer true for
// the whole of that frame and false again in the frame after.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/application.h"
#include "engine/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels, origin bottom left
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// The keys the client reads. Escape is the back key on a phone.
enum class KeyCode : std::uint8_t { None = 0, Escape, Return, Space, Menu, BackQuote, W, S, A, D, LeftShift, Count };

// The key's name as scripts and input scripts write it ("Escape", "BackQuote", "W", "LeftShift");
// "None" for None and Count.
std::string_view KeyCodeName(KeyCode key);
// The key of that name; None for a name no key has.
KeyCode KeyCodeFromName(std::string_view name);

class Input {
public:
    static int touchCount();
    // Touch `index` of this frame; a default touch for an index out of range.
    static Touch GetTouch(int index);
    // This frame's touches, in the order the fingers went down.
    static const std::vector<Touch>& touches();

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);

    // In units of gravity, device axes.
    static Vector3 acceleration();

    // Where the pointer is: this frame's first touch, else where the last touch was.
    static Vector2 mousePosition();
    // "Mouse X" / "Mouse Y": the pointer's move in this frame in pixels (the first touch's), 0
    // when no finger is down. "Vertical": 1 while W is held, -1 while S is, 0 for both or neither;
    // "Horizontal" likewise from D and A. 0 for any other name.
    static float GetAxis(std::string_view axisName);
    // This frame's scroll-wheel movement.
    static Vector2 mouseScrollDelta();
    // The text typed for this frame (UTF-8): "\b" deletes the character before the caret,
    // "\n" ends a single-line edit.
    static const std::string& inputString();

    // ---- what the device reports ----

    // A finger goes down, moves or leaves. The next frame sees Began / Moved (Stationary when a
    // finger did not move) / Ended; a finger that ended is gone the frame after.
    static void InjectTouchDown(int fingerId, Vector2 position);
    static void InjectTouchMove(int fingerId, Vector2 position);
    static void InjectTouchUp(int fingerId, Vector2 position);
    static void InjectKeyDown(KeyCode key);
    static void InjectKeyUp(KeyCode key);
    static void SetAcceleration(Vector3 a);
    // Scroll-wheel movement; what is reported before a frame adds up into that frame's delta.
    static void InjectScroll(Vector2 delta);
    // Typed text; what is reported before a frame adds up into that frame's inputString.
    static void InjectText(std::string_view text);
    // Everything back to no touch, no key, no acceleration.
    static void Reset();

    // How the device is held: as reported, or, until a report, the way its screen is turned
    // (Portrait when taller than wide, else LandscapeLeft).
    static DeviceOrientation deviceOrientation();
    // Unknown goes back to following the screen.
    static void SetDeviceOrientation(DeviceOrientation o);
};

}  // namespace engine
