#pragma once
// A cube texture: six square faces of one size, sampled by direction (reflections). The headless
// engine keeps one colour per face; drawing reads the first face as one texel.
#include <array>
#include <string>

#include "engine/assets/asset_types.h"

namespace engine {

enum class CubemapFace { PositiveX = 0, NegativeX = 1, PositiveY = 2, NegativeY = 3, PositiveZ = 4, NegativeZ = 5 };

class Cubemap : public Texture {
public:
    static constexpr AssetType kType = AssetType::Cubemap;
    // A size below 1 is taken as 1.
    Cubemap(std::string name, int size);

    int width() const override { return size_; }
    int height() const override { return size_; }

    Color faceColor(CubemapFace face) const { return faces_[static_cast<std::size_t>(face)]; }
    void SetFaceColor(CubemapFace face, Color color);

    const Uploaded& uploaded() const override;

private:
    int size_;
    std::array<Color, 6> faces_{};
    mutable Uploaded uploaded_;
    mutable bool uploadedValid_ = false;
};

}  // namespace engine
