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
    // "open_buggly", "open_testin", "open_vtcrash", "pop_window" of the engine configuration.
    static void ReadConfig();

    // The host's memory warning, passed on to the main loop's handler (installed by the
    // composition root).
    static void OnMemoryWarning();
    static inline void (*onMemoryWarning)() = nullptr;

protected:
    bool OnMessage(std::string_view method, std::string_view arg) override;
};
