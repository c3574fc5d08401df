/*
 * Sets up and animates the material of one effect mesh. Awake obtains the material and writes the
 * authored fields to it, Start sets the clocks, and Step then runs every frame. Step passes over
 * the sprite sheet twice: first on real time, which also decides whether the mesh is transparent,
 * then on game time together with the flow scroll, which a pause stops. Both sheet passes share
 * tile, startTime and begintime, so a change to one pass affects the other. The Encode methods
 * hash the fields into keys, and UpdateMaterialForce uses one of them to find a ready-made
 * material.
 */
#include "fx/effect_material_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <span>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/assets/template_fields.h"
#include "engine/random.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "foundation/md5.h"
#include "resources/shader_manager.h"

namespace {

using engine::Material;
using engine::Shader;
using engine::Vector4;

struct Ids {
    int color = Shader::PropertyToID("_Color");
    int uvTile = Shader::PropertyToID("_UVTile");
    int flowUV = Shader::PropertyToID("_FlowUVParam");
};
// The static inside the function puts off the name lookups until the first call and does them once
// for all scripts.
const Ids& PropertyIds() {
    static const Ids ids;
    return ids;
}

// Indexed by LayerMode, so Front gets 3000, Middle 3001, Back 3002 and UI 4001; the order must
// follow the enum.
constexpr std::array<int, 4> kLayerQueues = {3000, 3001, 3002, 4001};

// Copies into the block from `at`, never past its end: a long name runs into the following
// slots, as the stored keys were made, but stops at the end of the block.
void Put(std::span<std::uint8_t> block, std::size_t at, const void* bytes, std::size_t size) {
    // Without this test the unsigned subtraction below would wrap to a huge size for an offset
    // past the end.
    if (at >= block.size()) return;
    std::memcpy(block.data() + at, bytes, std::min(size, block.size() - at));
}
void PutText(std::span<std::uint8_t> block, std::size_t at, const std::string& text) { Put(block, at, text.data(), text.size()); }
// Writes the bytes lowest first whatever the machine's own order, so a key comes out the same
// everywhere: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
void PutFloat(std::span<std::uint8_t> block, std::size_t at, float v) {
    std::uint8_t le[4];
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i) le[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Put(block, at, le, 4);
}
// Keeps the low eight bits only, so 256 is stored as 0 and -1 as 255.
void PutByte(std::span<std::uint8_t> block, std::size_t at, int v) {
    const auto b = static_cast<std::uint8_t>(v & 0xff);
    Put(block, at, &b, 1);
}
std::string Upper(std::string hex) {
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF.
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}
// Joins both states without a further separator; a mask without flow gives "MASK_ON_FLOW_OFF".
std::string KeywordText(bool mask, bool flow) {
    return std::string(mask ? "MASK_ON" : "MASK_OFF") + (flow ? "_FLOW_ON" : "_FLOW_OFF");
}

}  // namespace

engine::Renderer* EffectMaterialScript::renderer() const { return GetComponent<engine::Renderer>(); }

void EffectMaterialScript::Awake() {
    bUvAnimEnd = false;
    isPause = false;
    engine::Renderer* r = renderer();
    // A material assigned beforehand keeps its own textures, since RefreshTexture runs only for
    // one made here. The other parameters are written in both cases at the end.
    if (material == nullptr) {
        std::shared_ptr<Shader> shader = blend != BlendMode::AlphaBlend ? AdditiveShader : AlphaBlendShader;
        auto made = std::make_shared<Material>("EffectMaterial", shader);
        if (r != nullptr) {
            r->SetSharedMaterial(made);
            // From here on the script works on what the renderer's material() returns, not on the
            // object just made, so later writes reach what the renderer draws with.
            material = r->material();
        } else {
            material = made;
        }
        startTime = engine::Time::realtimeSinceStartup();
        RefreshTexture();
    } else {
        if (r != nullptr) {
            if (r->sharedMaterial() == nullptr) r->SetSharedMaterial(material);
            material = r->material();
        }
        startTime = engine::Time::realtimeSinceStartup();
    }
    RefreshParameter();
}

