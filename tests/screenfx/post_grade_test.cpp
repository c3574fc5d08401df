// The chain's colour passes as the switchboard opens them: the rapid blur's sizes and passes (last
// pass or not, no iterations, a shift past the screen), the screen wave's grid, colour grading,
// four passes in one frame, and the copies made when a pass has no material. What a frame drew
// is read from the render record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "screenfx/post_render_effect.h"
#include "screenfx/screen_effect_manager.h"
#include "tests/support/app_folders.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::Graphics;
using engine::RenderCommand;
using engine::RenderCommandType;
using engine::Shader;

// These strings serve twice: as keys in the shader registry and as the names by which recorded
// draws are matched.
constexpr const char* kBlur = "Z9/ScreenEffect/Rapid_Blur_Effect";
constexpr const char* kWave = "Z9/ScreenEffect/ScreenWave";
constexpr const char* kColour = "Z9/ScreenEffect/Colour_ScreenEffect_Shader";
constexpr const char* kLut = "Hidden/Lutify_2D";

// The result points into the current record. Fetch it again after another frame, as the blur test
// does.
std::vector<const RenderCommand*> Of(RenderCommandType type) {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == type) out.push_back(&c);
    return out;
}

// A plain copy is recorded with an empty shader name, so it never shows up here and has to be
// looked for separately.
std::vector<const RenderCommand*> BlitsWith(const std::string& shader) {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand* c : Of(RenderCommandType::Blit))
        if (c->shaderName == shader) out.push_back(c);
    return out;
}

class PostGrade : public ::testing::Test {
protected:
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        engine::Screen::SetSize(1280, 720);
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        o->AddComponent<engine::Camera>();
        // The shaders are registered before a test opens an effect. Tests about a missing shader
        // erase the entry again first.
        for (const char* name : {"Hidden/BloomFog", kBlur, kWave, kColour, kLut})
            ShaderManager::Instance()->mShaderList[name] = std::make_shared<Shader>(name);
    }
    void TearDown() override {
        // The chain is taken down while the shader registry and the log still exist; those two
        // follow in that order.
        ScreenEffectManager::ClearPostEffect();
        ShaderManager::DestroyInstance();
        QLog::QuitGame();
    }
    // This can be called after an effect was opened: the blur test opens first and its settings
    // still take effect in the chain returned here.
    PostRenderEffect* Chain() {
        ScreenEffectManager::Init();
        return ScreenEffectManager::chain();
    }
    std::string ClientLog() const { return testing_support::ReadFile(folders.data() / "client.log"); }
    void Frame() { player.Tick(0.016); }

    // Declared before the player, so the folders are constructed first and destroyed last, and
    // client.log has a place for the whole test.
    testing_support::AppFolders folders;
    engine::Player player{engine::ClockKind::Manual};
};

TEST_F(PostGrade, RapidBlurHalvesTheScreenBlursTwiceAndCopiesUpUnlessItIsTheLastPass) {
    ScreenEffectManager::OpenRapidBlurEffect(true, 1.5f, 1, 2);
    PostRenderEffect* chain = Chain();
    ASSERT_NE(chain, nullptr);
    EXPECT_NE(ClientLog().find("Open RapidBlur"), std::string::npos);

    // The last pass of the frame: its final blur step is drawn to the screen.
    Frame();
    auto blur = BlitsWith(kBlur);
    ASSERT_EQ(blur.size(), 5u);
    // Pass 0 shrinks the image once, then an iteration draws pass 1 and pass 2. Two iterations
    // give 1 + 2 * 2 = 5 draws.
    const std::vector<int> passes = {0, 1, 2, 1, 2};
    for (std::size_t i = 0; i < blur.size(); ++i) EXPECT_EQ(blur[i]->pass, passes[i]) << i;
    EXPECT_EQ(blur[0]->source, chain->colorTarget().get());
    ASSERT_NE(blur[0]->target, nullptr);
    EXPECT_EQ(blur[0]->target->width(), 640);
    EXPECT_EQ(blur[0]->target->height(), 360);
    // The opened value 1.5 is halved along with the size for a shift of 1, giving 0.75. Draw 3
    // starts the second iteration, where the value is 1 higher: 1.75.
    EXPECT_FLOAT_EQ(blur[0]->GetFloat("_DownSampleValue"), 0.75f);
    EXPECT_FLOAT_EQ(blur[3]->GetFloat("_DownSampleValue"), 1.75f);
    // A step reads what the step before it wrote.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(blur[i]->source, blur[i - 1]->target);
    EXPECT_EQ(blur[4]->target, nullptr);
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);

    // Before another pass: all five steps into temporaries, then one copy up into the pass output.
    chain->mScreenWaveOpen = true;
    Frame();
    blur = BlitsWith(kBlur);
    ASSERT_EQ(blur.size(), 5u);
    EXPECT_NE(blur[4]->target, nullptr);
    // The blur's closing copy has no shader name, which tells it apart from the five blur steps.
    std::vector<const RenderCommand*> copies;
    for (const RenderCommand* c : Of(RenderCommandType::Blit))
        if (c->shaderName.empty()) copies.push_back(c);
    // The wave draws a mesh here. Had it no material it would copy too, and there would be two
    // plain blits.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->source, blur[4]->target);
    ASSERT_NE(copies[0]->target, nullptr);
    // The pass output is full size again, so the next pass does not receive the 640 wide blur
    // image.
    EXPECT_EQ(copies[0]->target->width(), 1280);
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
}

