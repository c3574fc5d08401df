// The main camera's post-render chain as the switchboard puts it there: its targets and task
// order, the kept frame, a resize, the bloom pyramid and fog pass, the channel mixer, tear-down
// and the devices and scenes it cannot work with. What a frame drew is read from the render record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/util.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "engine/system_info.h"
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
using engine::RenderTexture;
using engine::Shader;

constexpr engine::Color kNoColor{0, 0, 0, 0};

// The pointers lead into the current frame's record, so take a new list after the next Tick.
std::vector<const RenderCommand*> Of(RenderCommandType type) {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == type) out.push_back(&c);
    return out;
}

// The passes the bloom-fog material drew with, in order.
std::vector<int> BloomFogPasses() {
    // The final step uses the same material as the pyramid, so its pass ends the list: 10 for
    // bloom alone, 11 for bloom with fog, 12 for fog alone.
    std::vector<int> out;
    for (const RenderCommand* c : Of(RenderCommandType::Blit))
        if (c->shaderName == "Hidden/BloomFog") out.push_back(c->pass);
    return out;
}

// The search moves on by one character after a match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class PostChain : public ::testing::Test {
protected:
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        // The pyramid sizes and sample scale expected below are worked out from this size, so
        // changing it changes those numbers.
        engine::Screen::SetSize(1920, 1080);
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        camera = o->AddComponent<engine::Camera>();
        // This is the one shader registered here. Other passes find neither an entry nor a default
        // and therefore copy their input.
        ShaderManager::Instance()->mShaderList["Hidden/BloomFog"] = shader;
    }
    void TearDown() override {
        ScreenEffectManager::ClearPostEffect();
        ShaderManager::DestroyInstance();
        // The device description is process-wide and the last test replaces it, so it is put back
        // for whatever runs next.
        engine::SystemInfo::Reset();
        QLog::QuitGame();
    }

    // Calling this again is harmless: an existing chain keeps its settings and materials, which
    // lets a test use it to fetch the chain after a frame.
    PostRenderEffect* Chain() {
        ScreenEffectManager::Init();
        return ScreenEffectManager::chain();
    }
    // Mind the order: this helper takes diffusion before ratio, while the switchboard call takes
    // ratio before diffusion.
    static void OpenBloom(float diffusion = 5, float ratio = 0, bool fast = false) {
        ScreenEffectManager::OpenBloom(true, 1.2f, 1, 0.5f, ratio, diffusion, kNoColor, fast);
    }
    static void OpenFog() {
        ScreenEffectManager::OpenFog(true, 8, 220, 12, 40, 1.2f, {1, 1, 1, 1}, false, true);
    }
    std::string ClientLog() const { return testing_support::ReadFile(folders.data() / "client.log"); }

    testing_support::AppFolders folders;
    engine::Player player{engine::ClockKind::Manual};
    engine::Camera* camera = nullptr;
    std::shared_ptr<Shader> shader = std::make_shared<Shader>("Hidden/BloomFog");
};

TEST_F(PostChain, WithNoPassTheCameraDrawsIntoTheTargetsAndOneCopyReachesTheScreen) {
    PostRenderEffect* chain = Chain();
    ASSERT_NE(chain, nullptr);
    // The global is already set when the chain has been created, before a frame has run.
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_gShadowStrength"), 1.0f);
    // The second frame shows that the targets are used again and that nothing is left over from
    // the first.
    for (int frame = 0; frame < 2; ++frame) {
        player.Tick(0.016);
        const auto renders = Of(RenderCommandType::CameraRender);
        ASSERT_EQ(renders.size(), 1u);
        EXPECT_EQ(renders[0]->target, chain->colorTarget().get());
        // Colour and depth go to two separate textures. The depth one is also published to shaders
        // as _DepthTex, checked below.
        EXPECT_EQ(renders[0]->depthTarget, chain->depthTarget().get());
        const auto blits = Of(RenderCommandType::Blit);
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0]->source, chain->colorTarget().get());
        EXPECT_EQ(blits[0]->target, nullptr);
        EXPECT_EQ(Shader::GetGlobalTexture("_DepthTex"), chain->depthTarget());
        EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
    }
    EXPECT_EQ(chain->colorTarget()->format(), engine::RenderTextureFormat::RGB111110Float);
    EXPECT_EQ(chain->colorTarget()->width(), 1920);
    EXPECT_EQ(chain->depthTarget()->depth(), 24);
    // After the run the camera draws to the screen again by default.
    EXPECT_EQ(camera->activeColorTarget(), nullptr);
}

