#pragma once
// Stand-in for the phone's host activity: named methods with plain arguments and plain results.
// The host answers a call at once through its return value; anything it reports later arrives as
// a message to the scene object "GameMain" at the start of a later frame, never inside the call.
//
// The methods the client calls are known with their argument kinds (see HostActivity::Signature);
// a call with other arguments fails like a call of a method with another signature would on the
// phone, by throwing HostError. A method the host does not know is logged and answers nothing.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;
// Nothing, a flag, an integer, a floating-point number, a text or bytes.
using HostValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes>;

struct HostCall {
    std::string method;
    std::vector<HostValue> args;
};

// A host call that failed on the host's side (a method with another signature, a failure inside
// the method). It reaches the caller.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scene object the host's messages go to.
inline constexpr std::string_view kGameMainObject = "GameMain";

// What the default host reports of the phone it stands for. Figures the device measures (free
// storage, memory, heap, screen) are measured on this machine instead.
struct PhoneFacts {
    std::string deviceId = "xc-device-0001";  // "getOsType"
    std::string advertisingId;                // "getOAId": none on this phone
    std::string deviceModel = "XC Phone 7";
    std::string manufacturer = "XC";
    std::string macAddress = "02:00:00:00:00:00";  // what the platform shows apps
    std::string sdkVersion = "33";
    std::string androidVersion = "13";
    std::string channelId = "10001";  // "CallPlatformFunc"("getChannelId")
    std::int32_t batteryLevel = 100;
    // What the account service reports to "GameMain" as "LoginResult" a frame after a login.
    std::string loginResult = R"({"code":0,"uid":"guest"})";
    // The user accepts the privacy terms the host shows when the loading panel first opens
    // ("pre_loading"); the host then sends "PrivacyConfirm"("true"). Off: the host sends nothing.
    bool privacyAccepted = true;
    // The picture in the package the photo library and the camera give (a JPEG or PNG file's
    // name in the package). The host copies it into the temporary cache folder under
    // pickedPhotoName (or cameraPhotoName) and reports that name as "ImagePicker_OnPickFinish"
    // a frame later; without it in the package the pick reports the empty name, as a cancelled
    // pick does.
    std::string samplePhoto = "photos/sample.jpg";
    std::string pickedPhotoName = "picked_photo.jpg";
    std::string cameraPhotoName = "camera_photo.jpg";
    // Where the satellite receiver finds the phone, in degrees; a fix is reported as pending
    // once locating starts.
    double latitude = 31.2304;
    double longitude = 121.4737;
};

class HostActivity {
public:
    virtual ~HostActivity();

    // "CallPlatformFunc"(function name, data, callback name) -> text.
    std::string CallPlatformFunc(const std::string& funcName, const std::string& data,
                                 const std::string& callbackName);

    // Calls a method by name; the typed methods go through here. Throws HostError when a known
    // method gets arguments of other kinds, and whatever the host's method throws.
    HostValue Call(std::string_view method, std::vector<HostValue> args);

    // Sends `method`(`arg`) to "GameMain" at the start of the next frame of the current player.
    // Without a player the message is dropped with a warning.
    void SendToGameMain(std::string method, std::string arg);

    static std::string AsString(const HostValue& v);
    static std::int64_t AsInt(const HostValue& v);
    static double AsDouble(const HostValue& v);
    static bool AsBool(const HostValue& v);

    // The argument kinds of a method the client calls, one letter each: 'i' a 32-bit integer,
    // 'f' a floating-point number, 's' a text, 'b' a flag. Nullopt for a method the host does not know.
    static std::optional<std::string_view> Signature(std::string_view method);

    // The default host's phone; tests change it.
    PhoneFacts facts;

protected:
    // How this host answers a call. The default answers like a phone would; a method it does not
    // know is logged and answers nothing.
    virtual HostValue Answer(std::string_view method, const std::vector<HostValue>& args);

private:
    mutable std::mutex stateMutex_;
    std::string clipboard_;
    bool privacyShown_ = false;
    bool locating_ = false;
    bool locationPending_ = false;
};

// A host for tests: records every call, and answers from queued answers first.
class RecordingHost : public HostActivity {
public:
    std::vector<HostCall> calls() const;
    std::vector<HostCall> CallsTo(std::string_view method) const;
    void ClearCalls();

    // The next call of `method` returns `value`; answers queue up per method, and once they are
    // used up the default answer applies again.
    void QueueAnswer(std::string method, HostValue value);
    // The next call of `method` makes the host send `message`(`arg`) to "GameMain", the way a
    // phone reports an outcome later, in place of what the default host would report.
    void QueueMessageAnswer(std::string method, std::string message, std::string arg);
    // From now on every call of `method` fails on the host's side: it is recorded, then throws
    // HostError with `message`.
    void Fail(std::string method, std::string message);

protected:
    HostValue Answer(std::string_view method, const std::vector<HostValue>& args) override;

private:
    struct QueuedAnswer {
        std::string method;
        HostValue value;
    };
    struct QueuedMessage {
        std::string method, message, arg;
    };
    struct Failure {
        std::string method, message;
    };
    mutable std::mutex mutex_;
    std::vector<HostCall> calls_;
    std::vector<QueuedAnswer> answers_;
    std::vector<QueuedMessage> messages_;
    std::vector<Failure> failures_;
};

// The process-wide host. Never null: without one set, a default host answers.
std::shared_ptr<HostActivity> Host();
// Replaces the host; null restores the default one.
void SetHost(std::shared_ptr<HostActivity> host);

}  // namespace platform
