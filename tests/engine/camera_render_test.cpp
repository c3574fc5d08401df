// Cameras rendering at the frame's end and on demand, their hooks, the render record, blits and
// their pixels, the pool of temporaries, shader globals, and the shared grid meshes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/grid_mesh.h"
#include "engine/player.h"
#include "engine/render_texture.h"

using namespace engine;

namespace {

using RT = std::shared_ptr<RenderTexture>;

// Writes what each hook saw into a shared log.
class Hooked : public Component, public CameraHooks {
public:
    // Has to be set before the camera renders, since the hooks write through it without a check.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    bool image = false;
    void OnPreRender() override { log->push_back(tag + " pre"); }
    bool wantsRenderImage() const override { return image; }
    // A null source or destination stands for the screen. The Blit passes the picture on to the
    // next hook and also leaves the Blit commands that the hook test reads from the record.
    void OnRenderImage(const RT& source, const RT& destination) override {
        log->push_back(tag + " image " + (source ? source->name() : "screen") + " -> " +
                       (destination ? destination->name() : "screen"));
        Graphics::Blit(source, destination);
    }
    void OnPostRender() override { log->push_back(tag + " post"); }
};

// Picks the commands of one type in the order they were recorded. The pointers lead into the
// record itself, so callers take a new list after each Tick or Render instead of keeping an old
// one.
std::vector<const RenderCommand*> Of(RenderCommandType type) {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == type) out.push_back(&c);
    return out;
}

Camera* MakeCamera(const std::string& name, float depth) {
    auto* c = SceneObject::Create(name)->AddComponent<Camera>();
    c->SetDepth(depth);
    return c;
}

// UI is made first but has depth 5 against Main's -1, so the expected order Main, UI shows sorting
// by depth. Off has depth 0 and would stand between them if disabled cameras were not left out.
TEST(CameraRender, EnabledCamerasRenderByDepthAtTheFramesEnd) {
    Player player(ClockKind::Manual);
    Screen::SetSize(64, 32);
    Camera* ui = MakeCamera("UI", 5);
    Camera* main = MakeCamera("Main", -1);
    Camera* off = MakeCamera("Off", 0);
    off->SetEnabled(false);
    auto target = std::make_shared<RenderTexture>(16, 8);
    ui->SetTargetTexture(target);
    ui->SetBackgroundColor({1, 0, 0, 1});
    ui->SetClearFlags(CameraClearFlags::SolidColor);
    ui->SetCullingMask(1u << 5);
    auto replacement = std::make_shared<Shader>("Hidden/Replace");
    ui->SetReplacementShader(replacement, "RenderType");

    player.Tick(0.016);
    const auto renders = Of(RenderCommandType::CameraRender);
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_EQ(renders[0]->cameraName, "Main");
    EXPECT_EQ(renders[0]->target, nullptr);  // the screen
    EXPECT_EQ(renders[1]->cameraName, "UI");
    EXPECT_EQ(renders[1]->target, target.get());
    EXPECT_EQ(renders[1]->cullingMask, 1u << 5);
    EXPECT_EQ(renders[1]->shaderName, "Hidden/Replace");
    // Renders clear to the background colour; the pixels are made when read.
    EXPECT_FALSE(target->hasPixels());
    // Red {1, 0, 0, 1} becomes {255, 0, 0, 255} in bytes. This read makes the pixels, so the
    // hasPixels check has to come before it.
    EXPECT_EQ(target->pixels().GetPixel(3, 3), (Color32{255, 0, 0, 255}));

    // The next frame's record starts empty; a camera renders on demand too, enabled or not.
    player.Tick(0.016);
    EXPECT_EQ(Of(RenderCommandType::CameraRender).size(), 2u);
    off->Render();
    EXPECT_EQ(Of(RenderCommandType::CameraRender).back()->cameraName, "Off");
    (void)main;
}