TEST_F(PostGrade, RapidBlurWithoutIterationsOrBelowOnePixelOnlyCopies) {
    struct Case {
        int shift, iterations;
        std::vector<int> passes;  // of the blur material
        // Counts blits without a shader, which in this test can come from the blur pass alone.
        std::size_t plainCopies;
    };
    const Case cases[] = {
        {1, 0, {0}, 1},     // down-sample, then a copy back to full size
        {11, 2, {}, 1},     // 1280 >> 11 is 0 wide: the source is copied
        {-4, 1, {0, 1, 2}, 0},  // a shift below 0 is none: the blur runs at full size
    };
    for (const Case& c : cases) {
        // The cases run one after another on the same chain, so an open call must replace the
        // shift and iterations left by the case before.
        ScreenEffectManager::OpenRapidBlurEffect(true, 1, c.shift, c.iterations);
        Frame();
        std::vector<int> passes;
        for (const RenderCommand* b : BlitsWith(kBlur)) passes.push_back(b->pass);
        EXPECT_EQ(passes, c.passes) << c.shift;
        std::size_t copies = 0;
        for (const RenderCommand* b : Of(RenderCommandType::Blit))
            if (b->shaderName.empty()) {
                ++copies;
                // The blur is the last pass of the frame, so its closing copy goes to the screen.
                EXPECT_EQ(b->target, nullptr) << c.shift;
            }
        EXPECT_EQ(copies, c.plainCopies) << c.shift;
        EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0) << c.shift;
    }
}

TEST_F(PostGrade, ScreenWaveDrawsTheGridFromThePointFilteredSource) {
    ScreenEffectManager::OpenScreenWaveEffect(true, {0.25f, 0.75f}, 40, 3, 2, 0.2f);
    PostRenderEffect* chain = Chain();
    ASSERT_NE(chain, nullptr);
    Frame();
    const auto draws = Of(RenderCommandType::DrawMesh);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->meshName, "PolygonMesh");
    EXPECT_EQ(draws[0]->shaderName, kWave);
    EXPECT_EQ(draws[0]->pass, 0);
    EXPECT_EQ(draws[0]->target, nullptr);  // the last pass: the screen
    EXPECT_FLOAT_EQ(draws[0]->GetFloat("_CenterX"), 0.25f);
    EXPECT_FLOAT_EQ(draws[0]->GetFloat("_CenterY"), 0.75f);
    EXPECT_FLOAT_EQ(draws[0]->GetFloat("_DistanceFactor"), 40);
    EXPECT_FLOAT_EQ(draws[0]->GetFloat("_TimeFactor"), 3);
    EXPECT_FLOAT_EQ(draws[0]->GetFloat("_TotalFactor"), 2);
    EXPECT_FLOAT_EQ(draws[0]->GetFloat("_WaveWidth"), 0.2f);
    // A mesh draw has no blit source, so the input is found as the _MainTex value recorded with
    // the draw.
    const engine::RecordedValue* main = draws[0]->Find("_MainTex");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->texture, chain->colorTarget().get());
    // The filter mode is changed on the chain's own colour target, not on a copy of it.
    EXPECT_EQ(chain->colorTarget()->filterMode(), engine::FilterMode::Point);
    // No render texture may be left active after the mesh draw, or later drawing that relies on
    // the active target would land in it.
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);
}

