#pragma once
// Where content sits in a rectangle, shared by texts and layout groups: rows upper, middle,
// lower; columns left, center, right.

namespace engine {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

}  // namespace engine
