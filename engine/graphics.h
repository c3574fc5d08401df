#pragma once
// Drawing without a GPU: full-screen copies through a material, meshes drawn at once, clears and
// read-backs, and the render record of the frame.
//
// The record is a flat list of what the frame drew, in order: camera renders (which targets,
// which mask, which replacement shader), blits (source, destination, shader, pass and the
// material's values and keywords as they were at that moment), meshes drawn at once, clears,
// read-backs, and the temporaries and targets made and given back. It starts empty at the start
// of every frame and keeps its storage, so recording a frame like the last one allocates
// nothing. Tests read it like a trace; the textures and cameras in it are for identity only and
// are never looked into.
//
//   engine::Graphics::Blit(src, dst, material, 2);  // "draw src into dst with pass 2"
//   for (const auto& c : engine::Graphics::record().commands()) ...
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/math.h"
#include "engine/matrix4x4.h"

namespace engine {

class Camera;
class Mesh;
class RenderTexture;

enum class RenderCommandType : std::uint8_t {
    CameraRender,       // target, depthTarget, cullingMask, shaderName (replacement), color (clear)
    Blit,               // source, target, shaderName, pass (-1: every pass), values, keywords
    DrawMesh,           // meshName, shaderName, pass, target (the active one), values, keywords
    Clear,              // target (the active one), color
    ReadPixels,         // source (the active target), rect
    TemporaryTaken,     // target, width, height
    TemporaryReturned,  // target
    TargetCreated,      // target, width, height (a texture of its own, not a temporary)
    TargetReleased,     // target
    TargetDestroyed,    // target
};

// One material value as it was recorded.
struct RecordedValue {
    enum class Kind : std::uint8_t { Float, Vector, Color, Matrix, Texture };
    int id = 0;  // Shader::PropertyToID
    Kind kind = Kind::Float;
    Vector4 vector;  // a float in x; a colour as r, g, b, a
    Matrix4x4 matrix;
    const Texture* texture = nullptr;
};

struct RenderCommand {
    RenderCommandType type = RenderCommandType::Blit;
    const Camera* camera = nullptr;
    std::string cameraName;
    const Texture* source = nullptr;
    // Null: the screen.
    const RenderTexture* target = nullptr;
    const RenderTexture* depthTarget = nullptr;
    std::uint32_t cullingMask = 0;
    std::string shaderName;
    std::string meshName;
    int pass = -1;
    int width = 0;
    int height = 0;
    Rect rect;
    Color color;
    // Camera renders: whether faces were culled the other way round (a mirrored view).
    bool invertCulling = false;
    std::vector<RecordedValue> values;
    std::vector<int> keywords;  // Shader::PropertyToID of the keyword

    // The recorded value of a property (null when the material had none).
    const RecordedValue* Find(std::string_view property) const;
    float GetFloat(std::string_view property) const;
    Vector4 GetVector(std::string_view property) const;
    bool IsKeywordEnabled(std::string_view keyword) const;
};

class RenderRecord {
public:
    std::span<const RenderCommand> commands() const { return {commands_.data(), count_}; }
    // Temporaries handed out and not given back when the frame ended (-1 before the first end).
    int outstandingAtFrameEnd() const { return outstandingAtFrameEnd_; }

    // A new command at the end, its fields reset (its storage kept from earlier frames).
    RenderCommand& Add(RenderCommandType type);
    void Clear() { count_ = 0; }

private:
    friend struct RenderRecordAccess;
    std::vector<RenderCommand> commands_;
    std::size_t count_ = 0;
    int outstandingAtFrameEnd_ = -1;
};

class Graphics {
public:
    // This frame's record so far.
    static const RenderRecord& record();
    static RenderRecord& mutableRecord();

    // Copies source into destination (null: the screen). With a material: source becomes its
    // "_MainTex" and the material's shader draws with `pass` (-1: every pass in turn). The copy
    // of the pixels is the same whatever the shader; the record says what would have run.
    static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& destination);
    static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& destination,
                     Material& material, int pass = -1);

    // The pass that DrawMeshNow draws with (false and nothing chosen without a material).
    static bool SetPass(const std::shared_ptr<Material>& material, int pass);
    // Draws the mesh into the active target with the pass chosen last; nothing without one.
    static void DrawMeshNow(const Mesh& mesh, const Matrix4x4& matrix);

    // Faces culled the other way round, for every render while on: a view through a mirror turns
    // front faces into back faces. Process-wide, main thread; off until switched.
    static bool invertCulling();
    static void SetInvertCulling(bool on);

    // Clears the active target; only the colour shows here.
    static void Clear(bool clearDepth, bool clearColor, Color color);

    // Writes a material's values and keywords into a command.
    static void Snapshot(const Material& material, RenderCommand& into);

    // The frame's end: counts the temporaries still out, ages the pool. Main thread.
    static void EndFrame();
};

// Colours and thresholds given in gamma space, as the linear-space shaders need them (the sRGB
// curve).
float GammaToLinearSpace(float value);
Color GammaToLinear(Color c);

namespace detail {
// Writes into the record whatever the engine does to render targets; the record keeps running
// from its first use.
void RecordTarget(RenderCommandType type, const RenderTexture* texture, int width = 0, int height = 0);
// The material SetPass chose last, while it lives (immediate lines draw with it too), and its pass.
const Material* PassMaterial(int* pass = nullptr);
}  // namespace detail

}  // namespace engine
