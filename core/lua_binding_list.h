#pragma once

// Referenced by the Lua host so that the binding list, and through it every script-only class,
// stays in the program.
struct LuaBindingList {
    static void Link();
};
