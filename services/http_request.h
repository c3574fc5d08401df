#pragma once
#include "foundation/singleton.h"

// The HTTP request queue; nothing is queued before the HTTP layer exists.
class HttpRequest : public Singleton<HttpRequest> {
public:
    void OnUpdate() {}
};
