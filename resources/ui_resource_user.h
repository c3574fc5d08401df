#pragma once
// Anything that holds UI assets. The UI asset cache keeps holders of this type and tells them
// apart by identity only.
#include <string>

namespace UI {

class IUIResourceUser {
public:
    virtual ~IUIResourceUser() = default;
    virtual std::string ResourceUserIdentifier() const = 0;
};

}  // namespace UI