// startTime is taken from real time, but the flow window is laid out in game time. At game time
// 10, a flowDelayTime of 2 and a flowStopTime of 5 give a window from 12 to 17. The zero vector
// written to the material clears any scroll left from an earlier run.
void EffectMaterialScript::StartClocks() {
    startTime = engine::Time::realtimeSinceStartup();
    flowElapsedTime = flowStrength = 0;
    flowParam = Vector4{0, 0, 0, 0};
    flowuoffset = flowvoffset = 0;
    const double now = engine::Time::time();
    flowStartTimeAbs = now + flowDelayTime;
    flowStopTimeAbs = now + flowDelayTime + flowStopTime;
    if (material) material->SetVector(PropertyIds().flowUV, flowParam);
    m_bUseUVTile = UseTileAnim();
    m_bUseUVFlow = UseFlowAnim();
    isPause = false;
}

void EffectMaterialScript::Start() {
    StartClocks();
    // Hides the mesh at once, so it is not seen before the first Step when a delay is set.
    if (material && delay > 0) SetAlpha(0);
    started_ = true;
}

void EffectMaterialScript::ResetEffectMaterialScript() {
    bDelayStart = bDelayEnd = false;
    begintime = 0;
    StartClocks();
    if (!material) return;
    // The renderer may hold another material by now, so it is fetched again before the parameters
    // are written.
    if (engine::Renderer* r = renderer()) material = r->material();
    RefreshParameter();
    // Must follow RefreshParameter, which writes the full colour and would undo the zero alpha.
    if (delay > 0) SetAlpha(0);
}

// Reads the colour back from the material so that only alpha changes. Callers must have checked
// that material is set.
void EffectMaterialScript::SetAlpha(float alpha) {
    engine::Color c = material->GetColor(PropertyIds().color);
    c.a = alpha;
    material->SetColor(PropertyIds().color, c);
}

void EffectMaterialScript::RefreshTexture() {
    if (material) RefreshTexture(*material);
}

// A texture that is not set leaves the target's slot as it was; it does not clear it.
void EffectMaterialScript::RefreshTexture(Material& target) {
    if (mainTex) target.SetTexture("_MainTex", mainTex);
    if (maskTex) target.SetTexture("_MaskTex", maskTex);
    if (flowTex) target.SetTexture("_FlowTex", flowTex);
}

void EffectMaterialScript::RefreshParameter() {
    if (material) RefreshParameter(*material);
}

// Writes all parameters except the textures and the per-frame tile and flow vectors. It also
// restores the authored alpha, so a caller that wants the mesh hidden has to hide it afterwards.
void EffectMaterialScript::RefreshParameter(Material& target) {
    m_bUseUVTile = UseTileAnim();
    m_bUseUVFlow = UseFlowAnim();
    std::vector<std::string> keywords{maskTex ? "MASK_ON" : "MASK_OFF", flowTex ? "_FLOW_ON" : "_FLOW_OFF"};
    // SetKeywords is given a whole new list, so this keyword, which no field here describes, has
    // to be carried over by hand.
    for (const std::string& k : target.keywords())
        if (k == "_SEPARATEALPHA_ON") keywords.push_back(k);
    target.SetKeywords(std::move(keywords));
    target.SetColor("_Color", color);
    target.SetVector("_UVParam", {uoffset, voffset, uscale, vscale});
    target.SetFloat("_Rotate", uvrotate);
    target.SetVector("_MaskUVParam", {maskuoffset, maskvoffset, maskuscale, maskvscale});
    target.SetFloat("_MaskRotate", maskuvrotate);
    target.SetFloat("_Brightness", brightness);
    target.SetFloat("_FlowRotate", flowRotate);
    target.SetFloat("_Flow", flowTex ? 1.0f : 0.0f);
    const int l = static_cast<int>(layer);
    // A layer value outside the table leaves the render queue untouched.
    if (l >= 0 && l < static_cast<int>(kLayerQueues.size())) target.SetRenderQueue(kLayerQueues[static_cast<std::size_t>(l)]);
}

