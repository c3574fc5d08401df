#include "services/video_behaviour.h"

#include <algorithm>
#include <cmath>

#include "foundation/log_redact.h"
#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/rect_transform.h"
#include "engine/system_info.h"
#include "engine/time.h"
#include "foundation/format.h"
#include "ui/ui_image.h"

namespace {

using engine::Ref;
using engine::RenderTexture;
using engine::VideoPlayer;

engine::Ref<VideoBehaviour>& PreloadSlot() {
    static auto* slot = new engine::Ref<VideoBehaviour>();
    return *slot;
}

double Now() { return engine::Time::realtimeSinceStartup(); }

// 3840 x 2160: the largest area a video texture gets.
constexpr double kMaxArea = 8294400.0;

std::shared_ptr<RenderTexture> TemporaryTexture(int w, int h) {
    std::shared_ptr<RenderTexture> t = RenderTexture::GetTemporary(w, h, 0);
    t->SetName("VideoRT " + std::to_string(w) + "x" + std::to_string(h));
    t->SetFilterMode(engine::FilterMode::Bilinear);
    t->SetWrapMode(engine::TextureWrapMode::Clamp);
    return t;
}

void Release(std::shared_ptr<RenderTexture>& t) {
    if (t) RenderTexture::ReleaseTemporary(t);
    t.reset();
}

void DropEvents(VideoPlayer& p) {
    p.errorReceived = nullptr;
    p.loopPointReached = nullptr;
    p.frameReady = nullptr;
    p.prepareCompleted = nullptr;
}

}  // namespace

// ---- the preloaded video ----

VideoBehaviour* VideoBehaviour::preloadedVideo() { return PreloadSlot().Get(); }

bool VideoBehaviour::TryUsePreloaded(engine::SceneObject* target, const std::string& url, bool sound, bool loop) {
    VideoBehaviour* pv = PreloadSlot().Get();
    if (pv == nullptr) return false;
    UILib::RawImage* raw = target ? target->GetComponent<UILib::RawImage>() : nullptr;
    if (pv->videoUrl != url || pv->audioSound != sound || pv->loopPlay != loop || pv->prepareFailed || raw == nullptr) {
        ClearPreloaded();
        return false;
    }
    PreloadSlot().Reset();
    pv->rawImage = raw;
    pv->preloadOnly = false;
    pv->sceneObject()->SetParent(target);  // local placement kept
    return true;
}

bool VideoBehaviour::Preload(const std::string& url, int width, int height, bool sound) {
    ClearPreloaded();
    if (url.empty() || width <= 0 || height <= 0) return false;
    engine::SceneObject* o = engine::SceneObject::Create(kPreloadObject);
    engine::DontDestroyOnLoad(o);
    VideoBehaviour* v = o->AddComponent<VideoBehaviour>();
    if (v == nullptr) return false;
    v->videoUrl = url;
    v->loopPlay = false;
    v->audioSound = sound;
    v->preloadWidth = width;
    v->preloadHeight = height;
    v->preloadOnly = true;
    PreloadSlot() = v;
    return true;
}

void VideoBehaviour::ClearPreloaded() {
    VideoBehaviour* pv = PreloadSlot().Get();
    PreloadSlot().Reset();
    if (pv == nullptr || pv->sceneObject() == nullptr) return;
    engine::SceneObject* o = pv->sceneObject();
    o->SetActive(false);
    engine::Destroy(o);
}

// ---- texture size ----

std::pair<int, int> VideoBehaviour::VideoTextureSize(int w, int h, bool widget, float widgetW, float widgetH, float s,
                                                     int maxTextureSize) {
    if (w <= 0 || h <= 0) return {0, 0};
    if (!widget) return {w, h};
    const double dw = w, dh = h;
    const double cover = std::max(std::ceil(static_cast<double>(widgetW) * s) / dw,
                                  std::ceil(static_cast<double>(widgetH) * s) / dh);
    const double cap = std::max(1.0, std::min({2.0, std::sqrt(kMaxArea / (dw * dh)),
                                               static_cast<double>(maxTextureSize) / dw,
                                               static_cast<double>(maxTextureSize) / dh}));
    const double scale = std::clamp(cover, 1.0, cap);
    return {static_cast<int>(std::ceil(scale * dw)), static_cast<int>(std::ceil(scale * dh))};
}

