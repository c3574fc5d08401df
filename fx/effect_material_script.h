#pragma once
// The material of one effect mesh, driven from the fields an effect author set on the template:
// main texture placement, an optional mask, an optional flow texture scrolled along a strength
// curve, a sprite sheet, a start delay during which the mesh is transparent, and the render queue
// of one of four layers. Pre-generated shared materials are found under "AutoMaterial/" by a key
// that is the MD5 of a fixed block built from the textures, keywords and blend mode.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/assets/asset_types.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Renderer;
}  // namespace engine

class EffectMaterialScript : public engine::Component {
public:
    enum class BlendMode : int { AlphaBlend = 0, Additive = 1 };
    enum class LayerMode : int { Front = 0, Middle = 1, Back = 2, UI = 3 };
    enum class SeqType : int { TimeSequence = 0, TimeRandom = 1, FixedFrame = 2 };

    // The shortest time a tile of a timed sheet is shown.
    static constexpr float EPSILON = 0.00001f;
    static inline std::vector<std::string> m_noMatList;
    // Sizes of the blocks the keys are hashed from.
    static constexpr std::size_t kKeyBlockSize = 1025;
    static constexpr std::size_t kFullKeyBlockSize = 581;

    // What the per-frame step reads of a thousand scripts sits together at the head, set-up
    // fields after it.
    std::shared_ptr<engine::Material> material;
    engine::Color color{1, 1, 1, 1};
    SeqType seqType = SeqType::TimeSequence;
    int tileCol = 1, tileRow = 1;
    float seqValue = 0;
    float delay = 0;
    bool once = false;
    float flowuspeed = 0, flowvspeed = 0;
    float flowStopTime = 999;
    float flowOffset = -0.5f;
    float flowStrengthValue = 0.1f;
    engine::AnimationCurve flowStrengthCurve;

    // Run-time state.
    float flowElapsedTime = 0, flowElapsedRate = 0, flowuoffset = 0, flowvoffset = 0, flowStrength = 0;
    double flowStartTimeAbs = 0, flowStopTimeAbs = 0;
    engine::Vector4 flowParam{0, 0, 0, 0};
    bool bDelayStart = false, bDelayEnd = false;
    double begintime = 0, startTime = 0;
    int tile = 0;
    bool bUvAnimEnd = false;
    bool m_bUVInitialized = false;
    bool m_isInAuthoringTool = false;
    bool m_bUseUVTile = false, m_bUseUVFlow = false;
    bool isPause = false;
    bool alphaChanged = false;

private:
    // What "_UVTile" holds on `material` as this script last wrote it; a sheet changes its tile
    // far less often than once a frame, and the material is this script's own.
    engine::Vector4 tileWritten_;
    const engine::Material* tileWrittenOn_ = nullptr;
    int tileWrittenIndex_ = -1, tileWrittenCols_ = 0, tileWrittenRows_ = 0;
    bool started_ = false;

public:
    std::shared_ptr<engine::Shader> AlphaBlendShader;
    std::shared_ptr<engine::Shader> AdditiveShader;
    BlendMode blend = BlendMode::AlphaBlend;
    LayerMode layer = LayerMode::Middle;
    bool savematfile = true;
    float brightness = 1.0f;
    std::shared_ptr<engine::Texture> mainTex;
    float uoffset = 0, voffset = 0, uscale = 1, vscale = 1, uvrotate = 0;
    std::shared_ptr<engine::Texture> maskTex;
    float maskuoffset = 0, maskvoffset = 0, maskuscale = 1, maskvscale = 1, maskuvrotate = 0;
    std::shared_ptr<engine::Texture> flowTex;
    float flowDelayTime = 0;
    float flowRotate = 0;

    void ResetEffectMaterialScript();
    void RefreshTexture();
    void RefreshTexture(engine::Material& target);
    void RefreshParameter();
    void RefreshParameter(engine::Material& target);
    bool UseTileAnim() const { return tileCol * tileRow != 1; }
    bool UseFlowAnim() const { return flowTex != nullptr; }
    void SetUIRenderQueue(int queue);
    void PauseFlow() { isPause = true; }
    void ResumeFlow() { isPause = false; }
    std::string EncodePropertyLess() const;
    void UpdateMaterialForce();
    std::string EncodeProperty() const;
    void DestroyObject(engine::Object* object);

    // Entry points of the authoring tool; the client has nothing to build.
    bool BuildMaterial() { return false; }
    void BuildUIEffectMaterials() {}
    void BuildUIEffectIOSMaterials() {}
    void BuildAllMaterials() {}
    void EditorDisable() {}
    void ForceUpdate() {}
    void OnValidate() {}
    void EditorUpdate();

    // The per-frame step, also what the engine runs every frame.
    void Step();

protected:
    void Awake() override;
    void Start() override;
    void Update() override { Step(); }
    void OnDestroy() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    void StartClocks();
    // One pass of the sheet on `clock`; false when the pass ended early (delay still running).
    bool SheetPass(double clock, bool realtime);
    void WriteTile();
    void FlowPass(double now);
    void GameClockPasses();
    void SetAlpha(float alpha);
    void PutTile(engine::Vector4 v);
    engine::Renderer* renderer() const;
};

void RegisterEffectMaterialComponents();