// The camera draws into a first temporary, a reads that and writes a second, and c, the last image
// hook, writes to the screen. Being disabled, b is skipped throughout. In both the pre and the
// post stage the components' hooks run before the listeners.
TEST(CameraRender, HooksRunInComponentOrderWithTemporariesBetweenImageHooks) {
    Player player(ClockKind::Manual);
    Screen::SetSize(32, 16);
    std::vector<std::string> log;
    Camera* cam = MakeCamera("Cam", 0);
    auto* a = cam->sceneObject()->AddComponent<Hooked>();
    auto* b = cam->sceneObject()->AddComponent<Hooked>();
    auto* c = cam->sceneObject()->AddComponent<Hooked>();
    a->log = b->log = c->log = &log;
    a->tag = "a";
    b->tag = "b";
    c->tag = "c";
    a->image = c->image = true;
    b->SetEnabled(false);
    // Listeners are registered with Camera as a whole, and these hold a reference to the local
    // log, so both must be removed, by the ids returned here, before the test ends.
    const int pre = Camera::AddPreRenderListener([&log](Camera& cm) { log.push_back("listener pre " + cm.name()); });
    const int post = Camera::AddPostRenderListener([&log](Camera& cm) { log.push_back("listener post " + cm.name()); });

    cam->Render();
    Camera::RemoveRenderListener(pre);
    Camera::RemoveRenderListener(post);
    const std::vector<std::string> want = {
        "a pre", "c pre", "listener pre Cam", "a image TempBuffer 32x16 -> TempBuffer 32x16",
        "c image TempBuffer 32x16 -> screen", "a post", "c post", "listener post Cam"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
    // The camera drew into the first temporary, which the first hook read.
    const auto renders = Of(RenderCommandType::CameraRender);
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_NE(renders[0]->target, nullptr);
    EXPECT_EQ(Of(RenderCommandType::Blit).front()->source, renders[0]->target);
    EXPECT_EQ(Of(RenderCommandType::Blit).back()->target, nullptr);

    log.clear();
    cam->Render();
    EXPECT_EQ(log.size(), 6u);  // the listeners are gone
}

TEST(Graphics, BlitsRecordTheMaterialAsItWasAndCopyPixels) {
    Player player(ClockKind::Manual);
    auto src = std::make_shared<RenderTexture>(4, 2);
    // The two marked texels are ones that a nearest copy from 4x2 to 2x2 picks: target column 0
    // has its centre at 0.5 / 2 * 4 = 1, column 1 at 1.5 / 2 * 4 = 3, and the rows map one to one.
    src->pixels().SetPixel(1, 0, {10, 0, 0, 255});
    src->pixels().SetPixel(3, 1, {0, 20, 0, 255});
    src->MarkChanged();
    auto half = RenderTexture::GetTemporary(2, 2);
    Material m("m", std::make_shared<Shader>("Hidden/Pass"));
    m.SetFloat("_Amount", 0.5f);
    m.EnableKeyword("_ON");
    Matrix4x4 rows = Matrix4x4::identity();
    rows(0, 3) = 7;
    m.SetMatrix("_Rows", rows);
    m.SetTexture("_Other", src);

    Graphics::Blit(src, half, m, 3);
    // Changed between the two blits: the first command must still show 0.5 and the keyword, so a
    // blit has to store the material's values rather than refer to the material.
    m.SetFloat("_Amount", 2.0f);
    m.DisableKeyword("_ON");
    Graphics::Blit(half, nullptr, m, -1);

    const auto blits = Of(RenderCommandType::Blit);
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0]->source, src.get());
    EXPECT_EQ(blits[0]->target, half.get());
    EXPECT_EQ(blits[0]->shaderName, "Hidden/Pass");
    EXPECT_EQ(blits[0]->pass, 3);
    EXPECT_FLOAT_EQ(blits[0]->GetFloat("_Amount"), 0.5f);
    EXPECT_TRUE(blits[0]->IsKeywordEnabled("_ON"));
    ASSERT_NE(blits[0]->Find("_Rows"), nullptr);
    EXPECT_FLOAT_EQ(blits[0]->Find("_Rows")->matrix(0, 3), 7.0f);
    // Blit itself supplies _MainTex from its source; the material never set it.
    EXPECT_EQ(blits[0]->Find("_MainTex")->texture, src.get());
    EXPECT_EQ(blits[0]->Find("_Other")->texture, src.get());
    EXPECT_FLOAT_EQ(blits[1]->GetFloat("_Amount"), 2.0f);
    EXPECT_FALSE(blits[1]->IsKeywordEnabled("_ON"));
    EXPECT_EQ(blits[1]->target, nullptr);
    // A render texture is a texture property too; only GetTexture's 2D view leaves it out.
    EXPECT_EQ(m.GetAnyTexture("_Other"), src);
    EXPECT_EQ(m.GetTexture("_Other"), nullptr);

    // Nearest texels when the sizes differ.
    EXPECT_EQ(half->pixels().GetPixel(0, 0), (Color32{10, 0, 0, 255}));
    EXPECT_EQ(half->pixels().GetPixel(1, 1), (Color32{0, 20, 0, 255}));
    EXPECT_EQ(half->pixels().GetPixel(1, 0), (Color32{0, 0, 0, 0}));

    // Read back from the active target into a 2D texture.
    RenderTexture::SetActive(src);
    Texture2D tex("read", 2, 2);
    // Columns 2 and 3 of src land in columns 0 and 1, so the texel at (3, 1) is read back at (1,
    // 1).
    tex.ReadPixels({2, 0, 2, 2}, 0, 0);
    EXPECT_EQ(tex.GetPixel(1, 1), (Color32{0, 20, 0, 255}).ToColor());
    // Clears the active target, still src, and so has to follow the read-back, which would
    // otherwise find blue.
    Graphics::Clear(true, true, {0, 0, 1, 1});
    EXPECT_EQ(src->pixels().GetPixel(0, 0), (Color32{0, 0, 255, 255}));
    const auto reads = Of(RenderCommandType::ReadPixels);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0]->source, src.get());
    EXPECT_EQ(reads[0]->rect, (Rect{2, 0, 2, 2}));
    RenderTexture::SetActive(nullptr);

    // A mesh drawn at once with the chosen pass goes to the active target.
    auto mat = std::make_shared<Material>(m);
    ASSERT_TRUE(Graphics::SetPass(mat, 1));
    // Takes no material: the pass comes from the SetPass call just before, so the order matters.
    Graphics::DrawMeshNow(*PolygonMesh(), Matrix4x4::identity());
    const auto meshes = Of(RenderCommandType::DrawMesh);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->meshName, "PolygonMesh");
    EXPECT_EQ(meshes[0]->pass, 1);
    EXPECT_EQ(meshes[0]->target, nullptr);
    RenderTexture::ReleaseTemporary(half);
}