TEST_F(PostChain, TasksRunInSlotOrderAndTheKeptFrameIsTheLastTasksInput) {
    OpenBloom();
    PostRenderEffect* chain = Chain();
    chain->KeepPostRenderTexture(true);
    player.Tick(0.016);
    // One task: colour target straight to the screen, and the kept frame is the colour target,
    // which never goes to the pool.
    const auto finals = Of(RenderCommandType::Blit);
    ASSERT_FALSE(finals.empty());
    EXPECT_EQ(finals.back()->pass, 10);
    EXPECT_EQ(finals.back()->target, nullptr);
    EXPECT_EQ(chain->GetPostRenderTexture(), chain->colorTarget());
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
    // A kept frame is given back at the next frame, so it takes a second one to show that the
    // colour target is not handed to the pool by mistake.
    player.Tick(0.016);
    for (const RenderCommand* c : Of(RenderCommandType::TemporaryReturned))
        EXPECT_NE(c->target, chain->colorTarget().get());

    // Two copying slots opened in the reverse order still run after the bloom, in slot order.
    chain->mLutIsOpen = true;
    chain->mColourScreenOpen = true;
    player.Tick(0.016);
    // The bloom's final step is pass 10 and the two other slots copy for want of a shader, so this
    // filter leaves one command per task.
    std::vector<const RenderCommand*> tasks;
    for (const RenderCommand* c : Of(RenderCommandType::Blit))
        if (c->pass == 10 || c->shaderName.empty()) tasks.push_back(c);
    ASSERT_EQ(tasks.size(), 3u);
    ASSERT_NE(tasks[0]->target, nullptr);
    EXPECT_EQ(tasks[1]->source, tasks[0]->target);
    ASSERT_NE(tasks[1]->target, nullptr);
    EXPECT_EQ(tasks[2]->source, tasks[1]->target);
    EXPECT_EQ(tasks[2]->target, nullptr);
    // The last task writes to the screen, which cannot be kept, so the kept frame is the texture
    // that task reads: the second task's target.
    const engine::Texture* kept = tasks[1]->target;
    EXPECT_EQ(chain->GetPostRenderTexture().get(), kept);
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 1);  // only the kept frame

    // It goes back before the next render.
    player.Tick(0.016);
    const auto commands = Graphics::record().commands();
    // Both indices start at the list's size, meaning "not found". If the texture were never
    // returned, the comparison at the end would fail.
    std::size_t returned = commands.size(), rendered = commands.size();
    // The first return is the one that counts, because the pool may lend the same texture out
    // again later in the frame and take it back a second time.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].type == RenderCommandType::TemporaryReturned && commands[i].target == kept && returned == commands.size())
            returned = i;
        if (commands[i].type == RenderCommandType::CameraRender) rendered = i;
    }
    EXPECT_LT(returned, rendered);
}

TEST_F(PostChain, AResizeRebuildsBothTargetsAndForgetsAKeptColourTarget) {
    PostRenderEffect* chain = Chain();
    chain->KeepPostRenderTexture(true);
    chain->OpenFadeOutEffect(true, 0.5f, 100, {});  // one task: the kept frame is the colour target
    player.Tick(0.016);
    const RenderTexture* oldColour = chain->colorTarget().get();
    const RenderTexture* oldDepth = chain->depthTarget().get();
    ASSERT_EQ(chain->GetPostRenderTexture().get(), oldColour);

    engine::Screen::SetSize(2400, 1080);
    player.Tick(0.016);
    // The second frame at the new size must not rebuild again, which is why the size line may
    // appear just once in the log.
    player.Tick(0.016);
    EXPECT_EQ(Count(ClientLog(), "Screen.width: 2400 Screen.height: 1080 "), 1u);
    EXPECT_EQ(Count(ClientLog(), "Screen.width: 1920 Screen.height: 1080 "), 1u);
    EXPECT_EQ(chain->colorTarget()->width(), 2400);
    // The kept frame is now the new colour target; a reference to the old one would point at a
    // destroyed texture.
    EXPECT_EQ(chain->GetPostRenderTexture(), chain->colorTarget());
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
    EXPECT_EQ(ClientLog().find("ReleaseTemporary"), std::string::npos);
    chain->OpenFadeOutEffect(false, 0, 0, {});

    // The rebuild came before that frame's render.
    engine::Screen::SetSize(1280, 720);
    // The size has changed but no frame has run, so these are still the old targets. Their
    // addresses are used for comparison alone.
    oldColour = chain->colorTarget().get();
    oldDepth = chain->depthTarget().get();
    player.Tick(0.016);
    std::vector<std::string> order;
    for (const RenderCommand& c : Graphics::record().commands()) {
        if (c.type == RenderCommandType::TargetDestroyed && c.target == oldColour) order.push_back("colour destroyed");
        if (c.type == RenderCommandType::TargetDestroyed && c.target == oldDepth) order.push_back("depth destroyed");
        // The new width picks out the rebuilt targets. Colour and depth share it, so two such
        // entries are expected.
        if (c.type == RenderCommandType::TargetCreated && c.width == 1280) order.push_back("made 1280");
        if (c.type == RenderCommandType::CameraRender) order.push_back("render");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"depth destroyed", "colour destroyed", "made 1280", "made 1280", "render"}));
}

