#pragma once
// Stand-in for the phone's host activity: named methods with plain arguments and plain results.
// The host answers a call at once through its return value; anything it reports later arrives as
// a message to the scene object "GameMain" at the start of a later frame, never inside the call.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;
// Nothing, a flag, an integer, a text or bytes.
using HostValue = std::variant<std::monostate, bool, std::int64_t, std::string, Bytes>;

struct HostCall {
    std::string method;
    std::vector<HostValue> args;
};

// The scene object the host's messages go to.
inline constexpr std::string_view kGameMainObject = "GameMain";

class HostActivity {
public:
    virtual ~HostActivity();

    // "CallPlatformFunc"(function name, data, callback name) -> text.
    std::string CallPlatformFunc(const std::string& funcName, const std::string& data,
                                 const std::string& callbackName);

    // Calls a method by name; the typed methods go through here.
    HostValue Call(std::string_view method, std::vector<HostValue> args);

    // Sends `method`(`arg`) to "GameMain" at the start of the next frame of the current player.
    // Without a player the message is dropped with a warning.
    void SendToGameMain(std::string method, std::string arg);

    static std::string AsString(const HostValue& v);
    static std::int64_t AsInt(const HostValue& v);

protected:
    // How this host answers a call. The default answers like a phone would; a method it does not
    // know is logged and answers nothing.
    virtual HostValue Answer(std::string_view method, const std::vector<HostValue>& args);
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
    // The next call of `method` also makes the host send `message`(`arg`) to "GameMain", the way
    // a phone reports an outcome later.
    void QueueMessageAnswer(std::string method, std::string message, std::string arg);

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
    mutable std::mutex mutex_;
    std::vector<HostCall> calls_;
    std::vector<QueuedAnswer> answers_;
    std::vector<QueuedMessage> messages_;
};

// The process-wide host. Never null: without one set, a default host answers.
std::shared_ptr<HostActivity> Host();
// Replaces the host; null restores the default one.
void SetHost(std::shared_ptr<HostActivity> host);

}  // namespace platform
