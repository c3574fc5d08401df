/*
 * Keeps the state of an immediate-mode line drawer and turns pairs of vertices into recorded
 * segments. The public calls share one GlState, which they reach through Use; the first call also
 * registers the clearing at frame start and at system reset. Begin opens line mode, Vertex3 pairs
 * the vertices with the current colour, view and pass material, and segments exposes the result.
 */
#include "engine/gl.h"

#include <optional>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/graphics.h"
#include "engine/player.h"

namespace engine {

namespace {

struct GlState {
    std::vector<LineSegment> segments;
    bool ortho = false;            // LoadOrtho not yet undone by its PopMatrix
    std::vector<bool> orthoStack;  // per PushMatrix: the view it saved
    bool inLines = false;
    engine::Color color{1, 1, 1, 1};
    std::optional<Vector3> open;  // first vertex of a segment under way
    engine::Color openColor{1, 1, 1, 1};
};

GlState& State() {
    static GlState state;
    return state;
}

// The colour is left alone here and carries over into the next frame; Reset puts it back to white.
void BeginFrame() {
    GlState& s = State();
    s.segments.clear();
    s.ortho = false;
    s.orthoStack.clear();
    s.inLines = false;
    s.open.reset();
}

void Reset() {
    BeginFrame();
    State().color = {1, 1, 1, 1};
}

// Reset does not clear the flag, so the two callbacks are registered a single time.
GlState& Use() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        detail::RegisterSystemStep(FramePhase::BeginFrame, system_order::kRenderRecord, &BeginFrame);
        detail::RegisterSystemReset(&Reset);
    }
    return State();
}

}  // namespace

void GL::PushMatrix() {
    GlState& s = Use();
    s.orthoStack.push_back(s.ortho);
}

void GL::PopMatrix() {
    GlState& s = Use();
    // A pop without a push is ignored. Push, LoadOrtho, push, pop leaves the 0-1 view on; the
    // second pop restores the view from before.
    if (s.orthoStack.empty()) return;
    s.ortho = s.orthoStack.back();
    s.orthoStack.pop_back();
}

void GL::LoadOrtho() { Use().ortho = true; }

void GL::Begin(int mode) {
    GlState& s = Use();
    s.inLines = mode == LINES;
    s.open.reset();
}

void GL::End() {
    GlState& s = Use();
    s.inLines = false;
    s.open.reset();
}

void GL::Color(engine::Color color) { Use().color = color; }

void GL::Vertex3(float x, float y, float z) {
    GlState& s = Use();
    if (!s.inLines) return;
    if (!s.open) {
        s.open = Vector3{x, y, z};
        s.openColor = s.color;
        return;
    }
    // The material is looked up at the second vertex. Without one the pair is still used up, so
    // the vertices that follow keep their pairing: of five vertices, 1-2 and 3-4 form pairs and 5
    // waits.
    const Material* material = detail::PassMaterial();
    if (material != nullptr) {
        const std::shared_ptr<Shader>& shader = material->shader();
        s.segments.push_back(LineSegment{*s.open, Vector3{x, y, z}, s.openColor, shader ? shader->name() : std::string(),
                                         s.ortho});
    }
    s.open.reset();
}

// The span points into the live vector, so it must not be kept past the next recorded vertex or
// the start of the next frame.
std::span<const LineSegment> GL::segments() { return Use().segments; }

std::shared_ptr<Material> CreateLineMaterial(const std::string& name) {
    static constexpr const char* kShader = "Lines/Colored Blended";
    // Built in: held for the run, as the engine's own shaders are.
    static std::shared_ptr<Shader> builtIn;
    std::shared_ptr<Shader> shader = Shader::Find(kShader);
    if (!shader) {
        builtIn = std::make_shared<Shader>(kShader);
        Shader::Register(builtIn);
        shader = builtIn;
    }
    auto material = std::make_shared<Material>(name, shader);
    material->SetHideFlags(HideFlags::DontSave);
    return material;
}

}  // namespace engine