TEST_F(PostChain, BloomPyramidFollowsTheTargetSize) {
    OpenBloom();
    PostRenderEffect* chain = Chain();
    player.Tick(0.016);
    // Half of 1920 x 1080 is 960 x 540. These are the base sizes; the levels actually taken are
    // smaller, as checked below.
    EXPECT_EQ(chain->mTW, 960);
    EXPECT_EQ(chain->mTH, 540);
    EXPECT_EQ(chain->mRealIterations, 3);
    const auto& m = *chain->bloomFogMaterial();
    // With diffusion 5, log2(960) + 5 - 10 is about 4.907. Its fraction plus 0.5 gives 1.407.
    EXPECT_NEAR(m.GetFloat("_SampleScale"), 1.407f, 1e-3);
    // The opened intensity 1.2 is divided by 10 and used as an exponent: 2 to the power 0.12,
    // minus 1, is about 0.087.
    EXPECT_NEAR(m.GetFloat("_Intensity"), std::pow(2.0f, 0.12f) - 1.0f, 1e-6);
    const engine::Vector4 filter = m.GetVector("_BloomEffectFilter");
    EXPECT_FLOAT_EQ(filter.x, 1.0f);
    EXPECT_NEAR(filter.y, 0.5f, 1e-4);
    EXPECT_NEAR(filter.w, 0.5f, 1e-3);
    // For three levels: one draw of pass 0 into the first, two of pass 2 going down, two of pass 4
    // coming back up, then the final pass 10.
    EXPECT_EQ(BloomFogPasses(), (std::vector<int>{0, 2, 2, 4, 4, 10}));
    // At 1080 lines the first level is half the base, 480 x 270. Each further level halves again
    // and rounds down, so 135 becomes 67.
    std::vector<std::pair<int, int>> levels;
    for (const RenderCommand* c : Of(RenderCommandType::TemporaryTaken)) levels.emplace_back(c->width, c->height);
    EXPECT_EQ(levels, (std::vector<std::pair<int, int>>{{480, 270}, {240, 135}, {120, 67}}));
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);

    OpenFog();
    player.Tick(0.016);
    // The pyramid stays open, and adding fog moves the final step from pass 10 to 11.
    EXPECT_EQ(BloomFogPasses().back(), 11);

    // 720 is not above 720: level 0 stays half the target.
    engine::Screen::SetSize(1280, 720);
    player.Tick(0.016);
    EXPECT_EQ(Of(RenderCommandType::TemporaryTaken).front()->width, 640);

    OpenBloom(5, 0, /*fast=*/true);
    player.Tick(0.016);
    // Fast mode uses the next higher pass for each pyramid step: 0, 2 and 4 become 1, 3 and 5. The
    // final pass stays 11 because the fog is still open.
    EXPECT_EQ(BloomFogPasses(), (std::vector<int>{1, 3, 3, 5, 5, 11}));
}

