/*
 * Registers the notification class for Lua, where New gives the script a shared pointer, so the
 * object lives as long as some owner still holds it.
 */
#include <memory>

#include "engine/lua/lua.h"
#include "services/notice_push.h"
#include "services/services_lua.h"

void BindNoticePushLua(lua_State* L) {
    using N = NoticePush;
    engine::lua::ClassBuilder<N>(L, "NoticePush")
        .StaticFunction("New", [] { return std::make_shared<N>(); })
        .Method("scheduleNotification", &N::scheduleNotification)
        .Method("unscheduleNotification", &N::unscheduleNotification)
        .Method("unscheduleAllNotifications", &N::unscheduleAllNotifications)
        .Method("readyForNotificationService", &N::readyForNotificationService);
}