bool VideoBehaviour::WidgetSize(float& width, float& height, float& canvasScale) const {
    width = height = canvasScale = 0;
    UILib::RawImage* raw = rawImage.Get();
    if (raw == nullptr) return false;
    if (const engine::RectTransform* rt = raw->rectTransform()) {
        width = rt->rect().width;
        height = rt->rect().height;
    }
    if (const engine::Canvas* c = raw->canvas()) canvasScale = c->scaleFactor();
    return true;
}

void VideoBehaviour::EnsureVideoTexture() {
    if (videoTex) return;
    int w = 0, h = 0;
    float ww = 0, wh = 0, scale = 0;
    const bool widget = WidgetSize(ww, wh, scale);
    const float s = scale > 0 ? scale : 1.0f;
    if (preloadWidth > 0 && preloadHeight > 0) {
        w = preloadWidth;
        h = preloadHeight;
    } else if (VideoPlayer* p = videoPlayer.Get(); p && p->isPrepared() && p->width() > 0 && p->height() > 0) {
        std::tie(w, h) = VideoTextureSize(p->width(), p->height(), widget, ww, wh, s,
                                          engine::SystemInfo::Current().maxTextureSize);
    }
    if (widget) {
        if (w <= 0) w = static_cast<int>(std::ceil(ww * s));
        if (h <= 0) h = static_cast<int>(std::ceil(wh * s));
    }
    if (w <= 0) w = 1600;
    if (h <= 0) h = 720;
    videoTex = TemporaryTexture(w, h);
}

// ---- events ----

void VideoBehaviour::Subscribe(VideoPlayer& player) {
    const Ref<VideoBehaviour> self(this);
    player.errorReceived = [self](VideoPlayer&, const std::string& message) {
        if (VideoBehaviour* v = self.Get()) {
            v->prepareFailed = true;
            engine::Debug::LogWarning("Video playback failed: " + RedactUrl(v->videoUrl) + "\n" + message);
        }
    };
    player.loopPointReached = [self](VideoPlayer&) {
        if (VideoBehaviour* v = self.Get(); v && !v->loopPlay) v->introFinished = true;
    };
}

// ---- the play task ----

engine::Task VideoBehaviour::PlayTask() {
    engine::SceneObject* o = sceneObject();
    VideoPlayer* vp = o->GetComponent<VideoPlayer>();
    if (vp == nullptr) vp = o->AddComponent<VideoPlayer>();
    if (vp == nullptr) co_return;
    videoPlayer = vp;
    prepareFailed = false;
    vp->SetPlayOnAwake(false);
    vp->SetLooping(loopPlay);
    vp->SetRenderMode(engine::VideoRenderMode::RenderTexture);
    vp->SetTargetTexture(nullptr);
    Subscribe(*vp);
    if (audioSound) {
        engine::AudioSource* as = o->GetComponent<engine::AudioSource>();
        if (as == nullptr) as = o->AddComponent<engine::AudioSource>();
        if (as != nullptr) {
            as->SetPlayOnAwake(false);
            vp->SetAudioOutputMode(engine::VideoAudioOutputMode::AudioSource);
            vp->SetControlledAudioTrackCount(1);
            vp->EnableAudioTrack(0, true);
            vp->SetTargetAudioSource(0, as);
            as->Pause();
            audioSource = as;
        }
    } else {
        vp->SetAudioOutputMode(engine::VideoAudioOutputMode::None);
    }
    vp->SetSource(engine::VideoSource::Url);
    vp->SetUrl(videoUrl);
    const double prepareStart = Now();
    vp->Prepare();
    co_await engine::WaitUntil{[&] {
        return !videoPlayer || videoPlayer->isPrepared() || prepareFailed || Now() - prepareStart > kPrepareTimeout;
    }};
    if (!videoPlayer || !videoPlayer->isPrepared() || prepareFailed) {
        prepareFailed = true;
        if (PreloadSlot().Get() == this) ClearPreloaded();
        co_return;
    }

    EnsureVideoTexture();
    videoPlayer->SetTargetTexture(videoTex);
    float ww = 0, wh = 0, scale = 0;
    WidgetSize(ww, wh, scale);
    engine::Debug::Log(Format(
        "[VideoBehaviour] source={0}x{1}, rt={2}x{3}, raw={4:F1}x{5:F1}, canvasScale={6:F3}, screen={7}x{8}, url={9}",
        videoPlayer->width(), videoPlayer->height(), videoTex->width(), videoTex->height(), ww, wh, scale,
        engine::Screen::width(), engine::Screen::height(), videoUrl));
    const double preparedAt = Now();

    while (preloadOnly) {
        co_await engine::NextFrame{};
        if (prepareFailed || !videoPlayer || Now() - preparedAt > kPreloadLifetime) {
            if (PreloadSlot().Get() == this) ClearPreloaded();
            co_return;
        }
    }

    const double playStart = Now();
    videoPlayer->Play();
    co_await engine::WaitUntil{[&] {
        return !videoPlayer || videoPlayer->frame() >= 0 || prepareFailed || Now() - playStart > kFirstFrameTimeout;
    }};
    if (!videoPlayer || videoPlayer->frame() < 0 || prepareFailed) co_return;

    if (UILib::RawImage* raw = rawImage.Get()) raw->SetTexture(videoTex);
    StartStandVideo();
    if (!isActiveAndEnabled()) videoPlayer->Pause();
}