// Follows targets through the pool: a and b go out and come back, again reuses one of them, and c
// needs a new one because its format differs. That makes three pooled targets, which the loop then
// lets expire.
TEST(RenderTexturePool, KeepsReleasedTargetsAFewFramesAndCountsWhatIsOut) {
    Player player(ClockKind::Manual);
    RT a = RenderTexture::GetTemporary(64, 32, 0, RenderTextureFormat::RGB111110Float);
    RT b = RenderTexture::GetTemporary(64, 32, 0, RenderTextureFormat::RGB111110Float);
    player.Tick(0.016);
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 2);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
    // The same description gives a released one back; another format does not.
    RT again = RenderTexture::GetTemporary(64, 32, 0, RenderTextureFormat::RGB111110Float);
    EXPECT_TRUE(again == a || again == b);
    RT c = RenderTexture::GetTemporary(64, 32, 0, RenderTextureFormat::ARGB32);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    RenderTexture::ReleaseTemporary(again);
    RenderTexture::ReleaseTemporary(c);
    player.Tick(0.016);
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
    EXPECT_EQ(RenderTexture::temporariesPooled(), 3);
    // Unused for a few frames, they are destroyed; taken every frame, one stays.
    for (int i = 0; i < RenderTexture::kPoolKeepFrames + 1; ++i) {
        // The 8x8 size matches none of a, b and c, so they stay idle and run out. The 8x8 target
        // is reused in each round; were it made anew, more than one would be left in the pool.
        RenderTexture::ReleaseTemporary(RenderTexture::GetTemporary(8, 8));
        player.Tick(0.016);
    }
    EXPECT_EQ(RenderTexture::temporariesPooled(), 1);
    // The shared pointers still keep these objects alive, so destroyed() is a state of the texture
    // that can be asked after the pool has let it go.
    EXPECT_TRUE(a->destroyed());
    EXPECT_TRUE(b->destroyed());
    EXPECT_TRUE(c->destroyed());

    // Persistent targets are recorded as they are made and destroyed.
    auto own = std::make_shared<RenderTexture>(4, 4, 24, RenderTextureFormat::Depth);
    own->Create();
    own->Release();
    DestroyAsset(own.get());
    std::vector<RenderCommandType> kinds;
    // No Tick comes between the three steps, so all of them are in this frame's record.
    for (const RenderCommand& cmd : Graphics::record().commands())
        if (cmd.target == own.get()) kinds.push_back(cmd.type);
    EXPECT_EQ(kinds, (std::vector<RenderCommandType>{RenderCommandType::TargetCreated, RenderCommandType::TargetReleased,
                                                     RenderCommandType::TargetDestroyed}));
}

