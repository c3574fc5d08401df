/*
 * Drawing calls append a command to one record per frame, and blits, clears and read-backs also
 * move pixels on the CPU when a render texture is there to hold them. The record, the chosen pass
 * and the shader globals sit in function-local statics; the first use of the record or of the
 * globals hooks up the clearing at frame start, the closing at frame end and the reset between
 * runs. SetPass has to come before DrawMeshNow, which draws with whatever was chosen last.
 * Material values are copied into a command as it is recorded, so later changes to the material do
 * not alter it.
 */
#include "engine/graphics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "engine/mesh.h"
#include "engine/player.h"
#include "engine/render_texture.h"

namespace engine {

namespace detail {
void AgeTemporaryPool();
}

namespace {

struct Globals {
    std::map<int, float> floats;
    std::map<int, Vector4> vectors;
    std::map<int, Color> colors;
    std::map<int, std::shared_ptr<Texture>> textures;
    std::map<int, Matrix4x4> matrices;
    // The transparent comparator lets the keyword functions look up a string_view without building
    // a std::string.
    std::set<std::string, std::less<>> keywords;
};

// Declared early because TheGlobals needs it before its definition below.
RenderRecord& UseRecord();

// Globals are part of the rendering state that each run of a player starts without.
Globals& TheGlobals() {
    static auto* g = new Globals();
    // Called for its side effect: a program that sets globals but draws nothing would otherwise
    // never register ResetRendering, and its globals would leak into the next run.
    UseRecord();
    return *g;
}

struct DrawState {
    // Holding the pointer does not keep the material alive in the engine's sense, so readers test
    // IsAlive before they use it.
    std::shared_ptr<Material> passMaterial;
    int pass = -1;
};

DrawState& TheDrawState() {
    static auto* s = new DrawState();
    return *s;
}

RenderRecord& TheRecord() {
    static auto* r = new RenderRecord();
    return *r;
}

void BeginFrame() { TheRecord().Clear(); }

// Assigning fresh objects also lets go of the materials and textures that the old state shared.
void ResetRendering() {
    TheRecord().Clear();
    TheDrawState() = DrawState{};
    TheGlobals() = Globals{};
}

// The record runs from its first use: it is cleared as each frame starts and closed as it ends.
RenderRecord& UseRecord() {
    static bool registered = false;
    if (!registered) {
        // Set once and for all, so the steps and the reset are registered a single time however
        // often the record is used.
        registered = true;
        detail::RegisterSystemStep(FramePhase::BeginFrame, system_order::kRenderRecord, &BeginFrame);
        detail::RegisterSystemStep(FramePhase::EndOfFrame, system_order::kRenderFrameEnd, &Graphics::EndFrame);
        detail::RegisterSystemReset(&ResetRendering);
    }
    return TheRecord();
}

template <class V>
V FindGlobal(const std::map<int, V>& m, std::string_view name) {
    auto it = m.find(Shader::PropertyToID(name));
    // A global that was never set reads as a value-initialised V: 0 for a float, null for a
    // texture.
    return it == m.end() ? V{} : it->second;
}

void BlitPixels(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& destination) {
    if (!IsAlive(destination)) return;  // the screen keeps no pixels
    // A missing or destroyed source still overwrites the destination, with transparent black, so
    // no earlier picture shows through.
    if (IsAlive(source))
        destination->CopyFrom(*source);
    else
        destination->Fill({0, 0, 0, 0});
}

// The reference points into the record's vector. Finish with it before anything else is recorded,
// since growing the vector moves the commands.
RenderCommand& AddBlit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& destination) {
    RenderCommand& c = UseRecord().Add(RenderCommandType::Blit);
    c.source = source.get();
    c.target = destination.get();
    // For the screen the size stays 0 by 0, as Add left it.
    if (destination) {
        c.width = destination->width();
        c.height = destination->height();
    }
    return c;
}

}  // namespace

// ---- the record ----

const RecordedValue* RenderCommand::Find(std::string_view property) const {
    const int id = Shader::PropertyToID(property);
    // A linear search in recording order. If a material has the same name in two of its maps, the
    // first one Snapshot wrote wins, so a float hides a vector.
    for (const RecordedValue& v : values)
        if (v.id == id) return &v;
    return nullptr;
}

float RenderCommand::GetFloat(std::string_view property) const {
    const RecordedValue* v = Find(property);
    // A missing property and a recorded 0 look alike here; use Find to tell them apart. For a
    // vector or colour this gives the first component.
    return v ? v->vector.x : 0.0f;
}

Vector4 RenderCommand::GetVector(std::string_view property) const {
    const RecordedValue* v = Find(property);
    return v ? v->vector : Vector4{};
}

bool RenderCommand::IsKeywordEnabled(std::string_view keyword) const {
    // Keywords get their numbers from the same table as properties, as Snapshot does when it
    // stores them.
    const int id = Shader::PropertyToID(keyword);
    return std::find(keywords.begin(), keywords.end(), id) != keywords.end();
}