TEST_F(PostChain, BloomSettingsAreClampedAndFogAloneMakesNoLevel) {
    // Both values lie outside their range: diffusion 12 is cut to 10 and ratio -3 is raised to -1.
    OpenBloom(12, -3);
    PostRenderEffect* chain = Chain();
    EXPECT_FLOAT_EQ(chain->mBloomDiffusion, 10);
    EXPECT_FLOAT_EQ(chain->mBloomAnamorphicRatio, -1);
    player.Tick(0.016);
    // At ratio -1 the width is no longer halved and stays 1920, while the height is still 1080 / 2
    // = 540.
    EXPECT_EQ(chain->mTW, 1920);
    EXPECT_EQ(chain->mTH, 540);
    EXPECT_NE(ClientLog().find("Open Bloom"), std::string::npos);

    // Closing passes zeros for the settings; the first argument is what switches the bloom off.
    ScreenEffectManager::OpenBloom(false, 0, 0, 0, 0, 0, kNoColor, false);
    OpenFog();
    player.Tick(0.016);
    // Fog has no pyramid, so it is a single draw that takes no temporary texture.
    EXPECT_EQ(BloomFogPasses(), (std::vector<int>{12}));
    EXPECT_TRUE(Of(RenderCommandType::TemporaryTaken).empty());
    const auto& m = *chain->bloomFogMaterial();
    // The height fall-off is given in hundredths: 1.2 / 100 = 0.012.
    EXPECT_NEAR(m.GetFloat("_HeightFallOff"), 0.012f, 1e-6);
    EXPECT_TRUE(m.IsKeywordEnabled("_LINEAR_ON"));
    EXPECT_FALSE(m.IsKeywordEnabled("_LINEARH_ON"));
    EXPECT_NE(ClientLog().find("Open Fog"), std::string::npos);
    // The final pass samples the chain's input.
    EXPECT_EQ(Of(RenderCommandType::Blit).back()->Find("_SourceTex")->texture, chain->colorTarget().get());
}