// ---- the stand-by video ----

void VideoBehaviour::SetStandVideo(const std::string& url, bool sound) {
    standUrl = url;
    standSound = sound;
    UILib::RawImage* raw = rawImage.Get();
    if (videoPlayer && videoTex && raw && raw->texture() == videoTex) StartStandVideo();
}

void VideoBehaviour::StartStandVideo() {
    if (!isActiveAndEnabled() || standUrl.empty() || standPlayer || standFailed) return;
    StartCoroutine(StandTask());
}

engine::Task VideoBehaviour::StandTask() {
    const int w = videoTex ? videoTex->width() : 1600, h = videoTex ? videoTex->height() : 720;
    standTex = RenderTexture::GetTemporary(w, h, 0);
    engine::SceneObject* child = engine::SceneObject::Create(kStandObject, sceneObject());
    VideoPlayer* sp = child->AddComponent<VideoPlayer>();
    if (sp == nullptr) {
        StandFailure();
        co_return;
    }
    standPlayer = sp;
    sp->SetPlayOnAwake(false);
    sp->SetSource(engine::VideoSource::Url);
    sp->SetUrl(standUrl);
    sp->SetLooping(true);
    sp->SetRenderMode(engine::VideoRenderMode::RenderTexture);
    sp->SetTargetTexture(standTex);
    const Ref<VideoBehaviour> self(this);
    sp->errorReceived = [self](VideoPlayer&, const std::string& message) {
        if (VideoBehaviour* v = self.Get()) {
            v->standFailed = true;
            engine::Debug::LogWarning("Stand video failed: " + RedactUrl(v->standUrl) + "\n" + message);
        }
    };
    sp->frameReady = [self](VideoPlayer& p, std::int64_t) {
        VideoBehaviour* v = self.Get();
        if (v == nullptr || v->standReady) return;
        p.Pause();
        if (engine::AudioSource* a = v->standAudio.Get()) a->Pause();
        p.SetSendFrameReadyEvents(false);
        v->standReady = true;
    };
    sp->SetSendFrameReadyEvents(true);
    if (standSound) {
        engine::AudioSource* a = child->AddComponent<engine::AudioSource>();
        if (a != nullptr) {
            a->SetPlayOnAwake(false);
            a->SetMute(true);
            sp->SetAudioOutputMode(engine::VideoAudioOutputMode::AudioSource);
            sp->SetControlledAudioTrackCount(1);
            sp->EnableAudioTrack(0, true);
            sp->SetTargetAudioSource(0, a);
            standAudio = a;
        }
    } else {
        sp->SetAudioOutputMode(engine::VideoAudioOutputMode::None);
    }
    const double prepareStart = Now();
    sp->Prepare();
    co_await engine::WaitUntil{[&] {
        return !standPlayer || standPlayer->isPrepared() || standFailed || Now() - prepareStart > kPrepareTimeout;
    }};
    if (!standPlayer || !standPlayer->isPrepared() || standFailed) {
        StandFailure();
        co_return;
    }
    const double playStart = Now();
    standPlayer->Play();
    co_await engine::WaitUntil{
        [&] { return !standPlayer || standReady || standFailed || Now() - playStart > kFirstFrameTimeout; }};
    if (!standPlayer || !standReady || standFailed) {
        StandFailure();
        co_return;
    }
    co_await engine::WaitUntil{[&] { return !standPlayer || introFinished || standFailed; }};
    if (!standPlayer || standFailed) {
        StandFailure();
        co_return;
    }
    UseStandVideo();
}

