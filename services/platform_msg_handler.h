#pragma once
// Receiver of the host activity's messages on the scene object "GameMain".
#include <string_view>

#include "engine/object.h"

class PlatformMsgHandler : public engine::Component {
public:
    // Puts the handler on "GameMain" (made, and kept across scenes, when missing).
    static void Init();

    static inline bool is_open_buggly = false;
    static inline bool is_open_TestinCrash = false;
    static inline bool is_open_vtcrash = false;
    static inline bool is_pop_window = true;

    // The host's memory warning, passed on to the main loop.
    static void OnMemoryWarning();

protected:
    bool OnMessage(std::string_view method, std::string_view arg) override;
};
