#pragma once
// Device facts the client asks of the device layer.
#include "foundation/singleton.h"

class XDevice : public Singleton<XDevice> {
public:
    // Pointers 8 bytes wide; picks the processor-width word of the script packs.
    bool Is64BitSystem() const { return sizeof(void*) == 8; }
};