// Holds a temporary for as long as it lives, as an effect that keeps its target across frames.
class HoldsTarget : public Component {
public:
    // Taken when the component is constructed and given back in OnDestroy, so the player's end has
    // to destroy its components while the pool still knows this target.
    RT held = RenderTexture::GetTemporary(16, 16);

protected:
    void OnDestroy() override { RenderTexture::ReleaseTemporary(held); }
};

TEST(RenderTexturePool, ATargetHeldUntilThePlayerGoesIsGivenBackQuietly) {
    std::vector<std::string> warnings;
    // Collects warnings from both halves of the test, so the single one expected at the end also
    // shows that the holder's release gave none. The handler refers to the local vector and is
    // unsubscribed before that goes away.
    const int id = Application::logMessageReceived.Subscribe(
        [&](const std::string& text, const std::string&, LogType type) {
            if (type == LogType::Warning) warnings.push_back(text);
        });
    {
        Player player(ClockKind::Manual);
        SceneObject::Create("holder")->AddComponent<HoldsTarget>();
        player.Tick(0.016);
    }
    // A texture given back twice is still refused.
    Player player(ClockKind::Manual);
    RT t = RenderTexture::GetTemporary(8, 8);
    RenderTexture::ReleaseTemporary(t);
    RenderTexture::ReleaseTemporary(t);
    Application::logMessageReceived.Unsubscribe(id);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("is no temporary texture in use"), std::string::npos);
}

TEST(RenderTextureFormats, DefaultIsPackedFloatWhereSupported) {
    EXPECT_EQ(RenderTexture::DefaultFormat(), RenderTextureFormat::RGB111110Float);
    EXPECT_EQ(RenderTexture::DefaultHDRFormat(), RenderTextureFormat::ARGBHalf);
    SystemInfo info;
    // Neither packed float nor half float is on this list, so both defaults fall back to ARGB32.
    info.renderTextureFormats = {RenderTextureFormat::ARGB32, RenderTextureFormat::Depth};
    SystemInfo::Set(info);
    EXPECT_EQ(RenderTexture::DefaultFormat(), RenderTextureFormat::ARGB32);
    EXPECT_EQ(RenderTexture::DefaultHDRFormat(), RenderTextureFormat::ARGB32);
    // The replaced info is global and would change the default formats for later tests.
    SystemInfo::Reset();
}

