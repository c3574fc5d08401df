#pragma once

// The client framework's version number; logged at start-up and sent to the configuration server.
class Version {
public:
    static constexpr int ENGINE_VERSION = 55184;
};
