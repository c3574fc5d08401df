#pragma once
// Process-wide facts of the running application, set by the app at start.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/debug.h"

namespace engine {

enum class RuntimePlatform { Android, WindowsPlayer };

// How the device reaches the internet: not at all, over the carrier's data network, or over a
// local area network (wifi or cable).
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Handler of engine log messages: text, stack trace, type.
using LogHandler = std::function<void(const std::string& text, const std::string& stackTrace, LogType type)>;

// Subscribers are called in order on the logging thread; a handler that logs does not re-enter
// the handlers (its line is still written).
class LogMessageEvent {
public:
    // Returns an id for Unsubscribe.
    int Subscribe(LogHandler handler);
    void Unsubscribe(int id);
};

// How much of each frame the background loads may take.
enum class ThreadPriority { Low = 0, BelowNormal = 1, Normal = 2, High = 4 };

class Application {
public:
    // Raised while a scene change loads, so its loads finish in fewer frames.
    static inline ThreadPriority backgroundLoadingPriority = ThreadPriority::Normal;

    static RuntimePlatform platform();
    // "Android" or "WindowsPlayer".
    static const char* platformName();
    static void SetPlatform(RuntimePlatform p);
    static bool isMobilePlatform() { return platform() == RuntimePlatform::Android; }

    // The four storage roots: installed data, writable, package contents, temporary cache.
    static const std::string& dataPath();
    static const std::string& persistentDataPath();
    static const std::string& streamingAssetsPath();
    static const std::string& temporaryCachePath();
    static void SetDataPath(std::string path);
    static void SetPersistentDataPath(std::string path);
    static void SetStreamingAssetsPath(std::string path);
    static void SetTemporaryCachePath(std::string path);

    static bool isDebugBuild();
    static void SetDebugBuild(bool v);
    static bool isEditor();
    static void SetEditor(bool v);
    // Whether the application keeps running while the phone shows another one.
    static bool runInBackground();
    static void SetRunInBackground(bool v);

    // The application's version and the engine's own version string.
    static const std::string& version();
    static void SetVersion(std::string v);
    static const char* engineVersion();
    // The application's package id ("com.xc.demo" unless set).
    static const std::string& identifier();
    static void SetIdentifier(std::string id);

    // What the device reports of its internet connection. It starts from the setting
    // XC_NETWORK_REACHABILITY ("none", "carrier" or "lan"; "lan" when unset or unknown). Safe from
    // any thread.
    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability r);
    // The reachability a setting's text names; nullopt for anything else.
    static std::optional<NetworkReachability> ParseReachability(std::string_view text);

    // Frames per second the player loop aims at; 0 or less means the platform default (30).
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Asks the player loop to stop after the current frame.
    static void Quit();
    static bool isQuitRequested();
    static void ClearQuitRequest();
    // Asked by the player loop, on the main thread, before it stops for a quit request: a false
    // answer cancels the request and the loop goes on. With no handler the quit goes on.
    static void SetWantsToQuit(std::function<bool()> handler);
    static bool ConfirmQuit();

    static LogMessageEvent logMessageReceived;
    // The single legacy log callback; an empty handler removes it.
    static void RegisterLogCallback(LogHandler handler);
};

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

// How the screen is turned: fixed in one orientation, or following the device among the
// orientations the autorotate flags allow. Values as the engine stores them.
enum class ScreenOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };
// How the device is held.
enum class DeviceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, FaceUp = 5, FaceDown = 6 };
// "Portrait", "LandscapeLeft", "AutoRotation", ...; "Unknown" for other values.
const char* ScreenOrientationName(ScreenOrientation o);
const char* DeviceOrientationName(DeviceOrientation o);

// A display mode: pixels and refresh rate.
struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static void SetSize(int width, int height);
    // Changes with every change of the size.
    static std::uint64_t sizeVersion();
    static void SetDpi(float dpi);
    // Seconds, or NeverSleep / SystemSetting.
    static int sleepTimeout();
    static void SetSleepTimeout(int timeout);

    // The display's current mode; the window fills the display here, so it follows SetSize.
    static Resolution currentResolution();

    // As set (LandscapeLeft unless set); AutoRotation reads back as AutoRotation.
    static ScreenOrientation orientation();
    static void SetOrientation(ScreenOrientation o);
    // Which orientations AutoRotation may turn to; all allowed unless set.
    static bool autorotateToPortrait();
    static void SetAutorotateToPortrait(bool allowed);
    static bool autorotateToPortraitUpsideDown();
    static void SetAutorotateToPortraitUpsideDown(bool allowed);
    static bool autorotateToLandscapeLeft();
    static void SetAutorotateToLandscapeLeft(bool allowed);
    static bool autorotateToLandscapeRight();
    static void SetAutorotateToLandscapeRight(bool allowed);
    // Back to the start values: 1280 x 720, LandscapeLeft, every rotation allowed.
    static void ResetForTests();
};

}  // namespace engine
