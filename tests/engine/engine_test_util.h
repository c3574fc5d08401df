#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/debug.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/time.h"

namespace engine_test {

inline void ExpectNear(engine::Vector3 got, engine::Vector3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Collects engine log messages (and keeps them off stderr) while alive.
class LogCapture {
public:
    struct Entry {
        std::string text;
        engine::LogType type;
    };

    LogCapture() : console_(engine::Debug::consoleOutput()) {
        engine::Debug::SetConsoleOutput(false);
        id_ = engine::Application::logMessageReceived.Subscribe(
            [this](const std::string& text, const std::string&, engine::LogType type) {
                entries.push_back({text, type});
            });
    }
    ~LogCapture() {
        engine::Application::logMessageReceived.Unsubscribe(id_);
        engine::Debug::SetConsoleOutput(console_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int Count(engine::LogType type) const {
        int n = 0;
        for (const auto& e : entries) n += e.type == type;
        return n;
    }
    bool Has(engine::LogType type, std::string_view part) const {
        for (const auto& e : entries)
            if (e.type == type && e.text.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<Entry> entries;

private:
    bool console_;
    int id_ = 0;
};

// Writes "<who>:<what>@<frame>" lines.
struct Journal {
    std::vector<std::string> lines;
    void Note(const std::string& who, const std::string& what) {
        lines.push_back(who + ":" + what + "@" + std::to_string(engine::Time::frameCount()));
    }
    void Clear() { lines.clear(); }
};

// Journals every callback it gets.
class Probe : public engine::Component {
public:
    Probe(Journal* journal, std::string who) : journal_(journal), who_(std::move(who)) {}

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationFocus(bool focused) override { Note(focused ? "Focus(true)" : "Focus(false)"); }
    void OnApplicationQuit() override { Note("Quit"); }

    void Note(const std::string& what) { journal_->Note(who_, what); }

    Journal* journal_;
    std::string who_;
};

}  // namespace engine_test
