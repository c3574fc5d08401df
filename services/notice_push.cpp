/*
 * Forwards each notification request to the host activity as a call by name, keeping nothing here.
 */
#include "services/notice_push.h"

#include <cstdint>

#include "platform/host/host_activity.h"

void NoticePush::scheduleNotification(int id, int delayMinutes, const std::string& title, const std::string& content,
                                      int periodMinutes) {
    // The host receives a positional list: id, delay, title, content, period. Reordering it would
    // still compile, since the integers share one type.
    platform::Host()->Call("scheduleNotification", {std::int64_t{id}, std::int64_t{delayMinutes}, title, content,
                                                    std::int64_t{periodMinutes}});
}

void NoticePush::unscheduleNotification(int idx) { platform::Host()->Call("unscheduleNotification", {std::int64_t{idx}}); }

void NoticePush::unscheduleAllNotifications() { platform::Host()->Call("unscheduleAllNotifications", {}); }

void NoticePush::readyForNotificationService() { platform::Host()->Call("readyForNotificationService", {}); }
