/*
 * Collects alerts in one process-wide list behind one mutex, so a test can check what the log
 * facade reported. Install puts the sink in place, Contains looks without removing, and Take hands
 * the list over and empties it. Call Uninstall at the end.
 */
#pragma once
// An error sink for the log facade's tests: keeps every alert it is handed, from any thread.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/qlog.h"

class AlertRecorder {
public:
    struct Alert {
        std::string type;
        std::string content;
        bool isUpload = false;
        bool operator==(const Alert&) const = default;
    };

    static void Install() {
        Take();
        QLog::SetErrorSink([](const std::string& type, const std::string& content, bool isUpload) {
            std::lock_guard<std::mutex> lock(Mutex());
            Alerts().push_back({type, content, isUpload});
        });
    }
    // The sink goes first: with the steps reversed, an alert could land in between and stay in the
    // list.
    static void Uninstall() {
        QLog::SetErrorSink(nullptr);
        Take();
    }
    static std::vector<Alert> Take() {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<Alert> out;
        out.swap(Alerts());
        return out;
    }
    static bool Contains(const std::string& content) {
        std::lock_guard<std::mutex> lock(Mutex());
        return std::any_of(Alerts().begin(), Alerts().end(), [&](const Alert& a) { return a.content == content; });
    }

private:
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<Alert>& Alerts() {
        static std::vector<Alert> a;
        return a;
    }
};
