#pragma once
// The service delegate bridge; the main loop fills its slots at start-up.
class CommonProxy {
public:
    static void SetDelegate() {}
};