RenderCommand& RenderRecord::Add(RenderCommandType type) {
    // The vector's size is the most commands seen in a frame so far, and count_ is how many are
    // live. After a frame of 12 commands, the third command of the next one reuses slot 2 and
    // nothing grows.
    if (count_ == commands_.size()) {
        // A slot serves a different command each frame (a clear one frame, a blit with a dozen
        // material values the next); sized once for the largest the client records, a steady
        // frame then records without allocating.
        RenderCommand& fresh = commands_.emplace_back();
        fresh.values.reserve(32);
        fresh.keywords.reserve(16);
        fresh.cameraName.reserve(48);
        fresh.shaderName.reserve(48);
        fresh.meshName.reserve(32);
    }
    RenderCommand& c = commands_[count_++];
    c.type = type;
    // A reused slot still holds an older command, so each field is reset by hand. A field added to
    // RenderCommand needs a line here, or it carries its value over from an earlier frame. Strings
    // and vectors are cleared rather than replaced, which keeps their storage.
    c.camera = nullptr;
    c.cameraName.clear();
    c.source = nullptr;
    c.target = nullptr;
    c.depthTarget = nullptr;
    c.cullingMask = 0;
    c.shaderName.clear();
    c.meshName.clear();
    c.pass = -1;
    c.width = c.height = 0;
    c.rect = {};
    c.color = {};
    c.invertCulling = false;
    c.values.clear();
    c.keywords.clear();
    return c;
}

struct RenderRecordAccess {
    // The record's friend, so the frame's end can store the count while the class offers readers
    // no setter.
    static void SetOutstanding(RenderRecord& r, int n) { r.outstandingAtFrameEnd_ = n; }
};

void detail::RecordTarget(RenderCommandType type, const RenderTexture* texture, int width, int height) {
    RenderCommand& c = UseRecord().Add(type);
    c.target = texture;
    c.width = width;
    c.height = height;
}

// ---- drawing ----

const RenderRecord& Graphics::record() { return UseRecord(); }
RenderRecord& Graphics::mutableRecord() { return UseRecord(); }

// Appends to the lists without clearing them, so it expects a command fresh from Add; a second
// call on the same command would list the values twice.
void Graphics::Snapshot(const Material& material, RenderCommand& into) {
    if (material.shader()) into.shaderName = material.shader()->name();
    // The returned reference is good only until the next value is added, so each caller below
    // fills it in the same statement.
    auto add = [&into](const std::string& name, RecordedValue::Kind kind) -> RecordedValue& {
        RecordedValue& v = into.values.emplace_back();
        v.id = Shader::PropertyToID(name);
        v.kind = kind;
        return v;
    };
    for (const auto& [name, f] : material.floats()) add(name, RecordedValue::Kind::Float).vector = {f, 0, 0, 0};
    for (const auto& [name, v] : material.vectors()) add(name, RecordedValue::Kind::Vector).vector = v;
    for (const auto& [name, c] : material.colors()) add(name, RecordedValue::Kind::Color).vector = {c.r, c.g, c.b, c.a};
    for (const auto& [name, m] : material.matrices()) add(name, RecordedValue::Kind::Matrix).matrix = m;
    for (const auto& [name, t] : material.textures()) add(name, RecordedValue::Kind::Texture).texture = t.get();
    for (const std::string& k : material.keywords()) into.keywords.push_back(Shader::PropertyToID(k));
}

void Graphics::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& destination) {
    AddBlit(source, destination);
    BlitPixels(source, destination);
}

void Graphics::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& destination,
                    Material& material, int pass) {
    static const int kMainTex = Shader::PropertyToID("_MainTex");
    // Set before the snapshot, so the record shows the source as "_MainTex". Nothing puts the
    // previous texture back afterwards: the material keeps the source.
    material.SetTexture(kMainTex, source);
    RenderCommand& c = AddBlit(source, destination);
    c.pass = pass;
    Snapshot(material, c);
    BlitPixels(source, destination);
}

bool Graphics::SetPass(const std::shared_ptr<Material>& material, int pass) {
    DrawState& s = TheDrawState();
    if (!IsAlive(material)) {
        // Dropping the old choice makes a following DrawMeshNow draw nothing instead of drawing
        // with the previous material.
        s.passMaterial.reset();
        return false;
    }
    s.passMaterial = material;
    s.pass = pass;
    return true;
}

const Material* detail::PassMaterial(int* pass) {
    const DrawState& s = TheDrawState();
    // Without a live material *pass is left untouched, so look at the result before reading it.
    // The pointer is borrowed and is not to be kept.
    if (!IsAlive(s.passMaterial)) return nullptr;
    if (pass) *pass = s.pass;
    return s.passMaterial.get();
}

void Graphics::DrawMeshNow(const Mesh& mesh, const Matrix4x4&) {
    DrawState& s = TheDrawState();
    // Checked before Add, so a draw without a pass leaves no trace in the record. With one, the
    // mesh is only recorded: the matrix is ignored and the target's pixels stay as they were.
    if (!IsAlive(s.passMaterial)) return;
    RenderCommand& c = UseRecord().Add(RenderCommandType::DrawMesh);
    c.meshName = mesh.name();
    c.pass = s.pass;
    c.target = RenderTexture::active().get();
    Snapshot(*s.passMaterial, c);
}

