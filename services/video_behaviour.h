#pragma once
// Plays a video into a render texture shown by a raw image widget. The texture is sized to the
// widget's size on screen within limits; an intro can hand over to a looping stand-by video
// prepared in the background; one video (the role-creation video) can be kept prepared in
// advance so that a screen that asks for it starts it without delay. Lua reaches it only through
// Util (PlayVideo, PlayVideoMisc, PreloadVideo, ClearPreloadedVideo, SetVideoStand).
//
// Times are real time since start-up, tested once per frame: 10 s to prepare, 12 s for the first
// frame after play starts, 60 s for a prepared preloaded video to be claimed. A video that fails
// or runs out of time is not shown, and the widget keeps what it showed. Messages go to the
// engine's log.
#include <memory>
#include <string>
#include <utility>

#include "engine/audio/audio_source.h"
#include "engine/object.h"
#include "engine/render_texture.h"
#include "engine/task.h"
#include "engine/video/video_player.h"

namespace UILib {
class RawImage;
}

class VideoBehaviour : public engine::Component {
public:
    static constexpr double kPrepareTimeout = 10.0;
    static constexpr double kFirstFrameTimeout = 12.0;
    static constexpr double kPreloadLifetime = 60.0;
    static constexpr const char* kPreloadObject = "PreloadedRoleCreateVideo";
    static constexpr const char* kStandObject = "StandVideo";

    std::string videoUrl;
    bool loopPlay = false;
    bool audioSound = false;
    engine::Ref<engine::VideoPlayer> videoPlayer;
    engine::Ref<engine::AudioSource> audioSource;
    std::shared_ptr<engine::RenderTexture> videoTex;
    engine::Ref<UILib::RawImage> rawImage;
    bool prepareFailed = false;
    bool preloadOnly = false;
    int preloadWidth = 0;
    int preloadHeight = 0;
    std::string standUrl;
    bool standSound = false;
    engine::Ref<engine::VideoPlayer> standPlayer;
    engine::Ref<engine::AudioSource> standAudio;
    std::shared_ptr<engine::RenderTexture> standTex;
    bool standReady = false;
    bool standFailed = false;
    bool introFinished = false;

    // The one preloaded video, or none.
    static VideoBehaviour* preloadedVideo();

    // Hands the preloaded video to `target` when it was made for this very request and the
    // target has a raw image; otherwise the preloaded video is discarded and the answer is false.
    static bool TryUsePreloaded(engine::SceneObject* target, const std::string& url, bool sound, bool loop);
    // Discards any preloaded video, then prepares `url` on a new object kept across scenes.
    // False for an empty URL or a size that is not positive.
    static bool Preload(const std::string& url, int width, int height, bool sound);
    static void ClearPreloaded();

    void SetStandVideo(const std::string& url, bool sound);

    // Makes videoTex when there is none (see VideoTextureSize).
    void EnsureVideoTexture();

    // The render texture for a w x h video shown in a widget of widgetW x widgetH canvas units
    // at canvas scale s (no widget: w x h): at least the video's size, at most twice it, about
    // 3840 x 2160 pixels in area and the device's largest texture at most.
    static std::pair<int, int> VideoTextureSize(int w, int h, bool widget, float widgetW, float widgetH, float s,
                                                int maxTextureSize);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Task PlayTask();
    engine::Task StandTask();
    void StartStandVideo();
    void UseStandVideo();
    void StandFailure();
    void ClearStandVideo();
    void Subscribe(engine::VideoPlayer& player);
    // The widget's size in canvas units and its canvas's scale factor (0 without a canvas).
    bool WidgetSize(float& width, float& height, float& canvasScale) const;

    engine::TaskHandle playTask_;
    bool wasDisabled_ = false;
};
