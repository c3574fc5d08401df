#include "platform/host/host_activity.h"

#include <algorithm>
#include <optional>

#include "engine/debug.h"
#include "engine/object.h"
#include "engine/player.h"

namespace platform {

namespace {

std::mutex gHostMutex;
std::shared_ptr<HostActivity> gHost;

}  // namespace

HostActivity::~HostActivity() = default;

std::string HostActivity::CallPlatformFunc(const std::string& funcName, const std::string& data,
                                           const std::string& callbackName) {
    return AsString(Call("CallPlatformFunc", {funcName, data, callbackName}));
}

HostValue HostActivity::Call(std::string_view method, std::vector<HostValue> args) {
    return Answer(method, args);
}

HostValue HostActivity::Answer(std::string_view method, const std::vector<HostValue>& /*args*/) {
    // What a phone without any platform service installed answers.
    if (method == "CallPlatformFunc") return std::string();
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
