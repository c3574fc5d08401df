#pragma once
// Local notifications, scheduled and cancelled on the host activity. No state of its own: Lua
// makes instances with NoticePush.New().
#include <string>

class NoticePush {
public:
    void scheduleNotification(int id, int delayMinutes, const std::string& title, const std::string& content,
                              int periodMinutes);
    void unscheduleNotification(int idx);
    void unscheduleAllNotifications();
    void readyForNotificationService();
};