namespace {
bool gInvertCulling = false;
}
bool Graphics::invertCulling() { return gInvertCulling; }
void Graphics::SetInvertCulling(bool on) { gInvertCulling = on; }

void Graphics::Clear(bool, bool clearColor, Color color) {
    // Recorded whatever the flags say, with the colour passed in. Pixels change only if clearColor
    // is set and a render texture is active.
    RenderCommand& c = UseRecord().Add(RenderCommandType::Clear);
    const std::shared_ptr<RenderTexture>& target = RenderTexture::active();
    c.target = target.get();
    c.color = color;
    if (clearColor && target) target->Fill(Color32::From(color));
}

void Graphics::EndFrame() {
    // Counted before the pool ages, so ageing cannot affect the number. The commands themselves
    // stay readable until the next frame starts.
    RenderRecordAccess::SetOutstanding(UseRecord(), RenderTexture::temporariesInUse());
    detail::AgeTemporaryPool();
}

// ---- read-back ----

void Texture2D::ReadPixels(Rect source, int destX, int destY) {
    // Recorded first, so a read-back from the screen appears in the record although it copies
    // nothing.
    RenderCommand& c = UseRecord().Add(RenderCommandType::ReadPixels);
    const std::shared_ptr<RenderTexture>& active = RenderTexture::active();
    c.source = active.get();
    c.rect = source;
    if (!active) return;  // the screen keeps no pixels: nothing to copy
    const PixelBuffer& in = active->pixels();
    // The casts cut off fractions: an x of 10.9 starts at pixel 10.
    const int x0 = static_cast<int>(source.x), y0 = static_cast<int>(source.y);
    const int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = x0 + x, sy = y0 + y, dx = destX + x, dy = destY + y;
            // Each pixel is tested on both sides, so a rectangle that sticks out copies just the
            // overlap and leaves the other destination pixels alone. With source x -2, width 4 and
            // destX 0, columns 0 and 1 are skipped, and columns 2 and 3 receive source columns 0
            // and 1.
            if (sx < 0 || sy < 0 || sx >= in.width() || sy >= in.height()) continue;
            if (dx < 0 || dy < 0 || dx >= width() || dy >= height()) continue;
            SetPixel(dx, dy, in.GetPixel(sx, sy).ToColor());
        }
}

// ---- globals ----

void Shader::SetGlobalFloat(int id, float value) { TheGlobals().floats[id] = value; }
float Shader::GetGlobalFloat(std::string_view name) { return FindGlobal(TheGlobals().floats, name); }
void Shader::SetGlobalVector(int id, Vector4 value) { TheGlobals().vectors[id] = value; }
Vector4 Shader::GetGlobalVector(std::string_view name) { return FindGlobal(TheGlobals().vectors, name); }
void Shader::SetGlobalColor(int id, Color value) { TheGlobals().colors[id] = value; }
Color Shader::GetGlobalColor(std::string_view name) { return FindGlobal(TheGlobals().colors, name); }
// Shares ownership of the texture until the id is set again or the globals are reset.
void Shader::SetGlobalTexture(int id, std::shared_ptr<Texture> texture) { TheGlobals().textures[id] = std::move(texture); }
std::shared_ptr<Texture> Shader::GetGlobalTexture(std::string_view name) { return FindGlobal(TheGlobals().textures, name); }
void Shader::SetGlobalMatrix(int id, const Matrix4x4& value) { TheGlobals().matrices[id] = value; }
Matrix4x4 Shader::GetGlobalMatrix(std::string_view name) { return FindGlobal(TheGlobals().matrices, name); }

void Shader::EnableKeyword(std::string_view keyword) {
    auto& k = TheGlobals().keywords;
    if (k.find(keyword) == k.end()) k.emplace(keyword);
}

void Shader::DisableKeyword(std::string_view keyword) {
    auto& k = TheGlobals().keywords;
    // Erasing through the iterator avoids building a std::string for the key; a keyword that is
    // not enabled is ignored.
    if (auto it = k.find(keyword); it != k.end()) k.erase(it);
}

bool Shader::IsKeywordEnabled(std::string_view keyword) {
    const auto& k = TheGlobals().keywords;
    return k.find(keyword) != k.end();
}

// ---- colour space ----

float GammaToLinearSpace(float value) {
    // The sRGB curve, continued past 1 for HDR thresholds and clamps.
    if (value <= 0.04045f) return value / 12.92f;
    // 0.5 becomes about 0.214, 1 stays 1 and 2 becomes about 4.95. Negative values take the
    // straight branch above, so pow never sees a negative base.
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

// Alpha is coverage, not light, and passes through unchanged.
Color GammaToLinear(Color c) { return {GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a}; }

}  // namespace engine