TEST_F(PostChain, FogRaysAreTheCameraCornersScaledToUnitDepth) {
    engine::Screen::SetSize(1600, 900);
    OpenFog();
    player.Tick(0.016);
    const engine::Matrix4x4 rays = Chain()->bloomFogMaterial()->GetMatrix("_FrustumCornersRay");
    // Rows run bottom left, bottom right, top left, top right. 0.577 is the tangent of 30 degrees,
    // half of a 60 degree vertical view, and 1.026 is that times the aspect 1600 / 900.
    const float want[4][4] = {{-1.026f, -0.577f, 1, 0}, {1.026f, -0.577f, 1, 0}, {-1.026f, 0.577f, 1, 0}, {1.026f, 0.577f, 1, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(rays(r, c), want[r][c], 1e-3) << r << "," << c;
}

TEST_F(PostChain, ChannelMixerAndAntiAliasing) {
    // The values are percentages, three for each output colour. The diagonal 100, 50, 25 therefore
    // becomes 1, 0.5 and 0.25 in the red, green and blue vectors.
    const std::vector<float> nine = {100, 0, 0, 0, 50, 0, 0, 0, 25};
    // Opened before any material: no lasting effect.
    ScreenEffectManager::OpenAntiAliasing(true);
    // This list has eight values, one short of the nine needed for three rows of three.
    ScreenEffectManager::OpenChannelMixer(true, {1, 2, 3, 4, 5, 6, 7, 8});
    PostRenderEffect* chain = Chain();
    EXPECT_FALSE(chain->mIsChannelMixer);

    // Alone: the pass is queued and draws with pass 10, but its colours wait for bloom.
    ScreenEffectManager::OpenChannelMixer(true, nine);
    player.Tick(0.016);
    EXPECT_EQ(BloomFogPasses(), (std::vector<int>{10}));
    ASSERT_NE(chain->bloomFogMaterial(), nullptr);
    EXPECT_FALSE(chain->bloomFogMaterial()->HasProperty("_ChannelMixerRed"));
    EXPECT_FALSE(chain->bloomFogMaterial()->IsKeywordEnabled("_CMIXER_ON"));
    // The anti-aliasing call at the top came before the material existed and was not remembered,
    // so the keyword is still off.
    EXPECT_FALSE(chain->bloomFogMaterial()->IsKeywordEnabled("_FXAA_ON"));
    EXPECT_NE(ClientLog().find("OpenChannelMixer True"), std::string::npos);

    OpenBloom();
    // The mixer is opened again because its colours reach the material at the time of the call,
    // and before the bloom was open they were held back.
    ScreenEffectManager::OpenChannelMixer(true, nine);
    const auto& m = *chain->bloomFogMaterial();
    EXPECT_EQ(m.GetVector("_ChannelMixerRed"), (engine::Vector4{1, 0, 0, 0}));
    EXPECT_EQ(m.GetVector("_ChannelMixerGreen"), (engine::Vector4{0, 0.5f, 0, 0}));
    EXPECT_EQ(m.GetVector("_ChannelMixerBlue"), (engine::Vector4{0, 0, 0.25f, 0}));
    EXPECT_TRUE(m.IsKeywordEnabled("_CMIXER_ON"));
    ScreenEffectManager::OpenAntiAliasing(true);
    EXPECT_TRUE(m.IsKeywordEnabled("_FXAA_ON"));
    // Closing needs no values; an empty list is accepted and the keyword goes off at once, without
    // a frame in between.
    ScreenEffectManager::OpenChannelMixer(false, {});
    EXPECT_FALSE(m.IsKeywordEnabled("_CMIXER_ON"));
}

TEST_F(PostChain, TearDownGivesBackTheKeptFrameAndANewChainStartsFresh) {
    OpenBloom();
    PostRenderEffect* chain = Chain();
    chain->KeepPostRenderTexture(true);
    // The LUT adds a second task, so the kept frame is a temporary from the pool. With the bloom
    // alone it would be the colour target and there would be nothing to give back.
    chain->mLutIsOpen = true;
    player.Tick(0.016);
    ASSERT_NE(chain->GetPostRenderTexture(), chain->colorTarget());
    // This shared pointer keeps the object alive past the tear-down, so it can still be asked
    // whether it was destroyed.
    const std::shared_ptr<RenderTexture> colour = chain->colorTarget();
    EXPECT_EQ(RenderTexture::temporariesInUse(), 1);

    ScreenEffectManager::ClearPostEffect();
    EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
    EXPECT_TRUE(colour->destroyed());
    // The camera must let go of the destroyed targets, or its next render would go into them.
    EXPECT_EQ(camera->activeColorTarget(), nullptr);
    EXPECT_EQ(camera->sceneObject()->GetComponent<PostRenderEffect>(), nullptr);

    // TestBloom attaches a chain by itself when there is none, so Init is not called here.
    ScreenEffectManager::TestBloom(2);
    PostRenderEffect* fresh = ScreenEffectManager::chain();
    ASSERT_NE(fresh, nullptr);
    // The bloom and LUT flags were set on the old chain; the new one starts with both off and has
    // just the test type it was given.
    EXPECT_FALSE(fresh->mBloomIsOpen);
    EXPECT_FALSE(fresh->mLutIsOpen);
    EXPECT_EQ(fresh->mBloomTestType, 2);
}

TEST_F(PostChain, WhatItCannotWorkWith) {
    // No main camera: nothing is attached.
    engine::DestroyImmediate(camera->sceneObject());
    OpenBloom();
    EXPECT_EQ(ScreenEffectManager::chain(), nullptr);
    // Without a main camera Init reports failure, and a pass opened beforehand leaves no chain
    // behind.
    EXPECT_FALSE(ScreenEffectManager::Init());

    engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
    o->SetTag("MainCamera");
    // The old camera was destroyed with its object, so the fixture's pointer has to be replaced
    // before it is used again.
    camera = o->AddComponent<engine::Camera>();

    // A missing shader: the registry's default stands in.
    auto fallback = std::make_shared<Shader>("Z9/Default");
    ShaderManager::Instance()->mShaderList.erase("Hidden/BloomFog");
    ShaderManager::Instance()->mDefaultShader = fallback;
    OpenBloom();
    ASSERT_NE(Chain(), nullptr);
    EXPECT_EQ(Chain()->bloomFogMaterial()->shader(), fallback);
    // The chain is removed so that the next one is created under the device description set below.
    ScreenEffectManager::ClearPostEffect();

    // A device without image effects: the chain turns itself off and the camera draws to the screen.
    engine::SystemInfo info;
    info.supportsImageEffects = false;
    engine::SystemInfo::Set(info);
    PostRenderEffect* chain = Chain();
    ASSERT_NE(chain, nullptr);
    // The component is still attached but is already disabled when Init returns, before a frame
    // has run.
    EXPECT_FALSE(chain->enabled());
    EXPECT_NE(ClientLog().find("SystemInfo.supportsImageEffects not Support"), std::string::npos);
    player.Tick(0.016);
    const auto renders = Of(RenderCommandType::CameraRender);
    ASSERT_EQ(renders.size(), 1u);
    // The camera must not be left pointing at the chain's targets: with the chain off there is no
    // copy to bring them to the screen.
    EXPECT_EQ(renders[0]->target, nullptr);
    EXPECT_TRUE(Of(RenderCommandType::Blit).empty());
}

}  // namespace