// Has an effect on the UI layer only, and lasts until the next RefreshParameter, which puts the
// queue back to 4001.
void EffectMaterialScript::SetUIRenderQueue(int queue) {
    if (material && layer == LayerMode::UI) material->SetRenderQueue(queue);
}

void EffectMaterialScript::WriteTile() {
    // Skips the arithmetic as long as material, tile and grid are those of the last write.
    if (tileWrittenOn_ == material.get() && tileWrittenIndex_ == tile && tileWrittenCols_ == tileCol &&
        tileWrittenRows_ == tileRow)
        return;
    Vector4 v{0, 0, 1, 1};
    if (tileCol >= 1 && tileRow >= 1) {
        // Tiles run left to right from the top row, while the v offset grows upwards, hence the
        // flipped row. In a sheet of 4 columns and 2 rows, tile 5 is column 1, row 1, and gives
        // offset (0.25, 0) and scale (0.25, 0.5); tile 1 has offset (0.25, 0.5).
        const int c = tile % tileCol;
        const int r = tile / tileCol;
        v = Vector4{static_cast<float>(c) / static_cast<float>(tileCol),
                    static_cast<float>(tileRow - 1 - r) / static_cast<float>(tileRow), 1.0f / static_cast<float>(tileCol),
                    1.0f / static_cast<float>(tileRow)};
    }
    PutTile(v);
    // Recorded after PutTile, which sets the index to -1 whenever it writes.
    tileWrittenIndex_ = tile;
    tileWrittenCols_ = tileCol;
    tileWrittenRows_ = tileRow;
}

void EffectMaterialScript::PutTile(Vector4 v) {
    if (tileWrittenOn_ == material.get() && tileWritten_ == v) return;
    material->SetVector(PropertyIds().uvTile, v);
    // Marks the index as unknown, so a vector put directly, not through WriteTile, cannot make
    // WriteTile believe its tile is still on the material.
    tileWrittenIndex_ = -1;
    tileWritten_ = v;
    tileWrittenOn_ = material.get();
}

bool EffectMaterialScript::SheetPass(double clock, bool realtime) {
    // Step normally handles the delay before this pass; when EditorUpdate drives the script, this
    // branch alone counts it down and then brings back the authored colour.
    if (!realtime && delay > 0 && !bDelayStart) {
        if (delay <= begintime) {
            bDelayStart = true;
            startTime = clock;
            material->SetColor(PropertyIds().color, color);
        } else {
            begintime = clock - startTime;
            return false;
        }
    }
    if (!realtime && bUvAnimEnd) return true;
    if (tileCol * tileRow == 1) {
        // The game-time pass places the single tile once, while the real-time pass does so each
        // time and relies on PutTile to drop equal writes.
        if (realtime || !m_bUVInitialized) {
            tile = 0;
            PutTile(Vector4{0, 0, 1, 1});
            m_bUVInitialized = true;
        }
        return true;
    }
    const int n = tileCol * tileRow;
    // A zero product would make the remainders below divide by zero, so such a grid shows the
    // whole texture.
    if (n <= 0) {
        tile = 0;
        PutTile(Vector4{0, 0, 1, 1});
        return true;
    }
    if (seqType == SeqType::FixedFrame) {
        // Here seqValue is a tile number, not a time. It wraps both ways: with 8 tiles, 10 shows
        // tile 2 and -1 shows tile 7.
        tile = static_cast<int>(seqValue) % n;
        if (tile < 0) tile += n;
    } else {
        // Overwrites the field itself, so a sheet with no interval changes its tile on practically
        // every pass.
        if (seqValue <= 0) seqValue = EPSILON;
        // Clock readings are sums of frame times: a step that should be exactly seqValue may come
        // out a rounding error short.
        if (clock - startTime >= static_cast<double>(seqValue) - 1e-6) {
            if (seqType == SeqType::TimeRandom) {
                // A draw of 0.6 with 8 tiles gives tile 4. Should the draw be exactly 1, the
                // result is 8, which the remainder below turns into 0.
                tile = static_cast<int>(engine::Random::Range(0.0f, 1.0f) * static_cast<float>(n));
            } else {
                ++tile;
                if (tile >= n && once) {
                    if (realtime) {
                        // Ending on real time makes Step hide the mesh, whereas ending on game
                        // time keeps it visible on its last tile.
                        bDelayEnd = true;
                    } else {
                        bUvAnimEnd = true;
                        // A sheet the real-time pass already ended stays transparent.
                        if (!bDelayEnd) material->SetColor(PropertyIds().color, color);
                    }
                }
            }
            tile %= n;
            // The interval restarts at the present reading, so a long frame advances the sheet by
            // one tile and the time left over is dropped.
            startTime = clock;
        }
        // The remainder has already turned tile to 0, so returning before WriteTile is what keeps
        // the last tile on the material.
        if (!realtime && bUvAnimEnd) return true;
    }
    WriteTile();
    return true;
}

