#pragma once
// Two small frame-rate displays for testers.
//
// StaticPanel sits on the main camera's object and draws, after the camera has rendered, a graph
// of the frame rate over the last seconds with grey guides at 60, 45, 30 and 15 frames per second.
// Its points are class-wide, so a graph put back on a new camera goes on where the last stopped.
// It draws only while StatHelper::enableFpsPanel is on.
//
// CheckFPS, placed on an object of a scene, prints the frame rate and the vertical-sync setting
// in the top left corner.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/camera.h"
#include "engine/gui.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Material;
}

class StaticPanel : public engine::Component, public engine::CameraHooks {
public:
    // Points are added in pairs about every half second; older pairs go beyond this many.
    static constexpr std::size_t kMaxPoints = 30;

    // With a main camera whose object has no graph yet, adds one there. Answers the graph added
    // last, while it lives.
    static StaticPanel* CreateInstance();
    static StaticPanel* Instance() { return CreateInstance(); }
    // Destroys the graph added last at once.
    static void Destroy();

    // The graph's points in screen pixels, oldest first.
    static inline std::vector<engine::Vector3> fpsPointList;

    std::shared_ptr<engine::Material> lineMaterial;
    engine::Color coordinate_color{0.5f, 0.5f, 0.5f, 1};
    engine::Vector3 pos1, pos2;
    float f_UpdateInterval = 0.5f;
    double f_LastInterval = 0;
    int i_Frames = 0;
    float f_Fps = 0;
    double m_current_time = 0;
    double time_click = 0;  // game time since the last pair of points

protected:
    void Start() override;
    void Update() override;
    void OnPostRender() override;

private:
    static void TrimPoints();
};

class CheckFPS : public engine::GuiBehaviour {
public:
    float f_UpdateInterval = 0.5f;
    double f_LastInterval = 0;
    int i_Frames = 0;
    float f_Fps = 0;

    void OnGUI() override;

protected:
    void Start() override;
    void Update() override;
};

// The panels, the effect report, the UI overlay and the developer tools as template components.
void RegisterDiagnosticsComponents();
