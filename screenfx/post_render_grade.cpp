// The post-render chain's colour passes (grading, look-up strip, rapid blur, screen wave) and the
// real-time shadow map of one model.
#include <algorithm>
#include <cmath>

#include "core/common_const.h"
#include "engine/graphics.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "model/model_object.h"
#include "resources/asset_pri.h"
#include "resources/shader_manager.h"
#include "screenfx/image_effect_manager.h"
#include "screenfx/post_render_effect.h"
#include "ui/ui_res_manager.h"

using engine::Graphics;
using engine::Material;
using engine::Matrix4x4;
using engine::RenderTexture;
using engine::RenderTextureFormat;
using engine::Shader;
using engine::Vector3;
using engine::Vector4;

namespace {

// Draws full-screen image passes from a source target to a destination, where a null destination
// is the screen, and keeps one model's shadow map current. Open and Change calls store settings in
// fields or directly in a pass's material; the Do calls use them at draw time and fall back to a
// plain copy when something they need is not there. The look-up strip comes through a callback,
// and a request counter decides whether it still counts. OpenShadow records the model and light
// that ShadowStep then reads to build the camera and map, place the camera, render, and publish
// the result as global shader values. DestroyGrade gives back what these steps hold.
struct GradeIds {
    int saturation = Shader::PropertyToID("_Saturation");
    int value = Shader::PropertyToID("_Value");
    int contrast = Shader::PropertyToID("_Contrast");
    int lookupTex = Shader::PropertyToID("_LookupTex2D");
    int params = Shader::PropertyToID("_Params");
    int downSampleValue = Shader::PropertyToID("_DownSampleValue");
    int centerX = Shader::PropertyToID("_CenterX");
    int centerY = Shader::PropertyToID("_CenterY");
    int distanceFactor = Shader::PropertyToID("_DistanceFactor");
    int timeFactor = Shader::PropertyToID("_TimeFactor");
    int totalFactor = Shader::PropertyToID("_TotalFactor");
    int waveWidth = Shader::PropertyToID("_WaveWidth");
    int shadowMapTexture = Shader::PropertyToID("_gShadowMapTexture");
    int worldToShadowVP = Shader::PropertyToID("_gWorldToShadowVPMatrix");
    int worldToShadowV = Shader::PropertyToID("_gWorldToShadowVMatrix");
    int shadowFarScale = Shader::PropertyToID("_gShadowFarScale");
    int shadowBias = Shader::PropertyToID("_gShadowBias");
    int shadowStrength = Shader::PropertyToID("_gShadowStrength");
};

// Built on the first call, so the ids are looked up when a pass first needs them and not during
// static initialisation.
const GradeIds& Ids() {
    static const GradeIds ids;
    return ids;
}

// Also the key MakeShadowCamera searches the scene by, so one object is shared under this name.
constexpr const char* kShadowCameraName = "ShadowCamera";
constexpr float kShadowNear = 0.1f;

// The material of a pass, made on first need from a shader the device can run.
bool MakeMaterial(const std::shared_ptr<Shader>& shader, std::shared_ptr<Material>& material) {
    // A material that was destroyed behind its pointer counts as none: it is dropped and made
    // again from the shader. The new one has only the shader's defaults until its values are set
    // again.
    if (engine::IsAlive(material)) return true;
    material.reset();
    if (!engine::IsAlive(shader) || !shader->isSupported()) return false;
    material = std::make_shared<Material>(shader->name(), shader);
    return true;
}

// The destination is overwritten completely, so its old contents are discarded first and need not
// be loaded.
void Copy(const PostRenderEffect::RT& source, const PostRenderEffect::RT& destination) {
    PostRenderEffect::DiscardContents(destination);
    Graphics::Blit(source, destination);
}

// Reaches past the model from the light's distance, with 15 units to spare. An offset of (3, 4, 0)
// has length 5 and gives 20.
float ShadowFarPlane(Vector3 lightOffset) { return std::floor(lightOffset.magnitude()) + 15.0f; }

bool IsZero(Vector3 v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

// ---- colour grading ----

void PostRenderEffect::ChangeColourScreenInfo(bool isOpen, float saturation, float brightness, float contrast) {
    mColourScreenOpen = isOpen;
    // The three values live only in the material. If it cannot be made, just the open flag is kept
    // and the values are lost.
    if (!MakeMaterial(mColourScreenShader, mColourScreenMaterial)) return;
    const GradeIds& id = Ids();
    mColourScreenMaterial->SetFloat(id.saturation, saturation);
    mColourScreenMaterial->SetFloat(id.value, brightness);
    mColourScreenMaterial->SetFloat(id.contrast, contrast);
}

void PostRenderEffect::DoColourScreenRender(const RT& source, const RT& destination) {
    if (!MakeMaterial(mColourScreenShader, mColourScreenMaterial)) {
        Copy(source, destination);
        return;
    }
    DiscardContents(destination);
    Graphics::Blit(source, destination, *mColourScreenMaterial, 0);
}

// ---- look-up strip ----

void PostRenderEffect::OpenLut(bool isOpen) {
    mLutIsOpen = isOpen;
    if (isOpen) return;
    mLutLookupTexture.reset();
    ++mLutRequest;  // a strip still on its way must not come back after the close
}

void PostRenderEffect::ChangeLutInfo(const std::string& dir, const std::string& texture, float blend) {
    mLutBlend = blend;
    // Each request takes the next number and its callback carries it. If requests 1 and 2 are both
    // out and 1 answers last, OnLutArrived sees 1 against a counter of 2 and drops it.
    const int request = ++mLutRequest;
    UI::UIResManager* service = UI::UIResManager::Instance();
    // Without the service the request fails through the same path as a missing texture, so both
    // are logged alike.
    if (service == nullptr) {
        OnLutArrived(request, false, nullptr, dir, texture);
    } else {
        // Remembered so that DestroyGrade returns assets only for a chain that asked for some.
        mLutRequested = true;
        // The answer can come after the chain is gone, so the callback holds a reference it can
        // test instead of a bare this.
        engine::Ref<PostRenderEffect> self(this);
        service->RequestTexture(
            this, dir, texture,
            [self, request, dir, texture](bool ok, std::shared_ptr<engine::Texture2D> strip) {
                if (PostRenderEffect* chain = self.Get()) chain->OnLutArrived(request, ok, std::move(strip), dir, texture);
            },
            AssetPRI::DownloadPRI_UICommonTexture);
    }
    QLog::Log("Open Lut");
}

void PostRenderEffect::OnLutArrived(int request, bool ok, std::shared_ptr<engine::Texture2D> texture,
                                    const std::string& dir, const std::string& name) {
    // Failure is tested before the request number, so an outdated request that fails is logged
    // too. The strip already in use stays in place.
    if (!ok || !texture) {
        QLog::LogWarning("Texture Not Found！" + dir + name);
        return;
    }
    if (request != mLutRequest) return;
    mLutLookupTexture = std::move(texture);
}

void PostRenderEffect::DoLutRender(const RT& source, const RT& destination) {
    // A blend of zero or less would leave the image as it is, so it takes the cheaper copy.
    if (!MakeMaterial(mLutShader, mLutMaterial) || !engine::IsAlive(mLutLookupTexture) ||
        mLutBlend <= 0.0f) {
        Copy(source, destination);
        return;
    }
    engine::Texture2D& strip = *mLutLookupTexture;
    strip.SetFilterMode(engine::FilterMode::Bilinear);
    const GradeIds& id = Ids();
    const float w = static_cast<float>(strip.width()), h = static_cast<float>(strip.height());
    mLutMaterial->SetTexture(id.lookupTex, mLutLookupTexture);
    // The square root takes the strip to be a row of square tiles, as many as each is wide. A
    // strip of 256 by 16 gives 1/256, 1/16 and 16 - 1 = 15, the highest tile index, followed by
    // the blend.
    mLutMaterial->SetVector(id.params, Vector4{1.0f / w, 1.0f / h, std::sqrt(w) - 1.0f, mLutBlend});
    DiscardContents(destination);
    Graphics::Blit(source, destination, *mLutMaterial, 0);
}

// ---- rapid blur ----

void PostRenderEffect::ChangeRapidBlurInfo(float spread_size, int sample_num, int iterations) {
    // Stored as given; DoRapidBlurRender limits the shift to 0..30 and treats negative iterations
    // as none.
    mRapidBlurSpreadSize = spread_size;
    mRapidBlurDownSampleNum = sample_num;
    mRapidBlurIterations = iterations;
    QLog::Log("Open RapidBlur");
}

void PostRenderEffect::DoRapidBlurRender(const RT& source, const RT& destination) {
    // A shift outside 0..30 of an int is undefined; past 30 nothing is left of any screen anyway.
    const int n = std::clamp(mRapidBlurDownSampleNum, 0, 30);
    // With a shift of 1, a 1920 by 1080 source is blurred at 960 by 540. A shift that leaves a
    // side at 0, such as 1080 >> 11, cannot make a target and ends in the copy below.
    const int w = source ? source->width() >> n : 0;
    const int h = source ? source->height() >> n : 0;
    if (!MakeMaterial(mRapidBlurShader, mRapidBlurMaterial) || w < 1 || h < 1) {
        Copy(source, destination);
        return;
    }
    Material& m = *mRapidBlurMaterial;
    const int downSample = Ids().downSampleValue;
    // The scale of the small target against the source: a shift of 1 gives 0.5, a shift of 2 gives
    // 0.25.
    const float s = 1.0f / static_cast<float>(1 << n);
    m.SetFloat(downSample, s * mRapidBlurSpreadSize);
    source->SetFilterMode(engine::FilterMode::Bilinear);
    const RenderTextureFormat format = source->format();
    // A pooled target may still have the filter mode of its last user, so it is set on each one
    // taken. Each target taken here must be released once.
    auto take = [w, h, format] {
        RT t = RenderTexture::GetTemporary(w, h, 0, format);
        t->SetFilterMode(engine::FilterMode::Bilinear);
        return t;
    };
    RT r = take();
    Graphics::Blit(source, r, m, 0);
    const int iterations = std::max(0, mRapidBlurIterations);
    for (int i = 0; i < iterations; ++i) {
        // The sampling distance grows by one with each round. With a scale of 0.5, a spread of 1
        // and two iterations, it is 0.5 and then 1.5.
        m.SetFloat(downSample, s * mRapidBlurSpreadSize + static_cast<float>(i));
        RT t = take();
        Graphics::Blit(r, t, m, 1);
        RenderTexture::ReleaseTemporary(r);
        // When the result goes to the screen, the last round draws pass 2 straight there and saves
        // one target and one copy. t is then kept only to be released after the loop.
        if (!destination && i == iterations - 1) {
            Graphics::Blit(t, nullptr, m, 2);
        } else {
            RT u = take();
            Graphics::Blit(t, u, m, 2);
            RenderTexture::ReleaseTemporary(t);
            t = std::move(u);
        }
        // r owns the one target still out at the end of each round; the next round releases it
        // after reading it.
        r = std::move(t);
    }
    // Skipped when the last round has already drawn to the screen. With no iterations nothing has,
    // so the downsampled image is copied even for a null destination.
    if (destination || iterations == 0) Graphics::Blit(r, destination);
    RenderTexture::ReleaseTemporary(r);
}

// ---- screen wave ----

void PostRenderEffect::ChangeScreenWaveEffectInfo(engine::Vector2 center, float distanceFactor, float timeFactor,
                                                  float totalFactor, float waveWidth) {
    // The wave's values live only in the material, so without one the whole call has no effect
    // beyond the warning.
    if (!MakeMaterial(mScreenWaveShader, mScreenWaveMaterial)) {
        QLog::LogWarning("mScreenWaveShader is null/not supported !");
        return;
    }
    Material& m = *mScreenWaveMaterial;
    const GradeIds& id = Ids();
    m.SetFloat(id.centerX, center.x);
    m.SetFloat(id.centerY, center.y);
    m.SetFloat(id.distanceFactor, distanceFactor);
    m.SetFloat(id.timeFactor, timeFactor);
    m.SetFloat(id.totalFactor, totalFactor);
    m.SetFloat(id.waveWidth, waveWidth);
}

void PostRenderEffect::DoScreenWaveRender(const RT& source, const RT& destination) {
    const std::shared_ptr<engine::Mesh>& mesh = ImageEffectManager::PolygonMesh();
    if (!MakeMaterial(mScreenWaveShader, mScreenWaveMaterial) || !mesh || !source) {
        Copy(source, destination);
        return;
    }
    source->SetFilterMode(engine::FilterMode::Point);
    // The grid draws into whatever is active: put back what was, so nothing later draws into a
    // temporary that has gone back to the pool.
    const RT previous = RenderTexture::active();
    // Drawing a mesh directly goes to the active target, unlike Blit, which is given its
    // destination. Null makes the screen active.
    RenderTexture::SetActive(destination);
    mScreenWaveMaterial->SetTexture(ShaderManager::MainTexId, source);
    // The identity matrix hands the grid's vertices to the shader unmoved. If the pass cannot be
    // set, nothing is drawn.
    if (Graphics::SetPass(mScreenWaveMaterial, 0)) Graphics::DrawMeshNow(*mesh, Matrix4x4::identity());
    // The source is a pooled temporary or the colour target: the material must not keep it.
    mScreenWaveMaterial->SetTexture(ShaderManager::MainTexId, nullptr);
    RenderTexture::SetActive(previous);
}

// ---- shadow map ----

void PostRenderEffect::OpenShadow(ModelObject* target, Vector3 lightOffset, engine::Color shadowColor,
                                  int shadowMapSize, float orthoSize) {
    engine::Renderer* renderer = target != nullptr ? target->GetSingleRender() : nullptr;
    if (renderer == nullptr) {
        QLog::LogWarning("PostRenderEffect:OpenShadow mTargetInstanceRender is null");
        return;
    }
    mFastShadowIsOpen = true;
    mTargetInstanceRender = renderer;
    mTargetTransform = renderer->sceneObject();
    mLightOffset = lightOffset;
    mShadowColor = shadowColor;
    mShadowCamOrthoSize = orthoSize;
    // The camera aims this far above the object's position, at half the model's height.
    mLookPointOffset = target->GetModelHeight2() / 2.0f;
    mShadowMapSize = shadowMapSize;
    // Fitting adds a margin of 2 and keeps the size at 5 or more: bounds of 1.5 give 3.5, raised
    // to 5, while bounds of 6 give 8.
    if (orthoSize == 0.0f) mShadowCamOrthoSize = std::max(target->GetModelMaxBoundsSize() + 2.0f, 5.0f);
    // Only a camera left from an earlier opening is updated here. On the first opening there is
    // none, and MakeShadowCamera reads the same fields when ShadowStep runs.
    if (engine::Camera* camera = mShadowCamera.Get()) {
        if (!IsZero(lightOffset)) camera->SetFarClipPlane(ShadowFarPlane(lightOffset));
        camera->SetOrthographicSize(mShadowCamOrthoSize);
        camera->SetCullingMask(1u << CommonConst::UserLayer);
        camera->SetEnabled(mShadowMapRenderTargetFPS == 0);
    }
    MakeBloomFogMaterial();
    Shader::SetGlobalFloat(Ids().shadowBias, ShadowBias);
    // Only the red channel of the shadow colour is used, as the strength.
    Shader::SetGlobalFloat(Ids().shadowStrength, shadowColor.r);
}

void PostRenderEffect::CloseShadow() {
    mFastShadowIsOpen = false;
    Shader::SetGlobalFloat(Ids().shadowFarScale, 1.0f);
    if (engine::Camera* camera = mShadowCamera.Get()) camera->SetEnabled(false);
}

// Setting the same values again returns early, which avoids a needless rebuild. A change only
// raises the flag; ShadowStep does the destroying and rebuilding.
void PostRenderEffect::SetShadowMapFormat(bool halfRes, bool useMipMap) {
    if (halfRes == mShadowMapHalfRes && useMipMap == mShadowMapUseMipMap) return;
    mShadowMapHalfRes = halfRes;
    mShadowMapUseMipMap = useMipMap;
    mShadowMapReset = true;
}

void PostRenderEffect::SetShadowMapTargetFPS(int fps) {
    mShadowMapRenderTargetFPS = fps;
    // An enabled camera is rendered by the engine with the others; a disabled one renders only
    // when ShadowStep calls Render. Without a camera yet, the stored rate is applied when the map
    // is built.
    if (engine::Camera* camera = mShadowCamera.Get()) camera->SetEnabled(fps == 0);
}

void PostRenderEffect::MakeShadowCamera() {
    // One object for every chain: a chain removed and put back finds the one it left.
    engine::SceneObject* o = engine::SceneObject::Find(kShadowCameraName);
    if (o == nullptr) o = engine::SceneObject::Create(kShadowCameraName);
    engine::Camera* camera = o->GetComponent<engine::Camera>();
    if (camera == nullptr) camera = o->AddComponent<engine::Camera>();
    mShadowObject = o;
    mShadowCamera = camera;
    // The camera draws what it sees with the shadow shader in place of the objects' own. All
    // settings are applied again here because a found camera may carry others.
    camera->SetReplacementShader(mFastShadowShader, "");
    camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(engine::Color{1, 1, 1, 1});
    camera->SetCullingMask(1u << CommonConst::UserLayer);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(mShadowCamOrthoSize);
    camera->useOcclusionCulling = false;
    camera->allowHDR = false;
    camera->allowMSAA = false;
    camera->SetNearClipPlane(kShadowNear);
    // A zero offset gives no distance to work from, so a fixed 30 is used.
    camera->SetFarClipPlane(IsZero(mLightOffset) ? 30.0f : ShadowFarPlane(mLightOffset));
    // It has no target until ShadowStep builds the map. Enabled before that, it would draw to the
    // screen.
    camera->SetEnabled(false);
}

void PostRenderEffect::DestroyShadowMap() {
    if (!mShadowMap) return;
    // The camera lets go of the map before it is destroyed, so it is not left rendering into a
    // dead target.
    if (engine::Camera* camera = mShadowCamera.Get(); camera != nullptr && camera->targetTexture() == mShadowMap)
        camera->SetTargetTexture(nullptr);
    mShadowMap->Release();
    engine::DestroyAsset(mShadowMap.get());
    mShadowMap.reset();
}

void PostRenderEffect::ShadowStep() {
    const GradeIds& id = Ids();
    // True on the first step, and again if the camera's object has been destroyed in the meantime.
    if (!mShadowCamera) {
        MakeShadowCamera();
        // Scales a distance from the camera into 0..1: a far plane of 20 gives 0.05.
        Shader::SetGlobalFloat(id.shadowFarScale, 1.0f / mShadowCamera->farClipPlane());
        mShadowMapReset = true;
        // A camera is given its target only where the map is built, so a new camera needs the map
        // built again.
        DestroyShadowMap();
    } else if (mShadowMapReset) {
        DestroyShadowMap();
        mShadowMapReset = false;
    }
    engine::Camera* camera = mShadowCamera.Get();
    if (!mShadowMap) {
        const engine::SystemInfo& info = engine::SystemInfo::Current();
        // One channel of depth is enough: half or full float as asked, and ARGB32 where the device
        // cannot render to that format.
        RenderTextureFormat format = RenderTextureFormat::ARGB32;
        if (mShadowMapHalfRes) {
            if (info.SupportsRenderTextureFormat(RenderTextureFormat::RHalf)) format = RenderTextureFormat::RHalf;
        } else if (info.SupportsRenderTextureFormat(RenderTextureFormat::RFloat)) {
            format = RenderTextureFormat::RFloat;
        }
        // A ratio below 1 counts as 1. A size of 512 with a ratio of 2 gives a map of 256 by 256.
        const int side = mShadowMapSize / std::max(1, mShadowMapRatio);
        mShadowMap = std::make_shared<RenderTexture>(side, side, 0, format);
        mShadowMap->SetName("ShadowMap");
        mShadowMap->SetIsPowerOfTwo(true);
        mShadowMap->SetWrapMode(engine::TextureWrapMode::Clamp);
        mShadowMap->SetFilterMode(engine::FilterMode::Point);
        mShadowMap->SetAutoGenerateMips(mShadowMapUseMipMap);
        mShadowMap->Create();
        mShadowMapReset = false;  // just made with the settings in force
        camera->SetTargetTexture(mShadowMap);
        camera->SetEnabled(mShadowMapRenderTargetFPS == 0);
    }
    MakeBloomFogMaterial();
    // If the model's object is gone, the camera stays where it last stood.
    if (engine::SceneObject* target = mTargetTransform.Get()) {
        const Vector3 lookAt = target->position() + Vector3{0, mLookPointOffset, 0};
        engine::SceneObject* o = camera->sceneObject();
        o->SetPosition(lookAt + mLightOffset);
        o->LookAt(lookAt);
    }

    const double now = engine::Time::time();
    // Starts a new window once more than a second has passed. The count of the old one becomes the
    // measured rate, and the catch-up test below starts again from zero.
    if (now - mShadowMapRenderSecond > 1.0) {
        mShadowMapRenderFPS = mShadowMapRenderCount;
        mShadowMapRenderSecond = now;
        mShadowMapRenderCount = 0;
    }
    if (mShadowMapRenderTargetFPS > 0) {
        const double interval = 1.0 / mShadowMapRenderTargetFPS;
        // Catching up keeps the count of a second near the rate when frames do not divide it. Frame
        // times are sums of steps: without the tolerance a frame that lands on the next render
        // time by its rounding is early or late at random, and a second holds a few renders more.
        constexpr double kTolerance = 1e-4;
        // The first test spaces renders one interval apart; the second lets one in when the
        // window's count is behind. At 30 a second with frames of 0.02 s, spacing alone would
        // render every other frame, 25 a second. After two renders the second test opens at 2/30 =
        // 0.067 s, so the frame at 0.08 s renders.
        if (now + kTolerance >= mShadowMapRenderTime + interval ||
            now > mShadowMapRenderSecond + interval * mShadowMapRenderCount + kTolerance) {
            camera->Render();
            mShadowMapRenderTime = now;
            ++mShadowMapRenderCount;
        }
    }

    // Read after the camera has been placed, so the matrices match its position in this step.
    const Matrix4x4 view = camera->worldToCameraMatrix();
    // Takes clip space from -1..1 to the 0..1 of texture coordinates. The scale applies first: -1
    // becomes -0.5 and then 0, and 1 becomes 0.5 and then 1.
    const Matrix4x4 toTexture = Matrix4x4::Translate({0.5f, 0.5f, 0.5f}) * Matrix4x4::Scale({0.5f, 0.5f, 0.5f});
    Shader::SetGlobalTexture(id.shadowMapTexture, mShadowMap);
    // Reads from right to left: world to camera, camera to clip, clip to texture.
    Shader::SetGlobalMatrix(id.worldToShadowVP, toTexture * camera->projectionMatrix() * view);
    Shader::SetGlobalMatrix(id.worldToShadowV, view);
}

void PostRenderEffect::DestroyGrade() {
    // The destroyed flag is tested before Instance(), so a service already torn down at shutdown
    // is not asked for again.
    if (mLutRequested && !UI::UIResManager::instanceDestroyed)
        if (UI::UIResManager* service = UI::UIResManager::Instance()) service->ReturnAllRequestedAssets(this);
    mLutRequested = false;
    mLutLookupTexture.reset();
    if (mFastShadowIsOpen) CloseShadow();
    // Has to run before the camera reference is reset, because it needs the camera to detach the
    // map from it.
    DestroyShadowMap();
    if (engine::Camera* camera = mShadowCamera.Get()) camera->SetEnabled(false);
    mShadowCamera.Reset();
    mShadowObject.Reset();
    mTargetTransform.Reset();
    mTargetInstanceRender.Reset();
}
