#pragma once
// Immediate line drawing, for overlays that draw after a camera has rendered:
//
//   engine::Graphics::SetPass(material, 0);
//   engine::GL::PushMatrix();
//   engine::GL::LoadOrtho();  // x and y from 0 to 1 over the screen
//   engine::GL::Begin(engine::GL::LINES);
//   engine::GL::Color(grey);
//   engine::GL::Vertex3(0.2f, 0.2f, 0); engine::GL::Vertex3(0.2f, 0.9f, 0);
//   engine::GL::End();
//   engine::GL::PopMatrix();
//
// Nothing is drawn here: every line is recorded as a coloured segment with the shader it was
// drawn with and whether it was in the 0-1 view, and the frame's list starts empty each frame.
// Vertices without a pass material (or outside Begin/End) draw nothing.
#include <memory>
#include <span>
#include <string>

#include "engine/math.h"

namespace engine {

class Material;

struct LineSegment {
    Vector3 from, to;
    Color color{1, 1, 1, 1};  // the colour given before the segment's first vertex
    std::string shaderName;   // of the pass material
    bool ortho = false;       // in the 0-1 view of LoadOrtho
};

class GL {
public:
    static constexpr int LINES = 1;

    static void PushMatrix();
    static void PopMatrix();
    // Until the matching PopMatrix: x and y from 0 to 1 over the screen, origin bottom left.
    static void LoadOrtho();

    // Only LINES: every two vertices make a segment; a vertex left over at End draws nothing.
    static void Begin(int mode);
    static void End();
    static void Color(engine::Color color);
    static void Vertex3(float x, float y, float z);
    static void Vertex(Vector3 v) { Vertex3(v.x, v.y, v.z); }

    // This frame's segments, in drawing order.
    static std::span<const LineSegment> segments();
};

// A material of the built-in line shader "Lines/Colored Blended" (alpha blended, no depth
// writes, no culling, vertex colours), the shader made and registered on first use.
std::shared_ptr<Material> CreateLineMaterial(const std::string& name);

}  // namespace engine
