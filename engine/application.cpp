/*
 * Keeps the process-wide settings behind Application and Screen in one lazily built AppState,
 * which the static accessors reach through App(). The frame rate target, the reachability and the
 * quit flag are atomics; the other fields are plain values with no lock around them. Quitting
 * takes two steps: Quit only raises a flag, and ConfirmQuit asks the installed handler whether the
 * quit may go on. The string getters return references into the shared state, so a later setter
 * changes what a held reference reads.
 */
#include "engine/application.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "engine/debug.h"

namespace engine {

namespace {

constexpr const char* kReachabilityEnv = "XC_NETWORK_REACHABILITY";

// Runs once, while AppState is being built, so changing the environment variable after the first
// App() call has no effect. Text that ParseReachability does not know, such as "wifi", ends as the
// local area network, just like a missing variable.
NetworkReachability StartReachability() {
    const char* v = std::getenv(kReachabilityEnv);
    if (v == nullptr) return NetworkReachability::ReachableViaLocalAreaNetwork;
    return Application::ParseReachability(v).value_or(NetworkReachability::ReachableViaLocalAreaNetwork);
}

// The initializers are what the getters report until a setter runs; the four paths start empty.
// The atomic members make the struct non-copyable, so it has to be used by reference.
struct AppState {
    RuntimePlatform platform = RuntimePlatform::Android;
    std::string dataPath, persistentDataPath, streamingAssetsPath, temporaryCachePath;
    bool debugBuild = false;
    bool editor = false;
    bool runInBackground = false;
    std::string version = "1.0";
    std::string identifier = "com.xc.demo";
    std::atomic<int> targetFrameRate{-1};
    std::atomic<NetworkReachability> reachability{StartReachability()};
    std::atomic<bool> quitRequested{false};
    std::function<bool()> wantsToQuit;
    int screenWidth = 1280;
    int screenHeight = 720;
    // Starts at 1, so a caller whose remembered version starts at 0 sees a change on its first
    // comparison.
    std::uint64_t screenSizeVersion = 1;
    float dpi = 320.0f;
    int sleepTimeout = SleepTimeout::SystemSetting;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    bool autorotateToPortrait = true;
    bool autorotateToPortraitUpsideDown = true;
    bool autorotateToLandscapeLeft = true;
    bool autorotateToLandscapeRight = true;
};

// Built on the first call, so static initializers in other files can use Application before main.
// The language guards only the construction against concurrent threads, not later access to the
// plain fields.
AppState& App() {
    static AppState s;
    return s;
}

}  // namespace

// The event object has no data members of its own; it is only the name through which handlers
// subscribe.
LogMessageEvent Application::logMessageReceived;

RuntimePlatform Application::platform() { return App().platform; }
// Every platform other than Android reads as "WindowsPlayer", so a new RuntimePlatform value needs
// its own case here.
const char* Application::platformName() {
    return App().platform == RuntimePlatform::Android ? "Android" : "WindowsPlayer";
}
void Application::SetPlatform(RuntimePlatform p) { App().platform = p; }

const std::string& Application::dataPath() { return App().dataPath; }
const std::string& Application::persistentDataPath() { return App().persistentDataPath; }
const std::string& Application::streamingAssetsPath() { return App().streamingAssetsPath; }
const std::string& Application::temporaryCachePath() { return App().temporaryCachePath; }
void Application::SetDataPath(std::string path) { App().dataPath = std::move(path); }
void Application::SetPersistentDataPath(std::string path) { App().persistentDataPath = std::move(path); }
void Application::SetStreamingAssetsPath(std::string path) { App().streamingAssetsPath = std::move(path); }
void Application::SetTemporaryCachePath(std::string path) { App().temporaryCachePath = std::move(path); }

bool Application::isDebugBuild() { return App().debugBuild; }
void Application::SetDebugBuild(bool v) { App().debugBuild = v; }
bool Application::isEditor() { return App().editor; }
void Application::SetEditor(bool v) { App().editor = v; }
bool Application::runInBackground() { return App().runInBackground; }
void Application::SetRunInBackground(bool v) { App().runInBackground = v; }

const std::string& Application::version() { return App().version; }
void Application::SetVersion(std::string v) { App().version = std::move(v); }
const char* Application::engineVersion() { return "1.0.0"; }
const std::string& Application::identifier() { return App().identifier; }
void Application::SetIdentifier(std::string id) { App().identifier = std::move(id); }

NetworkReachability Application::internetReachability() { return App().reachability.load(); }
void Application::SetInternetReachability(NetworkReachability r) { App().reachability.store(r); }

// The match is exact and case-sensitive: "LAN", "lan " and an empty text all give nullopt. The
// fallback is left to the caller, as StartReachability does.
std::optional<NetworkReachability> Application::ParseReachability(std::string_view text) {
    if (text == "none") return NetworkReachability::NotReachable;
    if (text == "carrier") return NetworkReachability::ReachableViaCarrierDataNetwork;
    if (text == "lan") return NetworkReachability::ReachableViaLocalAreaNetwork;
    return std::nullopt;
}

int Application::targetFrameRate() { return App().targetFrameRate.load(); }
void Application::SetTargetFrameRate(int fps) { App().targetFrameRate.store(fps); }

// Only sets the flag, so several calls before it is cleared count as one request.
void Application::Quit() { App().quitRequested.store(true); }
bool Application::isQuitRequested() { return App().quitRequested.load(); }
void Application::ClearQuitRequest() { App().quitRequested.store(false); }
void Application::SetWantsToQuit(std::function<bool()> handler) { App().wantsToQuit = std::move(handler); }
// Returns the answer without touching quitRequested: a caller that gets false has to call
// ClearQuitRequest itself to drop the request.
bool Application::ConfirmQuit() {
    const std::function<bool()> handler = App().wantsToQuit;  // a handler may replace itself
    // Calling an empty std::function throws std::bad_function_call, which would be logged below as
    // a failed handler, so the plain "no handler" case leaves early.
    if (!handler) return true;
    try {
        return handler();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Application wantsToQuit handler failed: ") + e.what());
    } catch (...) {
        Debug::LogError("Application wantsToQuit handler failed");
    }
    return true;  // a broken handler must not keep the application from quitting
}

int Screen::width() { return App().screenWidth; }
int Screen::height() { return App().screenHeight; }
float Screen::dpi() { return App().dpi; }
// Setting the size already in place returns early, so the version moves only on a real change.
// From the start values, SetSize(1280, 720) leaves version 1, and SetSize(1920, 1080) then makes
// it 2, one step though both sides changed.
void Screen::SetSize(int width, int height) {
    if (App().screenWidth == width && App().screenHeight == height) return;
    App().screenWidth = width;
    App().screenHeight = height;
    ++App().screenSizeVersion;
}
std::uint64_t Screen::sizeVersion() { return App().screenSizeVersion; }
void Screen::SetDpi(float dpi) { App().dpi = dpi; }
int Screen::sleepTimeout() { return App().sleepTimeout; }
void Screen::SetSleepTimeout(int timeout) { App().sleepTimeout = timeout; }

// The refresh rate is a fixed 60 and does not follow targetFrameRate.
Resolution Screen::currentResolution() { return {App().screenWidth, App().screenHeight, 60}; }
ScreenOrientation Screen::orientation() { return App().orientation; }
void Screen::SetOrientation(ScreenOrientation o) { App().orientation = o; }
bool Screen::autorotateToPortrait() { return App().autorotateToPortrait; }
void Screen::SetAutorotateToPortrait(bool allowed) { App().autorotateToPortrait = allowed; }
bool Screen::autorotateToPortraitUpsideDown() { return App().autorotateToPortraitUpsideDown; }
void Screen::SetAutorotateToPortraitUpsideDown(bool allowed) { App().autorotateToPortraitUpsideDown = allowed; }
bool Screen::autorotateToLandscapeLeft() { return App().autorotateToLandscapeLeft; }
void Screen::SetAutorotateToLandscapeLeft(bool allowed) { App().autorotateToLandscapeLeft = allowed; }
bool Screen::autorotateToLandscapeRight() { return App().autorotateToLandscapeRight; }
void Screen::SetAutorotateToLandscapeRight(bool allowed) { App().autorotateToLandscapeRight = allowed; }

// Goes through SetSize, so the size version rises if the size was different and never returns to
// 1. The dpi and the sleep timeout keep whatever was set before.
void Screen::ResetForTests() {
    SetSize(1280, 720);
    AppState& a = App();
    a.orientation = ScreenOrientation::LandscapeLeft;
    a.autorotateToPortrait = a.autorotateToPortraitUpsideDown = true;
    a.autorotateToLandscapeLeft = a.autorotateToLandscapeRight = true;
}

// The return after the switch catches numbers cast to the enum that match no enumerator. The names
// are string literals, so callers never free them.
const char* ScreenOrientationName(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Unknown: return "Unknown";
        case ScreenOrientation::Portrait: return "Portrait";
        case ScreenOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
        case ScreenOrientation::LandscapeLeft: return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight: return "LandscapeRight";
        case ScreenOrientation::AutoRotation: return "AutoRotation";
    }
    return "Unknown";
}

// Values 0 to 4 match those of ScreenOrientation, but 5 is FaceUp here and AutoRotation there, so
// a plain cast between the two enums does not hold for every value.
const char* DeviceOrientationName(DeviceOrientation o) {
    switch (o) {
        case DeviceOrientation::Unknown: return "Unknown";
        case DeviceOrientation::Portrait: return "Portrait";
        case DeviceOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
        case DeviceOrientation::LandscapeLeft: return "LandscapeLeft";
        case DeviceOrientation::LandscapeRight: return "LandscapeRight";
        case DeviceOrientation::FaceUp: return "FaceUp";
        case DeviceOrientation::FaceDown: return "FaceDown";
    }
    return "Unknown";
}

}  // namespace engine