TEST(ShaderGlobals, ValuesAndKeywordsByName) {
    Player player(ClockKind::Manual);
    auto tex = std::make_shared<RenderTexture>(2, 2);
    Shader::SetGlobalFloat("_F", 1.5f);
    Shader::SetGlobalVector("_V", {1, 2, 3, 4});
    Shader::SetGlobalColor("_C", {0.5f, 0, 0, 1});
    Shader::SetGlobalTexture("_T", tex);
    Matrix4x4 m = Matrix4x4::identity();
    Shader::SetGlobalMatrix("_M", m);
    Shader::EnableKeyword("WET_ON");
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_F"), 1.5f);
    EXPECT_EQ(Shader::GetGlobalVector("_V"), (Vector4{1, 2, 3, 4}));
    EXPECT_EQ(Shader::GetGlobalColor("_C"), (Color{0.5f, 0, 0, 1}));
    EXPECT_EQ(Shader::GetGlobalTexture("_T"), tex);
    EXPECT_EQ(Shader::GetGlobalMatrix("_M"), m);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Unset"), 0.0f);
    EXPECT_TRUE(Shader::IsKeywordEnabled("WET_ON"));
    Shader::DisableKeyword("WET_ON");
    EXPECT_FALSE(Shader::IsKeywordEnabled("WET_ON"));

    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(1.0f), 1.0f);
    // Tells the sRGB curve from a plain power: ((0.5 + 0.055) / 1.055)^2.4 is 0.2140, while
    // 0.5^2.2 is 0.2176 and misses the tolerance of 0.001.
    EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.214f, 1e-3);
}

TEST(GridMesh, SharedGridsCoverTheScreen) {
    const Mesh& grid = *PolygonMesh();
    EXPECT_EQ(grid.name(), "PolygonMesh");
    // 30 columns by 25 rows of vertices give 750, and 29 by 24 cells of two triangles give 1392.
    // The last index is 24 * 30 + 29 = 749, the top right corner.
    EXPECT_EQ(grid.vertexCount(), 750);
    EXPECT_EQ(grid.triangles().size(), 1392u * 3);
    EXPECT_EQ(grid.vertices()[24 * 30 + 29], (Vector3{1, 1, 0}));
    EXPECT_EQ(grid.vertices()[0], (Vector3{-1, -1, 0}));
    EXPECT_EQ(grid.uv()[24 * 30 + 29], (Vector2{1, 1}));
    const std::vector<int> first(grid.triangles().begin(), grid.triangles().begin() + 6);
    // Vertex 30 lies one row above vertex 0, so the cell is split along the diagonal from 0 to 31,
    // and both triangles run clockwise with x right and y up.
    EXPECT_EQ(first, (std::vector<int>{0, 30, 31, 0, 31, 1}));
    EXPECT_EQ(PolygonMesh().get(), &grid);

    const Mesh& quad = *SquareMesh();
    EXPECT_EQ(quad.name(), "SquareMesh");
    EXPECT_EQ(quad.vertexCount(), 4);
    EXPECT_EQ(quad.triangles(), (std::vector<int>{0, 2, 3, 0, 3, 1}));
}

TEST(CameraCachedMain, FollowsTheMainCameraOnceItIsGone) {
    Player player(ClockKind::Manual);
    EXPECT_EQ(Camera::CachedMain(), nullptr);
    SceneObject* first = SceneObject::Create("First");
    first->SetTag("MainCamera");
    Camera* a = first->AddComponent<Camera>();
    // The null answer before was not kept: with no camera cached, the next call searches again.
    EXPECT_EQ(Camera::CachedMain(), a);
    SceneObject* second = SceneObject::Create("Second");
    second->SetTag("MainCamera");
    second->AddComponent<Camera>();
    EXPECT_EQ(Camera::CachedMain(), a);  // cached while it lives
    // Destroyed at once, with no Tick to wait for, so the next call has to notice that its camera
    // is gone and find the second.
    DestroyImmediate(first);
    EXPECT_EQ(Camera::CachedMain(), second->GetComponent<Camera>());
}

}  // namespace