void VideoBehaviour::UseStandVideo() {
    UILib::RawImage* raw = rawImage.Get();
    if (!isActiveAndEnabled() || !standReady || standFailed || raw == nullptr || !standPlayer) return;
    if (VideoPlayer* intro = videoPlayer.Get()) {
        DropEvents(*intro);
        intro->Stop();
        intro->SetTargetTexture(nullptr);
        engine::Destroy(intro);
    }
    if (engine::AudioSource* a = audioSource.Get()) engine::Destroy(a);
    std::shared_ptr<RenderTexture> introTex = std::move(videoTex);
    videoPlayer = standPlayer;
    audioSource = standAudio;
    videoTex = std::move(standTex);
    videoUrl = standUrl;
    audioSound = standSound;
    loopPlay = true;
    introFinished = false;
    standPlayer.Reset();
    standAudio.Reset();
    standTex.reset();
    standReady = false;
    VideoPlayer* vp = videoPlayer.Get();
    DropEvents(*vp);
    Subscribe(*vp);
    raw->SetTexture(videoTex);
    if (engine::AudioSource* a = audioSource.Get()) a->SetMute(false);
    vp->Play();
    if (engine::AudioSource* a = audioSource.Get()) a->UnPause();
    Release(introTex);
}

void VideoBehaviour::StandFailure() {
    if (!standFailed) engine::Debug::LogWarning("Stand video timed out: " + RedactUrl(standUrl));
    standFailed = true;
    ClearStandVideo();
}

void VideoBehaviour::ClearStandVideo() {
    if (VideoPlayer* sp = standPlayer.Get()) {
        DropEvents(*sp);
        sp->Stop();
        sp->SetTargetTexture(nullptr);
        if (engine::SceneObject* child = sp->sceneObject(); child && child != sceneObject())
            engine::Destroy(child);
        else
            engine::Destroy(sp);
    }
    Release(standTex);
    standPlayer.Reset();
    standAudio.Reset();
    standReady = false;
}

// ---- life cycle ----

void VideoBehaviour::Awake() {
    if (!rawImage) rawImage = GetComponent<UILib::RawImage>();
}

void VideoBehaviour::Start() {
    engine::Application::SetRunInBackground(true);
    playTask_ = StartCoroutine(PlayTask());
}

void VideoBehaviour::OnEnable() {
    if (!wasDisabled_) return;  // the first start is Start's
    wasDisabled_ = false;
    if (preloadOnly) return;
    VideoPlayer* vp = videoPlayer.Get();
    if (vp == nullptr) return;
    UILib::RawImage* raw = rawImage.Get();
    if (vp->isPrepared() && (raw == nullptr || raw->texture() == videoTex)) {
        if (!introFinished) vp->Play();
        if (engine::AudioSource* a = audioSource.Get()) a->UnPause();
        StartStandVideo();
    } else {
        playTask_ = StartCoroutine(PlayTask());
    }
}

void VideoBehaviour::OnDisable() {
    wasDisabled_ = true;
    StopAllCoroutines();
    ClearStandVideo();
    if (VideoPlayer* vp = videoPlayer.Get()) vp->Pause();
    if (engine::AudioSource* a = audioSource.Get()) a->Pause();
}

void VideoBehaviour::OnDestroy() {
    if (PreloadSlot().Get() == this) PreloadSlot().Reset();
    StopAllCoroutines();
    ClearStandVideo();
    if (VideoPlayer* vp = videoPlayer.Get()) {
        DropEvents(*vp);
        vp->Stop();
        vp->SetTargetTexture(nullptr);
    }
    if (UILib::RawImage* raw = rawImage.Get(); raw && videoTex && raw->texture() == videoTex) raw->SetTexture(nullptr);
    Release(videoTex);
}
