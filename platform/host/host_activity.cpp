#include "platform/host/host_activity.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/application.h"
#include "engine/debug.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/safe_path.h"
#include "engine/system_info.h"

namespace platform {

namespace {

std::mutex gHostMutex;
std::shared_ptr<HostActivity> gHost;

// A phone's asset store only knows names inside the package: relative, "/"-separated, no "." or
// ".." steps. Anything else names no asset.
bool IsPackageName(std::string_view name) {
    return !name.empty() && name.front() != '/' && engine::SafePath::Check(name) == engine::SafePath::Problem::None;
}

// The bytes of a file of the installed package, by its stored name; nothing when it is missing.
HostValue ReadPackageAsset(const std::vector<HostValue>& args) {
    const std::string name = args.empty() ? std::string() : HostActivity::AsString(args.front());
    if (!IsPackageName(name)) return {};
    const std::string& root = engine::Application::streamingAssetsPath();
    if (root.empty()) return {};
    const std::string path = root + "/" + name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    return bytes;
}

}  // namespace

HostActivity::~HostActivity() = default;

std::string HostActivity::CallPlatformFunc(const std::string& funcName, const std::string& data,
                                           const std::string& callbackName) {
    return AsString(Call("CallPlatformFunc", {funcName, data, callbackName}));
}

HostValue HostActivity::Call(std::string_view method, std::vector<HostValue> args) {
    return Answer(method, args);
}

HostValue HostActivity::Answer(std::string_view method, const std::vector<HostValue>& args) {
    // What a phone without any platform service installed answers.
    if (method == "CallPlatformFunc") return std::string();
    if (method == "readBytesFromAssets") return ReadPackageAsset(args);
    if (method == "GetBundleID") return engine::Application::identifier();
    // The phone shows its exit confirmation or restarts; headless there is nothing to show.
    if (method == "exitDialog" || method == "RebootApplication") return {};
    // Device facts agree with what the engine reports of the device.
    if (method == "getNumberOfCPUCores") return std::int64_t{engine::SystemInfo::Current().processorCount};
    if (method == "getCPUMaxFreqKHz") return std::int64_t{engine::SystemInfo::Current().processorFrequency} * 1000;
    engine::Debug::LogWarning("HostActivity: no method '" + std::string(method) + "'");
    return {};
}

void HostActivity::SendToGameMain(std::string method, std::string arg) {
    engine::Player* player = engine::Player::Current();
    if (!player) {
        engine::Debug::LogWarning("HostActivity: no player; message '" + method + "' to GameMain dropped");
        return;
    }
    player->Post([method = std::move(method), arg = std::move(arg)] {
        engine::SceneObject* target = engine::SceneObject::Find(kGameMainObject);
        if (!target) {
            engine::Debug::LogWarning("HostActivity: no active object \"GameMain\" for message '" + method + "'");
            return;
        }
        if (!target->SendMessage(method, arg))
            engine::Debug::LogWarning("HostActivity: message '" + method + "' has no receiver on \"GameMain\"");
    });
}

std::string HostActivity::AsString(const HostValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

std::int64_t HostActivity::AsInt(const HostValue& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
}

// ---- RecordingHost ----

std::vector<HostCall> RecordingHost::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<HostCall> RecordingHost::CallsTo(std::string_view method) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HostCall> out;
    for (const auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

void RecordingHost::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

void RecordingHost::QueueAnswer(std::string method, HostValue value) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back({std::move(method), std::move(value)});
}

void RecordingHost::QueueMessageAnswer(std::string method, std::string message, std::string arg) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({std::move(method), std::move(message), std::move(arg)});
}

HostValue RecordingHost::Answer(std::string_view method, const std::vector<HostValue>& args) {
    std::optional<HostValue> value;
    std::optional<QueuedMessage> message;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back({std::string(method), args});
        auto a = std::find_if(answers_.begin(), answers_.end(), [&](const auto& q) { return q.method == method; });
        if (a != answers_.end()) {
            value = std::move(a->value);
            answers_.erase(a);
        }
        auto m = std::find_if(messages_.begin(), messages_.end(), [&](const auto& q) { return q.method == method; });
        if (m != messages_.end()) {
            message = std::move(*m);
            messages_.erase(m);
        }
    }
    if (message) SendToGameMain(std::move(message->message), std::move(message->arg));
    if (value) return std::move(*value);
    return HostActivity::Answer(method, args);
}

// ---- the current host ----

std::shared_ptr<HostActivity> Host() {
    std::lock_guard<std::mutex> lock(gHostMutex);
    if (!gHost) gHost = std::make_shared<HostActivity>();
    return gHost;
}

void SetHost(std::shared_ptr<HostActivity> host) {
    std::lock_guard<std::mutex> lock(gHostMutex);
    gHost = std::move(host);
}

}  // namespace platform