void EffectMaterialScript::FlowPass(double now) {
    // The window includes its start and excludes its end. After it closes, the last vector written
    // stays on the material.
    if (now < flowStartTimeAbs || now >= flowStopTimeAbs) return;
    // Scroll and elapsed time build up only in frames where this runs, but the window's end is
    // fixed in game time, so a pause does not lengthen it.
    const float dt = static_cast<float>(engine::Time::deltaTime());
    flowElapsedTime += dt;
    flowuoffset += flowuspeed * dt;
    flowvoffset += flowvspeed * dt;
    flowElapsedRate = flowStopTime != 0 ? flowElapsedTime / flowStopTime : 0.0f;
    // The curve is read at the fraction of the window that has elapsed: 2 seconds into 5 reads it
    // at 0.4.
    flowStrength = flowStrengthCurve.Evaluate(flowElapsedRate) * flowStrengthValue;
    flowParam = Vector4{flowuoffset, flowvoffset, flowStrength, flowOffset};
    material->SetVector(PropertyIds().flowUV, flowParam);
}

void EffectMaterialScript::Step() {
    if (!material) return;
    bool hidden = false;
    const double real = engine::Time::realtimeSinceStartup();
    if (delay > 0 && !bDelayStart) {
        // Tests the value left by the previous frame, so the frame whose new reading first passes
        // the delay is still treated as hidden.
        if (begintime <= delay) {
            begintime = real - startTime;
            hidden = true;
        } else {
            bDelayStart = true;
            startTime = real;
        }
    }
    if (!hidden && !bDelayEnd) SheetPass(real, true);
    if (bDelayEnd || hidden) {
        SetAlpha(0);
        alphaChanged = true;
    } else if (alphaChanged) {
        // alphaChanged makes this a single restoring write when the mesh comes back, not one every
        // frame.
        SetAlpha(color.a);
        alphaChanged = false;
    }
    // A pause holds back only the game-time work; the delay and the real-time sheet pass above go
    // on.
    if (isPause && !m_isInAuthoringTool) return;
    GameClockPasses();
}

void EffectMaterialScript::EditorUpdate() {
    if (material) GameClockPasses();
}

void EffectMaterialScript::GameClockPasses() {
    const double now = engine::Time::time();
    SheetPass(now, false);
    FlowPass(now);
}

// Each of the three names has a 256-byte slot, with the keywords from 768. The block starts zeroed
// so that unused bytes never vary the key. Later writes overlay earlier ones, so the order of
// these calls is part of the key format.
std::string EffectMaterialScript::EncodePropertyLess() const {
    std::vector<std::uint8_t> block(kKeyBlockSize, 0);
    if (mainTex) PutText(block, 0, mainTex->name());
    if (maskTex) PutText(block, 256, maskTex->name());
    if (flowTex) PutText(block, 512, flowTex->name());
    PutText(block, 768, KeywordText(maskTex != nullptr, flowTex != nullptr));
    // The blend byte lands on the flow name's first byte: the stored materials were keyed so.
    PutByte(block, 512, static_cast<int>(blend));
    return Upper(Md5::OfBuffer(block));
}

