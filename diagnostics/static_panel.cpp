/*
 * Measures the frame rate by counting frames over stretches of real time, then shows it as a line
 * graph or as text. StaticPanel's Start prepares the material and the first end point, Update
 * appends a pair of points for a sample, and OnPostRender draws the list. That list is shared by
 * the class and outlives a panel, while a remembered reference lets CreateInstance and Destroy
 * find the panel added last. CheckFPS keeps its own counters and prints them through the GUI.
 */
#include "diagnostics/static_panel.h"

#include <cstdio>
#include <string>

#include "diagnostics/collect_effect_data_manager.h"
#include "diagnostics/developer_tools.h"
#include "diagnostics/stat_helper.h"
#include "diagnostics/ui_debug_overlay.h"
#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/component_registry.h"
#include "engine/gl.h"
#include "engine/graphics.h"
#include "engine/quality_settings.h"
#include "engine/time.h"
#include "foundation/format.h"

namespace {

// The reference is allocated once and never freed, so no destructor of it runs at program exit.
engine::Ref<StaticPanel>& LastAdded() {
    static auto* last = new engine::Ref<StaticPanel>();
    return *last;
}

}  // namespace

StaticPanel* StaticPanel::CreateInstance() {
    engine::Camera* camera = engine::Camera::main();
    // The test looks at the current main camera, not at the remembered panel, so a new main camera
    // gets its own graph and the reference moves to it.
    if (camera != nullptr && camera->sceneObject()->GetComponent<StaticPanel>() == nullptr)
        LastAdded() = camera->sceneObject()->AddComponent<StaticPanel>();
    return LastAdded().Get();
}

void StaticPanel::Destroy() {
    if (StaticPanel* panel = LastAdded().Get()) engine::DestroyImmediate(panel);
}

void StaticPanel::Start() {
    if (!lineMaterial) {
        lineMaterial = engine::CreateLineMaterial("StaticPanel lines");
        lineMaterial->SetColor("_Color", engine::Color{1, 0, 0, 1});
    }
    pos2 = {static_cast<float>(engine::Screen::width() * 2 / 3), static_cast<float>(engine::Screen::height() * 8 / 10), 0};
}

// Removes two points at a time from the front, so a pair is never split: 32 points become 30, the
// oldest pair gone.
void StaticPanel::TrimPoints() {
    while (fpsPointList.size() > kMaxPoints) fpsPointList.erase(fpsPointList.begin(), fpsPointList.begin() + 2);
}

void StaticPanel::Update() {
    time_click += engine::Time::deltaTime();
    ++i_Frames;
    // Trimmed here as well as before drawing: while the graph does not draw, the points would
    // otherwise pile up for as long as it stays on the camera.
    TrimPoints();
    m_current_time = engine::Time::realtimeSinceStartup();
    const double elapsed = m_current_time - f_LastInterval;
    if (elapsed < f_UpdateInterval) return;
    // For example, 30 frames in 0.5 seconds give 60.
    f_Fps = static_cast<float>(i_Frames / elapsed);
    i_Frames = 0;
    f_LastInterval = m_current_time;
    // This second gate runs on game time: while that stands still the rate is still refreshed, but
    // no points are added.
    if (time_click <= 0.5) return;
    const float h = static_cast<float>(engine::Screen::height());
    // The new pair starts at the height where the last one ended, which keeps the line unbroken. A
    // rate of 60 lands at (60 + 20) / 100 = 0.8 of the screen height, on the top guide drawn in
    // OnPostRender; 30 lands at 0.5.
    pos1 = {pos2.x - 10, pos2.y, pos2.z};
    pos2 = {static_cast<float>(engine::Screen::width() * 2 / 3), (f_Fps + 20) * h / 100, 0};
    fpsPointList.push_back(pos1);
    fpsPointList.push_back(pos2);
    time_click = 0;
    TrimPoints();
}

void StaticPanel::OnPostRender() {
    if (!StatHelper::enableFpsPanel || !lineMaterial) return;
    TrimPoints();
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    engine::Graphics::SetPass(lineMaterial, 0);
    engine::GL::PushMatrix();
    // Coordinates now run from 0 to 1 across the screen, hence the divisions by w and h below. The
    // push and pop around the drawing restore the camera's matrices.
    engine::GL::LoadOrtho();
    engine::GL::Begin(engine::GL::LINES);
    engine::GL::Color(coordinate_color);
    engine::GL::Vertex3(0.2f, 0.2f, 0);
    engine::GL::Vertex3(0.2f, 0.9f, 0);
    for (float y : {0.8f, 0.65f, 0.5f, 0.35f}) {
        engine::GL::Vertex3(0.2f, y, 0);
        engine::GL::Vertex3(0.8f, y, 0);
    }
    engine::GL::Color(lineMaterial->GetColor("_Color"));
    const std::size_t n = fpsPointList.size();
    // Writing the bound as i + 1 < n keeps an empty list from wrapping the unsigned size.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Stored pairs share the same x range, so age moves them left. With four points at x 790,
        // 800, 790, 800, the shifts 30, 20 and 10 give segments 760 to 770, 780 to 770 and 780 to
        // 790, which join up.
        const float shift = static_cast<float>(n - 1 - i) * 10;
        const engine::Vector3& a = fpsPointList[i];
        const engine::Vector3& b = fpsPointList[i + 1];
        engine::GL::Vertex3((a.x - shift) / w, a.y / h, 0);
        engine::GL::Vertex3((b.x - shift) / w, b.y / h, 0);
    }
    engine::GL::End();
    engine::GL::PopMatrix();
}

void CheckFPS::Start() {
    // Starting from the current time keeps the seconds before this object existed out of the first
    // average.
    f_LastInterval = engine::Time::realtimeSinceStartup();
    i_Frames = 0;
}

void CheckFPS::Update() {
    ++i_Frames;
    const double now = engine::Time::realtimeSinceStartup();
    if (now - f_LastInterval <= f_UpdateInterval) return;
    f_Fps = static_cast<float>(i_Frames / (now - f_LastInterval));
    i_Frames = 0;
    f_LastInterval = now;
}

void CheckFPS::OnGUI() {
    engine::GUI::Label({0, 0, 200, 200}, "FPS:" + Format("{0:F2}", f_Fps));
    engine::GUI::Label({0, 20, 200, 200}, "vSync:" + std::to_string(engine::QualitySettings::vSyncCount()));
}

// Templates find these components by the quoted names, so changing one breaks templates that use
// it.
void RegisterDiagnosticsComponents() {
    engine::ComponentRegistry::Register<StaticPanel>("StaticPanel");
    engine::ComponentRegistry::Register<CheckFPS>("CheckFPS");
    engine::ComponentRegistry::Register<CollectEffectDataManager>("CollectEffectDataManager");
    engine::ComponentRegistry::Register<UIDebugOverlay>("UIDebugOverlay");
    RegisterDeveloperToolComponents();
}