TEST_F(PostGrade, FourPassesRunInSlotOrderThroughThreeTemporaries) {
    ScreenEffectManager::OpenBloom(true, 1.2f, 1, 0.5f, 0, 5, {0, 0, 0, 0}, false);
    ScreenEffectManager::SetColourScreenEffect(true, 1.2f, 0.9f, 1.1f);
    ScreenEffectManager::OpenLut(true, "lut", "strip", 1);
    ScreenEffectManager::OpenScreenWaveEffect(true, {0.5f, 0.5f}, 40, 3, 2, 0.2f);
    PostRenderEffect* chain = Chain();
    ASSERT_NE(chain, nullptr);
    Frame();

    // The bloom makes several draws with one shader. Pass 10 is its final step, and the target of
    // that step is what the next pass must read.
    const auto bloomFinal = [] {
        for (const RenderCommand* c : BlitsWith("Hidden/BloomFog"))
            if (c->pass == 10) return c;
        // The cast gives both returns the same type, which the lambda's deduced return type
        // requires.
        return static_cast<const RenderCommand*>(nullptr);
    }();
    ASSERT_NE(bloomFinal, nullptr);
    const auto colour = BlitsWith(kColour);
    ASSERT_EQ(colour.size(), 1u);
    EXPECT_EQ(colour[0]->pass, 0);
    EXPECT_FLOAT_EQ(colour[0]->GetFloat("_Saturation"), 1.2f);
    EXPECT_FLOAT_EQ(colour[0]->GetFloat("_Value"), 0.9f);
    EXPECT_FLOAT_EQ(colour[0]->GetFloat("_Contrast"), 1.1f);
    // The strip has not arrived (there is no UI asset service here): the LUT copies.
    const RenderCommand* lutCopy = nullptr;
    // The LUT's copy carries no shader name, so it is recognised by reading what the colour pass
    // wrote.
    for (const RenderCommand* c : Of(RenderCommandType::Blit))
        if (c->shaderName.empty() && c->source == colour[0]->target) lutCopy = c;
    ASSERT_NE(lutCopy, nullptr);
    const auto wave = Of(RenderCommandType::DrawMesh);
    ASSERT_EQ(wave.size(), 1u);

    // 2 -> t1 -> 3 -> t2 -> 5 -> t3 -> 10 -> screen.
    const engine::RenderTexture* t1 = bloomFinal->target;
    const engine::RenderTexture* t2 = colour[0]->target;
    const engine::RenderTexture* t3 = lutCopy->target;
    // A null target means the screen, so a null here would mean that a pass before the wave had
    // ended the chain early.
    ASSERT_TRUE(t1 && t2 && t3);
    EXPECT_EQ(colour[0]->source, t1);
    // Neighbouring textures must differ, or a pass would read the texture it is writing. t1 and t3
    // are not compared.
    EXPECT_NE(t1, t2);
    EXPECT_NE(t2, t3);
    EXPECT_EQ(wave[0]->Find("_MainTex")->texture, t3);
    EXPECT_EQ(wave[0]->target, nullptr);
    EXPECT_TRUE(BlitsWith(kLut).empty());
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
}

TEST_F(PostGrade, AMissingShaderIsTheRegistrysDefault) {
    auto fallback = std::make_shared<Shader>("Z9/Default");
    // Erased before the effect is opened, so the lookup for its material finds no entry and falls
    // back to the default.
    ShaderManager::Instance()->mShaderList.erase(kBlur);
    ShaderManager::Instance()->mDefaultShader = fallback;
    ScreenEffectManager::OpenRapidBlurEffect(true, 1, 1, 2);
    Frame();
    // The fallback takes the shader's place and nothing else changes: two iterations still make
    // five draws.
    EXPECT_EQ(BlitsWith("Z9/Default").size(), 5u);
    EXPECT_TRUE(BlitsWith(kBlur).empty());
}

TEST_F(PostGrade, PassesWithoutAMaterialCopyTheirSource) {
    // Neither the pass shaders nor a default to stand in for them.
    for (const char* name : {kBlur, kWave, kColour, kLut}) ShaderManager::Instance()->mShaderList.erase(name);
    ScreenEffectManager::OpenScreenWaveEffect(true, {0.5f, 0.5f}, 40, 3, 2, 0.2f);
    // The message is written when the effect is opened, before a frame has run.
    EXPECT_NE(ClientLog().find("mScreenWaveShader is null/not supported !"), std::string::npos);
    PostRenderEffect* chain = Chain();
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(chain->mScreenWaveOpen);  // still queued: it copies
    ScreenEffectManager::SetColourScreenEffect(true, 1, 1, 1);
    ScreenEffectManager::OpenLut(true, "lut", "strip", 1);
    ScreenEffectManager::OpenRapidBlurEffect(true, 1, 1, 2);
    Frame();
    // Colour, LUT, blur and wave: four plain copies in a chain ending on the screen.
    const auto blits = Of(RenderCommandType::Blit);
    // Plain copies carry no name to tell the passes apart, so the test checks their number and
    // that they link up, not which pass made which.
    ASSERT_EQ(blits.size(), 4u);
    EXPECT_EQ(blits[0]->source, chain->colorTarget().get());
    for (std::size_t i = 0; i < blits.size(); ++i) {
        EXPECT_TRUE(blits[i]->shaderName.empty()) << i;
        if (i > 0) {
            EXPECT_EQ(blits[i]->source, blits[i - 1]->target) << i;
        }
    }
    EXPECT_EQ(blits[3]->target, nullptr);
    // Without its material the wave falls back to a blit like the others and draws no grid.
    EXPECT_TRUE(Of(RenderCommandType::DrawMesh).empty());
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
}

}  // namespace