// The fields lie end to end: main name 0, its floats 256, mask name 276, its floats 532, five
// bytes 552, six floats 557, ending at 581, the block's size. An absent texture leaves its
// placement zero, so those values do not affect the key. The flow settings are not part of it.
std::string EffectMaterialScript::EncodeProperty() const {
    std::vector<std::uint8_t> block(kFullKeyBlockSize, 0);
    if (mainTex) {
        PutText(block, 0, mainTex->name());
        const float main[] = {uoffset, voffset, uscale, vscale, uvrotate};
        for (std::size_t i = 0; i < 5; ++i) PutFloat(block, 256 + 4 * i, main[i]);
    }
    if (maskTex) {
        PutText(block, 276, maskTex->name());
        const float mask[] = {maskuoffset, maskvoffset, maskuscale, maskvscale, maskuvrotate};
        for (std::size_t i = 0; i < 5; ++i) PutFloat(block, 532 + 4 * i, mask[i]);
    }
    const int bytes[] = {static_cast<int>(blend), static_cast<int>(layer), static_cast<int>(seqType), tileCol, tileRow};
    for (std::size_t i = 0; i < 5; ++i) PutByte(block, 552 + i, bytes[i]);
    const float tail[] = {color.a, color.r, color.g, color.b, brightness, seqValue};
    for (std::size_t i = 0; i < 6; ++i) PutFloat(block, 557 + 4 * i, tail[i]);
    return Upper(Md5::OfBuffer(block));
}

void EffectMaterialScript::UpdateMaterialForce() {
    engine::Renderer* r = renderer();
    if (r == nullptr) return;
    auto shared = engine::Resources::Load<Material>("AutoMaterial/" + EncodePropertyLess());
    // Nothing changes when no material is found under the key or the renderer already uses it.
    if (shared && shared != r->sharedMaterial()) {
        r->SetSharedMaterial(shared);
        material = shared;
    }
}

void EffectMaterialScript::DestroyObject(engine::Object* object) {
    if (object != nullptr) engine::Destroy(object);
}

void EffectMaterialScript::OnDestroy() {
    // Must come before the reset, which drops this script's hold on the object the raw pointer
    // refers to.
    if (material) engine::DestroyAsset(material.get());
    material.reset();
}

// Copies the authored fields and leaves the run-time state at its defaults, so a clone counts its
// own delay and clocks. Its empty tile record also makes sure that its first tile is written.
void EffectMaterialScript::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const EffectMaterialScript&>(original);
    AlphaBlendShader = o.AlphaBlendShader;
    AdditiveShader = o.AdditiveShader;
    // The clone holds the original's material until its own Awake replaces it with the one from
    // its renderer.
    material = o.material;
    blend = o.blend;
    layer = o.layer;
    seqType = o.seqType;
    savematfile = o.savematfile;
    color = o.color;
    brightness = o.brightness;
    mainTex = o.mainTex;
    uoffset = o.uoffset, voffset = o.voffset, uscale = o.uscale, vscale = o.vscale, uvrotate = o.uvrotate;
    maskTex = o.maskTex;
    maskuoffset = o.maskuoffset, maskvoffset = o.maskvoffset, maskuscale = o.maskuscale, maskvscale = o.maskvscale;
    maskuvrotate = o.maskuvrotate;
    flowTex = o.flowTex;
    flowuspeed = o.flowuspeed, flowvspeed = o.flowvspeed;
    flowDelayTime = o.flowDelayTime, flowStopTime = o.flowStopTime, flowOffset = o.flowOffset, flowRotate = o.flowRotate;
    flowStrengthValue = o.flowStrengthValue;
    flowStrengthCurve = o.flowStrengthCurve;
    tileCol = o.tileCol, tileRow = o.tileRow;
    seqValue = o.seqValue;
    delay = o.delay;
    once = o.once;
}

