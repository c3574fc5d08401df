#pragma once
// Operating-system word and the shader look-up hook the shader registry fills.

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Shader;
}

class ResCommon {
public:
    using FindShader = std::function<std::shared_ptr<engine::Shader>(const std::string&)>;

    static ResCommon* instance();

    std::string GetOsType() const { return "android"; }

    FindShader findShader;
};