void RegisterEffectMaterialComponents() {
    using namespace engine::TemplateFields;
    using nlohmann::json;
    using E = EffectMaterialScript;
    engine::ComponentRegistry::Register<E>("EffectMaterialScript", [](E& e, const json& f) {
        // A missing or non-string key keeps the fallback; a string takes whatever the lookup
        // returns. The texture reader below follows the same rule.
        auto shader = [&f](const char* key, std::shared_ptr<Shader> fallback) {
            auto it = f.find(key);
            if (it == f.end() || !it->is_string()) return fallback;
            return ShaderManager::Instance()->FindShader(it->get<std::string>(), true);
        };
        auto texture = [&f](const char* key, std::shared_ptr<engine::Texture> fallback) -> std::shared_ptr<engine::Texture> {
            auto it = f.find(key);
            if (it == f.end() || !it->is_string()) return fallback;
            return engine::TemplateAssets::Find<engine::Texture2D>(it->get<std::string>());
        };
        e.AlphaBlendShader = shader("AlphaBlendShader", e.AlphaBlendShader);
        e.AdditiveShader = shader("AdditiveShader", e.AdditiveShader);
        e.blend = EnumOf<E::BlendMode, 2>(f, "blend", e.blend, {"AlphaBlend", "Additive"});
        e.layer = EnumOf<E::LayerMode, 4>(f, "layer", e.layer, {"Front", "Middle", "Back", "UI"});
        e.seqType = EnumOf<E::SeqType, 3>(f, "seqType", e.seqType, {"TimeSequence", "TimeRandom", "FixedFrame"});
        e.savematfile = BoolOf(f, "savematfile", e.savematfile);
        e.color = ColorOf(f, "color", e.color);
        e.brightness = FloatOf(f, "brightness", e.brightness);
        e.mainTex = texture("mainTex", e.mainTex);
        e.uoffset = FloatOf(f, "uoffset", e.uoffset);
        e.voffset = FloatOf(f, "voffset", e.voffset);
        e.uscale = FloatOf(f, "uscale", e.uscale);
        e.vscale = FloatOf(f, "vscale", e.vscale);
        e.uvrotate = FloatOf(f, "uvrotate", e.uvrotate);
        e.maskTex = texture("maskTex", e.maskTex);
        e.maskuoffset = FloatOf(f, "maskuoffset", e.maskuoffset);
        e.maskvoffset = FloatOf(f, "maskvoffset", e.maskvoffset);
        e.maskuscale = FloatOf(f, "maskuscale", e.maskuscale);
        e.maskvscale = FloatOf(f, "maskvscale", e.maskvscale);
        e.maskuvrotate = FloatOf(f, "maskuvrotate", e.maskuvrotate);
        e.flowTex = texture("flowTex", e.flowTex);
        e.flowuspeed = FloatOf(f, "flowuspeed", e.flowuspeed);
        e.flowvspeed = FloatOf(f, "flowvspeed", e.flowvspeed);
        e.flowDelayTime = FloatOf(f, "flowDelayTime", e.flowDelayTime);
        e.flowStopTime = FloatOf(f, "flowStopTime", e.flowStopTime);
        e.flowOffset = FloatOf(f, "flowOffset", e.flowOffset);
        e.flowRotate = FloatOf(f, "flowRotate", e.flowRotate);
        e.flowStrengthValue = FloatOf(f, "flowStrengthValue", e.flowStrengthValue);
        e.flowStrengthCurve = CurveOf(f, "flowStrengthCurve", e.flowStrengthCurve);
        e.tileCol = IntOf(f, "tileCol", e.tileCol);
        e.tileRow = IntOf(f, "tileRow", e.tileRow);
        e.seqValue = FloatOf(f, "seqValue", e.seqValue);
        e.delay = FloatOf(f, "delay", e.delay);
        e.once = BoolOf(f, "once", e.once);
    });
    // Repeats every key the reader above takes, so the two lists have to be changed together.
    engine::ComponentRegistry::DeclareFields(
        "EffectMaterialScript",
        {"AlphaBlendShader", "AdditiveShader", "blend",       "layer",        "seqType",       "savematfile",
         "color",            "brightness",     "mainTex",     "uoffset",      "voffset",       "uscale",
         "vscale",           "uvrotate",       "maskTex",     "maskuoffset",  "maskvoffset",   "maskuscale",
         "maskvscale",       "maskuvrotate",   "flowTex",     "flowuspeed",   "flowvspeed",    "flowDelayTime",
         "flowStopTime",     "flowOffset",     "flowRotate",  "flowStrengthValue", "flowStrengthCurve", "tileCol",
         "tileRow",          "seqValue",       "delay",       "once"});
}
